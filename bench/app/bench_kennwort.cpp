// Start-up with a password of the user's own against start-up with the shipped
// one, interleaved in one run on two copies of the shipped test data, beside
// the physical limit: one key derivation (opening the file with its key and
// reading its first page). Wall and processor time, median and spread of 9 runs.
//
//   bench_kennwort
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "app/u_kennwortdialog.h"
#include "app/u_main.h"
#include "app/u_programm.h"
#include "data/datenbankanlage.h"
#include "data/u_kennwort.h"
#include "platform/sql/sqlutil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <ctime>

namespace {

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Messung {
    QList<double> wand, cpu;
    QString text() const
    {
        auto median = [](QList<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        auto spanne = [](QList<double> v) {
            std::sort(v.begin(), v.end());
            return v.last() - v.first();
        };
        return QStringLiteral("wall %1 ms (spread %2), cpu %3 ms (spread %4)")
            .arg(median(wand), 0, 'f', 1)
            .arg(spanne(wand), 0, 'f', 1)
            .arg(median(cpu), 0, 'f', 1)
            .arg(spanne(cpu), 0, 'f', 1);
    }
    double medianCpu() const
    {
        QList<double> v = cpu;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.isDir())
            copyTree(fi.absoluteFilePath(), to + QLatin1Char('/') + fi.fileName());
        else
            QFile::copy(fi.absoluteFilePath(), to + QLatin1Char('/') + fi.fileName());
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTextStream out(stdout);
    const QString eigenes = QStringLiteral("Bench-Kennwort-2026");

    QTemporaryDir tmp;
    const QString mitAltem = tmp.filePath(QStringLiteral("alt")),
                  mitEigenem = tmp.filePath(QStringLiteral("eigen"));
    for (const QString &o : {mitAltem, mitEigenem}) {
        copyTree(QStringLiteral(TVX_SOURCE_ROOT "/install"), o);
        QFile::remove(o + QStringLiteral("/") + Datenbank::HauptDatei);
        QFile::remove(o + QStringLiteral("/") + Datenbank::LokalDatei);
    }
    Datenbank::DatenbankenAnlegen(mitAltem, Datenbank::Inhalt::Testdaten, false);
    Datenbank::DatenbankenAnlegen(mitEigenem, Datenbank::Inhalt::Testdaten, false, {}, eigenes);
    {
        QSettings st(FormStorage::organisation(), FormStorage::organisation());
        st.setValue(QStringLiteral("Tfrm_main/cb_ersterstart_Checked"), QStringLiteral("0"));
    }
    KennwortAbfrage = [&](int) { return eigenes; };

    Messung alt, eigen, schluessel;
    for (int run = 0; run < 9; ++run) {
        for (int art = 0; art < 3; ++art) {
            const QString ordner = art == 0 ? mitAltem : mitEigenem;
            QElapsedTimer t;
            const double c0 = cpuMs();
            t.start();
            bool ok = true;
            if (art == 2) {
                // the least the database must do: derive the key and read the first page
                openSqlCipher(QStringLiteral("kdf"), ordner + QStringLiteral("/") + Datenbank::HauptDatei,
                              eigenes)
                    .close();
                QSqlDatabase::removeDatabase(QStringLiteral("kdf"));
            } else {
                setProgrammordner(ordner);
                Kennwort::setAktuell(Datenbank::Passwort);
                {
                    // a program folder from before has no password of its own noted
                    QSettings st(FormStorage::organisation(), FormStorage::organisation());
                    st.setValue(QStringLiteral("Datenbank/EigenesKennwort"), art == 1);
                }
                auto fenster = std::make_unique<TProgrammfenster>();
                fenster->main->show();
                QCoreApplication::processEvents();
                ok = !fenster->main->startupFailed();
                fenster->main->close();
                fenster.reset();
            }
            const double wand = t.nsecsElapsed() / 1e6, cpu = cpuMs() - c0;
            if (!ok) {
                out << "start-up failed" << Qt::endl;
                return 1;
            }
            Messung &m = art == 0 ? alt : art == 1 ? eigen : schluessel;
            m.wand << wand;
            m.cpu << cpu;
        }
    }
    out << "start-up, shipped password:   " << alt.text() << Qt::endl;
    out << "start-up, user's password:    " << eigen.text() << Qt::endl;
    out << "one key derivation (limit):   " << schluessel.text() << Qt::endl;
    out << QStringLiteral("ratio user's / shipped (cpu medians): %1 (goal <= 1.2)")
               .arg(eigen.medianCpu() / alt.medianCpu(), 0, 'f', 2)
        << Qt::endl;
    out << QStringLiteral("extra cost of the user's password in key derivations: %1")
               .arg((eigen.medianCpu() - alt.medianCpu()) / schluessel.medianCpu(), 0, 'f', 2)
        << Qt::endl;
    return 0;
}
