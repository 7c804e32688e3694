// tvx-datenbank: creates the two database files of a TORVANEX program folder,
// and moves the main database to a PostgreSQL server and back.
//
//   tvx-datenbank --ordner <Ordner> [--testdaten] [--ueberschreiben]
//   tvx-datenbank --ordner <Ordner> --nach-postgres "<Verbindung>"
//   tvx-datenbank --von-postgres "<Verbindung>" --datei <neue Datei>
//
// Passwords never come from the command line: the server's from PGPASSWORD or
// the first line of standard input, the file's from TVX_KENNWORT (default: the
// shipped password).
//
// Exit codes: 0 the files are in place (created, or kept as they were),
//             1 a file could not be created, 2 wrong call.

#include "data/datenbankanlage.h"
#include "data/u_serverumzug.h"
#include "platform/core/errors.h"
#include "platform/sql/pgsql.h"
#include "platform/sql/sqlutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <unistd.h>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Printed for --hilfe and after every wrong call.
const char *const Aufruf =
    "Aufruf: tvx-datenbank --ordner <Ordner> [--testdaten] [--ueberschreiben]\n"
    "        tvx-datenbank --ordner <Ordner> --nach-postgres \"<Verbindung>\"\n"
    "        tvx-datenbank --von-postgres \"<Verbindung>\" --datei <neue Datei>\n"
    "\n"
    "Legt im Programmordner die Datenbanken TORVANEXDB.mdb (verschlüsselt) und\n"
    "TORVANEXDB_Lokal.mdb an.\n"
    "\n"
    "  --ordner <Ordner>  der Programmordner (muss vorhanden sein)\n"
    "  --testdaten        die Hauptdatenbank mit den mitgelieferten Testdaten füllen\n"
    "  --ueberschreiben   vorhandene Dateien ersetzen (sonst bleiben sie unverändert)\n"
    "  --hilfe            diesen Text zeigen\n"
    "\n"
    "  --nach-postgres    kopiert TORVANEXDB.mdb des Ordners in eine leere Datenbank\n"
    "                     des PostgreSQL-Servers und prüft Zeilenzahl und Prüfsumme\n"
    "                     jeder Tabelle\n"
    "  --von-postgres     kopiert die Serverdatenbank in eine neue, verschlüsselte Datei\n"
    "  <Verbindung>       z. B. \"host=server port=5432 dbname=torvanex user=kasse\"\n"
    "\n"
    "Kennwörter stehen nie in der Befehlszeile: das des Servers kommt aus PGPASSWORD\n"
    "oder aus der ersten Zeile der Standardeingabe, das der Datei aus TVX_KENNWORT\n"
    "(sonst das mitgelieferte).\n";

// One line of standard input, without echo on a terminal.
QString kennwortLesen(const char *frage)
{
    // PGPASSWORD, when set, takes precedence and no prompt is shown, even if it is empty.
    if (const char *pw = std::getenv("PGPASSWORD"))
        return QString::fromLocal8Bit(pw);
    std::fprintf(stderr, "%s", frage);
    std::fflush(stderr);
    char puffer[1024] = {};
    // Echo is switched off only on a terminal, so piped input still works.
    const bool terminal = isatty(0);
    if (terminal)
        std::system("stty -echo 2>/dev/null");
    // Reads at most 1023 bytes. Empty or closed input yields an empty password.
    const bool ok = std::fgets(puffer, sizeof puffer, stdin) != nullptr;
    if (terminal) {
        std::system("stty echo 2>/dev/null");
        std::fprintf(stderr, "\n");
    }
    QString s = ok ? QString::fromLocal8Bit(puffer) : QString();
    // Strips every trailing CR and LF, so "geheim\r\n" becomes "geheim".
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r')))
        s.chop(1);
    // Zeroes the stack buffer so the password is not left in it after return.
    std::memset(puffer, 0, sizeof puffer);
    return s;
}

QString dateiKennwort()
{
    const char *pw = std::getenv("TVX_KENNWORT");
    // An empty TVX_KENNWORT counts as unset.
    return pw && *pw ? QString::fromLocal8Bit(pw) : Datenbank::Passwort;
}

void berichten(QTextStream &out, const QList<Datenbank::Tabellenstand> &bericht)
{
    for (const auto &t : bericht)
        out << "  " << t.tabelle << ": " << t.zeilen << " Zeilen, Prüfsumme " << t.pruefsumme.left(16)
            << " gleich\n";
}

// Both directions: the file is the source (nachServer) or a new target.
int umziehen(QTextStream &out, QTextStream &err, const QString &angabe, const QString &datei, bool nachServer)
{
    const QString dateiName = QStringLiteral("tvx_umzug_datei"),
                  serverName = QStringLiteral("tvx_umzug_server");
    // Stays 1 unless every step up to the report succeeds.
    int ergebnis = 1;
    try {
        const PgZugang zugang = Datenbank::ServerangabeZerlegen(angabe);
        // Copying to the server needs an existing file. Copying from the server refuses to replace
        // one.
        if (nachServer && !QFileInfo::exists(datei))
            throw TvxError(
                QStringLiteral("Die Datei %1 ist nicht vorhanden.").arg(QDir::toNativeSeparators(datei)));
        if (!nachServer && QFileInfo::exists(datei))
            throw TvxError(QStringLiteral("Die Datei %1 ist schon vorhanden; sie wird nicht überschrieben.")
                               .arg(QDir::toNativeSeparators(datei)));
        QString kennwort = kennwortLesen("Kennwort des Datenbankservers: ");
        QSqlDatabase server = openPostgres(serverName, zugang, kennwort);
        // Overwrites the password text once the connection is open.
        kennwort.fill(QLatin1Char(' '));
        QList<Datenbank::Tabellenstand> bericht;
        if (nachServer) {
            QSqlDatabase quelle = openSqlCipher(dateiName, datei, dateiKennwort());
            // Runs SchemaNachziehen on the source file with the main schema before anything is
            // copied.
            Datenbank::SchemaNachziehen(quelle, Datenbank::HauptSchemaSql());
            // schema and rows in one transaction: a failure leaves the server database empty
            TransactionGuard tx(server);
            Datenbank::ServerAnlegen(server);
            bericht = Datenbank::DatenbankKopieren(quelle, server);
            tx.commit();
            quelle.close();
        } else {
            // The new file gets the main schema and the file password, then the server's rows.
            Datenbank::DateiAnlegen(datei, dateiKennwort(), Datenbank::HauptSchemaSql());
            try {
                QSqlDatabase ziel = openSqlCipher(dateiName, datei, dateiKennwort());
                bericht = Datenbank::DatenbankKopieren(server, ziel);
                ziel.close();
            } catch (...) {
                // The connection is closed before the half-filled file is removed, and the error
                // is passed on.
                QSqlDatabase::database(dateiName, false).close();
                QFile::remove(datei);
                throw;
            }
        }
        server.close();
        out << (nachServer ? "Kopiert nach " : "Kopiert aus ") << zugang.host << ":" << zugang.port << "/"
            << zugang.datenbank << (nachServer ? " aus " : " nach ") << QDir::toNativeSeparators(datei)
            << ":\n";
        berichten(out, bericht);
        ergebnis = 0;
    } catch (const TvxError &e) {
        err << "Fehler: " << e.text() << "\n";
    } catch (const std::exception &e) {
        err << "Fehler: " << e.what() << "\n";
    }
    // Runs on success and failure alike; contains() covers a failure before either connection was
    // opened.
    for (const QString &n : {dateiName, serverName})
        if (QSqlDatabase::contains(n)) {
            QSqlDatabase::database(n, false).close();
            QSqlDatabase::removeDatabase(n);
        }
    return ergebnis;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString ordner, nachServer, vonServer, datei;
    bool testdaten = false;
    bool ueberschreiben = false;
    // Skips the program name.
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--ordner")) {
            if (i + 1 >= args.size()) {
                err << "Fehler: nach --ordner fehlt der Ordner.\n\n" << Aufruf;
                return 2;
            }
            ordner = args[++i];
        } else if (a.startsWith(QLatin1String("--ordner="))) {
            // 9 is the length of "--ordner=", so "--ordner=/opt/tvx" yields "/opt/tvx".
            ordner = a.mid(9);
        } else if ((a == QLatin1String("--nach-postgres") || a == QLatin1String("--von-postgres")
                    || a == QLatin1String("--datei"))
                   && i + 1 < args.size()) {
            (a == QLatin1String("--datei")           ? datei
             : a == QLatin1String("--nach-postgres") ? nachServer
                                                     : vonServer) = args[++i];
        } else if (a == QLatin1String("--testdaten")) {
            testdaten = true;
        } else if (a == QLatin1String("--ueberschreiben")) {
            ueberschreiben = true;
        } else if (a == QLatin1String("--hilfe") || a == QLatin1String("-h")
                   || a == QLatin1String("--help")) {
            out << Aufruf;
            return 0;
        } else {
            err << "Fehler: unbekannte Angabe \"" << a << "\".\n\n" << Aufruf;
            return 2;
        }
    }
    // --von-postgres takes precedence; --ordner and the other options are then ignored.
    if (!vonServer.isEmpty()) {
        if (datei.isEmpty()) {
            err << "Fehler: --von-postgres braucht --datei <neue Datei>.\n\n" << Aufruf;
            return 2;
        }
        return umziehen(out, err, vonServer, datei, false);
    }
    if (ordner.isEmpty()) {
        err << "Fehler: der Programmordner fehlt (--ordner).\n\n" << Aufruf;
        return 2;
    }
    if (!nachServer.isEmpty())
        return umziehen(out, err, nachServer, QDir(ordner).filePath(Datenbank::HauptDatei), true);

    try {
        // Creates both files. The report lists which were created and which were kept because they
        // existed and --ueberschreiben was not given.
        const auto bericht = Datenbank::DatenbankenAnlegen(
            ordner, testdaten ? Datenbank::Inhalt::Testdaten : Datenbank::Inhalt::NurSchema, ueberschreiben);
        const QString wo = QDir::toNativeSeparators(QDir(ordner).absolutePath());
        for (const QString &name : bericht.angelegt) {
            // Only the main file is described as encrypted and as holding test data or no data.
            const bool haupt = name == Datenbank::HauptDatei;
            out << name << " angelegt in " << wo
                << (haupt ? (testdaten ? " (verschlüsselt, mit Testdaten)" : " (verschlüsselt, ohne Daten)")
                          : "")
                << ".\n";
        }
        for (const QString &name : bericht.beibehalten)
            out << name << " ist in " << wo
                << " schon vorhanden und bleibt unverändert (--ueberschreiben ersetzt die Datei).\n";
        return 0;
    } catch (const TvxError &e) {
        err << "Fehler: " << e.text() << "\n";
        return 1;
    } catch (const std::exception &e) {
        err << "Fehler: " << e.what() << "\n";
        return 1;
    }
}
