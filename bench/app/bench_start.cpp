// Start-up of the main window on the large database: from creating the windows
// to the end of the show handler (settings restored, language loaded, both
// connections open, printer lists, log pruned, pickers opened), against its
// floor in the same round: the keys of both encrypted files derived (a new
// connection to each reading its first page; each file has its own salt, so
// the program cannot do with one derivation) and an empty window shown. Beside
// it, for comparison, the floor with the main file's key only. Wall and
// processor time; ratios per round, median and range.
//
//   bench_start [program folder]   (default: a new temporary folder with the
//                                   large database generated into it)
#include "services/u_global.h"
#include "services/u_land.h"
#include "services/u_strings.h"
#include "app/u_main.h"
#include "app/u_programm.h"
#include "bench/data/grossedatenbank.h"
#include "bench/support/boden.h"
#include "bench/support/messung.h"
#include "bench/support/ordner.h"
#include "data/datenbankanlage.h"
#include "data/u_dm_datenbank.h"
#include "platform/sql/sqlutil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QSqlQuery>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace bench;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTextStream out(stdout);

    QTemporaryDir tmp;
    QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    if (!QFile::exists(folder + QStringLiteral("/TORVANEXDB.mdb"))) {
        out << "generating the large database in " << folder << " ..." << Qt::endl;
        const BenchErgebnis e = GrosseDatenbankErzeugen(folder);
        out << QStringLiteral("generated in %1 s, %2 MB")
                   .arg(e.sekunden, 0, 'f', 1)
                   .arg(e.bytes / 1e6, 0, 'f', 0)
            << Qt::endl;
    }
    const QString source = QStringLiteral(TVX_SOURCE_ROOT "/install");
    ordnerKopieren(source, folder);
    setProgrammordner(folder);
    {
        QSettings st(QStringLiteral("bench_start"), QStringLiteral("bench_start"));
        st.setValue(QStringLiteral("Tfrm_main/cb_ersterstart_Checked"), QStringLiteral("0"));
    }

    Reihe gegenBoden, gegenHauptschluessel;
    // the floor: the key derivations and an empty window
    auto boden = [&](bool lokal) {
        QStringList dateien{folder + QStringLiteral("/TORVANEXDB.mdb")};
        if (lokal)
            dateien << folder + QStringLiteral("/TORVANEXDB_Lokal.mdb");
        return messen([&] { schluesselUndLeeresFenster(dateien, Datenbank::Passwort); });
    };
    for (int run = 0; run < 7; ++run) {
        const Zeit b = boden(true), b1 = boden(false);
        std::unique_ptr<TProgrammfenster> fenster;
        const Zeit p = messen([&] {
            fenster = std::make_unique<TProgrammfenster>();
            fenster->main->show();
            QCoreApplication::processEvents();
        });
        const bool gescheitert = fenster->main->startupFailed();
        fenster->main->close();
        fenster.reset();
        out << QStringLiteral("start-up to shown main window: %1 ms (cpu %2 ms), floor %3 ms (cpu %4 ms), "
                              "main key only %6 ms (cpu %7 ms)%5")
                   .arg(p.wand, 0, 'f', 1)
                   .arg(p.cpu, 0, 'f', 1)
                   .arg(b.wand, 0, 'f', 1)
                   .arg(b.cpu, 0, 'f', 1)
                   .arg(gescheitert ? QStringLiteral(" (START-UP FAILED)") : QString())
                   .arg(b1.wand, 0, 'f', 1)
                   .arg(b1.cpu, 0, 'f', 1)
            << Qt::endl;
        if (run == 0)
            continue; // the first start brings a file of an older version up to date
        gegenBoden.add(p, b);
        gegenHauptschluessel.add(p, b1);
    }
    out.flush();
    bericht("start-up to the shown main window", gegenBoden, 2.0, "floor");
    bericht("the same against the main file's key only", gegenHauptschluessel, 0, "floor1");
    return 0;
}
