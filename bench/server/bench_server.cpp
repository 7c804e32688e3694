// The main database on the server beside the file, on the large data set:
//   bench_server [invoices] [runs]      (default 100000 invoices, 15 runs)
// Issuing: the number, 100 keys and 100 rows in one transaction, as issuing
// stores an invoice; its bare SQL is the same 100 inserts with known keys and
// number (no look-ups, no lock) - what any writer makes the database do.
// Overview: the overview's statement read to the end; its bare SQL reads the
// summary rows of the company without the customer names.
// Program and bare runs alternate; medians, quartiles and range of wall and processor
// time (this process only: the server's own processor time is not in it).
#include "bench/data/grossedatenbank.h"
#include "bench/support/boden.h"
#include "bench/support/messung.h"
#include "capture/u_rechnungsnummer.h"
#include "data/datenbankanlage.h"
#include "data/u_dm_datenbank.h"
#include "data/u_rechnungsuebersicht.h"
#include "platform/sql/pgsql.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/testserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using namespace bench;

constexpr int kPeriode = 20990101; // a period of its own: each run numbers from where the last ended

void einfuegen(const QSqlDatabase &db, int id, int nummer, int pos)
{
    static QHash<QString, QSqlQuery> vorbereitet;
    const QString schluessel = db.connectionName() + db.driverName();
    if (!vorbereitet.contains(schluessel))
        vorbereitet.insert(
            schluessel,
            prepareQuery(
                db,
                QStringLiteral(
                    "INSERT INTO Artikelpositionen (ID_Artikelpositionen, Firma, Periode_re, Rechnung_nr, "
                    "Position_X, Kunde, "
                    "Artikel, Menge, Preis, Status, Rechnungsdatum, Rechnungsbetrag, ZahlungsStatus) VALUES "
                    "(?, 1, ?, ?, ?, 1, 'A000001', 1, 10, 50, ?, 1000, 'Keine Zahlung')")));
    QSqlQuery &q = vorbereitet[schluessel];
    q.bindValue(0, id);
    q.bindValue(1, kPeriode);
    q.bindValue(2, nummer);
    q.bindValue(3, pos);
    q.bindValue(4, QDateTime(QDate(2099, 1, 2), QTime(0, 0)));
    execQuery(q);
}

void ausstellen(const QSqlDatabase &db)
{
    TransactionGuard tx(db);
    const int nummer = RechnungsnummerErmitteln(1, kPeriode);
    for (int p = 1; p <= 100; ++p)
        einfuegen(db, NeueIdPositionen(), nummer, p);
    tx.commit();
}

void ausstellenBlank(const QSqlDatabase &db, int &naechsteId, int &naechsteNummer)
{
    TransactionGuard tx(db);
    const int nummer = naechsteNummer++;
    for (int p = 1; p <= 100; ++p)
        einfuegen(db, naechsteId++, nummer, p);
    tx.commit();
}

int lesen(const QSqlDatabase &db, const QString &sql, bool params)
{
    QSqlQuery q = prepareQuery(db, sql);
    q.setForwardOnly(true);
    if (params) {
        q.bindValue(QStringLiteral(":pfirma"), 1);
        q.bindValue(QStringLiteral(":pdatum"), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    }
    execQuery(q);
    return alleWerteLesen(q);
}

void lauf(const char *wo, const QSqlDatabase &db, int laeufe)
{
    int id = 0, nummer = 0;
    {
        QSqlQuery q(db);
        execQuery(q, QStringLiteral("select max(ID_Artikelpositionen) from Artikelpositionen"));
        q.next();
        id = q.value(0).toInt() + 1000000; // far above what the program allocates meanwhile
        q.finish();
    }
    nummer = 500000;
    Reihe a;
    for (int i = 0; i < laeufe; ++i) {
        const Zeit p = messen([&] { ausstellen(db); });
        {
            // the keys the bare inserts take are looked up outside the measurement
            QSqlQuery q(db);
            execQuery(q, QStringLiteral("select max(ID_Artikelpositionen) from Artikelpositionen"));
            q.next();
            id = q.value(0).toInt() + 1;
        }
        a.add(p, messen([&] { ausstellenBlank(db, id, nummer); }));
    }
    const QString uebersicht = Datenbank::UebersichtSql(db, true);
    const QString blank = QStringLiteral("select * from Rechnungsuebersicht where Firma = 1");
    int zeilen = 0;
    const Reihe u = abwechselnd(
        laeufe, [&] { zeilen = lesen(db, uebersicht, true); }, [&] { lesen(db, blank, false); });
    bericht(qPrintable(QStringLiteral("issue 100 positions, %1").arg(QLatin1String(wo))), a, 0, "bare");
    bericht(qPrintable(QStringLiteral("overview, %1").arg(QLatin1String(wo))), u, 0, "bare");
    std::printf("           (%d overview lines)\n", zeilen);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!TestServer::vorhanden()) {
        std::fprintf(stderr,
                     "TVX_PG_* fehlt: erst tools/start-postgres.sh starten und seine env-Datei lesen\n");
        return 2;
    }
    BenchUmfang umfang;
    if (argc > 1) {
        umfang.rechnungen = QByteArray(argv[1]).toInt();
        umfang.positionen = umfang.rechnungen * 10;
        umfang.kunden = std::max(100, umfang.rechnungen / 5);
        umfang.artikel = std::max(100, umfang.rechnungen / 2);
    }
    const int laeufe = argc > 2 ? QByteArray(argv[2]).toInt() : 15;
    QTemporaryDir ordner;
    QElapsedTimer t;
    t.start();
    GrosseDatenbankErzeugen(ordner.path(), umfang, false, {}, QDate(2024, 6, 14));
    std::printf("file: %d invoices, %d positions built in %.1f s\n", umfang.rechnungen, umfang.positionen,
                t.elapsed() / 1e3);
    TestServer server;
    t.restart();
    server.ausDatei(ordner.filePath(Datenbank::HauptDatei));
    std::printf("server: copied and checked in %.1f s\n", t.elapsed() / 1e3);
    {
        QSqlDatabase db = server.oeffnen(QStringLiteral("analyse"));
        QSqlQuery q(db);
        q.exec(QStringLiteral("ANALYZE Artikelpositionen"));
        q.exec(QStringLiteral("ANALYZE Rechnungsuebersicht"));
        q.exec(QStringLiteral("ANALYZE Kundenstamm"));
    }

    Tdm_datenbank dm;
    dm.Datenbank_Verbindung.ConnectionString = HauptVerbindungstext(ordner.path());
    dm.Datenbank_Verbindung.Open();
    lauf("file", dm.Datenbank_Verbindung.db(), laeufe);
    dm.Datenbank_Verbindung.Close();
    dm.Datenbank_Verbindung.OpenServer(server.zugang(), TestServer::passwort());
    lauf("server", dm.Datenbank_Verbindung.db(), laeufe);
    dm.Datenbank_Verbindung.Close();
    return 0;
}
