/*
 * Qt Test suite for the report engine: it builds reports, mostly through sample::build and
 * sample::rows, then either generates them into Document pages of named PaintOps or exports PDFs,
 * and checks formatting, layout, paging, layout files and the preview widget. PDF checks read the
 * text back through the pdf helpers, which give words with a page and a box, so positions are
 * compared in millimetres within kTol. initTestCase must run first, because it sets the German
 * locale and the fixed clock that the expected strings rely on. Every output file goes into the
 * one temporary directory m_dir.
 */
#include "pdfwords.h"
#include "samplereport.h"

#include "platform/core/clock.h"
#include "platform/core/errors.h"
#include "platform/report/document.h"
#include "platform/report/format.h"
#include "platform/report/report.h"
#include "platform/report/viewer.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace rpt;

namespace {

constexpr double kTol = 0.6; // mm: glyph boxes differ a little from element boxes

// Adds up "Betrag" over every row whose "Gruppe" equals g, and gives 0 for a group with no rows,
// so the expected group sums come from the data and not from the report.
double sumOfGroup(const QList<QVariantMap> &rows, const QString &g)
{
    double s = 0;
    for (const auto &r : rows)
        if (r.value(QStringLiteral("Gruppe")).toString() == g)
            s += r.value(QStringLiteral("Betrag")).toDouble();
    return s;
}

// Formats with the same pattern the report amounts use, so expected sums are compared as printed
// text and not as doubles that could differ in the last bit.
QString money(double v) { return formatNumber(v, QStringLiteral(",0.00;-,0.00")); }

} // namespace

// Each private slot is one test function, run by QTEST_MAIN in declaration order after
// initTestCase; a slot ending in _data feeds its rows to the slot of the same name without that
// suffix.
class TestReport : public QObject {
    Q_OBJECT
private:
    // One temporary directory for all files the tests write; it is removed with the test object,
    // so a file outlives the run only if it is copied out through TVX_KEEP_SHOTS.
    QTemporaryDir m_dir;
    QString path(const QString &f) const { return m_dir.filePath(f); }

private slots:
    void initTestCase()
    {
        // The expected strings use German separators, e.g. 1234567.891 printing as 1.234.567,89,
        // and printed sums are parsed back with QLocale(), so the default locale must be set
        // before any report runs.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // A fixed date and time on Clock keeps any time-dependent output the same on every run.
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        // Without a valid directory no later test would have a place to write its files.
        QVERIFY(m_dir.isValid());
    }

    void formats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        const QString amount = QStringLiteral(",0.00;-,0.00");
        QTest::newRow("thousands") << QVariant(1234567.891) << amount << QStringLiteral("1.234.567,89");
        QTest::newRow("negative") << QVariant(-1234.5) << amount << QStringLiteral("-1.234,50");
        QTest::newRow("zero") << QVariant(0.0) << amount << QStringLiteral("0,00");
        // -0.001 rounds to zero at two places, and the expected text has no minus sign, so the
        // sign follows the rounded value.
        QTest::newRow("tiny negative prints zero") << QVariant(-0.001) << amount << QStringLiteral("0,00");
        // 0.125 is exact in binary, so this row checks that a true half rounds up, giving 0,13.
        QTest::newRow("binary half") << QVariant(0.125) << amount << QStringLiteral("0,13");
        // An integer QVariant is formatted like a double with the same pattern.
        QTest::newRow("int") << QVariant(12) << amount << QStringLiteral("12,00");
        // The % sign is copied as text and does not scale the value: 10.0 prints as 10,00%.
        QTest::newRow("percent is literal")
            << QVariant(10.0) << QStringLiteral("0.00%;-0.00%") << QStringLiteral("10,00%");
        QTest::newRow("neg percent") << QVariant(-2.5) << QStringLiteral("0.00%;-0.00%")
                                     << QStringLiteral("-2,50%");
        // With a single section, a negative value still gets a minus sign.
        QTest::newRow("one section minus")
            << QVariant(-3.0) << QStringLiteral("0.0") << QStringLiteral("-3,0");
        // A quoted third section is used for zero and prints as its literal.
        QTest::newRow("zero section")
            << QVariant(0.0) << QStringLiteral("0.00;-0.00;'null'") << QStringLiteral("null");
        // # digits drop trailing zeros: 2.5 with #,##0.## prints 2,5 and not 2,50.
        QTest::newRow("optional digits")
            << QVariant(2.5) << QStringLiteral("#,##0.##") << QStringLiteral("2,5");
        // In a date pattern mm stands for the month: 7 January prints 07.01.2024.
        QTest::newRow("date") << QVariant(QDate(2024, 1, 7)) << QStringLiteral("dd.mm.yyyy")
                              << QStringLiteral("07.01.2024");
        // After hh the same mm means minutes, so 9:05:03 prints as 09:05:03.
        QTest::newRow("datetime minutes")
            << QVariant(QDateTime(QDate(2024, 1, 7), QTime(9, 5, 3))) << QStringLiteral("dd.mm.yyyy hh:mm:ss")
            << QStringLiteral("07.01.2024 09:05:03");
        // A string value ignores the number pattern and passes through unchanged.
        QTest::newRow("string") << QVariant(QStringLiteral("abc")) << amount << QStringLiteral("abc");
        // A null QVariant gives an empty QString.
        QTest::newRow("null") << QVariant() << amount << QString();
    }
    void formats()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        // Each data row checks formatValue for one value and one pattern.
        QCOMPARE(formatValue(value, format), expected);
    }

    // The sample report through the PDF device, read back with poppler.
    void sampleReportPdf()
    {
        Report r;
        sample::build(r);
        // With 64 rows the sample report runs over at least three pages, which the checks below
        // require.
        const auto rows = sample::rows(64);
        ListDataSource src(rows);
        r.setDataSource(&src);
        const QString file = path(QStringLiteral("sample.pdf"));
        r.exportPdf(file);
        // Setting TVX_KEEP_SHOTS to a directory keeps a copy of the PDF for inspection, since the
        // temporary one is deleted at the end.
        if (qEnvironmentVariableIsSet("TVX_KEEP_SHOTS"))
            QFile::copy(file, qEnvironmentVariable("TVX_KEEP_SHOTS") + QStringLiteral("/sample.pdf"));

        const int pages = pdf::pageCount(file);
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        // The text pdf::info returns for the file must contain Beispielbericht.
        QVERIFY(pdf::info(file).contains(QLatin1String("Beispielbericht")));
        const auto words = pdf::words(file);

        // page header and footer on every page, with page number and count
        const auto firma = pdf::find(words, QStringLiteral("Muster"));
        // One Muster per page; the test expects find to return matches in page order, so entry p-1
        // belongs to page p, and all of them sit at the same height and at x = 135 mm.
        QCOMPARE(firma.size(), pages);
        for (int p = 1; p <= pages; ++p) {
            QCOMPARE(firma[p - 1].page, p);
            QVERIFY(qAbs(firma[p - 1].y - firma[0].y) < 0.01);
            QVERIFY(qAbs(firma[p - 1].x - 135.0) < kTol);
            // The per-page layout text must hold "Seite p von pages"; the trailing \b keeps a
            // count such as "von 3" from matching inside "von 30".
            const QString text = pdf::layoutText(file, p);
            QVERIFY2(QRegularExpression(QStringLiteral("Seite\\s+%1\\s+von\\s+%2\\b").arg(p).arg(pages))
                         .match(text)
                         .hasMatch(),
                     qPrintable(text.right(200)));
            QVERIFY(text.contains(QLatin1String("Bezeichnung")));
        }
        // the header shows row data on every page, the first page included
        QCOMPARE(pdf::find(words, QStringLiteral("Beispiel")).size(), pages);
        // the footer sits at the page bottom: 297 - 10 margin - 12 band + 4
        const auto seite = pdf::find(words, QStringLiteral("Seite"));
        QCOMPARE(seite.size(), pages);
        // The first "Seite" must sit at 279 mm, the worked value in the comment above.
        QVERIFY2(qAbs(seite[0].y - 279.0) < kTol, qPrintable(QString::number(seite[0].y)));

        // every row printed once, in order, none below the footer line
        double lastY = 0;
        int lastPage = 1;
        // Each article number must appear exactly once and later than the one before (a higher
        // page, or lower on the same page), with its bottom above 275 mm, the top of the footer
        // band (297 - 10 - 12).
        for (int i = 0; i < rows.size(); ++i) {
            const auto w = pdf::find(words, rows[i][QStringLiteral("Artikel")].toString());
            QCOMPARE(w.size(), 1);
            QVERIFY(w[0].page > lastPage || (w[0].page == lastPage && w[0].y > lastY));
            QVERIFY(w[0].y2 < 297 - 10 - 12 + 0.01);
            lastPage = w[0].page;
            lastY = w[0].y;
        }

        // a region follows the one above: with the note shown the text starts
        // under it (0.5 + 5 + 0.5 + 4.5 + 0.5), without it in the note's place
        auto top = [&](const QString &t) { return pdf::find(words, t).value(0); };
        const pdf::Word a5 = top(QStringLiteral("A005")), t5 = top(QStringLiteral("Langtext")),
                        a2 = top(QStringLiteral("A002")), t2 = top(QStringLiteral("Kurztext2"));
        // Row 5 must print its note, or the 10.5 mm offset checked below would not cover the
        // shifted case.
        QVERIFY(!top(QStringLiteral("Hinweis5")).text.isEmpty());
        QCOMPARE(a2.page, t2.page);
        // Row 2 has no note, so its text sits 5.5 mm below the article number.
        QVERIFY2(qAbs((t2.y - a2.y) - 5.5) < kTol, qPrintable(QString::number(t2.y - a2.y)));
        const auto langs = pdf::find(words, QStringLiteral("Langtext"));
        const pdf::Word l5 = langs.value(1); // Langtext of row 0 comes first
        QCOMPARE(l5.page, a5.page);
        // With the note shown, row 5's text is 10.5 mm below its article number, 5 mm further down
        // than in row 2.
        QVERIFY2(qAbs((l5.y - a5.y) - 10.5) < kTol, qPrintable(QString::number(l5.y - a5.y)));
        Q_UNUSED(t5);

        // the growing memo wraps within its 100 mm and pushes the next row down
        const pdf::Word end0 = top(QStringLiteral("Schluss0")), a1 = top(QStringLiteral("A001"));
        // Schluss0 ends row 0's memo: it lies more than a 4 mm line below the first Langtext, so
        // the memo wrapped, and its right edge stays left of 155 mm.
        QVERIFY(end0.y > langs[0].y + 4);
        QVERIFY(end0.x2 < 155 + kTol);
        // Row 1 starts below the memo's last line, so the grown memo pushed the next row down.
        QVERIFY(a1.y > end0.y2);

        // group sums, reset per group, and the total
        const QString all = pdf::layoutText(file);
        for (const QString &g :
             {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3"), QStringLiteral("G4")}) {
            // \S+ takes the one token after the group name, which is the printed sum, compared
            // with money() of that group's sum in the data.
            const QRegularExpression re(QStringLiteral("Summe Gruppe\\s+%1\\s+(\\S+)").arg(g));
            const auto m = re.match(all);
            QVERIFY2(m.hasMatch(), qPrintable(g));
            QCOMPARE(m.captured(1), money(sumOfGroup(rows, g)));
        }
        // The grand total is summed from the same rows the report was given.
        double total = 0;
        for (const auto &row : rows)
            total += row[QStringLiteral("Betrag")].toDouble();
        const auto m = QRegularExpression(QStringLiteral("Gesamtbetrag\\s+(\\S+)")).match(all);
        QVERIFY(m.hasMatch());
        QCOMPARE(m.captured(1), money(total));
        // The \b rejects a longer count such as 640.
        QVERIFY(QRegularExpression(QStringLiteral("Positionen:\\s+64\\b")).match(all).hasMatch());
    }

    // The generated document: logo kept in aspect, header text growth moves the captions.
    void documentGeometry()
    {
        Report r;
        sample::build(r);
        const auto rows = sample::rows(20);
        ListDataSource src(rows);
        r.setDataSource(&src);
        // generate builds the Document without writing a PDF; each page holds PaintOps that find
        // looks up by element name.
        auto doc = r.generate();
        for (const Page &p : doc->pages) {
            const PaintOp *logo = p.find(QStringLiteral("im_logo"));
            QVERIFY(logo);
            // The logo is scaled by min(50/600, 15/200) = 0.075, so it fills the 15 mm height and
            // is 600 × 0.075 = 45 mm wide, on every page.
            QCOMPARE(logo->rect.height(), 15.0); // 600 x 200 into 50 x 15
            // 45 mm results from arithmetic, so it is compared within 1e-9 instead of exactly.
            QVERIFY(qAbs(logo->rect.width() - 45.0) < 1e-9);
        }
        // Caption position from the first run, before the header text is changed.
        const double captionTop = doc->pages[0].find(QStringLiteral("rlbl_artikel"))->rect.top();

        // a header text of three lines moves the caption bar down by its growth
        r.element(QStringLiteral("me_kopf")).text = QStringLiteral("Zeile eins\nZeile zwei\nZeile drei");
        // The element is changed in place and the next generate picks it up, so every later step
        // in this test also sees the three-line text.
        doc = r.generate();
        const PaintOp *kopf = doc->pages[0].find(QStringLiteral("me_kopf"));
        // 4.5 mm is taken as the single-line height; growth is what the two extra lines add, and
        // it must be over 6 mm.
        const double growth = kopf->rect.height() - 4.5;
        QVERIFY(growth > 6);
        // The caption bar must move down by exactly the header's growth.
        QVERIFY(qAbs(doc->pages[0].find(QStringLiteral("rlbl_artikel"))->rect.top() - (captionTop + growth))
                < 1e-6);

        // hidden header text: the captions take its place
        r.region(QStringLiteral("reg_kopf")).visible = false;
        // With reg_kopf hidden, me_kopf yields no PaintOp, and rr_spalten is expected at 10 + 24 +
        // 0.5 = 34.5 mm.
        doc = r.generate();
        QVERIFY(!doc->pages[0].find(QStringLiteral("me_kopf")));
        QVERIFY(qAbs(doc->pages[0].find(QStringLiteral("rr_spalten"))->rect.top() - (10 + 24 + 0.5)) < 1e-6);
    }

    // Rich text from RTF grows with its paragraphs and prints its formatting;
    // a picture at its own size takes the size its resolution gives.
    void richTextAndPictures()
    {
        Report r;
        // With 10 mm margins, a page position is the element's band position plus 10.
        r.page.marginTop = r.page.marginLeft = 10;
        Band &d = r.addBand(BandKind::Detail, QStringLiteral("det"), 10);
        // dynamicHeight lets the band grow with the rich text instead of keeping its 10 mm.
        d.dynamicHeight = true;
        Region &reg = d.addRegion(QStringLiteral("reg_rtf"), {0, 0, 150, 5});
        reg.addRichText(QStringLiteral("re_text"), {10, 0, 120, 5}, QStringLiteral("Beschreibung"));
        Element &after = d.addDataText(QStringLiteral("dt_danach"), {10, 6, 50, 5}, QStringLiteral("Nr"));
        // dt_danach starts 1 mm below the region's bottom (top 6 against 0 + 5); shifting it
        // relative to reg_rtf keeps that 1 mm after the region grows.
        after.shiftRelativeTo = &reg;
        // With OwnSize the 10 × 10 mm box does not set the printed size; the image's resolution
        // does.
        Element &pic = d.addPicture(QStringLiteral("im_bild"), {140, 0, 10, 10}, PictureMode::OwnSize);
        QImage img(236, 118, QImage::Format_RGB32); // 20 x 10 mm at 300 dpi
        img.fill(Qt::darkGreen);
        // 11811 dots per metre is 11.811 per mm, so 236 × 118 px prints at about 19.98 × 9.99 mm.
        img.setDotsPerMeterX(11811);
        img.setDotsPerMeterY(11811);
        pic.picture = img;
        // One data row; Beschreibung holds the RTF, Nr the text of dt_danach.
        ListDataSource src({QVariantMap{
            {QStringLiteral("Nr"), QStringLiteral("Danach1")},
            {QStringLiteral("Beschreibung"),
             QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Normal \\b Fettwort\\b0  und "
                            "\\i schr\\'e4g\\i0\\par Zweite Zeile\\par Dritte Zeile\\par}")}}});
        r.setDataSource(&src);
        auto doc = r.generate();
        const PaintOp *rt = doc->pages[0].find(QStringLiteral("re_text"));
        QVERIFY(rt);
        // Three paragraphs of 10 pt text need more than 4 mm each, so the element must be over 12
        // mm high.
        QVERIFY2(rt->rect.height() > 3 * 4, qPrintable(QString::number(rt->rect.height())));
        // Expected top: 10 mm margin, plus the rich text's height, plus the 1 mm gap kept by the
        // shift.
        QVERIFY(
            qAbs(doc->pages[0].find(QStringLiteral("dt_danach"))->rect.top() - (10 + rt->rect.height() + 1))
            < 1e-6);
        const PaintOp *p = doc->pages[0].find(QStringLiteral("im_bild"));
        QVERIFY(qAbs(p->rect.width() - 236 / 11.811) < 0.01 && qAbs(p->rect.height() - 118 / 11.811) < 0.01);

        const QString file = path(QStringLiteral("rtf.pdf"));
        // writePdf renders the already generated document, so the PDF matches the checked
        // geometry.
        writePdf(*doc, file);
        const QString text = pdf::layoutText(file);
        // The extracted text must read as plain words in order with the RTF control words gone;
        // "rtf1" in it would mean the markup printed raw.
        QVERIFY2(text.contains(QStringLiteral("Normal Fettwort und schräg")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("Dritte Zeile")));
        QVERIFY(!text.contains(QLatin1String("rtf1")));
        // pdffonts from the poppler tools lists the PDF's fonts; bold and italic faces there show
        // that the RTF formatting reached the output.
        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {file});
        fonts.waitForFinished();
        const QString f = QString::fromUtf8(fonts.readAll());
        QVERIFY2(f.contains(QLatin1String("LiberationSans-Bold"))
                     && f.contains(QLatin1String("LiberationSans-Italic")),
                 qPrintable(f));
    }

    // Keep-together: a region that does not fit moves to the next page, the
    // part of the band above it stays; a band split elsewhere keeps its order.
    void keepTogether()
    {
        Report r;
        // A 150 × 100 mm page with 10 mm margins, so content runs from y 10 to y 90.
        r.page = PageSetup{QStringLiteral("klein"), 150, 100, 10, 10, 10, 10}; // body 80 mm
        // Each row's band is 35 mm, so the rows start at 10, 45 and 80 mm.
        Band &d = r.addBand(BandKind::Detail, QStringLiteral("det"), 35);
        d.dynamicHeight = true;
        Region &kopf = d.addRegion(QStringLiteral("reg_kopf"), {0, 0, 100, 5});
        kopf.addDataText(QStringLiteral("dt_nr"), {0, 0, 30, 5}, QStringLiteral("Nr"));
        // reg_block starts where reg_kopf ends (top 5) and is 30 mm high; its two texts are 24 mm
        // apart (tops 5 and 29).
        Region &block = d.addRegion(QStringLiteral("reg_block"), {0, 5, 100, 30});
        block.shiftRelativeTo = &kopf;
        block.keepTogether = true;
        block.addDataText(QStringLiteral("dt_a"), {10, 5, 40, 5}, QStringLiteral("A"));
        block.addDataText(QStringLiteral("dt_b"), {10, 29, 40, 5}, QStringLiteral("B"));
        ListDataSource src;
        for (int i = 1; i <= 3; ++i)
            src.rows << QVariantMap{{QStringLiteral("Nr"), QStringLiteral("Nr%1").arg(i)},
                                    {QStringLiteral("A"), QStringLiteral("Oben%1").arg(i)},
                                    {QStringLiteral("B"), QStringLiteral("Unten%1").arg(i)}};
        r.setDataSource(&src);
        const QString file = path(QStringLiteral("keep.pdf"));
        r.exportPdf(file);
        const auto words = pdf::words(file);
        // First match of a word, or an empty Word when none is printed.
        auto at = [&](const QString &t) { return pdf::find(words, t).value(0); };
        // rows 1 and 2 take 70 mm; row 3's line fits at 80-85 mm, its block (30 mm) does not
        QCOMPARE(at(QStringLiteral("Nr3")).page, 1);
        // Row 3 starts at 10 + 2 × 35 = 80 mm, so its 5 mm line still fits on page 1.
        QVERIFY(qAbs(at(QStringLiteral("Nr3")).y - 80) < kTol);
        QCOMPARE(at(QStringLiteral("Oben3")).page, 2);
        QCOMPARE(at(QStringLiteral("Unten3")).page, 2);
        // The block moves to the top margin of page 2 and keeps its inner spacing: Oben3 at 10 mm,
        // Unten3 at 10 + 24 = 34 mm.
        QVERIFY(qAbs(at(QStringLiteral("Oben3")).y - 10) < kTol);
        QVERIFY(qAbs(at(QStringLiteral("Unten3")).y - 34) < kTol);

        // without keep-together the block splits between its elements
        block.keepTogether = false;
        // The report is generated again without a PDF so the PaintOps per page can be counted.
        auto doc = r.generate();
        QCOMPARE(doc->pageCount(), 2);
        QVERIFY(doc->pages[0].find(QStringLiteral("dt_a")) != nullptr);
        QCOMPARE(doc->pages[0].ops.size(), 8); // rows 1, 2 (3 each), Nr3 and Oben3 (85-90 mm)
        QCOMPARE(doc->pages[1].ops.size(), 1);
        // dt_b would start at 80 + 29 = 109 mm, past 90, so it alone goes to page 2.
        QVERIFY(doc->pages[1].find(QStringLiteral("dt_b")));

        // a keepTogether band moves as a whole
        block.keepTogether = false;
        // Row 3's whole 35 mm band cannot fit into the 10 mm left, so all three of its ops move to
        // page 2.
        d.keepTogether = true;
        doc = r.generate();
        QCOMPARE(doc->pages[0].ops.size(), 6);
        QCOMPARE(doc->pages[1].ops.size(), 3);
        // On page 2 the band starts at the top margin, 10 mm.
        QVERIFY(qAbs(doc->pages[1].find(QStringLiteral("dt_nr"))->rect.top() - 10) < 1e-6);
    }

    // Two passes: the first pass's page count, events in both, sums restart.
    void twoPasses()
    {
        Report r;
        sample::build(r);
        ListDataSource src(sample::rows(64));
        r.setDataSource(&src);
        QList<int> starts;
        // onStart records r.pass() each time a pass starts.
        r.onStart = [&] { starts << r.pass(); };
        auto doc = r.generate();
        // Pass 1 then pass 2: the first pass gives the page count that the second prints.
        QCOMPARE(starts, (QList<int>{1, 2}));
        QVERIFY(doc->pageCount() >= 3);
        QCOMPARE(r.pageCount(), doc->pageCount());
        // lbl_von on the last page shows the total page count, which is known only from the first
        // pass.
        QCOMPARE(doc->pages.last().find(QStringLiteral("lbl_von"))->text,
                 QStringLiteral("von %1").arg(doc->pageCount()));
        const QString total = doc->pages.last().find(QStringLiteral("sum_gesamt"))->text;
        // A second generate on the same report gives the same total, so sums restart and do not
        // add onto the previous run.
        QCOMPARE(r.generate()->pages.last().find(QStringLiteral("sum_gesamt"))->text, total);
        // With one pass the count is unknown while printing, and lbl_von shows "von 0".
        r.twoPass = false;
        starts.clear();
        doc = r.generate();
        QCOMPARE(starts, QList<int>{1});
        QCOMPARE(doc->pages[0].find(QStringLiteral("lbl_von"))->text, QStringLiteral("von 0"));
    }

    // A group that starts a new page: each group after the first begins on a page of its own.
    void groupNewPage()
    {
        Report r;
        sample::build(r);
        r.group(QStringLiteral("grp_gruppe")).newPage = true;
        // The test expects the three groups of these 48 rows to open with articles A000, A016 and
        // A032.
        ListDataSource src(sample::rows(48));
        r.setDataSource(&src);
        auto doc = r.generate();
        QList<int> firsts; // page of the first row of each group
        for (int p = 0; p < doc->pageCount(); ++p)
            for (const PaintOp &op : doc->pages[p].ops)
                if (op.name == QLatin1String("dt_artikel")
                    && (op.text == QLatin1String("A000") || op.text == QLatin1String("A016")
                        || op.text == QLatin1String("A032"))) {
                    // find returns the first op of that name on the page, so equality means the
                    // group's first row opens the page.
                    QCOMPARE(doc->pages[p].find(QStringLiteral("dt_artikel"))->text,
                             op.text); // first row on its page
                    firsts << p;
                }
        QCOMPARE(firsts.size(), 3);
        // Each group's first row must be on a later page than the previous group's.
        QVERIFY(firsts[0] < firsts[1] && firsts[1] < firsts[2]);
        // the footer of the group before the break is on the page before
        QVERIFY(doc->pages[firsts[1] - 1].find(QStringLiteral("sum_gruppe")));
    }

    void eventsAndLookups()
    {
        Report r;
        sample::build(r);
        ListDataSource src(sample::rows(3));
        r.setDataSource(&src);
        QStringList seen;
        // onGetText receives the text by reference: what it records is the value before the
        // change, and what it leaves is what prints.
        r.element(QStringLiteral("dt_name")).onGetText = [&](QString &t) {
            seen << t;
            t = t.toUpper();
        };
        auto doc = r.generate();
        QCOMPARE(seen.size(), 6); // 3 rows, 2 passes
        // The printed text is the upper-cased one from the handler.
        QCOMPARE(doc->pages[0].find(QStringLiteral("dt_name"))->text, QStringLiteral("ARTIKEL NUMMER 0"));
        // sum() still holds the total after the run: the three sample rows' Betrag added up.
        QCOMPARE(r.element(QStringLiteral("sum_gesamt")).sum(), 1000.0 + 1.25 + 2.5);
        // element throws TvxError for an unknown name, while findElement returns null for the same
        // name.
        QVERIFY_THROWS_EXCEPTION(TvxError, r.element(QStringLiteral("gibt_es_nicht")));
        QVERIFY(!r.findElement(QStringLiteral("gibt_es_nicht")));
        QVERIFY_THROWS_EXCEPTION(TvxError, r.band(QStringLiteral("gibt_es_nicht")));
        // Adding band det2 of kind Detail to the sample report is expected to throw TvxError.
        QVERIFY_THROWS_EXCEPTION(TvxError, r.addBand(BandKind::Detail, QStringLiteral("det2"), 5));
        // A label whose name dt_name is already taken is rejected with TvxError.
        QVERIFY_THROWS_EXCEPTION(TvxError,
                                 r.band(QStringLiteral("det")).addLabel(QStringLiteral("dt_name"), {}, {}));
        // an error in an event ends the run and leaves the report usable
        r.band(QStringLiteral("det")).beforePrint = [] {
            throw TvxError(QStringLiteral("Fehler im Ereignis"));
        };
        // generate passes the event's TvxError out; afterwards currentRow is back at -1 and, with
        // the handler cleared, the next run gives one page.
        QVERIFY_THROWS_EXCEPTION(TvxError, r.generate());
        QCOMPARE(r.currentRow(), -1);
        r.band(QStringLiteral("det")).beforePrint = {};
        QVERIFY(r.generate()->pageCount() == 1);
    }

    // No text draws outside its box: a text a little too wide shrinks (not
    // below 6 pt), a much longer one is cut with an ellipsis; texts that fit
    // keep their size, and the neighbour's text stays clear.
    void textStaysInItsBox()
    {
        Report r;
        // With a left margin of 0, x positions in the PDF equal the elements' left values.
        r.page.marginLeft = 0;
        Band &kopf = r.addBand(BandKind::PageHeader, QStringLiteral("kopf"), 40);
        // Adds a label to the page header at top 10 and 5 mm high, in Arial 10 with the given
        // alignment.
        auto feld = [&kopf](const QString &name, double links, double breite, const QString &text,
                            Qt::Alignment a = Qt::AlignLeft) -> Element & {
            Element &e = kopf.addLabel(name, {links, 10, breite, 5}, text);
            e.font = QFont(QStringLiteral("Arial"), 10);
            e.alignment = a;
            return e;
        };
        // "pauschal" in a 12 mm box (20 to 32) directly before the right-aligned price box (32 to
        // 52).
        feld(QStringLiteral("einheit"), 20, 12, QStringLiteral("pauschal"));
        feld(QStringLiteral("preis"), 32, 20, QStringLiteral("2.450,00"), Qt::AlignRight);
        // A far too long word in a 12 mm box (60 to 72), which must be cut.
        feld(QStringLiteral("lang"), 60, 12, QStringLiteral("Donaudampfschifffahrtsgesellschaft"));
        // "Kunden" fits its 40 mm box and keeps 10 pt, giving the reference glyph height.
        feld(QStringLiteral("passt"), 80, 40, QStringLiteral("Kunden"));
        // A 20 × 9 mm memo at x 130 with a text far longer than the box can hold.
        Element &memo = kopf.addMemo(QStringLiteral("memo"), {130, 10, 20, 9}, QString(), false);
        memo.text = QStringLiteral("eins zwei drei vier fünf sechs sieben acht neun zehn elf zwölf "
                                   "dreizehn vierzehn fünfzehn sechzehn siebzehn achtzehn");
        memo.font = QFont(QStringLiteral("Arial"), 10);
        // Empty data source: only the page header's texts are checked.
        ListDataSource src;
        r.setDataSource(&src);
        const QString file = path(QStringLiteral("boxes.pdf"));
        r.exportPdf(file);
        const auto words = pdf::words(file);
        auto wort = [&words](const QString &t) {
            const auto w = pdf::find(words, t);
            return w.isEmpty() ? pdf::Word{} : w.first();
        };
        const pdf::Word einheit = wort(QStringLiteral("pauschal"));
        const pdf::Word preis = wort(QStringLiteral("2.450,00"));
        QVERIFY(!einheit.text.isEmpty() && !preis.text.isEmpty());
        // "pauschal" must end by the 32 mm box edge, before "2.450,00" starts.
        QVERIFY2(einheit.x2 <= 32 + 0.1, qPrintable(QString::number(einheit.x2)));
        QVERIFY(einheit.x2 < preis.x);
        const double klein = einheit.y2 - einheit.y,
                     normal = wort(QStringLiteral("Kunden")).y2 - wort(QStringLiteral("Kunden")).y;
        QVERIFY(klein < normal);
        // 6 pt against 10 pt is a ratio of 0.6; the 0.2 mm allows for glyph boxes.
        QVERIFY(klein > normal * 6.0 / 10.0 - 0.2); // shrunk, not below 6 pt
        // cut: what prints starts as the text does and ends in an ellipsis, inside the box
        pdf::Word lang;
        // The last printed word starting with "Donau" is the cut text.
        for (const pdf::Word &w : words)
            if (w.text.startsWith(QLatin1String("Donau")))
                lang = w;
        // It ends in U+2026, the ellipsis, and stays inside the box edge at 72 mm.
        QVERIFY2(lang.text.endsWith(QChar(0x2026)), qPrintable(lang.text));
        QVERIFY(lang.x2 <= 72 + 0.1);
        // the wrapped text keeps to its height and ends in an ellipsis
        double oben = 1e9, unten = 0;
        QString letztes;
        // All words at x ≥ 130 belong to the memo; their vertical extent must fit its 9 mm, and
        // the last one read must end in an ellipsis.
        for (const pdf::Word &w : words)
            if (w.x >= 130 - 0.1) {
                oben = qMin(oben, w.y);
                unten = qMax(unten, w.y2);
                letztes = w.text;
            }
        QVERIFY2(unten - oben <= 9 + kTol, qPrintable(QString::number(unten - oben)));
        QVERIFY2(letztes.endsWith(QChar(0x2026)), qPrintable(letztes));
    }

    // Layout-file features any layout may use: new elements, items on the
    // first, later or all but the last page, the carry-forward sum at each page
    // break and "page x of y" in one text.
    void layoutPagesAndCarryForward()
    {
        Report r;
        sample::build(r);
        const auto rows = sample::rows(64);
        ListDataSource src(rows);
        r.setDataSource(&src);
        const QString datei = path(QStringLiteral("pages.rtm"));
        QFile f(datei);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // pages takes first, later, notLast or all; new elements need a kind and a band; in
        // sv_seite's format %1 is the page number and %2 the page count.
        f.write(R"({"format": "tvx-report-layout", "version": 1,
          "regions": { "reg_spalten": { "pages": "all" } },
          "elements": {
            "lbl_firma": { "pages": "first" },
            "lbl_kurzkopf": { "kind": "label", "band": "hdr", "text": "Folgeseite", "pages": "later",
                              "left": 135, "top": 0, "width": 40, "height": 5 },
            "sum_uebertrag_kopf": { "kind": "sum", "band": "hdr", "field": "Betrag", "carryForward": true,
                                    "pages": "later", "format": ",0.00;-,0.00", "alignment": "right",
                                    "left": 100, "top": 18, "width": 40, "height": 5 },
            "sum_uebertrag_fuss": { "kind": "sum", "band": "ftr", "field": "Betrag", "carryForward": true,
                                    "pages": "notLast", "format": ",0.00;-,0.00", "alignment": "right",
                                    "left": 140, "top": 0, "width": 40, "height": 4.5 },
            "sv_seite": { "kind": "systemVar", "systemVar": "pageNumber", "band": "ftr", "format": "Blatt %1 von %2",
                          "left": 0, "top": 0, "width": 40, "height": 4.5 }
          }})");
        f.close();
        r.loadLayout(datei);
        auto doc = r.generate();
        const int seiten = doc->pageCount();
        QVERIFY(seiten >= 3);
        // Running sum of the amounts printed on the pages seen so far.
        double gedruckt = 0;
        for (int p = 0; p < seiten; ++p) {
            const Page &seite = doc->pages[p];
            QCOMPARE(bool(seite.find(QStringLiteral("lbl_firma"))), p == 0);
            QCOMPARE(bool(seite.find(QStringLiteral("lbl_kurzkopf"))), p > 0);
            QCOMPARE(seite.find(QStringLiteral("sv_seite"))->text,
                     QStringLiteral("Blatt %1 von %2").arg(p + 1).arg(seiten));
            // the carry-forward at the top is what the pages before held
            const PaintOp *kopf = seite.find(QStringLiteral("sum_uebertrag_kopf"));
            QCOMPARE(bool(kopf), p > 0);
            if (kopf)
                QCOMPARE(kopf->text, money(gedruckt));
            for (const PaintOp &op : seite.ops)
                if (op.name == QLatin1String("dt_betrag"))
                    gedruckt += QLocale().toDouble(QString(op.text).remove(QLatin1Char('.')));
            const PaintOp *fuss = seite.find(QStringLiteral("sum_uebertrag_fuss"));
            QCOMPARE(bool(fuss), p < seiten - 1);
            if (fuss)
                QCOMPARE(fuss->text, money(gedruckt));
        }
        double alle = 0;
        for (const auto &z : rows)
            alle += z.value(QStringLiteral("Betrag")).toDouble();
        // Compared as formatted text, so float rounding in the running sum does not matter.
        QCOMPARE(money(gedruckt), money(alle));
        // a new element needs a kind the engine knows and a band
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(R"({"format": "tvx-report-layout", "version": 1,
                    "elements": { "x_neu": { "kind": "hologram", "band": "hdr" } }})");
        f.close();
        // A kind the engine does not know makes loadLayout throw.
        QVERIFY_THROWS_EXCEPTION(TvxError, r.loadLayout(datei));
    }

    void emptySource()
    {
        Report r;
        sample::build(r);
        ListDataSource src;
        r.setDataSource(&src);
        auto doc = r.generate();
        // Without rows there is still one page, with the page header, a total of 0,00 and no group
        // footer.
        QCOMPARE(doc->pageCount(), 1);
        QVERIFY(doc->pages[0].find(QStringLiteral("lbl_firma")));
        QCOMPARE(doc->pages[0].find(QStringLiteral("sum_gesamt"))->text, QStringLiteral("0,00"));
        QVERIFY(!doc->pages[0].find(QStringLiteral("sum_gruppe")));
    }

    void layoutOverride()
    {
        Report r;
        sample::build(r);
        // Layout JSON before the override, used to show that untouched elements stay as built.
        const QJsonObject before = QJsonDocument::fromJson(r.layoutJson()).object();
        const QString file = path(QStringLiteral("Rechnung.rtm"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A partial layout: only named properties change, unknown element and region names are
        // ignored, and texts sets layout texts.
        f.write(
            "{\n"
            "          \"format\": \"tvx-report-layout\",\n"
            "          \"elements\": {\n"
            "            \"lbl_firma\": { \"text\": \"Neue Firma AG\", \"left\": 30, \"font\": { \"size\": "
            "14, \"bold\": false, \"family\": \"Liberation Serif\" } },\n"
            "            \"dt_betrag\": { \"alignment\": \"left\", \"color\": \"#ff0000\" },\n"
            "            \"lbl_strasse\": { \"visible\": false },\n"
            "            \"dt_hinweis\": { \"band\": \"ftr\", \"top\": 8, \"left\": 20 },\n"
            "            \"unbekannt_1\": { \"text\": \"wird ignoriert\" }\n"
            "          },\n"
            "          \"regions\": { \"reg_kopf\": { \"keepTogether\": true }, \"reg_unbekannt\": {} },\n"
            "          \"bands\": { \"ftr\": { \"height\": 14 } },\n"
            "          \"texts\": { \"lbl_gutschrift_anmerkung\": \"Betrag wird gutgeschrieben.\", "
            "\"lbl_innergemLieferung\": \"Steuerfrei.\" }\n"
            "        }");
        f.close();
        r.loadLayout(file);

        Element &firma = r.element(QStringLiteral("lbl_firma"));
        QCOMPARE(firma.text, QStringLiteral("Neue Firma AG"));
        QCOMPARE(firma.left, 30.0);
        QCOMPARE(firma.top, 0.0); // not in the file: kept
        // The font block sets size, weight and family together.
        QCOMPARE(firma.font.pointSizeF(), 14.0);
        QVERIFY(!firma.font.bold());
        QCOMPARE(r.element(QStringLiteral("dt_betrag")).alignment, Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(r.element(QStringLiteral("dt_betrag")).color, QColor(255, 0, 0));
        QVERIFY(!r.element(QStringLiteral("lbl_strasse")).visible);
        // Moving dt_hinweis to band ftr also takes it out of its region.
        QCOMPARE(r.element(QStringLiteral("dt_hinweis")).band()->name(), QStringLiteral("ftr"));
        QVERIFY(!r.element(QStringLiteral("dt_hinweis")).region());
        QVERIFY(r.region(QStringLiteral("reg_kopf")).keepTogether);
        QCOMPARE(r.band(QStringLiteral("ftr")).height, 14.0);
        QCOMPARE(r.layoutText(QStringLiteral("lbl_gutschrift_anmerkung")),
                 QStringLiteral("Betrag wird gutgeschrieben."));
        QCOMPARE(r.layoutText(QStringLiteral("lbl_innergemLieferung")), QStringLiteral("Steuerfrei."));
        // An unknown element in the file is not created.
        QVERIFY(!r.findElement(QStringLiteral("unbekannt_1")));

        // everything the file does not name is as built
        const QJsonObject after = QJsonDocument::fromJson(r.layoutJson()).object();
        const QStringList touched{QStringLiteral("lbl_firma"), QStringLiteral("dt_betrag"),
                                  QStringLiteral("lbl_strasse"), QStringLiteral("dt_hinweis")};
        const QJsonObject eb = before[QStringLiteral("elements")].toObject(),
                          ea = after[QStringLiteral("elements")].toObject();
        // The same element keys before and after: the override adds and removes nothing.
        QCOMPARE(ea.keys(), eb.keys());
        // Every element the file does not name is compared entry by entry with its state before.
        for (const QString &k : eb.keys())
            if (!touched.contains(k))
                QCOMPARE(ea[k], eb[k]);

        // the printed page shows the override
        ListDataSource src(sample::rows(2));
        r.setDataSource(&src);
        const QString out = path(QStringLiteral("override.pdf"));
        r.exportPdf(out);
        const auto words = pdf::words(out);
        // The new company text prints once, at x 30 mm.
        const auto neu = pdf::find(words, QStringLiteral("Neue"));
        QCOMPARE(neu.size(), 1);
        QVERIFY(qAbs(neu[0].x - 30) < kTol);
        // lbl_strasse is hidden, so its word must not appear.
        QVERIFY(pdf::find(words, QStringLiteral("Hauptstraße")).isEmpty());
    }

    void layoutErrors_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // message is a fragment that must appear in the error text.
        QTest::newRow("not json") << QByteArray("{ \"elements\": { nicht json")
                                  << QStringLiteral("kein gültiges JSON");
        QTest::newRow("not an object") << QByteArray("[1, 2]") << QStringLiteral("kein gültiges JSON-Objekt");
        QTest::newRow("other format")
            << QByteArray("{\"format\": \"rtm\"}") << QStringLiteral("unbekanntes Format rtm");
        QTest::newRow("number as text") << QByteArray("{\"elements\": {\"lbl_firma\": {\"left\": \"abc\"}}}")
                                        << QStringLiteral("lbl_firma: \"left\" muss eine Zahl sein");
        QTest::newRow("bad colour") << QByteArray(
            "{\"elements\": {\"lbl_firma\": {\"color\": \"lila-blau\"}}}")
                                    << QStringLiteral("keine Farbe: lila-blau");
        QTest::newRow("bad alignment")
            << QByteArray("{\"elements\": {\"lbl_firma\": {\"alignment\": \"mitte\"}}}")
            << QStringLiteral("nicht mitte");
        QTest::newRow("unknown band")
            << QByteArray("{\"elements\": {\"lbl_firma\": {\"band\": \"nirgends\"}}}")
            << QStringLiteral("unbekanntes Band: nirgends");
        // the first entry is valid: nothing may change before the bad one is found
        QTest::newRow("late error") << QByteArray(
            "{\"elements\": {\"dt_name\": {\"left\": 99}, \"lbl_firma\": {\"visible\": 1}}}")
                                    << QStringLiteral("\"visible\" muss true oder false sein");
    }
    void layoutErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        Report r;
        sample::build(r);
        const QByteArray before = r.layoutJson();
        const QString file = path(QStringLiteral("bad.rtm"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        try {
            r.loadLayout(file);
            // Reaching QFAIL means loadLayout did not throw, which fails the row.
            QFAIL("no error");
        } catch (const TvxError &e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
            // The error text must also name the file it came from.
            QVERIFY2(e.text().contains(file), qPrintable(e.text()));
        }
        // A failed load leaves layoutJson exactly as before, even when valid entries came before
        // the bad one.
        QCOMPARE(r.layoutJson(), before);
    }

    void layoutMissingAndRoundTrip()
    {
        Report r;
        sample::build(r);
        // A path under a subdirectory that does not exist.
        const QString missing = path(QStringLiteral("Reports/Rechnung.rtm"));
        try {
            r.loadLayout(missing);
            QFAIL("no error");
        } catch (const TvxError &e) {
            // The missing file gives this exact message, with the path.
            QCOMPARE(e.text(), QStringLiteral("Berichtslayout nicht gefunden: %1").arg(missing));
        }
        // what saveLayout writes, loadLayout restores on a report that was changed since
        r.setLayoutText(QStringLiteral("anmerkung"), QStringLiteral("Text mit Umlaut: äöü"));
        const QString file = path(QStringLiteral("roundtrip.rtm"));
        // saveLayout writes the whole layout, including the layout text just set.
        r.saveLayout(file);
        Report other;
        sample::build(other);
        // Changes on other that loading must undo: a position, a font style and a region's
        // shiftRelativeTo.
        other.element(QStringLiteral("lbl_firma")).left = 1;
        other.element(QStringLiteral("dt_betrag")).font.setItalic(true);
        other.region(QStringLiteral("reg_text")).shiftRelativeTo = nullptr;
        other.loadLayout(file);
        // The full JSON must match, so the round trip restores every property.
        QCOMPARE(QString::fromUtf8(other.layoutJson()), QString::fromUtf8(r.layoutJson()));
    }

    // The viewer: page buttons, zoom buttons, keys; and a screenshot to look at.
    void viewer()
    {
        Report r;
        sample::build(r);
        ListDataSource src(sample::rows(64));
        r.setDataSource(&src);
        auto doc = r.generate();
        const int n = doc->pageCount();
        QVERIFY(n >= 3);

        ReportPreview w;
        w.resize(1000, 800);
        w.setDocument(doc);
        w.show();
        // Waits until the window is exposed, so clicks and keys reach visible widgets.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Child widgets and buttons are found by object name.
        ReportViewer *v = w.findChild<ReportViewer *>(QStringLiteral("vw_vorschau"));
        QVERIFY(v);
        auto btn = [&](const char *name) { return w.findChild<QAbstractButton *>(QLatin1String(name)); };
        QCOMPARE(btn("btn_first")->text(), QStringLiteral("| <"));
        QCOMPARE(btn("btn_back")->text(), QStringLiteral("<<"));
        QCOMPARE(btn("btn_forward")->text(), QStringLiteral(">>"));
        QCOMPARE(btn("btn_last")->text(), QStringLiteral("> |"));
        QCOMPARE(v->currentPage(), 0);
        // On the first page the back button is disabled.
        QVERIFY(!btn("btn_back")->isEnabled());

        QTest::mouseClick(btn("btn_forward"), Qt::LeftButton);
        QCOMPARE(v->currentPage(), 1);
        QTest::mouseClick(btn("btn_last"), Qt::LeftButton);
        QCOMPARE(v->currentPage(), n - 1);
        QVERIFY(!btn("btn_forward")->isEnabled());
        // nextPage on the last page keeps the page unchanged.
        v->nextPage(); // nothing after the last page
        QCOMPARE(v->currentPage(), n - 1);
        QTest::mouseClick(btn("btn_back"), Qt::LeftButton);
        QCOMPARE(v->currentPage(), n - 2);
        QTest::mouseClick(btn("btn_first"), Qt::LeftButton);
        QCOMPARE(v->currentPage(), 0);
        // Key clicks go to v, which needs focus for them to act.
        v->setFocus();
        QTest::keyClick(v, Qt::Key_PageDown);
        QCOMPARE(v->currentPage(), 1);
        QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(v->currentPage(), n - 1);
        QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(v->currentPage(), 0);

        const double dpi = v->logicalDpiX();
        // Zoom in percent; the expected image width is the 210 mm page in inches times dpi times
        // zoom, e.g. 96 dpi at 100 gives about 794 px, within 1 px.
        for (int z : {140, 68, 100}) {
            QTest::mouseClick(btn(qPrintable(QStringLiteral("sb_%1").arg(z))), Qt::LeftButton);
            QCOMPARE(v->zoom(), z);
            // The clicked zoom button must show as checked.
            QVERIFY(btn(qPrintable(QStringLiteral("sb_%1").arg(z)))->isChecked());
            QVERIFY(qAbs(v->currentImage().width() - 210 / 25.4 * dpi * z / 100) <= 1);
        }
        // the page is painted: dark text pixels on white, window colour around it
        const QImage img = v->currentImage();
        int dark = 0;
        // Every second pixel in each direction; more than 200 samples with grey below 100 show
        // that text was painted.
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                dark += qGray(img.pixel(x, y)) < 100;
        QVERIFY(dark > 200);
        const QString shot = path(QStringLiteral("preview.png"));
        // grab renders the whole preview window into the PNG.
        QVERIFY(w.grab().save(shot));
        if (qEnvironmentVariableIsSet("TVX_KEEP_SHOTS"))
            QFile::copy(shot, qEnvironmentVariable("TVX_KEEP_SHOTS") + QStringLiteral("/preview.png"));
    }
};

// QTEST_MAIN creates the application and runs TestReport; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
