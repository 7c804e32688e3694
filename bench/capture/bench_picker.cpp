// Typing into the article picker's search field with 50 000 articles loaded:
// time from the key press until the list is filtered and repainted, for every
// keystroke (typing a prefix and erasing it again), by processor time (the
// verdict) and wall time. Goal: median below 10 ms, 99th percentile below 30 ms.
// Also the picker's first screen and the idle reading of the rest.
//
//   bench_picker [articles]
#include "bench/support/messung.h"
#include "tests/support/erfassungsumgebung.h"
#include "services/u_strings.h"
#include "capture/u_erfassung.h"
#include "data/u_dm_datenbank.h"
#include "platform/dataset/dataset.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/testprogrammordner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>

// Fills an empty test folder with ten groups and the requested number of articles, builds the
// capture tab on a plain widget, times its first screen, then records one timing per simulated
// keystroke; the exit code is 1 when tastenBericht judges those timings as failing.
int main(int argc, char **argv)
{
    // The offscreen platform lets the widgets be created, shown and repainted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-numeric argument converts to 0, which inserts no articles at all.
    const int anzahl = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;

    TestProgrammordner p(TestProgrammordner::Daten::Leer);
    Tfrm_strings strings;
    // The global pointer refers to this stack object, so it is cleared again at the end, before
    // strings is destroyed.
    frm_strings = &strings;
    {
        const QSqlDatabase db = p.haupt();
        TransactionGuard t(db);
        // Groups 1 to 10 cover every group the articles below use, since their group is 1 + i %
        // 10.
        for (int g = 1; g <= 10; ++g)
            execSql(db, QStringLiteral(
                            "insert into Artikelgruppen (Artikelgruppe, Name_AG) values (%1, 'Gruppe %1')")
                            .arg(g));
        QSqlQuery q =
            prepareQuery(db, QStringLiteral("insert into Artikelstamm (Artikel, Name_AR, Suchbegriff, "
                                            "Artikelgruppe, Einheit, Preis1, Preis2, Preis3, Sichtbar)"
                                            " values (?, ?, ?, ?, 'Stk', ?, 0, 0, 1)"));
        const QStringList woerter = {"Holz",   "Hobel",  "Hammer", "Schraube", "Mutter", "Mühle",
                                     "Öl",     "Leim",   "Säge",   "Bohrer",   "Dübel",  "Nagel",
                                     "Platte", "Leiste", "Farbe",  "Lack"};
        // A fixed seed gives the same article names on every run, so the timings of different runs
        // are comparable.
        QRandomGenerator zufall(4711);
        for (int i = 1; i <= anzahl; ++i) {
            // Two random words plus the running number, for example "Holz Säge 42".
            const QString name = woerter[zufall.bounded(woerter.size())] + QLatin1Char(' ')
                                 + woerter[zufall.bounded(woerter.size())] + QStringLiteral(" %1").arg(i);
            // The article number is zero-padded to six digits: i = 42 gives A000042.
            q.addBindValue(QStringLiteral("A%1").arg(i, 6, 10, QLatin1Char('0')));
            q.addBindValue(name.left(50));
            // The search term is the first 20 characters of the same name, and the name itself is
            // cut to 50.
            q.addBindValue(name.left(20));
            q.addBindValue(1 + i % 10);
            // Preis1 runs from 1 to 100: i = 42 gives 43.
            q.addBindValue(1.0 + i % 100);
            execQuery(q);
        }
        t.commit();
    }

    QWidget seite;
    seite.resize(1200, 800);
    TTestumgebung umgebung;
    TTestausstellung ausstellung;
    TErfassung e(&seite, umgebung, ausstellung);
    seite.show();
    QElapsedTimer laden;
    laden.start();
    e.PickerAufbauen();
    e.gr_artikeln_re->viewport()->repaint();
    // The first screen covers only PickerAufbauen and one forced repaint, not the rows still to be
    // fetched.
    const double ersteSeite = laden.nsecsElapsed() / 1e6;
    // The remaining rows arrive while events are processed, so this loop measures the idle reading
    // until nothing is left to fetch.
    while (e.qry_artikeln->canFetchMore())
        QApplication::processEvents();
    std::printf("articles: %d, picker first screen %.1f ms, all read in idle time after %.1f ms\n",
                e.qry_artikeln->recordCount(), ersteSeite, laden.nsecsElapsed() / 1e6);

    std::vector<bench::Zeit> zeiten;
    // Each measurement covers the key event, the event processing it triggers and a forced repaint
    // of the list.
    auto taste = [&](auto klick) {
        zeiten.push_back(bench::messen([&] {
            klick();
            QApplication::processEvents();
            e.gr_artikeln_re->viewport()->repaint();
        }));
    };
    // Three rounds of three words, each typed letter by letter and then erased with one backspace
    // per letter: (4 + 5 + 4) × 2 × 3 = 78 keystrokes.
    for (int runde = 0; runde < 3; ++runde)
        for (const QString &wort :
             {QStringLiteral("Holz"), QStringLiteral("mühle"), QStringLiteral("Schr")}) {
            for (QChar c : wort)
                taste([&] {
                    // keyClick takes a Latin-1 char, so non-ASCII letters such as ü are sent as a
                    // key event instead. The key code is the upper-case letter and the text is the
                    // letter as typed.
                    if (c.unicode() < 128)
                        QTest::keyClick(e.ed_artikelsuche_re, c.toLatin1());
                    else
                        QTest::sendKeyEvent(QTest::Click, e.ed_artikelsuche_re,
                                            Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
                });
            for (int i = 0; i < wort.size(); ++i)
                taste([&] { QTest::keyClick(e.ed_artikelsuche_re, Qt::Key_Backspace); });
        }
    const bool ok = bench::tastenBericht(zeiten);
    frm_strings = nullptr;
    return ok ? 0 : 1;
}
