/*
 * Holds the program's two database connections and the look-ups the windows share. The main
 * connection is an encrypted file or a PostgreSQL server; the capture file is always a local file.
 * Connection strings are built from the program folder and parsed back into file and password by
 * VerbindungstextZerlegen when TDatenbankVerbindung::Open opens a file. The single Tdm_datenbank,
 * reached through the global dm_datenbank, must exist with its connections open before the free
 * functions run; they throw otherwise. Most look-ups prepare a query, read the first row through
 * Zeile and fill the caller's record only once the whole row has converted. New keys are the
 * largest plus one under a number lock, or come from a sequence for server preview rows.
 */
#include "data/u_dm_datenbank.h"
#include "data/u_rechnungsuebersicht.h"
#include "data/datenbankanlage.h"
#include "data/u_kennwort.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlcipherdriver.h"
#include "platform/sql/pgsql.h"
#include "platform/sql/sqlutil.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <climits>

// Set by the Tdm_datenbank constructor and cleared by its destructor; modul() throws while it is
// null.
Tdm_datenbank *dm_datenbank = nullptr;

// ---- connection strings ------------------------------------------------------

// Connection strings follow the OLE DB rules: a value that holds ';', a quote
// or edge blanks is enclosed in quotes, a quote inside is doubled, and a quote
// only counts as such at the start of a value. Error texts never repeat a part:
// it may be the password.
TVerbindungsangaben VerbindungstextZerlegen(const QString &text)
{
    auto fehler = [](const QString &was) {
        return EDatabaseError(QStringLiteral("Die Verbindungszeichenfolge ist fehlerhaft: %1.").arg(was));
    };
    TVerbindungsangaben a;
    bool quelleGenannt = false;
    // nr counts parts from 1, blank ones included, for the error texts.
    int nr = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // Both searches start at i, so a ';' found before the next '=' marks a part without a
        // name-value pair.
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        ++nr;
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // a part without '=' is an error unless it is blank
            const QString rest = text.mid(i, semi < 0 ? -1 : semi - i);
            if (!rest.trimmed().isEmpty())
                throw fehler(QStringLiteral("Teil %1 hat die Form Name=Wert nicht").arg(nr));
            // Moves past the ';', or ends when there is none, so ';;' and a trailing ';' pass.
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        // Names are matched with inner runs of blanks reduced to one and in lower case: ' Data
        // Source ' reads as 'data source'.
        const QString key = text.mid(i, eq - i).simplified().toLower();
        if (key.isEmpty())
            throw fehler(QStringLiteral("Teil %1 hat keinen Namen").arg(nr));
        qsizetype j = eq + 1;
        // Skips blanks after '=' so that a quote following them still opens a quoted value.
        while (j < n && text.at(j).isSpace() && text.at(j) != QLatin1Char(';'))
            ++j;
        QString value;
        // Example: a value written as "a;b""c" yields a;b"c. The ';' inside stays, the doubled
        // quote becomes one, and the value ends at the lone closing quote.
        if (j < n && (text.at(j) == QLatin1Char('"') || text.at(j) == QLatin1Char('\''))) {
            const QChar q = text.at(j++);
            bool zu = false;
            while (j < n) {
                if (text.at(j) == q) {
                    if (j + 1 < n && text.at(j + 1) == q) {
                        value += q;
                        j += 2;
                        continue;
                    }
                    ++j;
                    zu = true;
                    break;
                }
                value += text.at(j++);
            }
            if (!zu)
                throw fehler(QStringLiteral("in Teil %1 fehlt das schließende Anführungszeichen").arg(nr));
            // After the closing quote only blanks may come before the next ';' or the end.
            while (j < n && text.at(j) != QLatin1Char(';')) {
                if (!text.at(j).isSpace())
                    throw fehler(QStringLiteral("in Teil %1 folgt dem Anführungszeichen noch Text").arg(nr));
                ++j;
            }
        } else {
            // An unquoted value runs to the next ';' and is trimmed; quotes inside it are kept, as
            // only a leading one counts.
            const qsizetype ende = text.indexOf(QLatin1Char(';'), j);
            value = text.mid(j, ende < 0 ? -1 : ende - j).trimmed();
            j = ende < 0 ? n : ende;
        }
        // j stands on the ';' that ended the value, or at n; the next part starts after it.
        i = j < n ? j + 1 : n;
        // A name given twice keeps its last value; every other name is read and dropped.
        if (key == QLatin1String("data source")) {
            a.Datenquelle = value;
            quelleGenannt = true;
        } else if (key == QLatin1String("jet oledb:database password")) {
            a.Passwort = value;
        }
        // Provider, Persist Security Info, Mode, User ID ...: nothing to do here
    }
    // Data Source with an empty value counts as not named.
    if (!quelleGenannt || a.Datenquelle.isEmpty())
        throw EDatabaseError(
            QStringLiteral("Die Verbindungszeichenfolge nennt keine Datenbankdatei (Data Source)."));
    return a;
}

// Appends '/' unless the folder already ends in either separator; an empty folder stays empty,
// which leaves the bare file name.
static QString mitTrenner(const QString &ordner)
{
    if (ordner.isEmpty() || ordner.endsWith(QLatin1Char('/')) || ordner.endsWith(QLatin1Char('\\')))
        return ordner;
    return ordner + QLatin1Char('/');
}

QString VerbindungswertQuoten(const QString &wert)
{
    // Quoting covers what the parser would misread: a ';' would end the value, a leading quote
    // would start a quoted one, and edge blanks would be trimmed. An empty value becomes "".
    const bool noetig = wert.contains(QLatin1Char(';')) || wert.contains(QLatin1Char('"'))
                        || wert.contains(QLatin1Char('\'')) || wert.isEmpty() || wert.front().isSpace()
                        || wert.back().isSpace();
    if (!noetig)
        return wert;
    QString s = wert;
    // Only double quotes are doubled, as the value is enclosed in them: say "hi" becomes "say
    // ""hi""", and it's becomes "it's".
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString HauptVerbindungstext(const QString &programmordner)
{
    // The password comes from Kennwort::aktuell, read anew each time the string is built.
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=")
           + VerbindungswertQuoten(mitTrenner(programmordner) + Datenbank::HauptDatei) + QStringLiteral(";")
           + QStringLiteral("Jet OLEDB:Database Password=") + VerbindungswertQuoten(Kennwort::aktuell())
           + QStringLiteral(";") + QStringLiteral("Persist Security Info=False");
}

QString LokalVerbindungstext(const QString &programmordner)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=")
           + VerbindungswertQuoten(mitTrenner(programmordner) + Datenbank::LokalDatei) + QStringLiteral(";")
           + QStringLiteral("Jet OLEDB:Database Password=") + VerbindungswertQuoten(Kennwort::aktuell())
           + QStringLiteral(";Persist Security Info=False;");
}

// ---- one connection ------------------------------------------------------------

TDatenbankVerbindung::TDatenbankVerbindung(const QString &name) : m_name(name)
{
    // a connection of that name that someone else holds stays theirs
    m_eigen = !QSqlDatabase::contains(m_name);
    // Only an own connection is registered here, and only an own one is closed and removed by the
    // destructor.
    if (m_eigen)
        SqlCipherDriver::addDatabase(m_name);
}

TDatenbankVerbindung::~TDatenbankVerbindung()
{
    // A borrowed connection is neither closed nor removed, so its holder keeps using it.
    if (!m_eigen)
        return;
    Close();
    QSqlDatabase::removeDatabase(m_name);
}

// The Qt connection of this name with the given driver kind: a connection
// that was opened on the other kind before is replaced.
static void treiberWaehlen(const QString &name, bool eigen, bool server)
{
    // Nothing is switched for a borrowed name or for one not registered.
    if (!eigen || !QSqlDatabase::contains(name))
        return;
    // isPostgres tells the current driver kind; when it matches, the registration is kept.
    if (isPostgres(QSqlDatabase::database(name, false)) == server)
        return;
    // Nothing is added back for the server; OpenServer passes the freed name to openPostgres next.
    QSqlDatabase::removeDatabase(name);
    if (!server)
        SqlCipherDriver::addDatabase(name);
}

void TDatenbankVerbindung::OpenServer(const PgZugang &zugang, const QString &passwort)
{
    // Closes whatever was open under this name before the driver is switched.
    Close();
    treiberWaehlen(m_name, m_eigen, true);
    openPostgres(m_name, zugang, passwort);
    // a file's string left from before would make Open() open the file instead
    ConnectionString.clear();
    // m_zugang and m_kennwort are kept so that a later Open() without a connection string
    // reconnects to the same server.
    m_server = true;
    m_zugang = zugang;
    m_kennwort = passwort;
}

void TDatenbankVerbindung::Open()
{
    if (m_server && ConnectionString.isEmpty()) {
        // opened on a server before: opened there again, as a file would be
        const PgZugang zugang = m_zugang;
        const QString kennwort = m_kennwort;
        OpenServer(zugang, kennwort);
        return;
    }
    Close();
    m_server = false;
    // The kept server password is overwritten with blanks before it is dropped, as a file
    // connection has no use for it.
    m_kennwort.fill(QLatin1Char(' '));
    m_kennwort.clear();
    treiberWaehlen(m_name, m_eigen, false);
    // A malformed string throws here, before any file is touched.
    const TVerbindungsangaben a = VerbindungstextZerlegen(ConnectionString);
    // An unencrypted capture file of an older folder is encrypted with the string's password
    // before it is opened.
    if (KlartextVerschluesseln && !a.Passwort.isEmpty() && isPlainDatabase(a.Datenquelle))
        encryptPlainDatabase(a.Datenquelle, a.Passwort);
    try {
        openSqlCipher(m_name, a.Datenquelle, a.Passwort, false);
    } catch (const EDatabaseError &) {
        // a capture file still on the shipped password follows the main file's own
        if (!KlartextVerschluesseln || a.Passwort == Datenbank::Passwort
            || !Kennwort::passt(a.Datenquelle, Datenbank::Passwort))
            throw;
        // Reopened with the shipped password, then rekeyed, so that the next open succeeds with
        // the string's password directly.
        QSqlDatabase db = openSqlCipher(m_name, a.Datenquelle, Datenbank::Passwort, false);
        auto *drv = qobject_cast<SqlCipherDriver *>(db.driver());
        // A driver other than SqlCipherDriver, or a failed rekey, closes the file and rethrows the
        // first error.
        if (!drv || !drv->rekey(a.Passwort)) {
            db.close();
            throw;
        }
    }
    // the connection keeps no copy of the password
    db().setPassword(QString());
}

void TDatenbankVerbindung::Close()
{
    // database(name, false) looks the connection up without opening it, so Close never opens one.
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
}

bool TDatenbankVerbindung::Connected() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

// Yields an invalid QSqlDatabase when the name is not registered; offeneVerbindung turns that into
// an error.
QSqlDatabase TDatenbankVerbindung::db() const { return QSqlDatabase::database(m_name, false); }

// ---- records -------------------------------------------------------------------

double &TArtikelDaten::Lager(int i)
{
    // Maps 1..30 to the fields Lager1..Lager30.
    double *felder[30] = {&Lager1,  &Lager2,  &Lager3,  &Lager4,  &Lager5,  &Lager6,  &Lager7,  &Lager8,
                          &Lager9,  &Lager10, &Lager11, &Lager12, &Lager13, &Lager14, &Lager15, &Lager16,
                          &Lager17, &Lager18, &Lager19, &Lager20, &Lager21, &Lager22, &Lager23, &Lager24,
                          &Lager25, &Lager26, &Lager27, &Lager28, &Lager29, &Lager30};
    Q_ASSERT(i >= 1 && i <= 30);
    // Q_ASSERT fires in debug builds only; otherwise qBound clamps, so 0 reaches Lager1 and 31
    // reaches Lager30.
    return *felder[qBound(1, i, 30) - 1];
}

// Reuses the mutable version and returns a copy of the value; nothing is written through the cast.
double TArtikelDaten::Lager(int i) const { return const_cast<TArtikelDaten *>(this)->Lager(i); }

// ---- the module ----------------------------------------------------------------

const QString Tdm_datenbank::SQL_qry_Artikelpositionen_Neue_ID_Ermitteln =
    QStringLiteral("SELECT MAX(ID_Artikelpositionen)  AS MaxNummer\nFROM Artikelpositionen");
const QString Tdm_datenbank::SQL_qry_ArtikelpositionenVorschau_Neue_ID_Ermitteln =
    QStringLiteral("select MAX(ID_Artikelpositionen) as MaxNummer\nfrom ArtikelpositionenVorschau");
// The capture file names its key column ID_Artikelposition.
const QString Tdm_datenbank::SQL_qry_Artikelpositionen_Lokal_Neue_ID_Ermitteln =
    QStringLiteral("select MAX(ID_Artikelposition) as MaxNummer\nfrom Artikelpositionen");
const QString Tdm_datenbank::SQL_qry_artikel =
    QStringLiteral("select * from Artikelstamm\nwhere\nArtikel =:partikel");
const QString Tdm_datenbank::SQL_qry_kunde =
    QStringLiteral("select * from Kundenstamm\nwhere\nFirma  =:pfirma  and\nKunde =:pkunde");
const QString Tdm_datenbank::SQL_qry_firmendaten =
    QStringLiteral("select * from Firmenstamm\nwhere\nFirma =:pfirma");
// 1= 2 selects no row; the query only yields the table's columns.
const QString Tdm_datenbank::SQL_qry_protokoll = QStringLiteral("select * from Protokoll\nwhere\n1= 2");
const QString Tdm_datenbank::SQL_qry_protokoll_loeschen =
    QStringLiteral("delete from Protokoll\nwhere\nDatumZeit <:pdatum");

Tdm_datenbank::Tdm_datenbank(QObject *parent)
    : QObject(parent), Datenbank_Verbindung(QStringLiteral("Datenbank_Verbindung")),
      Datenbank_Verbindung_Lokal(QStringLiteral("Datenbank_Verbindung_Lokal"))
{
    setObjectName(QStringLiteral("dm_datenbank"));
    // older program folders hold the capture file unencrypted
    Datenbank_Verbindung_Lokal.KlartextVerschluesseln = true;
    // The members are built before this check runs. The connections of a second module find their
    // names taken and count as borrowed. When the throw destroys them, the first module's
    // connections stay intact.
    if (dm_datenbank)
        throw TvxError(QStringLiteral("Das Datenbank-Datenmodul gibt es schon einmal."));
    dm_datenbank = this;
}

Tdm_datenbank::~Tdm_datenbank()
{
    VerbindungenSchliessen();
    // Clears the global only if it still points here.
    if (dm_datenbank == this)
        dm_datenbank = nullptr;
}

void Tdm_datenbank::VerbindungenOeffnen(const QString &programmordner)
{
    // The main connection is opened and brought up to the shipped schema before the capture file
    // is opened; a failure in either step stops before the capture file.
    Datenbank_Verbindung.ConnectionString = HauptVerbindungstext(programmordner);
    Datenbank_Verbindung.Open();
    HauptdateiNachziehen();
    Datenbank_Verbindung_Lokal.ConnectionString = LokalVerbindungstext(programmordner);
    Datenbank_Verbindung_Lokal.Open();
}

void Tdm_datenbank::VerbindungenOeffnen(const QString &programmordner, const PgZugang &server,
                                        const QString &passwort)
{
    // Only the main database moves to the server; the capture file stays the local file of the
    // program folder.
    Datenbank_Verbindung.OpenServer(server, passwort);
    HauptdateiNachziehen();
    Datenbank_Verbindung_Lokal.ConnectionString = LokalVerbindungstext(programmordner);
    Datenbank_Verbindung_Lokal.Open();
}

void Tdm_datenbank::HauptdateiNachziehen()
{
    // Runs on every open, so existing files of older versions also gain the shipped columns and
    // indexes before UebersichtEinrichten runs on the same connection.
    Datenbank::SchemaNachziehen(Datenbank_Verbindung.db(), Datenbank::HauptSchemaSql());
    Datenbank::UebersichtEinrichten(Datenbank_Verbindung.db());
}

void Tdm_datenbank::VerbindungenSchliessen()
{
    Datenbank_Verbindung.Close();
    Datenbank_Verbindung_Lokal.Close();
}

namespace {

// Finishes a query on every way out of a scope.
struct Abschluss {
    // Holds a reference, so it must be declared after the query it finishes, which makes it be
    // destroyed first.
    QSqlQuery &q;
    ~Abschluss() { q.finish(); }
};

QSqlDatabase offeneVerbindung(const TDatenbankVerbindung &v)
{
    QSqlDatabase db = v.db();
    // Throws naming the connection, instead of letting a closed or unregistered one reach a query.
    if (!db.isOpen())
        throw EDatabaseError(QStringLiteral("Die Verbindung %1 ist nicht geöffnet.").arg(v.name()));
    return db;
}

Tdm_datenbank &modul()
{
    if (!dm_datenbank)
        throw TvxError(QStringLiteral("Das Datenbank-Datenmodul ist nicht angelegt."));
    return *dm_datenbank;
}

// Reads the current row of a finished look-up by column name, as the Delphi
// field accessors do: NULL reads as empty text or 0.
class Zeile {
public:
    // Keeps a reference to the query: a Zeile must not outlive it, and it reads whatever row the
    // query currently stands on.
    Zeile(const QSqlQuery &q, const char *abfrage) : m_q(q), m_abfrage(abfrage)
    {
        // one pass instead of a linear, case-insensitive search per column
        const QSqlRecord rec = q.record();
        m_index.reserve(rec.count());
        for (int i = rec.count() - 1; i >= 0; --i) // the first of equal names wins
            m_index.insert(rec.fieldName(i).toCaseFolded(), i);
    }

    QVariant wert(const char *spalte) const
    {
        const int i = m_index.value(QString::fromLatin1(spalte).toCaseFolded(), -1);
        // A missing column throws with the look-up's name rather than reading as NULL.
        if (i < 0)
            throw EDatabaseError(QStringLiteral("%1: Feld '%2' nicht gefunden")
                                     .arg(QLatin1String(m_abfrage), QLatin1String(spalte)));
        return m_q.value(i);
    }
    QString text(const char *spalte) const
    {
        const QVariant v = wert(spalte);
        return v.isNull() ? QString() : v.toString();
    }
    int ganz(const char *spalte) const
    {
        const QVariant v = wert(spalte);
        if (v.isNull())
            return 0;
        // Numeric and boolean variants convert directly. Any other kind, text for instance, goes
        // through strToInt, which can throw for text that is no number.
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
            return v.toInt();
        default:
            return strToInt(v.toString());
        }
    }
    double zahl(const char *spalte) const
    {
        const QVariant v = wert(spalte);
        if (v.isNull())
            return 0;
        bool ok = false;
        const double d = v.toDouble(&ok);
        // Text that is no number throws instead of reading as 0.
        if (!ok)
            throw EConvertError::notFloat(v.toString());
        return d;
    }
    bool flag(const char *spalte) const
    {
        const QVariant v = wert(spalte);
        if (v.isNull())
            return false;
        bool ok = false;
        const double d = v.toDouble(&ok);
        // Only exactly 1 counts as set: 1, true and '1' give true, while -1, 2 or 'ja' give false.
        return ok && d == 1.0;
    }

private:
    const QSqlQuery &m_q;
    QHash<QString, int> m_index;
    const char *m_abfrage;
};

// Runs a look-up; true when it delivered a row (the query then stands on it).
bool erstesErgebnis(QSqlQuery &q)
{
    // After execQuery, a false next() means either no row or a fetch error; lastError tells them
    // apart.
    execQuery(q);
    if (q.next())
        return true;
    if (q.lastError().isValid())
        throw EDatabaseError(sqlErrorText(q.lastError()), q.lastError().nativeErrorCode());
    return false;
}

// The first of anzahl free keys in a row (largest plus one).
int neueId(const TDatenbankVerbindung &v, const QString &sql, const QString &tabelle, int anzahl = 1)
{
    const QSqlDatabase db = offeneVerbindung(v);
    // several workstations: the key stays the largest plus one only while the
    // others wait for this transaction
    nummernSperren(db, Nummernkreis::Schluessel, tabellenSchluessel(tabelle));
    QSqlQuery q = prepareQuery(db, sql);
    Abschluss ende{q};
    // -1 only when the query yields no row at all. An empty table yields one row whose NULL
    // maximum reads as 0, which gives key 1.
    if (!erstesErgebnis(q))
        return -1;
    const int max = Zeile(q, "MaxNummer").ganz("MaxNummer");
    // Checks the whole block for overflow. With anzahl 3, a largest key above INT_MAX - 3 throws,
    // while exactly INT_MAX - 3 gives the keys INT_MAX - 2 to INT_MAX. An anzahl below 1 counts as
    // 1.
    if (max > INT_MAX - qMax(anzahl, 1))
        throw EDatabaseError(
            QStringLiteral("Kein neuer Schlüssel möglich: der größte Wert %1 ist erreicht.").arg(max));
    return max + 1;
}

} // namespace

void Tdm_datenbank::ProtokollZeileAnhaengen(const QDateTime &DatumZeit, const QString &Aufzeichnung,
                                            const QString &Benutzer)
{
    // Writes through the main connection; throws while it is closed.
    QSqlQuery q = prepareQuery(offeneVerbindung(Datenbank_Verbindung),
                               QStringLiteral("insert into Protokoll (DatumZeit, Aufzeichnung, Benutzer) "
                                              "values (:DatumZeit, :Aufzeichnung, :Benutzer)"));
    Abschluss ende{q};
    q.bindValue(QStringLiteral(":DatumZeit"), DatumZeit);
    q.bindValue(QStringLiteral(":Aufzeichnung"), Aufzeichnung);
    q.bindValue(QStringLiteral(":Benutzer"), Benutzer);
    execQuery(q);
}

int Tdm_datenbank::ProtokollLoeschen(const QDateTime &pdatum)
{
    QSqlQuery q = prepareQuery(offeneVerbindung(Datenbank_Verbindung), SQL_qry_protokoll_loeschen);
    Abschluss ende{q};
    // Rows strictly older than pdatum are deleted.
    q.bindValue(QStringLiteral(":pdatum"), pdatum);
    execQuery(q);
    // The number of deleted rows, or -1 when the driver cannot tell.
    return q.numRowsAffected();
}

// ---- shared functions ----------------------------------------------------------------

int NeueIdPositionen()
{
    return neueId(modul().Datenbank_Verbindung, Tdm_datenbank::SQL_qry_Artikelpositionen_Neue_ID_Ermitteln,
                  QStringLiteral("Artikelpositionen"));
}

int NeueIdsPositionen(int anzahl)
{
    // The caller gets the first of anzahl keys and uses the following ones itself; only the
    // overflow check looks at anzahl.
    return neueId(modul().Datenbank_Verbindung, Tdm_datenbank::SQL_qry_Artikelpositionen_Neue_ID_Ermitteln,
                  QStringLiteral("Artikelpositionen"), anzahl);
}

int NeueIdsVorschau(int anzahl)
{
    const QSqlDatabase db = offeneVerbindung(modul().Datenbank_Verbindung);
    if (isPostgres(db)) {
        // preview rows only need distinct keys, and the preview waits for the
        // user: a sequence serves without a lock held meanwhile. A block of
        // keys is taken under a session lock released at once, so that two
        // workstations' blocks cannot interleave.
        const qint64 sperre = (qint64(Nummernkreis::Schluessel) << 48)
                              ^ tabellenSchluessel(QStringLiteral("ArtikelpositionenVorschau"));
        QSqlQuery q = prepareQuery(db, QStringLiteral("SELECT pg_advisory_lock(:k)"));
        q.bindValue(QStringLiteral(":k"), sperre);
        execQuery(q);
        q.finish();
        int id = -1;
        try {
            QSqlQuery n(db);
            // Example: nextval gives 10 and anzahl is 3. setval to 12 makes the next nextval
            // return 13, so 10..12 belong to this caller.
            execQuery(n, QStringLiteral("SELECT nextval('artikelpositionenvorschau_schluessel')"));
            id = n.next() ? n.value(0).toInt() : -1;
            n.finish();
            if (id > 0 && anzahl > 1) {
                QSqlQuery w = prepareQuery(
                    db, QStringLiteral("SELECT setval('artikelpositionenvorschau_schluessel', :letzter)"));
                w.bindValue(QStringLiteral(":letzter"), qint64(id) + anzahl - 1);
                execQuery(w);
                w.finish();
            }
        } catch (...) {
            QSqlQuery f = prepareQuery(db, QStringLiteral("SELECT pg_advisory_unlock(:k)"));
            f.bindValue(QStringLiteral(":k"), sperre);
            f.exec();
            throw;
        }
        // A session lock outlives transactions, so it is released explicitly here.
        QSqlQuery f = prepareQuery(db, QStringLiteral("SELECT pg_advisory_unlock(:k)"));
        f.bindValue(QStringLiteral(":k"), sperre);
        execQuery(f);
        f.finish();
        // -1 when nextval delivered no row.
        return id;
    }
    // File databases take the largest key plus one under the number lock, as the positions do.
    return neueId(modul().Datenbank_Verbindung,
                  Tdm_datenbank::SQL_qry_ArtikelpositionenVorschau_Neue_ID_Ermitteln,
                  QStringLiteral("ArtikelpositionenVorschau"), anzahl);
}

int NeueIdVorschau() { return NeueIdsVorschau(1); }

int NeueIdLokal()
{
    // The same key search on the capture file, with its own table and column, locked under the
    // name Artikelpositionen.
    return neueId(modul().Datenbank_Verbindung_Lokal,
                  Tdm_datenbank::SQL_qry_Artikelpositionen_Lokal_Neue_ID_Ermitteln,
                  QStringLiteral("Artikelpositionen"));
}

void LadeArtikel(const QString &artikel, TArtikelDaten &d)
{
    // Reset first, so a missing article or a failing conversion leaves the defaults rather than an
    // earlier article's values.
    d = TArtikelDaten();
    QSqlQuery q =
        prepareQuery(offeneVerbindung(modul().Datenbank_Verbindung), Tdm_datenbank::SQL_qry_artikel);
    Abschluss ende{q};
    q.bindValue(QStringLiteral(":partikel"), artikel);
    if (!erstesErgebnis(q))
        return;
    const Zeile z(q, "qry_artikel");
    TArtikelDaten n;
    n.Gefunden = true;
    n.Artikel = z.text("Artikel");
    n.Name_AR = z.text("Name_AR");
    n.Name_AR_e = z.text("Name_AR_e");
    n.Name_AR_f = z.text("Name_AR_f");
    n.Name_AR_s = z.text("Name_AR_s");
    n.Name_AR_n = z.text("Name_AR_n");
    n.Einheit = z.text("Einheit");
    n.Artikelgruppe = z.ganz("Artikelgruppe");
    n.Rabattfaehig = z.flag("Rabattfaehig");
    n.ErloesKontoInland = z.text("ErloesKontoInland");
    n.ErloesKontoAusland = z.text("ErloesKontoAusland");
    n.ErloesKontoEU = z.text("ErloesKontoEU");
    n.MWST = z.ganz("MWST");
    n.Einkaufspreis = z.zahl("Einkaufspreis");
    n.Lieferant1Einkaufspreis = z.zahl("Lieferant1Einkaufspreis");
    n.Lieferant2Einkaufspreis = z.zahl("Lieferant2Einkaufspreis");
    n.Lieferant1 = z.ganz("Lieferant1");
    n.Lieferant2 = z.ganz("Lieferant2");
    n.FremdartikelnummerLieferant1 = z.text("FremdartikelnummerLieferant1");
    n.FremdartikelnummerLieferant2 = z.text("FremdartikelnummerLieferant2");
    n.Lagerbestand = z.zahl("Lagerbestand");
    n.ID_GS = z.ganz("ID_GS");
    // Column names of the 30 stores, filled through Lager(i) with i counted from 1.
    static const char *const lager[30] = {"Lager1",  "Lager2",  "Lager3",  "Lager4",  "Lager5",  "Lager6",
                                          "Lager7",  "Lager8",  "Lager9",  "Lager10", "Lager11", "Lager12",
                                          "Lager13", "Lager14", "Lager15", "Lager16", "Lager17", "Lager18",
                                          "Lager19", "Lager20", "Lager21", "Lager22", "Lager23", "Lager24",
                                          "Lager25", "Lager26", "Lager27", "Lager28", "Lager29", "Lager30"};
    for (int i = 0; i < 30; ++i)
        n.Lager(i + 1) = z.zahl(lager[i]);
    n.IstKuechenArtikel = z.ganz("IstKuechenArtikel");
    n.IstSchankArtikel = z.ganz("IstSchankArtikel");
    n.Lagerfuehrung = z.flag("Lagerfuehrung");
    n.Preis1 = z.zahl("Preis1");
    n.Preis2 = z.zahl("Preis2");
    n.Preis3 = z.zahl("Preis3");
    n.Preis4 = z.zahl("Preis4");
    n.Preis5 = z.zahl("Preis5");
    n.Preis6 = z.zahl("Preis6");
    n.Betrag_Verminderung_1 = z.zahl("Betrag_Verminderung_1");
    n.Betrag_Verminderung_2 = z.zahl("Betrag_Verminderung_2");
    n.Betrag_Verminderung_3 = z.zahl("Betrag_Verminderung_3");
    n.Menge_Verminderung_1 = z.zahl("Menge_Verminderung_1");
    n.Menge_Verminderung_2 = z.zahl("Menge_Verminderung_2");
    n.Menge_Verminderung_3 = z.zahl("Menge_Verminderung_3");
    n.NichtSteuerpflichtig = z.flag("NichtSteuerpflichtig");
    n.HatSeriennummern = z.flag("HatSeriennummern");
    n.PLU = z.ganz("PLU");
    n.PreisAenderbar = z.flag("PreisAenderbar");
    n.AnzahlTickets = z.ganz("AnzahlTickets");
    n.UmrechnungAEHinWEH = z.zahl("UmrechnungAEHinWEH");
    d = n; // all or nothing
}

void LadePreise(const QString &artikel, TPreisDaten &d)
{
    // Zeroed first, so an unknown article reads as prices 0; only these three prices are read.
    d.Preis1 = 0;
    d.Preis2 = 0;
    d.Preis3 = 0;
    QSqlQuery q =
        prepareQuery(offeneVerbindung(modul().Datenbank_Verbindung), Tdm_datenbank::SQL_qry_artikel);
    Abschluss ende{q};
    q.bindValue(QStringLiteral(":partikel"), artikel);
    if (!erstesErgebnis(q))
        return;
    const Zeile z(q, "qry_artikel");
    d.Preis1 = z.zahl("Preis1");
    d.Preis2 = z.zahl("Preis2");
    d.Preis3 = z.zahl("Preis3");
}

void LadeKunde(const QString &firma, const QString &kunde, TKundenDaten &d)
{
    d.Gefunden = false;
    int kundennummer = 0;
    try {
        // A customer text that is no number counts as not found: d keeps its other values, with
        // Gefunden false.
        kundennummer = strToInt(kunde);
    } catch (const EConvertError &) {
        return;
    }
    const int firmennummer = strToInt(firma); // the caller hears of a bad company text
    QSqlQuery q = prepareQuery(offeneVerbindung(modul().Datenbank_Verbindung), Tdm_datenbank::SQL_qry_kunde);
    Abschluss ende{q};
    q.bindValue(QStringLiteral(":pfirma"), firmennummer);
    q.bindValue(QStringLiteral(":pkunde"), kundennummer);
    if (!erstesErgebnis(q))
        return;
    const Zeile z(q, "qry_kunde");
    TKundenDaten n;
    n.Gefunden = true;
    n.Firma = z.ganz("Firma");
    n.Kunde = z.ganz("Kunde");
    n.Name_KU = z.text("Name_KU");
    n.Strasse_Hnr = z.text("Strasse_Hnr");
    n.PLZ = z.text("PLZ");
    n.Ort = z.text("Ort");
    n.Kundengruppe = z.ganz("Kundengruppe");
    n.Preisliste = z.ganz("Preisliste");
    n.Skontotage = z.ganz("skontotage");
    n.Skontoprozent = z.zahl("Skontoprozent");
    n.Nettotage = z.ganz("Nettotage");
    n.Zahlschein = z.flag("Zahlschein");
    n.EMail1 = z.text("EMail1");
    n.EMail2 = z.text("EMail2");
    n.Land = z.text("Land");
    d = n; // all or nothing: a conversion error above leaves the record as it was
}

void LadeFirma(int firma, TFirmenDaten &d)
{
    d = TFirmenDaten();
    QSqlQuery q =
        prepareQuery(offeneVerbindung(modul().Datenbank_Verbindung), Tdm_datenbank::SQL_qry_firmendaten);
    Abschluss ende{q};
    q.bindValue(QStringLiteral(":pfirma"), firma);
    if (!erstesErgebnis(q))
        return;
    const Zeile z(q, "qry_firmendaten");
    TFirmenDaten n;
    n.Gefunden = true;
    n.Firma = z.ganz("Firma");
    n.Name_FI = z.text("Name_FI");
    n.Waehrungskuerzel = z.text("Waehrungskuerzel");
    // A logo path stored with surrounding quotes is read without them.
    n.LogoPfad = OhneAnfuehrungszeichen(z.text("LogoPfad"));
    n.EMAIL1 = z.text("EMAIL1");
    d = n;
}

QString OhneAnfuehrungszeichen(const QString &s)
{
    // Removes at most one quote at each end: ""a"" becomes "a", and a lone quote becomes empty.
    QString r = s;
    if (r.startsWith(QLatin1Char('"')))
        r.remove(0, 1);
    if (r.endsWith(QLatin1Char('"')))
        r.chop(1);
    return r;
}
