// The data module: connection strings, connections, key allocation, loaders.
#include "data/datenbankanlage.h"
#include "data/u_dm_datenbank.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/testprogrammordner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QtTest>
#include <atomic>
#include <future>
#include <thread>

namespace {

// Fingerprint of a file's whole content for the before/after check in oeffnenMitFehler; a file
// that cannot be opened, such as a missing one, gives an empty array, so two missing states
// compare equal.
QByteArray hashOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Tests for the data module: parsing and building connection strings, opening connections under
// errors and locks, allocating keys, and the loaders that fill the record structs. Tests that need
// data build a fresh program folder through TestProgrammordner, which also opens the module unless
// told not to.
class tst_dm_datenbank : public QObject {
    Q_OBJECT
private slots:
    void verbindungstext_data();
    void verbindungstext();
    void verbindungstextFehler_data();
    void verbindungstextFehler();
    void verbindungstexteDesProgramms();
    void oeffnenMitFehler_data();
    void oeffnenMitFehler();
    void nurEinModul();
    void ordnerMitSonderzeichen();
    void lokaleKlartextDateiWirdVerschluesselt();
    void oeffnenWartetAufSperre();

    void neueId_data();
    void neueId();
    void neueIdOhneVerbindung();

    void ladeArtikel();
    void ladeArtikelFehlt();
    void ladeArtikelFehlerSchliesstAbfrage();
    void ladePreise();
    void ladeKunde();
    void ladeKundeUngueltig();
    void ladeFirma();
    void ohneAnfuehrungszeichen_data();
    void ohneAnfuehrungszeichen();

    void doppelterKundeUndZuLangerText();
    void protokoll();
};

void tst_dm_datenbank::verbindungstext_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("datei");
    QTest::addColumn<QString>("passwort");
    // Each row gives a connection string and the data source and password the parser must extract;
    // the Lokal row has no password part and expects an empty one.
    QTest::newRow("Haupt") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/p/TORVANEXDB.mdb;"
                              "Jet OLEDB:Database Password=plimvad;Persist Security Info=False"
                           << "/p/TORVANEXDB.mdb"
                           << "plimvad";
    QTest::newRow("Lokal") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/p/TORVANEXDB_Lokal.mdb;"
                              "Persist Security Info=False;"
                           << "/p/TORVANEXDB_Lokal.mdb"
                           << "";
    // Key names match regardless of case and blanks around keys and values are dropped, while a
    // blank inside a value, as in the folder name, stays.
    QTest::newRow("Gross/klein, Leerzeichen")
        << " data source = /a b/x.mdb ; JET OLEDB:DATABASE PASSWORD = geheim ;"
        << "/a b/x.mdb"
        << "geheim";
    // A value in double or single quotes may hold the separator; the quotes themselves are
    // removed.
    QTest::newRow("Anführungszeichen") << "Data Source=\"/a;b/x.mdb\";Jet OLEDB:Database Password='p;w'"
                                       << "/a;b/x.mdb"
                                       << "p;w";
    // Inside double quotes a doubled quote stands for one literal quote.
    QTest::newRow("verdoppeltes Anführungszeichen")
        << "Data Source=\"/a \"\"b\"\"/x.mdb\";Jet OLEDB:Database Password=pw"
        << "/a \"b\"/x.mdb"
        << "pw";
    // A quote only opens quoting at the start of a value; in the middle it is kept as an ordinary
    // character.
    QTest::newRow("Apostroph mitten im Wert") << "Data Source=/o'brien/x.mdb;Jet OLEDB:Database Password=pw;"
                                              << "/o'brien/x.mdb"
                                              << "pw";
    // Keys other than data source and password are skipped, and the string may end without a
    // separator.
    QTest::newRow("andere Angaben")
        << "Provider=TVX.SQLCipher;Mode=Share Deny None;User ID=Admin;Data Source=x.mdb"
        << "x.mdb"
        << "";
}

void tst_dm_datenbank::verbindungstext()
{
    QFETCH(QString, text);
    QFETCH(QString, datei);
    QFETCH(QString, passwort);
    const TVerbindungsangaben a = VerbindungstextZerlegen(text);
    QCOMPARE(a.Datenquelle, datei);
    QCOMPARE(a.Passwort, passwort);
}

void tst_dm_datenbank::verbindungstextFehler_data()
{
    QTest::addColumn<QString>("text");
    // Every row must be refused: no data source, an empty one, a part without an equals sign, a
    // quote that never closes, and text after a closing quote. Several rows carry a marker in the
    // password position so the test can see whether it leaks into the message.
    QTest::newRow("leer") << "";
    QTest::newRow("ohne Datenquelle") << "Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False";
    QTest::newRow("leere Datenquelle") << "Data Source=;";
    QTest::newRow("ohne =") << "Data Source=/x.mdb;Unsinn Xq7geheimZ";
    QTest::newRow("offenes Anführungszeichen")
        << "Data Source=\"/x.mdb;Jet OLEDB:Database Password=Xq7geheimZ";
    QTest::newRow("Text nach Anführungszeichen")
        << "Data Source=/x.mdb;Jet OLEDB:Database Password='Xq7'geheimZ";
}

// The message says what is wrong but never repeats a part: it may be the password.
void tst_dm_datenbank::verbindungstextFehler()
{
    QFETCH(QString, text);
    try {
        VerbindungstextZerlegen(text);
        QFAIL("zerlegt");
    } catch (const EDatabaseError &e) {
        // Only the exception type and the absence of the marker are checked; the rest of the
        // wording is free.
        QVERIFY2(!e.text().contains(QStringLiteral("geheim")), qPrintable(e.text()));
    }
}

void tst_dm_datenbank::verbindungstexteDesProgramms()
{
    // The built strings are compared literally. The folder may come with or without a trailing
    // slash and both give the same path; the local string ends with a separator, the main one does
    // not.
    QCOMPARE(HauptVerbindungstext(QStringLiteral("/opt/tvx/")),
             QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/tvx/TORVANEXDB.mdb;"
                            "Jet OLEDB:Database Password=plimvad;Persist Security Info=False"));
    QCOMPARE(LokalVerbindungstext(QStringLiteral("/opt/tvx")),
             QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/tvx/TORVANEXDB_Lokal.mdb;"
                            "Jet OLEDB:Database Password=plimvad;Persist Security Info=False;"));
    // every folder name reads back as it was, whatever quotes and separators it holds
    for (const QString &ordner :
         {QStringLiteral("/a;b/"), QStringLiteral("/o'brien/"), QStringLiteral("/\"x\"/"),
          QStringLiteral("/'\";'\"/"), QStringLiteral(" /lead"), QStringLiteral("/trail /"),
          QStringLiteral("/=/")}) {
        // Round trip: the builder must quote whatever the folder holds so that the parser gives it
        // back unchanged, leading and trailing blanks and an equals sign included.
        const TVerbindungsangaben h = VerbindungstextZerlegen(HauptVerbindungstext(ordner));
        // A slash is added only when the folder lacks one, so the expected path never holds a
        // double slash.
        QCOMPARE(h.Datenquelle,
                 ordner + (ordner.endsWith('/') ? QString() : QStringLiteral("/")) + Datenbank::HauptDatei);
        QCOMPARE(h.Passwort, Datenbank::Passwort);
        // For the local string only the password is checked; its data source is not compared here.
        QCOMPARE(VerbindungstextZerlegen(LokalVerbindungstext(ordner)).Passwort, Datenbank::Passwort);
    }
}

// A program folder whose path holds quotes and separators opens like any other.
void tst_dm_datenbank::ordnerMitSonderzeichen()
{
    QTemporaryDir t;
    // The folder name holds an apostrophe, double quotes, a semicolon, blanks and a non-ASCII
    // letter, the characters the connection string has to quote.
    const QString ordner = t.filePath(QStringLiteral("O'Brien \"Büro\"; Kasse")) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(ordner));
    // Creates both database files in the folder, filled with the test data set.
    Datenbank::DatenbankenAnlegen(ordner, Datenbank::Inhalt::Testdaten, false, QDate(2024, 6, 14));
    Tdm_datenbank dm;
    dm.VerbindungenOeffnen(ordner);
    QVERIFY(dm.Datenbank_Verbindung.Connected() && dm.Datenbank_Verbindung_Lokal.Connected());
    // 21 is the customer count of the test data set, so a matching count shows the real file was
    // opened and not a new empty one.
    QCOMPARE(TestProgrammordner::wert(dm.Datenbank_Verbindung.db(),
                                      QStringLiteral("select count(*) from Kundenstamm"))
                 .toInt(),
             21);
    // The driver gets the unquoted path: quoting exists only inside the connection string.
    QCOMPARE(dm.Datenbank_Verbindung.db().databaseName(), ordner + Datenbank::HauptDatei);
}

// A capture file from before encryption is encrypted on opening; its rows stay,
// it is owner-only, and no temporary file is left behind.
void tst_dm_datenbank::lokaleKlartextDateiWirdVerschluesselt()
{
    // NichtOeffnen leaves the module closed so the files can be swapped before the first open.
    TestProgrammordner p(TestProgrammordner::Daten::Klein, TestProgrammordner::Modul::NichtOeffnen);
    // The fixture's local file starts encrypted; it is replaced by a plain one created with an
    // empty key.
    QVERIFY(!isPlainDatabase(p.lokalDatei()));
    QVERIFY(QFile::remove(p.lokalDatei()));
    Datenbank::DateiAnlegen(p.lokalDatei(), QString(), Datenbank::LokalSchemaSql(), {}, QDate(2024, 6, 14));
    {
        // Opened without a password, which reads the plain file; the row written here must survive
        // the conversion.
        QSqlDatabase db = openSqlCipher(QStringLiteral("klartext"), p.lokalDatei());
        execSql(db, QStringLiteral("insert into Artikelpositionen (ID_Artikelposition, Artikel, Menge) "
                                   "values (7, 'A1', 2.5)"));
        db.close();
    }
    // removeDatabase is called only after the block has destroyed db, so no copy of the connection
    // is still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("klartext"));
    QVERIFY(isPlainDatabase(p.lokalDatei()));
    QFile::setPermissions(p.lokalDatei(), QFile::Permissions(0x6644));

    Tdm_datenbank dm;
    dm.VerbindungenOeffnen(p.ordner());
    // Opening the module has encrypted the local file in place.
    QVERIFY(!isPlainDatabase(p.lokalDatei()));
    QCOMPARE(TestProgrammordner::wert(dm.Datenbank_Verbindung_Lokal.db(),
                                      QStringLiteral("select Artikel || '/' || Menge from Artikelpositionen "
                                                     "where ID_Artikelposition = 7"))
                 .toString(),
             QStringLiteral("A1/2.5"));
    // After the conversion neither group nor others may read the file, whatever its bits were
    // before.
    QCOMPARE(QFileInfo(p.lokalDatei()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    // Any hidden .tvx- file in the folder would be left over from the conversion; none may remain.
    const QStringList rest =
        QDir(p.ordner()).entryList({QStringLiteral(".tvx-*")}, QDir::Files | QDir::Hidden);
    QVERIFY2(rest.isEmpty(), qPrintable(rest.join(' ')));
    // the main file is never re-keyed that way: a plain one is refused
    dm.VerbindungenSchliessen();
    // A plain main file is made the same way; unlike the local file, opening must fail and leave
    // it unencrypted.
    QVERIFY(QFile::remove(p.hauptDatei()));
    Datenbank::DateiAnlegen(p.hauptDatei(), QString(), Datenbank::HauptSchemaSql(), {}, QDate(2024, 6, 14));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.VerbindungenOeffnen(p.ordner()));
    QVERIFY(isPlainDatabase(p.hauptDatei()));
}

// Opening while another connection holds a write lock waits for it instead of
// failing at once with "database is locked".
void tst_dm_datenbank::oeffnenWartetAufSperre()
{
    TestProgrammordner p(TestProgrammordner::Daten::Klein, TestProgrammordner::Modul::NichtOeffnen);
    // gesperrt tells the main thread that the lock is held; frei records when it has been
    // released.
    std::promise<void> gesperrt;
    std::atomic<bool> frei{false};
    std::thread halter([&] {
        {
            // The holder uses its own named connection created in its own thread, since a Qt
            // connection may only be used from the thread that created it.
            QSqlDatabase db = openSqlCipher(QStringLiteral("halter"), p.hauptDatei(), Datenbank::Passwort);
            QSqlQuery q(db);
            // An exclusive transaction keeps every other connection, readers included, out of the
            // file until COMMIT.
            q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            gesperrt.set_value();
            // The test needs Open to wait at least these 800 ms instead of giving up.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            frei = true;
            q.exec(QStringLiteral("COMMIT"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("halter"));
    });
    // Waiting until the lock is really held, otherwise Open could get in before the holder and
    // prove nothing.
    gesperrt.get_future().wait();
    Tdm_datenbank dm;
    dm.Datenbank_Verbindung.ConnectionString = HauptVerbindungstext(p.ordner());
    try {
        // Open has to block on the lock and return once the holder commits.
        dm.Datenbank_Verbindung.Open();
    } catch (const EDatabaseError &e) {
        // The thread is joined before failing, because destroying a joinable std::thread calls
        // std::terminate.
        halter.join();
        QFAIL(qPrintable(e.text()));
    }
    // frei is read right after Open returns: true shows the open waited for the release instead of
    // getting through while the lock was held.
    const bool nachFreigabe = frei;
    halter.join();
    QVERIFY(nachFreigabe);
    QVERIFY(dm.Datenbank_Verbindung.Connected());
}

void tst_dm_datenbank::oeffnenMitFehler_data()
{
    QTest::addColumn<QString>("fall");
    QTest::newRow("falsches Passwort") << "passwort";
    QTest::newRow("ohne Passwort") << "ohne";
    QTest::newRow("beschädigt") << "kaputt";
    QTest::newRow("fehlt") << "fehlt";
}

// A connection that cannot be opened says why, in the driver's words, and
// leaves the file exactly as it was (or absent).
void tst_dm_datenbank::oeffnenMitFehler()
{
    QFETCH(QString, fall);
    TestProgrammordner p(TestProgrammordner::Daten::Klein, TestProgrammordner::Modul::NichtOeffnen);
    QString text = HauptVerbindungstext(p.ordner());
    // Four ways to fail: a changed password, a string with no password at all, a file whose start
    // is overwritten, and a missing file.
    if (fall == QLatin1String("passwort"))
        text.replace(QStringLiteral("plimvad"), QStringLiteral("Xq7geheimZ"));
    else if (fall == QLatin1String("ohne"))
        text = QStringLiteral("Data Source=") + VerbindungswertQuoten(p.hauptDatei()) + QLatin1Char(';');
    if (fall == QLatin1String("kaputt")) {
        QFile f(p.hauptDatei());
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(0);
        // The first 4096 bytes, the file header included, are overwritten with one fill byte.
        f.write(QByteArray(4096, '\x5a'));
    }
    if (fall == QLatin1String("fehlt"))
        QVERIFY(QFile::remove(p.hauptDatei()));
    // Taken after the damage, so the check is that a failed open changes nothing further; for the
    // missing file this is hashOf's empty array.
    const QByteArray vorher = hashOf(p.hauptDatei());

    Tdm_datenbank dm;
    dm.Datenbank_Verbindung.ConnectionString = text;
    try {
        dm.Datenbank_Verbindung.Open();
        QFAIL("geöffnet");
    } catch (const EDatabaseError &e) {
        // The message must name the file but carry neither the wrong password nor the right one.
        QVERIFY2(e.text().contains(QStringLiteral("TORVANEXDB.mdb")), qPrintable(e.text()));
        QVERIFY2(!e.text().contains(QStringLiteral("geheim"))
                     && !e.text().contains(QStringLiteral("plimvad")),
                 qPrintable(e.text()));
        if (fall == QLatin1String("fehlt"))
            QVERIFY2(e.text().contains(QStringLiteral("nicht vorhanden")), qPrintable(e.text()));
    }
    QVERIFY(!dm.Datenbank_Verbindung.Connected());
    // Unchanged content, no new file where there was none, and no journal left behind.
    QCOMPARE(hashOf(p.hauptDatei()), vorher);
    QCOMPARE(QFileInfo::exists(p.hauptDatei()), fall != QLatin1String("fehlt"));
    QVERIFY(!QFileInfo::exists(p.hauptDatei() + QStringLiteral("-journal")));
    // With the connection not open, key allocation throws instead of reaching a database.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, NeueIdPositionen());
}

void tst_dm_datenbank::nurEinModul()
{
    TestProgrammordner p(TestProgrammordner::Daten::Klein);
    // dm_datenbank is the global module pointer; the fixture's module has registered itself there.
    QCOMPARE(dm_datenbank, p.dm());
    // Only one module may exist at a time; constructing a second throws.
    QVERIFY_THROWS_EXCEPTION(TvxError, Tdm_datenbank());
    // the failed second module took nothing away from the first
    QCOMPARE(dm_datenbank, p.dm());
    QVERIFY(p.dm()->Datenbank_Verbindung.Connected());
    // (on the server a key is only taken inside a write transaction)
    TransactionGuard tx(p.haupt());
    // The key comes through the global module's main connection; 1 shows the module still works
    // and that the positions table is empty in the small data set.
    QCOMPARE(NeueIdPositionen(), 1);
}

void tst_dm_datenbank::neueId_data()
{
    QTest::addColumn<QString>("tabelle");
    QTest::addColumn<QString>("spalte");
    QTest::addColumn<bool>("lokal");
    QTest::newRow("NeueIdPositionen") << "Artikelpositionen"
                                      << "ID_Artikelpositionen" << false;
    QTest::newRow("NeueIdVorschau") << "ArtikelpositionenVorschau"
                                    << "ID_Artikelpositionen" << false;
    QTest::newRow("NeueIdLokal") << "Artikelpositionen"
                                 << "ID_Artikelposition" << true;
}

// Empty table: 1 (the aggregate's empty maximum reads as 0, never -1);
// after 1, 2, 5: 6 (gaps stay).
void tst_dm_datenbank::neueId()
{
    QFETCH(QString, tabelle);
    QFETCH(QString, spalte);
    QFETCH(bool, lokal);
    // On the server the preview table draws keys from a sequence, so the largest-plus-one rule
    // tested here does not hold there.
    if (TestProgrammordner::aufServer() && tabelle == QLatin1String("ArtikelpositionenVorschau"))
        QSKIP("the server's preview keys come from a sequence, not the largest plus one");
    TestProgrammordner p(TestProgrammordner::Daten::Klein);
    const QSqlDatabase db = lokal ? p.lokal() : p.haupt();
    // Each allocation runs in its own short transaction, as the server requires.
    auto neu = [&] {
        // on the server a key is only taken inside a write transaction
        TransactionGuard tx(db);
        return lokal                                           ? NeueIdLokal()
               : tabelle == QLatin1String("Artikelpositionen") ? NeueIdPositionen()
                                                               : NeueIdVorschau();
    };
    QCOMPARE(neu(), 1);
    // Table and column names come from the data row; the id is bound as a parameter.
    for (int id : {1, 2, 5})
        execSql(db, QStringLiteral("insert into %1 (%2) values (:id)").arg(tabelle, spalte), {{"id", id}});
    // Largest key 5 plus one gives 6; the gaps at 3 and 4 are not reused.
    QCOMPARE(neu(), 6);
    QCOMPARE(neu(), 6); // allocating writes nothing
}

void tst_dm_datenbank::neueIdOhneVerbindung()
{
    TestProgrammordner p(TestProgrammordner::Daten::Klein);
    // Only the local connection is closed; the main one stays open.
    p.dm()->Datenbank_Verbindung_Lokal.Close();
    try {
        NeueIdLokal();
        QFAIL("keine Ausnahme");
    } catch (const EDatabaseError &e) {
        // The error names the connection that was not open.
        QVERIFY(e.text().contains(QStringLiteral("Datenbank_Verbindung_Lokal")));
    }
    TransactionGuard tx(p.haupt());
    QCOMPARE(NeueIdPositionen(), 1); // the main connection is unaffected
}

void tst_dm_datenbank::ladeArtikel()
{
    TestProgrammordner p;
    TArtikelDaten a;
    // T120 comes from the default test data; the expected values below mirror its row.
    LadeArtikel(QStringLiteral("T120"), a);
    QVERIFY(a.Gefunden);
    QCOMPARE(a.Artikel, QStringLiteral("T120"));
    QCOMPARE(a.Name_AR, QStringLiteral("Küchenarbeitsplatte Eiche massiv"));
    QCOMPARE(a.Einheit, QStringLiteral("m"));
    QCOMPARE(a.Artikelgruppe, 2);
    QCOMPARE(a.MWST, 1);
    QCOMPARE(a.Preis1, 189.0);
    QCOMPARE(a.Lagerbestand, 18.5);
    QVERIFY(a.Lagerfuehrung);
    QVERIFY(a.Rabattfaehig);
    QVERIFY(a.PreisAenderbar);
    QCOMPARE(a.Lieferant1, 0);
    // For this row the supplier reads 0 and ID_GS -1; compare the different initial values checked
    // in ladeArtikelFehlt.
    QCOMPARE(a.ID_GS, -1);
    QCOMPARE(a.ErloesKontoInland, QStringLiteral("4000"));
    QCOMPARE(a.UmrechnungAEHinWEH, 1.0);

    // the database compares text without regard to case
    LadeArtikel(QStringLiteral("t120"), a);
    QVERIFY(a.Gefunden);
    // The stored spelling is returned, not the one asked for.
    QCOMPARE(a.Artikel, QStringLiteral("T120"));

    // flags are true exactly for 1; NULL reads as 0 / empty
    p.ausfuehren(QStringLiteral("update Artikelstamm set Lagerfuehrung = 2, PreisAenderbar = null, "
                                "Lager7 = 3.5, Name_AR_e = null where Artikel = 'T120'"));
    LadeArtikel(QStringLiteral("T120"), a);
    QVERIFY(!a.Lagerfuehrung);
    QVERIFY(!a.PreisAenderbar);
    QCOMPARE(a.Lager7, 3.5);
    // Lager(7) reads the same value as the field Lager7.
    QCOMPARE(a.Lager(7), 3.5);
    QCOMPARE(a.Name_AR_e, QString());
}

void tst_dm_datenbank::ladeArtikelFehlt()
{
    TestProgrammordner p;
    TArtikelDaten a;
    LadeArtikel(QStringLiteral("T120"), a); // a filled record is reset
    // A miss resets every field to the record's initial values, overwriting what T120 had set.
    LadeArtikel(QStringLiteral("GIBTSNICHT"), a);
    QVERIFY(!a.Gefunden);
    // The initial values are not all zero: MWST and Artikelgruppe start at -1, suppliers at -17,
    // PreisAenderbar true, the conversion factor at 1 and the EU revenue account at the text 0.
    QCOMPARE(a.MWST, -1);
    QCOMPARE(a.Artikelgruppe, -1);
    QCOMPARE(a.Lieferant1, -17);
    QCOMPARE(a.Lieferant2, -17);
    QCOMPARE(a.ID_GS, -1);
    QVERIFY(a.PreisAenderbar);
    QCOMPARE(a.ErloesKontoEU, QStringLiteral("0"));
    QCOMPARE(a.UmrechnungAEHinWEH, 1.0);
    QCOMPARE(a.Name_AR, QString());
    QCOMPARE(a.Preis1, 0.0);
    // no trimming: a blank makes another number
    LadeArtikel(QStringLiteral(" T120"), a);
    QVERIFY(!a.Gefunden);
}

// Errors reach the caller, the record keeps its initial values, and the query
// is finished: the table can be dropped right afterwards.
void tst_dm_datenbank::ladeArtikelFehlerSchliesstAbfrage()
{
    TestProgrammordner p;
    TArtikelDaten a;
    // The real table is renamed and replaced by a copy with only two columns, so the loader's
    // query fails on a missing column.
    p.ausfuehren(QStringLiteral("alter table Artikelstamm rename to Artikelstamm_alt"));
    p.ausfuehren(
        QStringLiteral("create table Artikelstamm as select Artikel, Name_AR from Artikelstamm_alt"));
    try {
        LadeArtikel(QStringLiteral("T100"), a);
        QFAIL("keine Ausnahme");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("Name_AR_e")), qPrintable(e.text()));
    }
    // The failed load left the record at its initial values.
    QVERIFY(!a.Gefunden);
    QCOMPARE(a.MWST, -1);
    p.ausfuehren(QStringLiteral("drop table Artikelstamm"));
    TPreisDaten preise;
    try {
        // With the table gone the price loader fails too, and its error names the table.
        LadePreise(QStringLiteral("T100"), preise);
        QFAIL("keine Ausnahme");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("Artikelstamm")), qPrintable(e.text()));
    }
    p.ausfuehren(QStringLiteral("drop table Artikelstamm_alt"));
}

void tst_dm_datenbank::ladePreise()
{
    TestProgrammordner p;
    // Nonzero start values show that a miss writes zeros instead of leaving them.
    TPreisDaten d{1, 2, 3};
    LadePreise(QStringLiteral("T130"), d);
    QCOMPARE(d.Preis1, 64.5);
    QCOMPARE(d.Preis2, 61.28);
    QCOMPARE(d.Preis3, 58.05);
    LadePreise(QStringLiteral("GIBTSNICHT"), d);
    QCOMPARE(d.Preis1, 0.0);
    QCOMPARE(d.Preis2, 0.0);
    QCOMPARE(d.Preis3, 0.0);
}

void tst_dm_datenbank::ladeKunde()
{
    TestProgrammordner p;
    TKundenDaten k;
    // Company and customer numbers are passed as text and converted by the loader.
    LadeKunde(QStringLiteral("1"), QStringLiteral("2"), k);
    QVERIFY(k.Gefunden);
    QCOMPARE(k.Firma, 1);
    QCOMPARE(k.Kunde, 2);
    QCOMPARE(k.Name_KU, QStringLiteral("Bäckerei Wimmer GmbH"));
    QCOMPARE(k.Strasse_Hnr, QStringLiteral("Getreidegasse 3"));
    QCOMPARE(k.PLZ, QStringLiteral("5020"));
    QCOMPARE(k.Ort, QStringLiteral("Salzburg"));
    QCOMPARE(k.Kundengruppe, 2);
    QCOMPARE(k.Preisliste, 1);
    QCOMPARE(k.Skontotage, 10);
    QCOMPARE(k.Skontoprozent, 2.0);
    QCOMPARE(k.Nettotage, 30);
    QVERIFY(!k.Zahlschein);
    QCOMPARE(k.EMail1, QStringLiteral("office@baeckerei-wimmer.at"));
    QCOMPARE(k.Land, QStringLiteral("Austria"));

    // blanks around the numbers are fine; the one-time customer exists
    LadeKunde(QStringLiteral(" 1 "), QStringLiteral(" 0"), k);
    QVERIFY(k.Gefunden);
    QCOMPARE(k.Name_KU, QStringLiteral("Barverkauf / Einmalkunde"));

    // not found: only the flag changes
    LadeKunde(QStringLiteral("1"), QStringLiteral("999"), k);
    QVERIFY(!k.Gefunden);
    QCOMPARE(k.Name_KU, QStringLiteral("Barverkauf / Einmalkunde"));
    // The same customer number under company 2 is not found: the lookup uses both numbers.
    LadeKunde(QStringLiteral("2"), QStringLiteral("2"), k);
    QVERIFY(!k.Gefunden);
}

void tst_dm_datenbank::ladeKundeUngueltig()
{
    TestProgrammordner p;
    TKundenDaten k;
    k.Gefunden = true;
    k.Name_KU = QStringLiteral("bleibt");
    // no query at all: works even without a connection
    p.dm()->Datenbank_Verbindung.Close();
    // Customer text that is not a whole number, blank included, gives not found without a query
    // and leaves the other fields as they were.
    for (const char *text : {"12a", "", " ", "1.5", "x"}) {
        LadeKunde(QStringLiteral("1"), QLatin1String(text), k);
        QVERIFY(!k.Gefunden);
        QCOMPARE(k.Name_KU, QStringLiteral("bleibt"));
    }
    // Reopened before the company case.
    p.dm()->Datenbank_Verbindung.Open();
    // Unlike a bad customer number, company text that is not a number raises a conversion error,
    // and Gefunden is cleared.
    QVERIFY_THROWS_EXCEPTION(EConvertError, LadeKunde(QStringLiteral("eins"), QStringLiteral("2"), k));
    QVERIFY(!k.Gefunden);
}

void tst_dm_datenbank::ladeFirma()
{
    TestProgrammordner p;
    TFirmenDaten f;
    LadeFirma(1, f);
    QVERIFY(f.Gefunden);
    QCOMPARE(f.Firma, 1);
    QCOMPARE(f.Name_FI, QStringLiteral("Tischlerei & IT-Service Brandstätter"));
    QCOMPARE(f.Waehrungskuerzel, QStringLiteral("EUR"));
    QCOMPARE(f.LogoPfad, QStringLiteral("logo.png"));
    QCOMPARE(f.EMAIL1, QStringLiteral("office@brandstaetter-holz.at"));

    // Quotes around a stored logo path are removed on loading; the blank inside the path stays.
    p.ausfuehren(QStringLiteral("update Firmenstamm set LogoPfad = '\"/srv/bilder/mein logo.png\"'"));
    LadeFirma(1, f);
    QCOMPARE(f.LogoPfad, QStringLiteral("/srv/bilder/mein logo.png"));
    // A lone trailing quote is removed as well.
    p.ausfuehren(QStringLiteral("update Firmenstamm set LogoPfad = 'logo.png\"'"));
    LadeFirma(1, f);
    QCOMPARE(f.LogoPfad, QStringLiteral("logo.png"));

    // A missing company resets the record: Firma to -1 and the texts to empty.
    LadeFirma(2, f);
    QVERIFY(!f.Gefunden);
    QCOMPARE(f.Firma, -1);
    QCOMPARE(f.Name_FI, QString());
    QCOMPARE(f.LogoPfad, QString());
}

void tst_dm_datenbank::ohneAnfuehrungszeichen_data()
{
    QTest::addColumn<QString>("ein");
    QTest::addColumn<QString>("aus");
    // At most one quote is removed from each end and inner quotes stay; a lone quote counts as the
    // leading one and leaves an empty string, and of a doubled pair at each end only the outer
    // quote goes.
    QTest::newRow("leer") << ""
                          << "";
    QTest::newRow("nur eines") << "\""
                               << "";
    QTest::newRow("zwei") << "\"\""
                          << "";
    QTest::newRow("umschlossen") << "\"C:\\Bilder\\a.png\""
                                 << "C:\\Bilder\\a.png";
    QTest::newRow("vorne") << "\"a.png"
                           << "a.png";
    QTest::newRow("hinten") << "a.png\""
                            << "a.png";
    QTest::newRow("innen bleibt") << "a\"b"
                                  << "a\"b";
    QTest::newRow("nur ein Paar") << "\"\"a\"\""
                                  << "\"a\"";
}

void tst_dm_datenbank::ohneAnfuehrungszeichen()
{
    QFETCH(QString, ein);
    QFETCH(QString, aus);
    QCOMPARE(OhneAnfuehrungszeichen(ein), aus);
}

// Other writers are held to the schema too: a customer number is unique within
// a company, and an over-long text is refused; the driver says so.
void tst_dm_datenbank::doppelterKundeUndZuLangerText()
{
    TestProgrammordner p(TestProgrammordner::Daten::Klein);
    // Parameters are bound by name, and the same statement is reused for every attempt.
    const QString ins = QStringLiteral("insert into Kundenstamm (Firma, Kunde, Name_KU) values (:f, :k, :n)");
    try {
        // Customer 1 of company 1 already exists, so the unique constraint on company and customer
        // fires.
        p.ausfuehren(ins, {{"f", 1}, {"k", 1}, {"n", "Doppelt"}});
        QFAIL("doppelter Kunde angenommen");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive), qPrintable(e.text()));
    }
    // The same customer number under another company is allowed.
    p.ausfuehren(ins, {{"f", 2}, {"k", 1}, {"n", "andere Firma"}});
    try {
        // 61 characters is one over the limit of 60; the error names table and column.
        p.ausfuehren(ins, {{"f", 1}, {"k", 3}, {"n", QString(61, QLatin1Char('N'))}});
        QFAIL("zu langer Name angenommen");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("Kundenstamm.Name_KU")), qPrintable(e.text()));
    }
    p.ausfuehren(ins, {{"f", 1}, {"k", 3}, {"n", QString(60, QChar(0x00fc))}}); // 60 characters, not bytes
    QCOMPARE(p.wert(QStringLiteral("select count(*) from Kundenstamm where Firma = 1")).toInt(), 4);
    try {
        // Article A1 is already in the small data set, so inserting it again breaks the unique
        // article number.
        p.ausfuehren(QStringLiteral("insert into Artikelstamm (Artikel) values ('A1')"));
        QFAIL("doppelter Artikel angenommen");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive), qPrintable(e.text()));
    }
}

void tst_dm_datenbank::protokoll()
{
    TestProgrammordner p(TestProgrammordner::Daten::Leer);
    // The boundary is midnight; rows are placed one second before it, exactly on it, and at the
    // fixture's current time.
    const QDateTime grenze(QDate(2014, 6, 17), QTime(0, 0));
    p.dm()->ProtokollZeileAnhaengen(grenze.addSecs(-1), QStringLiteral("alt"), QStringLiteral("Anna"));
    p.dm()->ProtokollZeileAnhaengen(grenze, QStringLiteral("genau an der Grenze"), QString());
    p.dm()->ProtokollZeileAnhaengen(TestProgrammordner::jetzt(), QStringLiteral("neu"), QString());
    // Only rows strictly older than the boundary are deleted, so the count is 1 and the row on the
    // boundary survives, as the minimum shows.
    QCOMPARE(p.dm()->ProtokollLoeschen(grenze), 1);
    QCOMPARE(p.wert(QStringLiteral("select count(*) from Protokoll")).toInt(), 2);
    QCOMPARE(p.wert(QStringLiteral("select min(DatumZeit) from Protokoll")).toDateTime(), grenze);
    QCOMPARE(p.wert(Tdm_datenbank::SQL_qry_protokoll), QVariant());
}

QTEST_GUILESS_MAIN(tst_dm_datenbank)
#include "tst_dm_datenbank.moc"
