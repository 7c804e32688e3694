// The main database on the server beside the file, on the large data set:
//   bench_server [invoices] [runs]      (default 100 000 invoices, 15 runs)
// Copy: the data set moved onto the server by the copy tool's routine, timed.
// Issuing: a 100-position capture stored as issuing stores it (number, keys,
// article check and rows in one transaction, through the capture's own row
// transfer); its bare SQL writes the same 100 rows with known keys and number
// (on the server in one statement) - the rows the database must write.
// Overview: the overview's dataset opened (first screen) and read to the end;
// its bare SQL reads the company's summary rows without the customer names.
// Program and bare runs alternate; medians and spread of wall time and of
// processor time, which counts this process and, on the server, its backend
// process too (from /proc/<pid>/schedstat: the server is on this machine), as
// work moves between the two; the backend's share is printed on its own line.
#include "bench/data/grossedatenbank.h"
#include "bench/support/boden.h"
#include "bench/support/messung.h"
#include "capture/u_ausstellen.h"
#include "capture/u_erfassung.h"
#include "capture/u_rechnungsnummer.h"
#include "data/datenbankanlage.h"
#include "data/u_dm_datenbank.h"
#include "data/u_rechnungsuebersicht.h"
#include "platform/dataset/dataset.h"
#include "platform/sql/pgsql.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlutil.h"
#include "services/u_global.h"
#include "tests/support/erfassungsumgebung.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <clocale>
#include <functional>
#include <vector>

namespace {

// Processor time of the server's backend process of a connection; 0 on the file.
struct Backend {
    QString pfad;
    explicit Backend(const QSqlDatabase &db)
    {
        if (!isPostgres(db))
            return;
        QSqlQuery q(db);
        execQuery(q, QStringLiteral("SELECT pg_backend_pid()"));
        if (q.next())
            pfad = QStringLiteral("/proc/%1/schedstat").arg(q.value(0).toInt());
        q.finish();
    }
    double ms() const
    {
        if (pfad.isEmpty())
            return 0;
        QFile f(pfad);
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return f.readAll().split(' ').value(0).toDouble() / 1e6; // nanoseconds on a processor
    }
};

// The runs of one step: wall and processor time (this process and the backend
// together), and the backend's share alone.
struct Laeufe {
    std::vector<bench::Zeit> zeiten;
    std::vector<double> server;
};

void messen(Laeufe &l, const Backend &b, const std::function<void()> &f)
{
    const double s0 = b.ms();
    bench::Zeit z = bench::messen(f);
    const double s = b.ms() - s0;
    z.cpu += s;
    l.zeiten.push_back(z);
    l.server.push_back(s);
}

// Program against bare, per round: the ratio lines of wall and processor time,
// then the backend's share of each side.
void bericht(const QString &was, const Laeufe &programm, const Laeufe &bare)
{
    bench::Reihe r;
    for (size_t i = 0; i < programm.zeiten.size() && i < bare.zeiten.size(); ++i)
        r.add(programm.zeiten[i], bare.zeiten[i]);
    bench::bericht(qPrintable(was), r, 0, "bare");
    std::printf("%-46s srv  program %s ms  bare %s ms\n", "", qPrintable(bench::text(programm.server)),
                qPrintable(bench::text(bare.server)));
    std::fflush(stdout);
}

// A step without a bare counterpart: its times alone.
void bericht(const QString &was, const Laeufe &l)
{
    std::printf("%-46s wall %s ms  cpu %s ms  srv %s ms\n", qPrintable(was),
                qPrintable(bench::text(bench::feld(l.zeiten, false))),
                qPrintable(bench::text(bench::feld(l.zeiten, true))), qPrintable(bench::text(l.server)));
    std::fflush(stdout);
}

constexpr int kPeriode = 20990101; // a period of its own: each run numbers from where the last ended

// What issuing does inside its transaction, minus the document: the number,
// then the capture's rows with their keys.
void ausstellen(TErfassung &e, const QSqlDatabase &db)
{
    TransactionGuard tx(db);
    const int nummer = RechnungsnummerErmitteln(AktuelleFirma, kPeriode);
    PositionenUebertragen(e, TPositionsziel::Rechnung, kPeriode, nummer);
    tx.commit();
}

// The look-ups alone (number and keys), rolled back.
void nachschlagen(const QSqlDatabase &db)
{
    TransactionGuard tx(db);
    RechnungsnummerErmitteln(AktuelleFirma, kPeriode);
    NeueIdsPositionen(100);
    tx.rollback();
}

// The last stored invoice's rows as the bare insert writes them again.
struct Vorlage {
    QStringList spalten;
    std::vector<QVariantList> zeilen;
    int idSpalte = -1, nummerSpalte = -1;
};

Vorlage vorlageLesen(const QSqlDatabase &db)
{
    Vorlage v;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    execQuery(q, QStringLiteral("SELECT * FROM Artikelpositionen WHERE Periode_re = %1 AND Rechnung_nr = "
                                "(SELECT max(Rechnung_nr) FROM Artikelpositionen WHERE Periode_re = %1)")
                     .arg(kPeriode));
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        v.spalten << r.fieldName(i);
    v.idSpalte = int(v.spalten.indexOf(QRegularExpression(QStringLiteral("(?i)ID_Artikelpositionen"))));
    v.nummerSpalte = int(v.spalten.indexOf(QRegularExpression(QStringLiteral("(?i)Rechnung_nr"))));
    while (q.next()) {
        QVariantList z;
        for (int i = 0; i < r.count(); ++i)
            z << q.value(i);
        v.zeilen.push_back(z);
    }
    q.finish();
    return v;
}

// The server gets the rows in one statement (one round trip); the file,
// whose driver takes 999 parameters at most and has no round trips, the same
// prepared insert 100 times.
void ausstellenBlank(const QSqlDatabase &db, const Vorlage &v, int &naechsteId, int &naechsteNummer)
{
    QStringList zeile, alle;
    for (int i = 0; i < v.spalten.size(); ++i)
        zeile << QStringLiteral("?");
    const QString eine = QLatin1Char('(') + zeile.join(QLatin1Char(',')) + QLatin1Char(')');
    const bool server = isPostgres(db);
    for (size_t z = 0; z < (server ? v.zeilen.size() : 1); ++z)
        alle << eine;
    TransactionGuard tx(db);
    QSqlQuery q = prepareQuery(db, QStringLiteral("INSERT INTO Artikelpositionen (%1) VALUES %2")
                                       .arg(v.spalten.join(QLatin1Char(',')), alle.join(QLatin1Char(','))));
    const int nummer = naechsteNummer++;
    int n = 0;
    for (const QVariantList &z : v.zeilen) {
        for (int i = 0; i < z.size(); ++i)
            q.bindValue(n++, i == v.idSpalte       ? QVariant(naechsteId++)
                             : i == v.nummerSpalte ? QVariant(nummer)
                                                   : z[i]);
        if (!server) {
            execQuery(q);
            n = 0;
        }
    }
    if (server)
        execQuery(q);
    q.finish();
    tx.commit();
}

int lesen(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    execQuery(q, sql);
    const int n = bench::alleWerteLesen(q);
    q.finish();
    return n;
}

void lauf(const char *wo, TErfassung &e, const QSqlDatabase &db, int laeufe)
{
    const Backend backend(db);
    ausstellen(e, db); // the bare insert copies these rows
    const Vorlage vorlage = vorlageLesen(db);
    int nummer = 500000;
    Laeufe a, ab, k;
    for (int i = 0; i < laeufe; ++i) {
        messen(a, backend, [&] { ausstellen(e, db); });
        // keys far above what the program allocates meanwhile, taken outside the measurement
        int id = 0;
        {
            QSqlQuery q(db);
            execQuery(q, QStringLiteral("select max(ID_Artikelpositionen) from Artikelpositionen"));
            q.next();
            id = q.value(0).toInt() + 1000;
            q.finish();
        }
        messen(ab, backend, [&] { ausstellenBlank(db, vorlage, id, nummer); });
        messen(k, backend, [&] { nachschlagen(db); });
    }
    bericht(QStringLiteral("issue 100 positions, %1").arg(QLatin1String(wo)), a, ab);
    bericht(QStringLiteral("number + 100 keys alone, %1").arg(QLatin1String(wo)), k);

    Dataset uebersicht(db);
    uebersicht.setSql(Datenbank::UebersichtSql(db, true));
    uebersicht.setParam(QStringLiteral("pfirma"), 1);
    uebersicht.setParam(QStringLiteral("pdatum"), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    uebersicht.setFetchOnDemand(100);
    const QString blank = QStringLiteral("select * from Rechnungsuebersicht where Firma = 1");
    Laeufe erster, alle, ub;
    int zeilen = 0;
    for (int i = 0; i < laeufe; ++i) {
        uebersicht.close();
        messen(erster, backend, [&] { uebersicht.open(); });
        uebersicht.close();
        messen(alle, backend, [&] {
            uebersicht.open();
            uebersicht.fetchAll();
            zeilen = uebersicht.recordCount();
        });
        uebersicht.close();
        messen(ub, backend, [&] { lesen(db, blank); });
    }
    bericht(QStringLiteral("overview, all %1 lines, %2").arg(zeilen).arg(QLatin1String(wo)), alle, ub);
    bericht(QStringLiteral("overview first screen, %1").arg(QLatin1String(wo)), erster);
}

void erfassen(TErfassung &e, int artikel)
{
    e.ed_kunde_re->setText(QStringLiteral("1"));
    e.btn_kopfok_stammkunde_reClick();
    Dataset &t = *e.tbl_rechnungerfassen;
    for (int i = 0; i < 100; ++i) {
        if (i > 0)
            t.append();
        else
            t.edit();
        t.setValue(QStringLiteral("Artikel"),
                   QStringLiteral("A%1").arg(1 + i * 37 % artikel, 6, 10, QLatin1Char('0')));
        t.setValue(QStringLiteral("Menge"), 1.0 + i % 4);
        t.setValue(QStringLiteral("Preis"), 10.0 + i);
        t.post();
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setlocale(LC_NUMERIC, "C"); // figures with a decimal point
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
    std::fflush(stdout);
    TestServer server;
    {
        // the copy tool's routine: schema, every table streamed, counts and checksums compared
        const double c0 = bench::cpuMs();
        t.restart();
        server.ausDatei(ordner.filePath(Datenbank::HauptDatei));
        std::printf("server: %d positions (all tables) copied and checked in %.1f s (cpu %.1f s)\n",
                    umfang.positionen, t.elapsed() / 1e3, (bench::cpuMs() - c0) / 1e3);
        QSqlDatabase db = server.oeffnen(QStringLiteral("analyse"));
        QSqlQuery q(db);
        for (const char *t : {"Artikelpositionen", "Rechnungsuebersicht", "Kundenstamm", "Artikelstamm"})
            q.exec(QStringLiteral("ANALYZE ") + QLatin1String(t));
        std::fflush(stdout);
    }

    ScopedScriptedDialogs dialoge;
    Tdm_datenbank dm;
    dm.Datenbank_Verbindung_Lokal.ConnectionString = LokalVerbindungstext(ordner.path());
    dm.Datenbank_Verbindung_Lokal.Open();
    dm.Datenbank_Verbindung.ConnectionString = HauptVerbindungstext(ordner.path());
    dm.Datenbank_Verbindung.Open();
    QWidget seite;
    TTestumgebung umgebung;
    TTestausstellung ohneDruck;
    auto *e = new TErfassung(&seite, umgebung, ohneDruck);
    try {
        erfassen(*e, umfang.artikel);
    } catch (const TvxError &x) {
        std::fprintf(stderr, "capture: %s | %s\n", qPrintable(x.text()),
                     qPrintable(dialoge.texts().join(QStringLiteral(" | "))));
        return 1;
    }
    lauf("file", *e, dm.Datenbank_Verbindung.db(), laeufe);
    dm.Datenbank_Verbindung.Close();
    dm.Datenbank_Verbindung.OpenServer(server.zugang(), TestServer::passwort());
    lauf("server", *e, dm.Datenbank_Verbindung.db(), laeufe);
    delete e;
    dm.Datenbank_Verbindung.Close();
    if (!dialoge.texts().isEmpty()) {
        std::fprintf(stderr, "message: %s\n", qPrintable(dialoge.texts().join(QStringLiteral(" | "))));
        return 1;
    }
    return 0;
}
