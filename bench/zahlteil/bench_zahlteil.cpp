// What the Swiss QR-bill payment part costs a 100-position invoice to PDF.
// Runs are interleaved (without part, with part, floor), so each pair shares the
// machine's state; the figures are the medians of the per-pair values with the
// spread (quartiles), wall and processor time apart.
//
// floor: the least the PDF writer must do for the part: one A4 page with the
// part's QR path and its texts drawn straight with QPainter into a QPdfWriter.
// Goal: the part adds less than 10 % to the invoice.
//
//   bench_zahlteil [runs]   (default 21)
#include "bench/support/messung.h"
#include "services/u_global.h"
#include "services/u_sprache.h"
#include "output/udm_rechnungen.h"
#include "platform/report/measure.h"
#include "tests/support/rechnungseinstellungen.h"
#include "tests/support/testprogrammordner.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

using namespace bench;

// Prints one row: the median and quartiles of a per-run sample, with the unit written after the
// median.
void zeile(const char *was, const std::vector<double> &v, const char *einheit)
{
    const Verteilung d = verteilung(v);
    std::printf("  %-44s %9.2f %s  (quartiles %.2f .. %.2f)\n", was, d.median, einheit, d.q1, d.q3);
}

void pdf(Tdm_rechnungen &dm, const QString &datei)
{
    // Opening and closing the report around pdfAusgeben puts both steps inside every measured run.
    dm.bericht.oeffnen(1, 20240101, 100);
    dm.rp_rechnung.documentName = QStringLiteral("RechnungNr_100");
    dm.pdfAusgeben(datei);
    dm.bericht.schliessen();
}

// The part's content drawn bare: its QR code and its texts, one page.
void boden(const QString &nutzdaten, const QStringList &texte)
{
    // The floor's page goes to an in-memory buffer, while pdf() is handed a file path.
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    QPdfWriter w(&b);
    w.setResolution(1200);
    w.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&w);
    const rpt::QrSymbol s = rpt::detail::qrSymbol(nutzdaten, true);
    p.save();
    p.translate(3165, 9874);
    // Scaling by the module count makes one module one unit, so the rects from qrSymbol are drawn
    // in module coordinates and fill a square of fixed size.
    p.scale(2173.0 / s.modules, 2173.0 / s.modules);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRects(s.rects.constData(), int(s.rects.size()));
    p.restore();
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(10);
    p.setFont(f);
    // y is increased before each draw, so the first text sits at 9300 and each following one 200
    // units lower.
    int y = 9100;
    for (const QString &t : texte)
        p.drawText(QPointF(5600, y += 200), t);
    p.end();
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is used unless the caller set one, so the benchmark runs without a
    // display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Any argument below 3 gives 3 runs; atoi yields 0 for a non-numeric argument, which also ends
    // at 3.
    const int laeufe = argc > 1 ? std::max(3, atoi(argv[1])) : 21;
    TestProgrammordner p(TestProgrammordner::Daten::Klein);
    setProgrammordner(p.ordner());
    RechnungseinstellungenSetzen();
    Waehrung = QStringLiteral("CHF");
    Tdm_rechnungen dm;
    dm.bericht.layoutLaden(p.pfad(QStringLiteral("Reports/Rechnung.rtm")));
    p.ausfuehren(QStringLiteral("UPDATE Firmenstamm SET Strasse_FI = 'Bahnhofstrasse 7', PLZ_FI = '8001', "
                                "Ort_FI = 'Zürich', Land_FI = 'Schweiz', IBAN_FI = 'CH4431999123000889012'"));
    // A hundred positions for invoice 100 of customer 2, alternating between two articles, with
    // quantities cycling from 1 to 7.
    for (int i = 0; i < 100; ++i)
        p.ausfuehren(
            QStringLiteral(
                "INSERT INTO Artikelpositionen (ID_Artikelpositionen, Firma, Periode_ls, Periode_re, "
                "Periode_au, Periode_bv, Lieferschein_nr, Rechnung_nr, Auftrag_nr, Barverkauf_nr, "
                "Position_X, Kunde, Artikel, Menge, Preis, Rabatt, Text, Status, Rechnungsdatum, "
                "Valutadatum, Rechnungsbetrag) VALUES (:id, 1, 0, 20240101, 0, 0, 0, 100, 0, 0, "
                ":id, 2, :a, :m, 12.35, 0, 'Montage vor Ort', 50, '2024-06-14 00:00:00', "
                "'2024-06-14 00:00:00', 0)"),
            {{QStringLiteral("id"), i + 1},
             {QStringLiteral("a"), i % 2 ? QStringLiteral("A1") : QStringLiteral("B1")},
             {QStringLiteral("m"), 1 + i % 7}});
    // Sets customer 2's Zahlschein column; the runs made with it at 1 form the "with payment part"
    // side.
    auto slip = [&](bool an) {
        p.ausfuehren(QStringLiteral("UPDATE Kundenstamm SET Zahlschein = :z WHERE Kunde = 2"),
                     {{QStringLiteral("z"), an ? 1 : 0}});
    };

    QTemporaryDir tmp;
    const QString datei = tmp.filePath(QStringLiteral("bench.pdf"));
    slip(true);
    pdf(dm, datei); // warm-up: fonts, glyph caches, write-back
    // The warm-up run doubles as a check: without a QR bill there is nothing to measure, so the
    // missing items are printed and the program exits with 1.
    if (dm.bericht.zahlcode().art != Zahlcode::Art::QrRechnung) {
        std::fprintf(stderr, "no payment part: %s\n", qPrintable(dm.bericht.zahlcode().fehlt.join(u',')));
        return 1;
    }
    // The floor draws the same payload the program encoded, so both sides produce the same QR
    // content.
    const QString nutzdaten = dm.bericht.zahlcode().qr.nutzdaten();
    // The texts drawn are the payload's lines plus 14 copies of one label.
    const QStringList texte = nutzdaten.split(u'\n') + QStringList(14, QStringLiteral("Konto / Zahlbar an"));
    // The path without the part and the floor are warmed too, so the first measured round finds
    // all three warm.
    slip(false);
    pdf(dm, datei);
    boden(nutzdaten, texte);

    std::vector<double> ohneW, ohneC, mitW, mitC, bodenW, bodenC, anteilW, anteilC, zuBodenW, zuBodenC;
    for (int i = 0; i < laeufe; ++i) {
        // The order within each round is fixed (without, with, floor), and the flag is set again
        // before each run of the pair.
        slip(false);
        const Zeit ohne = messen([&] { pdf(dm, datei); });
        slip(true);
        const Zeit mit = messen([&] { pdf(dm, datei); });
        const Zeit b = messen([&] { boden(nutzdaten, texte); });
        ohneW.push_back(ohne.wand);
        ohneC.push_back(ohne.cpu);
        mitW.push_back(mit.wand);
        mitC.push_back(mit.cpu);
        bodenW.push_back(b.wand);
        bodenC.push_back(b.cpu);
        // The share added by the part relative to the run without it: 200 ms without and 212 ms
        // with gives 6 %.
        anteilW.push_back((mit.wand - ohne.wand) / ohne.wand * 100);
        // The CPU denominators are floored at 1e-9 ms, so a run in which the clock did not advance
        // gives no division by zero.
        anteilC.push_back((mit.cpu - ohne.cpu) / std::max(ohne.cpu, 1e-9) * 100);
        // How many floors the added time equals: 12 ms added over a 4 ms floor gives 3x.
        zuBodenW.push_back((mit.wand - ohne.wand) / b.wand);
        zuBodenC.push_back((mit.cpu - ohne.cpu) / std::max(b.cpu, 1e-9));
    }
    std::printf("100-position invoice to PDF, %d interleaved runs\n", laeufe);
    std::printf(" wall time\n");
    zeile("without payment part", ohneW, "ms");
    zeile("with payment part", mitW, "ms");
    zeile("floor: part drawn bare into a PDF page", bodenW, "ms");
    zeile("added by the part (per pair)", anteilW, "%");
    zeile("added time / floor (per pair)", zuBodenW, "x");
    std::printf(" processor time\n");
    zeile("without payment part", ohneC, "ms");
    zeile("with payment part", mitC, "ms");
    zeile("floor: part drawn bare into a PDF page", bodenC, "ms");
    zeile("added by the part (per pair)", anteilC, "%");
    zeile("added time / floor (per pair)", zuBodenC, "x");
    // Only the median CPU share decides the verdict; the wall figures are printed but never
    // decide.
    const bool ok = verteilung(anteilC).median < 10;
    std::printf("goal: the part adds less than 10 %% (processor time): %s\n", ok ? "met" : "MISSED");
    // Exit 2 marks a missed goal, distinct from 1 for a missing payment part.
    return ok ? 0 : 2;
}
