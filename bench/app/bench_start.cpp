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

static double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

static void copyTree(const QString &from, const QString &to)
{
    QDir src(from);
    QDir().mkpath(to);
    for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir())
            copyTree(fi.absoluteFilePath(), target);
        else
            QFile::copy(fi.absoluteFilePath(), target);
    }
}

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
    copyTree(source, folder);
    setProgrammordner(folder);
    {
        QSettings st(QStringLiteral("bench_start"), QStringLiteral("bench_start"));
        st.setValue(QStringLiteral("Tfrm_main/cb_ersterstart_Checked"), QStringLiteral("0"));
    }

    std::vector<double> wand, cpu, bodenWand, bodenCpu, qw, qc, q1w, q1c;
    // the floor: the key derivations and an empty window
    auto boden = [&](bool lokal, double &bw, double &bc) {
        QElapsedTimer b;
        const double c0 = cpuMs();
        b.start();
        {
            QStringList dateien{QStringLiteral("/TORVANEXDB.mdb")};
            if (lokal)
                dateien << QStringLiteral("/TORVANEXDB_Lokal.mdb");
            std::vector<QSqlDatabase> dbs;
            for (const QString &d : dateien) {
                dbs.push_back(openSqlCipher(QStringLiteral("boden%1").arg(dbs.size()), folder + d,
                                            Datenbank::Passwort));
                QSqlQuery q(dbs.back());
                q.exec(QStringLiteral("select count(*) from sqlite_master"));
                q.next();
                q.finish();
            }
            QMainWindow w;
            w.resize(1100, 750);
            w.show();
            QCoreApplication::processEvents();
            for (QSqlDatabase &db : dbs)
                db.close();
        }
        bw = b.nsecsElapsed() / 1e6;
        bc = cpuMs() - c0;
        QSqlDatabase::removeDatabase(QStringLiteral("boden0"));
        QSqlDatabase::removeDatabase(QStringLiteral("boden1"));
    };
    for (int run = 0; run < 7; ++run) {
        double bw = 0, bc = 0, b1w = 0, b1c = 0;
        boden(true, bw, bc);
        boden(false, b1w, b1c);
        double c0 = 0;

        QElapsedTimer t;
        c0 = cpuMs();
        t.start();
        auto fenster = std::make_unique<TProgrammfenster>();
        Tfrm_main *main = fenster->main.get();
        main->show();
        QCoreApplication::processEvents();
        const double ms = t.nsecsElapsed() / 1e6, mc = cpuMs() - c0;
        out << QStringLiteral("start-up to shown main window: %1 ms (cpu %2 ms), floor %3 ms (cpu %4 ms), "
                              "main key only %6 ms (cpu %7 ms)%5")
                   .arg(ms, 0, 'f', 1)
                   .arg(mc, 0, 'f', 1)
                   .arg(bw, 0, 'f', 1)
                   .arg(bc, 0, 'f', 1)
                   .arg(main->startupFailed() ? QStringLiteral(" (START-UP FAILED)") : QString())
                   .arg(b1w, 0, 'f', 1)
                   .arg(b1c, 0, 'f', 1)
            << Qt::endl;
        main->close();
        fenster.reset();
        if (run == 0)
            continue; // the first start brings a file of an older version up to date
        wand.push_back(ms);
        cpu.push_back(mc);
        bodenWand.push_back(bw);
        bodenCpu.push_back(bc);
        qw.push_back(ms / bw);
        qc.push_back(mc / bc);
        q1w.push_back(ms / b1w);
        q1c.push_back(mc / b1c);
    }
    out << QStringLiteral(
               "median start-up %1 ms (cpu %2), floor %3 ms (cpu %4); ratio wall %5 [%6-%7], cpu %8 [%9-%10] "
               "(goal <= 2.0)")
               .arg(median(wand), 0, 'f', 1)
               .arg(median(cpu), 0, 'f', 1)
               .arg(median(bodenWand), 0, 'f', 1)
               .arg(median(bodenCpu), 0, 'f', 1)
               .arg(median(qw), 0, 'f', 2)
               .arg(*std::min_element(qw.begin(), qw.end()), 0, 'f', 2)
               .arg(*std::max_element(qw.begin(), qw.end()), 0, 'f', 2)
               .arg(median(qc), 0, 'f', 2)
               .arg(*std::min_element(qc.begin(), qc.end()), 0, 'f', 2)
               .arg(*std::max_element(qc.begin(), qc.end()), 0, 'f', 2)
        << Qt::endl;
    out << QStringLiteral("against the main file's key only: ratio wall %1 [%2-%3], cpu %4 [%5-%6]")
               .arg(median(q1w), 0, 'f', 2)
               .arg(*std::min_element(q1w.begin(), q1w.end()), 0, 'f', 2)
               .arg(*std::max_element(q1w.begin(), q1w.end()), 0, 'f', 2)
               .arg(median(q1c), 0, 'f', 2)
               .arg(*std::min_element(q1c.begin(), q1c.end()), 0, 'f', 2)
               .arg(*std::max_element(q1c.begin(), q1c.end()), 0, 'f', 2)
        << Qt::endl;
    return 0;
}
