// Typing into the search field of the customer window with 20 000 customers of
// the company loaded: time from the key press until the list is filtered and
// repainted, for every keystroke (typing a prefix, umlauts included, and
// erasing it again), and for the letter bar. Goal by processor time: median
// below 10 ms, 99th percentile below 30 ms.
//
//   bench_kundensuche [customers]      (TVX_ZERLEGEN=1: per keystroke and per step)
#include "bench/support/messung.h"
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_strings.h"
#include "bench/data/grossedatenbank.h"
#include "data/u_dm_datenbank.h"
#include "masterdata/u_kundenstammdaten.h"
#include "platform/dataset/datagrid.h"
#include "platform/dataset/dataset.h"
#include "tests/support/testprogrammordner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <stdexcept>

// The customer count comes from the first argument, and defaults to 20 000. QString::toInt yields
// 0 for text that is not a number, so such an argument builds no customers.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int anzahl = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;

    // The folder starts with Daten::Leer and Modul::NichtOeffnen, so GrosseDatenbankErzeugen fills
    // it before VerbindungenOeffnen connects to it below.
    TestProgrammordner p(TestProgrammordner::Daten::Leer, TestProgrammordner::Modul::NichtOeffnen);
    QElapsedTimer erzeugen;
    erzeugen.start();
    // The generated set has 100 invoices, 300 positions and 100 articles, with the customer count
    // as its only variable. The time for this step is printed as "database" and is kept apart from
    // the keystroke figures.
    GrosseDatenbankErzeugen(
        p.ordner(), BenchUmfang{.rechnungen = 100, .positionen = 300, .artikel = 100, .kunden = anzahl},
        true);
    std::printf("database: %lld ms\n", erzeugen.elapsed());
    Tdm_datenbank dm;
    dm.VerbindungenOeffnen(p.ordner());
    // The global frm_strings points at this local object while the window runs, and is set back to
    // nullptr before the object goes out of scope.
    Tfrm_strings strings;
    frm_strings = &strings;
    setProgrammordner(p.ordner());

    const TEinstellungen einstellungen;
    // the search never shows an invoice; one asked for is a fault of the run
    struct : TRechnungsanzeige {
        void rechnungZeigen(int, int, int) override
        {
            throw std::logic_error("invoice display in the search run");
        }
    } anzeige;
    Tfrm_kundenstammdaten w(einstellungen, anzeige);
    QElapsedTimer laden;
    laden.start();
    w.show();
    // If the window is not exposed in time, the run stops with exit code 1 before any measurement.
    if (!QTest::qWaitForWindowExposed(&w)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    QApplication::processEvents();
    // The printed load time also covers the event processing after exposure.
    std::printf("customers: %d, window shown: %lld ms\n", w.tbl_kunden->recordCount(), laden.elapsed());

    std::vector<bench::Zeit> zeiten;
    // Each measurement covers the action, the events it queues (the filtering) and a synchronous
    // repaint of the grid's viewport, so one figure is the whole delay from key to painted list.
    auto messen = [&](auto aktion) {
        zeiten.push_back(bench::messen([&] {
            aktion();
            QApplication::processEvents();
            w.gr_kunden->viewport()->repaint();
        }));
        // With TVX_ZERLEGEN set, each measurement is printed with the field's text and the row
        // count left after it.
        if (qEnvironmentVariableIsSet("TVX_ZERLEGEN"))
            std::printf("  '%s' %d rows: %.2f ms\n", qPrintable(w.ed_suche->text()),
                        w.tbl_kunden->recordCount(), zeiten.back().wand);
    };
    // The words hold 6 + 7 + 4 + 2 + 1 = 20 characters. Each is typed and erased, and the 4
    // letter-bar buttons follow, so one round is 44 measurements and three rounds are 132.
    const QStringList woerter = {QStringLiteral("Müller"), QStringLiteral("Gasthof"), QStringLiteral("Schr"),
                                 QStringLiteral("Öl"), QStringLiteral("B")};
    w.ed_suche->setFocus();
    for (int runde = 0; runde < 3; ++runde) {
        for (const QString &wort : woerter) {
            for (QChar c : wort)
                messen([&] {
                    // keyClick takes a char, so letters outside ASCII go through sendKeyEvent.
                    // That call carries the letter as event text and its upper-case code point as
                    // the key.
                    if (c.unicode() < 128)
                        QTest::keyClick(w.ed_suche, c.toLatin1());
                    else
                        QTest::sendKeyEvent(QTest::Click, w.ed_suche, Qt::Key(c.toUpper().unicode()),
                                            QString(c), Qt::NoModifier);
                });
            // Erasing as many characters as were typed empties the field before the next word.
            // Each backspace is measured too.
            for (int i = 0; i < wort.size(); ++i)
                messen([&] { QTest::keyClick(w.ed_suche, Qt::Key_Backspace); });
        }
        // The letter-bar buttons are found by object name.
        for (const char *b : {"FA", "FM", "FS", "Falle"})
            messen([&] { w.findChild<QPushButton *>(QString::fromLatin1(b))->click(); });
    }
    // Below, a bare Dataset on Kundenstamm is timed with no window and no sort or descending sort.
    // It then gives the window's own table for the same two filters, split into filter, events and
    // paint.
    if (qEnvironmentVariableIsSet("TVX_ZERLEGEN")) {
        Dataset nackt(dm.Datenbank_Verbindung.db());
        nackt.setTableName(QStringLiteral("Kundenstamm"));
        nackt.open();
        nackt.setFiltered(true);
        for (const QString &sort : {QString(), QStringLiteral("Kunde DESC")}) {
            nackt.setSort(sort);
            for (const QString &f :
                 {QStringLiteral("Firma=1"), QStringLiteral("(Suchbegriff like 'M%') and (Firma=1)")}) {
                QElapsedTimer t;
                t.start();
                nackt.setFilter(f);
                std::printf("bare dataset, sort '%s': %s %.2f ms\n", qPrintable(sort), qPrintable(f),
                            t.nsecsElapsed() / 1e6);
            }
        }
        for (const QString &f :
             {QStringLiteral("Firma=1"), QStringLiteral("(Suchbegriff like 'M%') and (Firma=1)")}) {
            QElapsedTimer t;
            t.start();
            w.tbl_kunden->setFilter(f);
            const double filtern = t.nsecsElapsed() / 1e6;
            t.restart();
            QApplication::processEvents();
            const double ereignisse = t.nsecsElapsed() / 1e6;
            t.restart();
            w.gr_kunden->viewport()->repaint();
            std::printf("%s: filter %.2f ms, events %.2f ms, paint %.2f ms, rows %d\n", qPrintable(f),
                        filtern, ereignisse, t.nsecsElapsed() / 1e6, w.tbl_kunden->recordCount());
        }
    }
    // The verdict of tastenBericht over all keystroke times becomes the exit code.
    const bool ok = bench::tastenBericht(zeiten);
    w.close();
    // Globals are reset before their locals are destroyed.
    frm_strings = nullptr;
    setProgrammordner(QString());
    return ok ? 0 : 1;
}
