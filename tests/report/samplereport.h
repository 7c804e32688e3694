/*
 * Builds one report layout that the tests fill with generated rows, and supplies those rows plus a
 * drawn logo and a wrapping long text. build adds the bands and regions and ties regions together
 * with shiftRelativeTo. It also installs closures that hold a pointer to the report, so they are
 * valid only while that report exists. A counter shared between onStart, the detail band and the
 * summary band counts detail rows into the var_anzahl element.
 */
#pragma once
// A small invoice-like report used by the report tests and the benchmark:
// letterhead with logo, a header text that may grow, column captions that
// follow it, detail rows with a note region that hides and a text region that
// follows it, a sum per group, a summary and "Seite N von M" in the footer.
#include "platform/report/report.h"

#include <QPainter>

namespace sample {

inline QImage logo()
{
    // A 600×200 pixel blue bitmap with white bold text, drawn in memory so no image file is
    // needed.
    QImage img(600, 200, QImage::Format_RGB32);
    img.fill(QColor(30, 80, 160));
    QPainter p(&img);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(90);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("LOGO"));
    return img;
}

inline QString longText(int i)
{
    // Both %1 receive i, so the final word, for example Schluss7, is unique per row and marks
    // where the wrapped text ends.
    return QStringLiteral("Langtext %1: Dieser Text ist absichtlich so lang, dass er in seiner Spalte "
                          "mehrfach umbricht und die Position dadurch höher wird als eine Zeile. "
                          "Er endet hier mit dem Wort Schluss%1")
        .arg(i);
}

// Row i: group G1.. (16 rows each), a note on every fourth row (i % 4 == 1),
// a long text on every fifth, a short text on the other even rows.
inline QList<QVariantMap> rows(int n)
{
    QList<QVariantMap> out;
    for (int i = 0; i < n; ++i) {
        QVariantMap r;
        // Sixteen rows per group: i from 0 to 15 gives G1, and 16 gives G2.
        r[QStringLiteral("Gruppe")] = QStringLiteral("G%1").arg(i / 16 + 1);
        r[QStringLiteral("Kunde")] = QStringLiteral("Kunde Beispiel");
        // Zero-padded to three digits: 7 becomes A007.
        r[QStringLiteral("Artikel")] = QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0'));
        r[QStringLiteral("Name")] = QStringLiteral("Artikel Nummer %1").arg(i);
        // Every third row starting at 0 gets 1000 added; i = 3 gives 1003.75 and i = 4 gives 5.0.
        r[QStringLiteral("Betrag")] = i * 1.25 + (i % 3 == 0 ? 1000.0 : 0.0);
        // Rows 1, 5, 9 and so on get a note; the rest get an empty string.
        r[QStringLiteral("Hinweis")] = i % 4 == 1 ? QStringLiteral("Hinweis%1").arg(i) : QString();
        // The long-text case is tested first, so row 10 gets long text rather than short; rows 2,
        // 4, 6 and 8 get short text, and odd rows not divisible by 5 get none.
        r[QStringLiteral("Text")] = i % 5 == 0   ? longText(i)
                                    : i % 2 == 0 ? QStringLiteral("Kurztext%1").arg(i)
                                                 : QString();
        out << r;
    }
    return out;
}

inline void build(rpt::Report &r)
{
    using namespace rpt;
    r.page.marginTop = 10;
    r.page.marginBottom = 10;
    r.page.marginLeft = 0;
    r.page.marginRight = 0;
    r.documentName = QStringLiteral("Beispielbericht");

    Band &h = r.addBand(BandKind::PageHeader, QStringLiteral("hdr"), 40);
    h.dynamicHeight = true;
    Element &lg = h.addPicture(QStringLiteral("im_logo"), {20, 0, 50, 15});
    lg.picture = logo();
    h.addLabel(QStringLiteral("lbl_firma"), {135, 0, 68, 5}, QStringLiteral("Muster Handels GmbH"))
        .font.setBold(true);
    h.addLabel(QStringLiteral("lbl_strasse"), {135, 5, 68, 5}, QStringLiteral("Hauptstraße 1, 1010 Wien"));
    h.addDataText(QStringLiteral("dt_kunde"), {20, 18, 100, 5}, QStringLiteral("Kunde"));
    Region &kopf = h.addRegion(QStringLiteral("reg_kopf"), {20, 24, 170, 5});
    kopf.addMemo(QStringLiteral("me_kopf"), {20, 24, 170, 4.5}, QString()).text =
        QStringLiteral("Vielen Dank für Ihren Auftrag.");
    Region &spalten = h.addRegion(QStringLiteral("reg_spalten"), {20, 30, 183, 6.5});
    // The caption region is tied to the header-text region kopf, so it follows kopf when that
    // region grows.
    spalten.shiftRelativeTo = &kopf;
    Element &bar =
        spalten.addShape(QStringLiteral("rr_spalten"), ElementKind::RoundRect, {20, 30.5, 183, 5.5});
    bar.fillColor = QColor(192, 192, 192);
    bar.penColor = QColor(192, 192, 192);
    spalten.addLabel(QStringLiteral("rlbl_artikel"), {21.4, 31, 30, 4.5}, QStringLiteral("Artikel"))
        .font.setBold(true);
    spalten.addLabel(QStringLiteral("rlbl_name"), {55, 31, 60, 4.5}, QStringLiteral("Bezeichnung"))
        .font.setBold(true);
    Element &cb =
        spalten.addLabel(QStringLiteral("rlbl_betrag"), {160, 31, 30, 4.5}, QStringLiteral("Betrag"));
    cb.font.setBold(true);
    cb.alignment = Qt::AlignRight;

    Band &d = r.addBand(BandKind::Detail, QStringLiteral("det"), 16);
    d.dynamicHeight = true;
    Region &zeile = d.addRegion(QStringLiteral("reg_zeile"), {20, 0.5, 183, 5});
    // keepTogether is set on the row's region so its item, name and amount stay together.
    zeile.keepTogether = true;
    zeile.addDataText(QStringLiteral("dt_artikel"), {21.4, 0.5, 30, 4.5}, QStringLiteral("Artikel"))
        .font.setBold(true);
    zeile.addDataText(QStringLiteral("dt_name"), {55, 0.5, 80, 4.5}, QStringLiteral("Name"));
    zeile
        .addDataText(QStringLiteral("dt_betrag"), {160, 0.5, 30, 4.5}, QStringLiteral("Betrag"),
                     QStringLiteral(",0.00;-,0.00"))
        .alignment = Qt::AlignRight;
    Region &hinweis = d.addRegion(QStringLiteral("reg_hinweis"), {20, 6, 183, 4.5});
    // The chain zeile → hinweis → text lets the text region follow the note region, which
    // beforePrint hides on rows without a note.
    hinweis.shiftRelativeTo = &zeile;
    hinweis.addDataText(QStringLiteral("dt_hinweis"), {55, 6, 100, 4.5}, QStringLiteral("Hinweis"))
        .font.setItalic(true);
    Region &text = d.addRegion(QStringLiteral("reg_text"), {20, 11, 183, 4.5});
    text.shiftRelativeTo = &hinweis;
    text.keepTogether = true;
    text.addMemo(QStringLiteral("me_text"), {55, 11, 100, 4.5}, QStringLiteral("Text"));

    Group &g = r.addGroup(QStringLiteral("grp_gruppe"), QStringLiteral("Gruppe"), QStringLiteral("gh_gruppe"),
                          QStringLiteral("gf_gruppe"));
    Band &gf = g.footer();
    gf.height = 8;
    gf.addLabel(QStringLiteral("lbl_gruppensumme"), {100, 1.5, 28, 4.5}, QStringLiteral("Summe Gruppe"));
    gf.addDataText(QStringLiteral("dt_gruppe"), {129, 1.5, 12, 4.5}, QStringLiteral("Gruppe"));
    // The per-group sum is tied to the group by its name, grp_gruppe.
    gf.addSum(QStringLiteral("sum_gruppe"), {160, 1.5, 30, 4.5}, QStringLiteral("Betrag"),
              QStringLiteral(",0.00;-,0.00"), QStringLiteral("grp_gruppe"))
        .alignment = Qt::AlignRight;
    gf.addShape(QStringLiteral("ln_gruppe"), ElementKind::Line, {140, 1, 50, 0});

    Band &s = r.addBand(BandKind::Summary, QStringLiteral("sum"), 20);
    s.dynamicHeight = true;
    Region &ges = s.addRegion(QStringLiteral("reg_gesamt"), {20, 2, 183, 14});
    ges.keepTogether = true;
    Element &fr = ges.addShape(QStringLiteral("rr_gesamt"), ElementKind::RoundRect, {20, 2, 183, 12});
    fr.fillColor = Qt::white;
    ges.addLabel(QStringLiteral("lbl_positionen"), {22, 4, 60, 4.5}, QStringLiteral("Positionen:"));
    // Its value is set only by the summary band's beforePrint.
    ges.addElement(QStringLiteral("var_anzahl"), ElementKind::Variable, {45, 4, 20, 4.5});
    Element &gl =
        ges.addLabel(QStringLiteral("lbl_gesamt"), {110, 8, 45, 4.5}, QStringLiteral("Gesamtbetrag"));
    gl.font.setBold(true);
    // Built with addElement and fields set one by one, with no group name, unlike the group sum.
    Element &gs = ges.addElement(QStringLiteral("sum_gesamt"), ElementKind::Sum, {160, 8, 30, 4.5});
    gs.field = QStringLiteral("Betrag");
    gs.displayFormat = QStringLiteral(",0.00;-,0.00");
    gs.alignment = Qt::AlignRight;
    gs.font.setBold(true);
    ges.addShape(QStringLiteral("ln_gesamt"), ElementKind::DoubleLine, {140, 13, 50, 0});

    Band &f = r.addBand(BandKind::PageFooter, QStringLiteral("ftr"), 12);
    f.addShape(QStringLiteral("ln_fuss"), ElementKind::Line, {20, 1, 183, 0});
    f.addLabel(QStringLiteral("rlbl_seite"), {90, 4, 16.6, 4.5}, QStringLiteral("Seite")).alignment =
        Qt::AlignRight;
    f.addSystemVar(QStringLiteral("sv_seite"), {108, 4, 8, 4.5}, SystemVar::PageNumber);
    Element &von = f.addLabel(QStringLiteral("lbl_von"), {115, 4, 20, 4.5}, QStringLiteral("von"));
    Report *rp = &r;
    // Appends the total page count, so on a 3-page report the label reads "von 3".
    von.onGetText = [rp](QString &t) { t += QLatin1Char(' ') + QString::number(rp->pageCount()); };

    // events: hide empty regions, count positions into a variable
    auto count = std::make_shared<int>(0);
    // Resetting at the start lets the same report run more than once without carrying the old
    // count forward.
    r.onStart = [count] { *count = 0; };
    // Runs once per detail row, hiding each region whose field is empty or only whitespace; with
    // rows(5) the note shows only on row 1, text shows on rows 0, 2 and 4, and the count reaches
    // 5.
    d.beforePrint = [rp, count] {
        rp->region(QStringLiteral("reg_hinweis")).visible =
            !rp->value(QStringLiteral("Hinweis")).toString().trimmed().isEmpty();
        rp->region(QStringLiteral("reg_text")).visible =
            !rp->value(QStringLiteral("Text")).toString().trimmed().isEmpty();
        ++*count;
    };
    // Writes the row count into var_anzahl just before the summary prints.
    s.beforePrint = [rp, count] { rp->element(QStringLiteral("var_anzahl")).value = *count; };
}

} // namespace sample
