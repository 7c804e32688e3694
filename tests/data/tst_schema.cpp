// Schema of both databases, the tvx-datenbank tool and the shipped test data.
#include "data/datenbankanlage.h"
#include "data/u_dm_datenbank.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlcipherdriver.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/testprogrammordner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <numeric>

namespace {

// Columns as the data model states them: I integer (int16/int32), D double,
// Z date-time, Tn text(n), T text of a length we chose, M memo.
// "Menge1..30:D" stands for Menge1 to Menge30.
const char *const Positionen =
    "ID_Artikelpositionen:I Firma:I Periode_ls:I Periode_re:I Periode_au:I Periode_bv:I Lieferschein_nr:I "
    "Rechnung_nr:I Auftrag_nr:I Barverkauf_nr:I Position_X:I Lieferdatum:Z Kunde:I Artikel:T15 Menge:D "
    "Preis:D Rabatt:D Einkaufspreis:D Text:T200 Benutzer:T50 Benutzerdatum:Z Aktionen:T80 Erfassungzeit:Z "
    "Status:I Identifikation:T20 ZahlungsStatus:T50 Rechnungsdatum:Z Auftragsdatum:Z Valutadatum:Z "
    "ZahlungBis:Z Hinweis:T150 Rechnungsbetrag:D Rechnungsbetrag_Bezahlt:D BezahltAm:Z "
    "Leistungszeitraum:T50 Periode_au_merken:I Auftrag_nr_merken:I Zusatztext1:M ArtikelName:T50 "
    "Kopftext:M Fusstext:M Name_EKU:T50 Strasse_Hnr_EKU:T50 PLZ_EKU:T50 Ort_EKU:T50 Lieferadresse_EKU:M "
    "BenutzerSession:T15 LS_RE_TeilMenge:D BereitsGeliefert:D BereitsVerrechnet:D Info:T50 Menge1..30:D "
    "FarbMarkierung:I MWSTABetrag:D MWSTBBetrag:D MWSTCBetrag:D MWSTDBetrag:D MWSTABetrag_O:D "
    "MWSTBBetrag_O:D MWSTCBetrag_O:D MWSTDBetrag_O:D";

const char *const Kunden =
    "Firma:I Kunde:I Kundengruppe:I Name_KU:T60 Zusatzname_KU:T100 Anrede:T15 Titel:T15 Strasse_Hnr:T100 "
    "PLZ:T15 Ort:T30 Land:T100 Suchbegriff:T Markierung:I TelefonPrivat:T15 TelefonFirma:T MobilTelefon:T "
    "FaxNummer:T EMail1:T30 EMail2:T Homepage:T Anmerkung:M Steuernummer:T30 UIDNummer:T15 MWST:I "
    "InnerGemLieferung:I Skontotage:I Skontoprozent:D Nettotage:I Rabatt:D Preisliste:I Zahlschein:I "
    "Skonto:I Mahnung:I Uebersetzung:I Bruttobetraganzeigen:I Sonstiges1..5:T50 Sichtbar:I "
    "BenutzerSession:T Anlagedatum:Z Benutzerdatum:Z Kaeuferreferenz:T100";

const char *const Artikel =
    "Artikel:T15 Name_AR:T50 Name_AR_e:T Name_AR_f:T Name_AR_s:T Name_AR_n:T Beschreibung_AR:M "
    "Beschreibung_AR_e:M Beschreibung_AR_f:M Beschreibung_AR_s:M Beschreibung_AR_n:M Einheit:T10 "
    "Artikelgruppe:I Suchbegriff:T Markierung:I Preis1..6:D Einkaufspreis:D MWST:I Skontofaehig:I "
    "Rabattfaehig:I NichtSteuerpflichtig:I Bildpfad:T200 BildAufRechnung:I BildAufLieferschein:I "
    "BildAufAuftrag:I BildAufAngebot:I BildAufBestellung:I BildAufKasse:I Sonstiges1..5:T100 Sichtbar:I "
    "Anlagedatum:Z Benutzerdatum:Z Lagerfuehrung:I Lagerbestand:D Mindestbestand:D Lagerort:T "
    "Lager1..30:D Seriennummer:T HatSeriennummern:I EANCode:T Lieferant1:I Lieferant2:I Lieferant1Name:T "
    "Lieferant2Name:T FremdartikelnummerLieferant1:T FremdartikelnummerLieferant2:T "
    "Lieferant1Einkaufspreis:D Lieferant2Einkaufspreis:D ErloesKontoInland:T ErloesKontoAusland:T "
    "ErloesKontoEU:T Betrag_Verminderung_1..3:D Menge_Verminderung_1..3:D UmrechnungAEHinWEH:D PLU:I "
    "PreisAenderbar:I AnzahlTickets:I Preiskalkulation:I ID_GS:I IstKuechenArtikel:I IstSchankArtikel:I "
    "IstKassaArtikel:I IstBeilage:I IstFavorit:I Favoritenreihenfolge:I ReihenfolgeInGruppe:I "
    "ButtonFarbe:I OrderManFarbe:I Aktiv:I Buttontext1:T Buttontext2:T Hauptnummer:T Subnummer:T "
    "BenutzerSession:T SammelArtikelUmrechnung:D SammelArtikelUmrechnung2..5:D BestandSammelArtikel:T "
    "BestandSammelArtikel2..5:T";

const char *const Firmen =
    "Firma:I Name_FI:T50 Anschrift_FI:M Strasse_FI:T50 PLZ_FI:T20 Ort_FI:T50 Bankleitzahl:T50 "
    "Bankkontonummer:T50 Fusstext1..4:M LogoPfad:T Waehrungskuerzel:T EMAIL1:T UStIdNr_FI:T20 "
    "Steuernummer_FI:T30 Land_FI:T100 Kontakt_FI:T60 Telefon_FI:T30 IBAN_FI:T34 BIC_FI:T11";

const char *const Lokal =
    "ID_Artikelposition:I Artikel:T15 ArtikelName:T50 Menge:D Preis:D Rabatt:D Text:T200 Gesamt:D "
    "Einheit:T10 Einkaufspreis:D Baustein:T20 Formel:M FormelDrucken:I Info:T50 Zusatztext1:M "
    "Menge1..30:D Seriennummer:T200 Groesse:I Groessenbezeichnung:T100 Kopftext:M Fusstext:M "
    "AnzahlTickets:I";

struct Spalte {
    QString name;
    char art;   // I D Z T M
    int laenge; // T: declared length, 0 = any
};

// Turns a spec string into expected columns. Tokens are split on spaces; the name is the text
// before the first colon, and the type letter and optional length come after it. "Artikel:T15"
// gives {Artikel, 'T', 15} and "Suchbegriff:T" gives length 0. "Preis1..6:D" expands through the
// range pattern into Preis1 to Preis6, each of type D.
QList<Spalte> spalten(const char *text)
{
    QList<Spalte> out;
    // The lazy prefix stops at the first digit run that is followed by "..". So
    // "Betrag_Verminderung_1..3" splits into "Betrag_Verminderung_", 1 and 3. Names without ".."
    // never match and pass through unchanged.
    static const QRegularExpression range(QStringLiteral("^(.*?)(\\d+)\\.\\.(\\d+)$"));
    for (const QString &tok : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = tok.section(QLatin1Char(':'), 0, 0);
        const QString typ = tok.section(QLatin1Char(':'), 1);
        const char art = typ.at(0).toLatin1();
        // Digits after the type letter are the declared length; a bare letter yields 0.
        const int laenge = typ.size() > 1 ? typ.mid(1).toInt() : 0;
        const auto m = range.match(name);
        if (m.hasMatch()) {
            // Both bounds are inclusive, so "Lager1..30" yields 30 columns.
            for (int i = m.captured(2).toInt(); i <= m.captured(3).toInt(); ++i)
                out << Spalte{m.captured(1) + QString::number(i), art, laenge};
        } else {
            out << Spalte{name, art, laenge};
        }
    }
    return out;
}

// SHA-256 of the whole file, used to show a file was left byte for byte as it was. A file that
// cannot be opened gives an empty array.
QByteArray hashOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Path of the tool under the build directory named by TVX_BINARY_DIR. initTestCase checks that it
// is executable before any test starts it.
QString werkzeug() { return qEnvironmentVariable("TVX_BINARY_DIR") + QStringLiteral("/tools/tvx-datenbank"); }

// Outcome of one tool run. rc is the exit code, -99 when the process did not exit normally, or
// -100 when it did not finish within 60 seconds. out holds standard output followed by standard
// error.
struct Lauf {
    int rc;
    QString out;
};

// Runs the tool synchronously. waitForFinished also returns false when the process could not be
// started, so a binary that fails to launch shows up as -100 as well. Merging both streams lets
// tests search one text for a message, whichever stream the tool wrote it to.
Lauf starte(const QStringList &args)
{
    QProcess p;
    p.start(werkzeug(), args);
    if (!p.waitForFinished(60000))
        return {-100, QStringLiteral("Zeitüberschreitung")};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -99,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// Rounds to whole cents with nearbyintl, which uses the current rounding mode: by default to
// nearest, with ties to even. So 0.125 becomes 12.5 cents, rounds to 12 and gives 0.12. The
// scaling by 100 is done in long double before rounding.
double cent(long double x) { return double(std::nearbyintl(x * 100.0L) / 100.0L); }

} // namespace

// Each private slot is a Qt Test case, run in declaration order between initTestCase and
// cleanupTestCase. A slot with the _data suffix supplies the rows for the slot of the same name.
// Most cases read the shared databases of m_p; the tool and file-creation cases work in their own
// temporary directories.
class tst_schema : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void spalten_data();
    void spalten();
    void nurGeleerteTabellen();
    void texteLaengeUndGrossschreibung();
    void indizesDerAbfragen_data();
    void indizesDerAbfragen();
    void werkzeugLegtAnUndBehaelt();
    void werkzeugUeberschreibt();
    void werkzeugFehler();
    void ueberschreibenOhneSchadenBeiFehler();
    void testdatenRechnungenStimmen();
    void testdatenStammdaten();
    void aeltereDateiWirdNachgezogen();

private:
    // Program folder with the main and local database. It is built once in initTestCase, used by
    // the slots through haupt(), lokal(), wert() and ausfuehren(), and destroyed in
    // cleanupTestCase.
    std::unique_ptr<TestProgrammordner> m_p;
};

void tst_schema::initTestCase()
{
    m_p = std::make_unique<TestProgrammordner>();
    // A failing check in initTestCase aborts the whole run, so no case runs against a tool that
    // cannot be executed.
    QVERIFY(QFileInfo(werkzeug()).isExecutable());
}

void tst_schema::cleanupTestCase() { m_p.reset(); }

// Each row names the database (lokal), the table and the column spec expected there.
// ArtikelpositionenVorschau uses the same spec as Artikelpositionen, so the two must have
// identical columns.
void tst_schema::spalten_data()
{
    QTest::addColumn<bool>("lokal");
    QTest::addColumn<QString>("tabelle");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("Artikelpositionen") << false << "Artikelpositionen" << Positionen;
    QTest::newRow("ArtikelpositionenVorschau") << false << "ArtikelpositionenVorschau" << Positionen;
    QTest::newRow("Kundenstamm") << false << "Kundenstamm" << Kunden;
    // Short specs are written inline; "Name_KG:T" only requires some positive declared length.
    QTest::newRow("Kundengruppen") << false << "Kundengruppen"
                                   << "Kundengruppe:I Name_KG:T";
    QTest::newRow("Artikelstamm") << false << "Artikelstamm" << Artikel;
    QTest::newRow("Artikelgruppen") << false << "Artikelgruppen"
                                    << "Artikelgruppe:I Name_AG:T";
    QTest::newRow("Firmenstamm") << false << "Firmenstamm" << Firmen;
    QTest::newRow("Protokoll") << false << "Protokoll"
                               << "DatumZeit:Z Aufzeichnung:T Benutzer:T50";
    // Same table name as the first row, but checked in the local database against its own column
    // set.
    QTest::newRow("lokal Artikelpositionen") << true << "Artikelpositionen" << Lokal;
}

// Every column exists with the declared type the driver maps, and nothing else.
void tst_schema::spalten()
{
    QFETCH(bool, lokal);
    QFETCH(QString, tabelle);
    QFETCH(QString, erwartet);
    // The record is the driver's view of the table, so types and lengths are what the driver maps
    // from the declared column types.
    const QSqlRecord rec = (lokal ? m_p->lokal() : m_p->haupt()).record(tabelle);
    const QList<Spalte> soll = ::spalten(erwartet.toLatin1().constData());
    QStringList fehlt, falsch;
    for (const Spalte &s : soll) {
        // Missing columns are collected rather than failing at once, so one run reports every gap.
        const int i = rec.indexOf(s.name);
        if (i < 0) {
            fehlt << s.name;
            continue;
        }
        const QSqlField f = rec.field(i);
        const int id = f.metaType().id();
        bool ok = false;
        switch (s.art) {
        case 'I':
            ok = id == QMetaType::Int;
            break;
        case 'D':
            ok = id == QMetaType::Double;
            break;
        case 'Z':
            ok = id == QMetaType::QDateTime;
            break;
        // Memo columns must be text without a declared length, which shows up here as a negative
        // length.
        case 'M':
            ok = id == QMetaType::QString && f.length() < 0;
            break;
        case 'T':
            // With a length in the spec, the declared length must match it exactly. Without one,
            // any positive length passes, but a column with no declared length (a memo) does not.
            ok = id == QMetaType::QString && (s.laenge ? f.length() == s.laenge : f.length() > 0);
            break;
        }
        // The message records the actual type name and length, so the mismatch can be read off the
        // failure output.
        if (!ok)
            falsch << QStringLiteral("%1 (%2, Länge %3)")
                          .arg(s.name, QString::fromLatin1(f.metaType().name()))
                          .arg(f.length());
    }
    QVERIFY2(fehlt.isEmpty(), qPrintable(QStringLiteral("fehlt: ") + fehlt.join(QStringLiteral(", "))));
    QVERIFY2(falsch.isEmpty(), qPrintable(QStringLiteral("Typ: ") + falsch.join(QStringLiteral(", "))));
    // Presence and types are checked by name only, so this count comparison is what rejects extra
    // columns. When all expected names are found, any surplus column makes rec.count() larger than
    // soll.size().
    QCOMPARE(rec.count(), soll.size());
}

// Five main-database tables must exist with more than two columns each, and ausfuehren must return
// 0 for a delete on each of them.
void tst_schema::nurGeleerteTabellen()
{
    const QStringList da = m_p->haupt().tables();
    for (const char *t :
         {"Angebotspositionen", "Angebotevorlagen", "Textbausteine", "Sonderkonditionen", "Seriennummern"}) {
        QVERIFY2(da.contains(QLatin1String(t)), t);
        QVERIFY(m_p->haupt().record(QLatin1String(t)).count() > 2);
        QCOMPARE(m_p->ausfuehren(QStringLiteral("delete from %1").arg(QLatin1String(t))), 0);
    }
}

// Every text column: at most its length (also for other writers), compared
// without regard to case.
void tst_schema::texteLaengeUndGrossschreibung()
{
    // Runs on both databases; each QSqlDatabase value is a handle onto the shared connection.
    for (QSqlDatabase db : {m_p->haupt(), m_p->lokal()}) {
        // Every probe insert and delete happens inside this transaction, which is rolled back at
        // the end of the database.
        TransactionGuard tx(db);
        for (const QString &t : db.tables()) {
            const QSqlRecord rec = db.record(t);
            for (int i = 0; i < rec.count(); ++i) {
                const QSqlField f = rec.field(i);
                // Only text-typed fields are probed. Memo columns are text too but have no length,
                // so they skip the overflow probe and get only the case probe.
                if (f.metaType().id() != QMetaType::QString)
                    continue;
                const QString ins = QStringLiteral("insert into %1 (%2) values (:v)").arg(t, f.name());
                // One character over the declared length must be refused inside the database. The
                // error text must name table.column, so the offending column can be found from the
                // message.
                if (f.length() > 0) {
                    try {
                        execSql(db, ins, {{QStringLiteral("v"), QString(f.length() + 1, QLatin1Char('x'))}});
                        // Reaching this line means the over-long insert was accepted; QFAIL ends
                        // the test and names the column.
                        QFAIL(qPrintable(QStringLiteral("%1.%2 nimmt zu langen Text").arg(t, f.name())));
                    } catch (const EDatabaseError &e) {
                        QVERIFY2(e.text().contains(QStringLiteral("%1.%2").arg(t, f.name())),
                                 qPrintable(e.text()));
                    }
                }
                // the shortest text column has room for this
                execSql(db, ins, {{QStringLiteral("v"), QStringLiteral("ää-Abc")}});
                // The lookup differs from the stored value only in the case of the ASCII letters
                // (Abc against aBC); the umlauts are identical on both sides. A count of exactly 1
                // therefore shows the column compares those letters case-insensitively. It also
                // requires that no other row already matches.
                QVERIFY2(
                    TestProgrammordner::wert(
                        db, QStringLiteral("select count(*) from %1 where %2 = 'ää-aBC'").arg(t, f.name()))
                            .toInt()
                        == 1,
                    qPrintable(t + QLatin1Char('.') + f.name()));
                // The delete uses the stored spelling, so it removes the probe row however the
                // column compares. The next column then starts from the same table content.
                execSql(db, QStringLiteral("delete from %1 where %2 = 'ää-Abc'").arg(t, f.name()));
            }
        }
        // The explicit rollback closes the transaction before the next database is probed.
        tx.rollback();
    }
}

// Rows pair a statement with the database it runs on. Named placeholders of the program's queries
// are replaced by literals, so the statement can be explained without binding values.
void tst_schema::indizesDerAbfragen_data()
{
    QTest::addColumn<bool>("lokal");
    QTest::addColumn<QString>("sql");
    QTest::newRow("NeueIdPositionen") << false << Tdm_datenbank::SQL_qry_Artikelpositionen_Neue_ID_Ermitteln;
    QTest::newRow("NeueIdVorschau") << false
                                    << Tdm_datenbank::SQL_qry_ArtikelpositionenVorschau_Neue_ID_Ermitteln;
    QTest::newRow("NeueIdLokal") << true << Tdm_datenbank::SQL_qry_Artikelpositionen_Lokal_Neue_ID_Ermitteln;
    QTest::newRow("qry_artikel") << false
                                 << QString(Tdm_datenbank::SQL_qry_artikel).replace(":partikel", "'T100'");
    QTest::newRow("qry_kunde")
        << false << QString(Tdm_datenbank::SQL_qry_kunde).replace(":pfirma", "1").replace(":pkunde", "2");
    // Plain statements for the lookups by invoice, by customer and by session; each must be served
    // by some index.
    QTest::newRow("Rechnung") << false
                              << "select * from Artikelpositionen where Firma = 1 and Periode_re = 20120101 "
                                 "and Rechnung_nr = 3";
    QTest::newRow("Kunde") << false << "select * from Artikelpositionen where Firma = 1 and Kunde = 2";
    QTest::newRow("Vorschau") << false
                              << "select * from ArtikelpositionenVorschau where BenutzerSession = '1'";
    QTest::newRow("Protokoll")
        << false
        << QString(Tdm_datenbank::SQL_qry_protokoll_loeschen).replace(":pdatum", "'2020-01-01 00:00:00'");
    // the overview's "last six months" reads only the recent rows
    QTest::newRow("Übersicht")
        << false
        << "select * from Artikelpositionen where Firma = 1 and Rechnung_nr <> 0 and Status >= 50 "
           "and Rechnungsdatum >= '2024-01-01 00:00:00' INDEX Artikelpositionen_Datum";
}

// The statement is split at " INDEX ". The part before is explained; the part after is the index
// name expected in the plan. Without the marker, any plan detail containing INDEX passes, so the
// "Übersicht" row alone demands Artikelpositionen_Datum by name.
void tst_schema::indizesDerAbfragen()
{
    QFETCH(bool, lokal);
    QFETCH(QString, sql);
    // an expected index may follow the statement after " INDEX "
    const QString erwartet = sql.contains(QStringLiteral(" INDEX "))
                                 ? sql.section(QStringLiteral(" INDEX "), 1)
                                 : QStringLiteral("INDEX");
    sql = sql.section(QStringLiteral(" INDEX "), 0, 0);
    QSqlQuery q(lokal ? m_p->lokal() : m_p->haupt());
    // SQLite's EXPLAIN QUERY PLAN yields one row per step, with the readable detail (such as a
    // SEARCH … USING INDEX text) in the fourth column.
    QVERIFY2(q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql), qPrintable(q.lastError().text()));
    QStringList plan;
    while (q.next())
        plan << q.value(3).toString();
    // Details are joined with spaces for the search, so the expected text may appear in any step.
    // The failure message lists the steps separated by " | ".
    QVERIFY2(plan.join(' ').contains(erwartet), qPrintable(plan.join(QStringLiteral(" | "))));
}

// The first run in an empty folder creates both files with test data. The main file must not be
// readable by group or others.
void tst_schema::werkzeugLegtAnUndBehaelt()
{
    QTemporaryDir d;
    const QString haupt = d.filePath(Datenbank::HauptDatei), lokal = d.filePath(Datenbank::LokalDatei);
    Lauf l = starte({QStringLiteral("--ordner"), d.path(), QStringLiteral("--testdaten")});
    QVERIFY2(l.rc == 0, qPrintable(l.out));
    QVERIFY(l.out.contains(QStringLiteral("TORVANEXDB.mdb angelegt")));
    QVERIFY(QFileInfo(haupt).isFile() && QFileInfo(lokal).isFile());
    QCOMPARE(QFileInfo(haupt).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    // both files are encrypted
    QFile h(haupt), lo(lokal);
    QVERIFY(h.open(QIODevice::ReadOnly) && lo.open(QIODevice::ReadOnly));
    // A plain SQLite file begins with the header text "SQLite format 3" followed by a zero byte,
    // so a different start shows the file is not stored in plain form.
    QVERIFY(!h.read(16).startsWith("SQLite format 3"));
    QVERIFY(!lo.read(16).startsWith("SQLite format 3"));
    h.close();
    // Opening without the key must throw. The named connection is still registered afterwards and
    // is removed so the name is released.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, openSqlCipher(QStringLiteral("ohne_passwort"), haupt));
    QSqlDatabase::removeDatabase(QStringLiteral("ohne_passwort"));
    {
        // With the key, the test data must contain 21 customers.
        QSqlDatabase db = openSqlCipher(QStringLiteral("mit_passwort"), haupt, QStringLiteral("plimvad"));
        QCOMPARE(TestProgrammordner::wert(db, QStringLiteral("select count(*) from Kundenstamm")).toInt(),
                 21);
        // The connection is closed and its QSqlDatabase copy leaves scope before removeDatabase,
        // as Qt requires for removing a connection.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mit_passwort"));

    // a second run keeps both files byte for byte
    const QByteArray vorher = hashOf(haupt), vorherLokal = hashOf(lokal);
    // The modification time is compared too, so even a rewrite with identical bytes would fail the
    // check.
    const QDateTime zeit = QFileInfo(haupt).lastModified();
    l = starte({QStringLiteral("--ordner"), d.path(), QStringLiteral("--testdaten")});
    QVERIFY2(l.rc == 0, qPrintable(l.out));
    // The tool must report that nothing changed.
    QVERIFY2(l.out.contains(QStringLiteral("unverändert")), qPrintable(l.out));
    QCOMPARE(hashOf(haupt), vorher);
    QCOMPARE(hashOf(lokal), vorherLokal);
    QCOMPARE(QFileInfo(haupt).lastModified(), zeit);

    // a missing local file is made again, the main file stays
    QVERIFY(QFile::remove(lokal));
    // This run omits --testdaten. Recreating the local file must still leave the main file's hash
    // unchanged.
    l = starte({QStringLiteral("--ordner"), d.path()});
    QVERIFY2(l.rc == 0, qPrintable(l.out));
    QVERIFY(QFileInfo(lokal).isFile());
    QCOMPARE(hashOf(haupt), vorher);
}

// Starts from a schema-only main database and confirms Artikelstamm is empty. It then lets the
// tool replace the files with test data using --ueberschreiben.
void tst_schema::werkzeugUeberschreibt()
{
    QTemporaryDir d;
    const QString haupt = d.filePath(Datenbank::HauptDatei);
    QCOMPARE(starte({QStringLiteral("--ordner"), d.path()}).rc, 0);
    {
        QSqlDatabase db = openSqlCipher(QStringLiteral("leer"), haupt, QStringLiteral("plimvad"));
        QCOMPARE(TestProgrammordner::wert(db, QStringLiteral("select count(*) from Artikelstamm")).toInt(),
                 0);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("leer"));

    const Lauf l = starte({QStringLiteral("--ordner"), d.path(), QStringLiteral("--testdaten"),
                           QStringLiteral("--ueberschreiben")});
    QVERIFY2(l.rc == 0, qPrintable(l.out));
    {
        QSqlDatabase db = openSqlCipher(QStringLiteral("voll"), haupt, QStringLiteral("plimvad"));
        // At least 40 articles shows the test data replaced the empty file.
        QVERIFY(TestProgrammordner::wert(db, QStringLiteral("select count(*) from Artikelstamm")).toInt()
                >= 40);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("voll"));
    // no temporary files left behind
    QCOMPARE(QDir(d.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Checks the tool's exit codes. A folder that does not exist gives 1 with "nicht vorhanden". A
// missing --ordner gives 2, with output naming --ordner, and an unknown option also gives 2. The
// last call must leave the existing folder empty, so the arguments are rejected before any file is
// written.
void tst_schema::werkzeugFehler()
{
    QTemporaryDir d;
    Lauf l = starte({QStringLiteral("--ordner"), d.filePath(QStringLiteral("gibtsnicht"))});
    QCOMPARE(l.rc, 1);
    QVERIFY2(l.out.contains(QStringLiteral("nicht vorhanden")), qPrintable(l.out));
    l = starte({QStringLiteral("--testdaten")});
    QCOMPARE(l.rc, 2);
    QVERIFY(l.out.contains(QStringLiteral("--ordner")));
    l = starte({QStringLiteral("--ordner"), d.path(), QStringLiteral("--falsch")});
    QCOMPARE(l.rc, 2);
    QVERIFY(QDir(d.path()).isEmpty());
}

// Replacing fails half-way (the local file's name is taken by a folder): the
// main file is left exactly as it was and no temporary file remains.
void tst_schema::ueberschreibenOhneSchadenBeiFehler()
{
    QTemporaryDir d;
    // With overwriting off and an empty folder, both files are created with test data.
    Datenbank::DatenbankenAnlegen(d.path(), Datenbank::Inhalt::Testdaten, false);
    const QString haupt = d.filePath(Datenbank::HauptDatei);
    const QByteArray vorher = hashOf(haupt);
    QVERIFY(QFile::remove(d.filePath(Datenbank::LokalDatei)));
    // A directory under the local file's name makes the following creation with overwriting throw
    // TvxError.
    QVERIFY(QDir(d.path()).mkdir(Datenbank::LokalDatei));
    QVERIFY_THROWS_EXCEPTION(TvxError,
                             Datenbank::DatenbankenAnlegen(d.path(), Datenbank::Inhalt::NurSchema, true));
    QCOMPARE(hashOf(haupt), vorher);
    // QDir::Files does not list the directory, so the single entry is the main file: no temporary
    // file was left next to it.
    QCOMPARE(QDir(d.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Each shipped invoice carries the totals the document computes from its rows:
// line amounts rounded to cents, VAT per class on the class sums, total.
void tst_schema::testdatenRechnungenStimmen()
{
    // Indexed by the VAT class stored in Artikelstamm.MWST, 1 to 4. Index 0 is unused and keeps
    // the array aligned with those classes.
    const double satz[5] = {0, 20, 10, 13, 0}; // the default rates A to D
    // Each position is joined with its article (for the VAT class) and its customer (for whether
    // VAT is charged). Rows are ordered by invoice and position.
    QSqlQuery q = prepareQuery(
        m_p->haupt(),
        QStringLiteral(
            "select p.Rechnung_nr, p.Menge, p.Preis, p.Rabatt, a.MWST, k.MWST, p.Rechnungsbetrag, "
            "p.MWSTABetrag_O, p.MWSTBBetrag_O, p.MWSTCBetrag_O, p.MWSTDBetrag_O, p.Status, p.Hinweis, "
            "p.Identifikation, p.ZahlungsStatus, p.Periode_re, p.Kunde, p.Rechnungsdatum "
            "from Artikelpositionen p join Artikelstamm a on a.Artikel = p.Artikel "
            "join Kundenstamm k on k.Firma = p.Firma and k.Kunde = p.Kunde order by p.Rechnung_nr, "
            "p.Position_X"));
    execQuery(q);
    // Per-invoice accumulator. Header values repeated on every row go into sets, so a set of size
    // one shows all rows of the invoice agree.
    struct Rechnung {
        // Net sums per VAT class at indexes 1 to 4, each summing cent-rounded line amounts.
        double netto[5] = {0, 0, 0, 0, 0};
        bool mwst = true;
        QSet<double> betrag, vat[4];
        QSet<QString> kopf;
        int status = 0;
        QString hinweis;
        int zeilen = 0;
    };
    // Keyed by Rechnung_nr; QMap iterates in ascending invoice order.
    QMap<int, Rechnung> r;
    while (q.next()) {
        Rechnung &x = r[q.value(0).toInt()];
        // Line amount is price times quantity, less the discount in percent, rounded to cents.
        // Quantity 3, price 9.99 and discount 10 give 29.97 × 90 / 100 = 26.973, stored as 26.97.
        const double b =
            cent((100 - q.value(3).toDouble()) * (q.value(2).toDouble() * q.value(1).toDouble()) / 100);
        const int klasse = q.value(4).toInt();
        // A class outside 1 to 4 would index past the rates and the net sums.
        QVERIFY(klasse >= 1 && klasse <= 4);
        x.netto[klasse] += b;
        // The customer flag decides whether VAT is added for the whole invoice; any value other
        // than 1 means none. The last row's value is the one kept.
        x.mwst = q.value(5).toInt() == 1;
        x.betrag << q.value(6).toDouble();
        for (int c = 0; c < 4; ++c)
            x.vat[c] << q.value(7 + c).toDouble();
        x.status = q.value(11).toInt();
        x.hinweis = q.value(12).toString();
        // Every row must carry these fixed values.
        QCOMPARE(q.value(13).toString(), QStringLiteral("RECHNUNG"));
        QCOMPARE(q.value(14).toString(), QStringLiteral("Keine Zahlung"));
        QCOMPARE(q.value(15).toInt(), 20120101);
        // Customer and invoice date form one key, so both must be equal across an invoice's rows.
        x.kopf << q.value(16).toString() + QLatin1Char('|') + q.value(17).toString();
        ++x.zeilen;
    }
    QVERIFY(r.size() >= 8);
    // The joins are inner joins, so a position without a matching article or customer would be
    // dropped from the loop. Equal counts show that none was.
    QCOMPARE(m_p->wert(QStringLiteral("select count(*) from Artikelpositionen")).toInt(),
             std::accumulate(r.begin(), r.end(), 0, [](int s, const Rechnung &x) { return s + x.zeilen; }));
    int stornos = 0;
    for (auto it = r.begin(); it != r.end(); ++it) {
        const Rechnung &x = it.value();
        const QString nr = QString::number(it.key());
        QVERIFY2(x.betrag.size() == 1 && x.kopf.size() == 1, qPrintable(nr));
        double total = 0, vat[5] = {0, 0, 0, 0, 0};
        for (int c = 1; c <= 4; ++c) {
            // VAT is rounded per class on the class sum, not per line. A class B net of 26.97 at
            // 10 percent gives 2.697, which rounds to 2.70. With VAT off, every class gets 0.
            vat[c] = x.mwst ? cent(x.netto[c] * (satz[c] / 100)) : 0.0;
            total += x.netto[c];
            total += vat[c];
        }
        // The total is compared after rounding, with a tolerance of 0.001 for binary
        // floating-point error. Class A net 100.00 plus 20.00 VAT and class B 26.97 plus 2.70 give
        // 149.67.
        QVERIFY2(std::abs(*x.betrag.begin() - cent(total)) < 0.001,
                 qPrintable(QStringLiteral("Rechnung %1: %2 gespeichert, %3 gerechnet")
                                .arg(nr)
                                .arg(*x.betrag.begin())
                                .arg(cent(total))));
        // The stored columns for classes A to D match vat[1] to vat[4].
        for (int c = 0; c < 4; ++c)
            QVERIFY2(x.vat[c].size() == 1 && std::abs(*x.vat[c].begin() - vat[c + 1]) < 0.001,
                     qPrintable(nr));
        // An invoice with status 52 must name its original in Hinweis as "Storno von Rechnung Nr.
        // N". That invoice must exist and carry exactly the negated total, and the computed total
        // must be negative. Every other invoice must have status 50.
        if (x.status == 52) {
            ++stornos;
            const QString orig = x.hinweis.section(QStringLiteral("Storno von Rechnung Nr. "), 1);
            QVERIFY2(r.contains(orig.toInt()), qPrintable(x.hinweis));
            QCOMPARE(*x.betrag.begin(), -*r[orig.toInt()].betrag.begin());
            QVERIFY(total < 0);
        } else {
            QCOMPARE(x.status, 50);
        }
    }
    // Exactly one such invoice is in the shipped data.
    QCOMPARE(stornos, 1);
    // keys without gaps, due dates where the customer has a payment term
    QCOMPARE(
        m_p->wert(QStringLiteral("select count(distinct ID_Artikelpositionen) - max(ID_Artikelpositionen) "
                                 "from Artikelpositionen"))
            .toInt(),
        0);
    // Positions with status 50 whose customer has nonzero Nettotage must have ZahlungBis equal to
    // Valutadatum plus that many days, as SQLite's datetime builds it; Nettotage 14 gives the
    // modifier '+14 days'. A null ZahlungBis is tested explicitly, because a <> comparison with
    // null is never true.
    QCOMPARE(m_p->wert(QStringLiteral("select count(*) from Artikelpositionen p join Kundenstamm k on "
                                      "k.Firma = p.Firma and k.Kunde = p.Kunde "
                                      "where p.Status = 50 and k.Nettotage <> 0 and "
                                      "(p.ZahlungBis is null or p.ZahlungBis <> datetime(p.Valutadatum, '+' "
                                      "|| k.Nettotage || ' days'))"))
                 .toInt(),
             0);
}

// Fixed properties of the shipped master data in the main database.
void tst_schema::testdatenStammdaten()
{
    // search terms as the master-data windows set them: the first 20 characters of the name
    QCOMPARE(m_p->wert(QStringLiteral(
                           "select count(*) from Kundenstamm where Suchbegriff <> substr(Name_KU, 1, 20)"))
                 .toInt(),
             0);
    // A <> comparison with a null side is not true, so rows with a null search term or name are
    // not counted by either query.
    QCOMPARE(m_p->wert(QStringLiteral(
                           "select count(*) from Artikelstamm where Suchbegriff <> substr(Name_AR, 1, 20)"))
                 .toInt(),
             0);
    // The articles use exactly four distinct VAT classes, matching the four rates the invoice
    // check applies.
    QCOMPARE(m_p->wert(QStringLiteral("select count(distinct MWST) from Artikelstamm")).toInt(), 4);
    QCOMPARE(m_p->wert(QStringLiteral("select count(*) from Artikelstamm where Name_AR = '.'")).toInt(), 1);
    QCOMPARE(
        m_p->wert(QStringLiteral("select Name_AG from Artikelgruppen where Artikelgruppe = 1")).toString(),
        QStringLiteral("Allgemein"));
    // Each count of 1 requires exactly one customer with number 0, one with InnerGemLieferung = 1
    // and one with Sichtbar = 0.
    QCOMPARE(m_p->wert(QStringLiteral("select count(*) from Kundenstamm where Kunde = 0")).toInt(), 1);
    QCOMPARE(
        m_p->wert(QStringLiteral("select count(*) from Kundenstamm where InnerGemLieferung = 1")).toInt(), 1);
    QCOMPARE(m_p->wert(QStringLiteral("select count(*) from Kundenstamm where Sichtbar = 0")).toInt(), 1);
    // every invoice lies within the last six months of the fixed clock
    const QDateTime aeltestes =
        m_p->wert(QStringLiteral("select min(Rechnungsdatum) from Artikelpositionen")).toDateTime();
    // jetzt() is the fixed clock of TestProgrammordner; the oldest invoice date may be at most 180
    // days before its date.
    QVERIFY(aeltestes.date() >= TestProgrammordner::jetzt().date().addDays(-180));
    // The company address is stored as RTF text, recognised by its "{\rtf1" header.
    QVERIFY(m_p->wert(QStringLiteral("select Anschrift_FI from Firmenstamm"))
                .toString()
                .startsWith(QStringLiteral("{\\rtf1")));
}

// Generates main() without a GUI application object. The moc include below is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_schema)
#include "tst_schema.moc"

// A file of an older version (and with a column of a sibling program) gains the
// columns added since, keeps its rows and foreign columns, and the new columns
// carry their length checks; a second run changes nothing.
void tst_schema::aeltereDateiWirdNachgezogen()
{
    QTemporaryDir d;
    const QString datei = d.filePath(Datenbank::HauptDatei);
    // Creates an encrypted file directly from older SQL. Firmenstamm has only two schema columns
    // plus Kassenkennung, which the main schema does not have, and one row; Protokoll is created
    // with all three of its columns.
    Datenbank::DateiAnlegen(
        datei, Datenbank::Passwort,
        QStringLiteral("CREATE TABLE Firmenstamm (Firma INTEGER, Name_FI TEXT(50), "
                       "Kassenkennung TEXT(20));"
                       "INSERT INTO Firmenstamm VALUES (1, 'Alt & Gut', 'K1');"
                       "CREATE TABLE Protokoll (DatumZeit DATETIME, Aufzeichnung TEXT(255), "
                       "Benutzer TEXT(50));"));
    {
        QSqlDatabase db = openSqlCipher(QStringLiteral("alt"), datei, Datenbank::Passwort);
        // SchemaNachziehen compares the open file with the main schema and returns what it added:
        // columns as "Table.Column" and indexes by name.
        const QStringList neu = Datenbank::SchemaNachziehen(db, Datenbank::HauptSchemaSql());
        QVERIFY(neu.contains(QStringLiteral("Firmenstamm.IBAN_FI")));
        QVERIFY(neu.contains(QStringLiteral("Firmenstamm.Anschrift_FI")));
        QVERIFY(neu.contains(QStringLiteral("Protokoll_DatumZeit")));      // indexes of present tables
        QVERIFY(!neu.contains(QStringLiteral("Artikelpositionen_Datum"))); // not of absent ones
        QVERIFY(!neu.join(' ').contains(QStringLiteral("Kundenstamm")));   // absent tables are not created
        const QSqlRecord rec = db.record(QStringLiteral("Firmenstamm"));
        QVERIFY(rec.indexOf(QStringLiteral("Kassenkennung")) >= 0);
        // An added column gets the declared length from the schema, here 20 as in the Firmen spec.
        QCOMPARE(rec.field(QStringLiteral("UStIdNr_FI")).length(), 20);
        // The old row keeps its values in both the original column and the foreign one.
        QCOMPARE(
            TestProgrammordner::wert(db, QStringLiteral("select Name_FI || Kassenkennung from Firmenstamm"))
                .toString(),
            QStringLiteral("Alt & GutK1"));
        QSqlQuery q(db);
        // BIC_FI is declared with length 11, so a 12-character value must be rejected, even by an
        // update of an added column. The error must name the column.
        QVERIFY(!q.exec(QStringLiteral("update Firmenstamm set BIC_FI = 'ABCDEFGHIJKL'")));
        QVERIFY(q.lastError().text().contains(QStringLiteral("BIC_FI")));
        // A second call on the updated file must find nothing to add.
        QVERIFY(Datenbank::SchemaNachziehen(db, Datenbank::HauptSchemaSql()).isEmpty());
        db.close();
    }
    // The connection is removed only after the last QSqlDatabase copy has left scope, as Qt
    // requires.
    QSqlDatabase::removeDatabase(QStringLiteral("alt"));
}
