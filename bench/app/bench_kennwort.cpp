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
#include "bench/support/messung.h"
#include "bench/support/ordner.h"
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
#include <cstdio>
#include <ctime>

using namespace bench;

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
        ordnerKopieren(QStringLiteral(TVX_SOURCE_ROOT "/install"), o);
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

    Reihe eigenGegenAlt; // the user's password against the shipped one, round by round
    std::vector<Zeit> schluessel;
    std::vector<double> mehrkosten;
    for (int run = 0; run < 9; ++run) {
        Zeit z[3];
        for (int art = 0; art < 3; ++art) {
            const QString ordner = art == 0 ? mitAltem : mitEigenem;
            bool ok = true;
            z[art] = messen([&] {
                if (art == 2) {
                    // the least the database must do: derive the key and read the first page
                    openSqlCipher(QStringLiteral("kdf"), ordner + QStringLiteral("/") + Datenbank::HauptDatei,
                                  eigenes)
                        .close();
                    QSqlDatabase::removeDatabase(QStringLiteral("kdf"));
                    return;
                }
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
            });
            if (!ok) {
                out << "start-up failed" << Qt::endl;
                return 1;
            }
        }
        eigenGegenAlt.add(z[1], z[0]);
        schluessel.push_back(z[2]);
        if (z[2].cpu > 0)
            mehrkosten.push_back((z[1].cpu - z[0].cpu) / z[2].cpu);
    }
    out << "one key derivation (limit): wall " << text(feld(schluessel, false)) << " ms, cpu "
        << text(feld(schluessel, true)) << " ms" << Qt::endl;
    out.flush();
    bericht("start-up, user's password / shipped one", eigenGegenAlt, 1.2, "shipped");
    std::printf("extra cost of the user's password in key derivations (cpu, per round): %s\n",
                qPrintable(text(mehrkosten, 2)));
    return 0;
}
