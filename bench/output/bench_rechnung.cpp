// A 100-position invoice from the database to PDF, as the output routine makes it
// (query, calculated fields, two passes, write-back, PDF file); prints the
// milliseconds. Goal: under 200 ms.
//
//   bench_rechnung [folder]   also writes the shipped test invoices 1-10 and the
//                             100-position invoice as PDFs into folder, for looking at.
#include "services/u_global.h"
#include "services/u_sprache.h"
#include "output/udm_rechnungen.h"
#include "tests/support/testprogrammordner.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

void einstellungen()
{
    MwStKuerzel = QStringLiteral("MwSt");
    Waehrung = QStringLiteral("€");
    ZweiDurchlaeufe = true;
}

// The routine's common part and a PDF run, as the filing branch makes it.
bool pdfAusgeben(Tdm_rechnungen &dm, int periode, int nr, const QString &datei)
{
    dm.bericht.einstellungen.bearbeiter = QStringLiteral("Josef Brandstätter");
    struct Zu {
        Tdm_rechnungen &dm;
        ~Zu() { dm.bericht.schliessen(); }
    } zu{dm};
    if (dm.bericht.oeffnen(1, periode, nr) == 0)
        return false;
    dm.rp_rechnung.documentName = QStringLiteral("RechnungNr_%1").arg(nr);
    dm.rp_rechnung.twoPass = ZweiDurchlaeufe;
    dm.pdfAusgeben(datei);
    return true;
}

void hundertPositionen(const TestProgrammordner &p)
{
    // copies of the shipped positions, texts and discounts included, as invoice 100
    for (int i = 0; i < 100; ++i) {
        p.ausfuehren(QStringLiteral("CREATE TEMP TABLE kopie AS SELECT * FROM Artikelpositionen "
                                    "WHERE ID_Artikelpositionen = :q"),
                     {{QStringLiteral("q"), 1 + i % 6}});
        p.ausfuehren(
            QStringLiteral("UPDATE kopie SET ID_Artikelpositionen = :id, Rechnung_nr = 100, Position_X = :x, "
                           "Rechnungsbetrag = 0, ZahlungBis = NULL"),
            {{QStringLiteral("id"), 1000 + i}, {QStringLiteral("x"), i + 1}});
        p.ausfuehren(QStringLiteral("INSERT INTO Artikelpositionen SELECT * FROM kopie"));
        p.ausfuehren(QStringLiteral("DROP TABLE kopie"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    TestProgrammordner p(TestProgrammordner::Daten::Testdaten);
    setProgrammordner(p.ordner());
    einstellungen();
    Tdm_rechnungen dm;
    dm.bericht.layoutLaden(p.pfad(QStringLiteral("Reports/Rechnung.rtm")));
    hundertPositionen(p);

    QTemporaryDir tmp;
    const QString datei = tmp.filePath(QStringLiteral("bench.pdf"));
    pdfAusgeben(dm, 20120101, 100, datei); // warm-up: fonts, glyph caches, first write-back

    QList<qint64> ms, cpu;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        const std::clock_t c = std::clock();
        pdfAusgeben(dm, 20120101, 100, datei);
        ms << t.nsecsElapsed() / 1000;
        cpu << qint64(std::clock() - c) * 1000000 / CLOCKS_PER_SEC;
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    // the processor time tells the cost when other processes share the machine
    std::printf(
        "invoice 100 positions to PDF: median %.1f ms, best %.1f ms, worst %.1f ms; processor time median "
        "%.1f ms (goal < 200 ms)\n",
        ms[ms.size() / 2] / 1000.0, ms.first() / 1000.0, ms.last() / 1000.0, cpu[cpu.size() / 2] / 1000.0);

    if (argc > 1) {
        const QDir aus(QString::fromLocal8Bit(argv[1]));
        for (int nr : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100})
            pdfAusgeben(dm, 20120101, nr, aus.filePath(QStringLiteral("Rechnung_%1.pdf").arg(nr)));
        std::printf("PDFs written to %s\n", qPrintable(aus.absolutePath()));
    }
    setProgrammordner({});
    return 0;
}
