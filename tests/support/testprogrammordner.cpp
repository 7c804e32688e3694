/*
 * Builds a throw-away program folder for a test and undoes the process-wide changes afterwards.
 * The constructor fixes settings paths, clock and locale, then copies the source tree's install
 * folder. It then copies both database files from a per-process template and, in a server run,
 * loads the main file into a fresh test-server database. Last, it optionally opens the data module
 * on the result. haupt(), lokal(), wert() and ausfuehren() then work through that module. The
 * destructor tears things down in reverse order.
 */
#include "tests/support/testprogrammordner.h"
#include "data/datenbankanlage.h"
#include "data/u_dm_datenbank.h"
#include "platform/core/clock.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/testserver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifndef TVX_SOURCE_DIR_DEFAULT
#define TVX_SOURCE_DIR_DEFAULT ""
#endif

namespace {

// Rows for the Klein data set. :heute is bound to the template's date, so every Anlagedatum lies
// 30 days before jetzt().
const char *const KleineDaten = R"SQL(
INSERT INTO Firmenstamm (Firma, Name_FI, Anschrift_FI, Strasse_FI, PLZ_FI, Ort_FI, Bankleitzahl, Bankkontonummer,
    Fusstext1, Fusstext2, Fusstext3, Fusstext4, LogoPfad, Waehrungskuerzel, EMAIL1)
  VALUES (1, 'Testfirma GmbH', '', 'Teststraße 1', '1010', 'Wien', '12000', '1234',
    'Testfirma GmbH', 'Tel. 01 234', 'IBAN AT00 0000', 'UID ATU00000000', '', 'EUR', 'test@testfirma.at');
INSERT INTO Kundengruppen (Kundengruppe, Name_KG) VALUES (1, 'Allgemein');
INSERT INTO Artikelgruppen (Artikelgruppe, Name_AG) VALUES (1, 'Allgemein');
INSERT INTO Kundenstamm (Firma, Kunde, Kundengruppe, Name_KU, Zusatzname_KU, Strasse_Hnr, PLZ, Ort, Land,
    Suchbegriff, EMail1, MWST, InnerGemLieferung, Skontotage, Skontoprozent, Nettotage, Rabatt, Preisliste,
    Zahlschein, Skonto, Mahnung, Sichtbar, Anlagedatum)
  VALUES (1, 0, 1, 'Einmalkunde', '', '', '', '', '', 'Einmalkunde', '', 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1,
          datetime(:heute, '-30 days')),
         (1, 1, 1, 'Erika Muster', '', 'Hauptstraße 5', '1010', 'Wien', 'Austria', 'Erika Muster',
          'erika@example.at', 1, 0, 0, 0, 14, 0, 1, 0, 1, 1, 1, datetime(:heute, '-30 days')),
         (1, 2, 1, 'Ohne Steuer AG', '', 'Bahnhofstrasse 1', '8001', 'Zürich', 'Switzerland', 'Ohne Steuer AG',
          '', 0, 0, 0, 0, 30, 0, 1, 0, 1, 1, 1, datetime(:heute, '-30 days'));
INSERT INTO Artikelstamm (Artikel, Name_AR, Einheit, Artikelgruppe, Suchbegriff, Preis1, Preis2, Preis3,
    Einkaufspreis, MWST, Rabattfaehig, Lagerfuehrung, PreisAenderbar, Sichtbar, UmrechnungAEHinWEH, ID_GS,
    Lieferant1, Lieferant2, Anlagedatum)
  VALUES ('A1', 'Artikel A', 'Stk', 1, 'Artikel A', 10.0, 9.5, 9.0, 6.0, 1, 1, 1, 1, 1, 1.0, -1, 0, 0,
          datetime(:heute, '-30 days')),
         ('B1', 'Artikel B', 'kg', 1, 'Artikel B', 4.0, 3.8, 3.6, 2.0, 2, 1, 1, 1, 1, 1.0, -1, 0, 0,
          datetime(:heute, '-30 days')),
         ('TXT', '.', '', 1, '.', 0.0, 0.0, 0.0, 0.0, 1, 1, 0, 1, 1, 1.0, -1, 0, 0,
          datetime(:heute, '-30 days'));
)SQL";

// Built once per process and data set, then copied: keying a SQLCipher file costs.
QString vorlage(TestProgrammordner::Daten daten)
{
    // One template folder per data set. It is kept alive until the process ends, so each later
    // fixture with the same data set only copies the two files.
    static QMap<int, std::shared_ptr<QTemporaryDir>> cache;
    auto it = cache.find(int(daten));
    if (it != cache.end())
        return it.value()->path();
    auto dir = std::make_shared<QTemporaryDir>();
    if (!dir->isValid())
        throw TvxError(QStringLiteral("Kein temporärer Ordner: ") + dir->errorString());
    // Dated from the fixed clock, not the real one, so relative dates in the data match jetzt() in
    // every run.
    const QDate heute = TestProgrammordner::jetzt().date();
    const QString haupt = dir->filePath(Datenbank::HauptDatei);
    QString inhalt;
    // Leer keeps inhalt empty, so only the schema is created.
    if (daten == TestProgrammordner::Daten::Testdaten)
        inhalt = Datenbank::TestdatenSql();
    else if (daten == TestProgrammordner::Daten::Klein)
        inhalt = QString::fromUtf8(KleineDaten);
    // Both files are keyed with the shipped password; the local file never gets rows.
    Datenbank::DateiAnlegen(haupt, Datenbank::Passwort, Datenbank::HauptSchemaSql(), inhalt, heute);
    Datenbank::DateiAnlegen(dir->filePath(Datenbank::LokalDatei), Datenbank::Passwort,
                            Datenbank::LokalSchemaSql(), {}, heute);
    cache.insert(int(daten), dir);
    return dir->path();
}

// QFile::copy does not overwrite an existing target, so the target is removed first. The copy then
// gets owner read and write rights, whatever rights the source had.
void kopieren(const QString &von, const QString &nach)
{
    QFile::remove(nach);
    if (!QFile::copy(von, nach))
        throw TvxError(QStringLiteral("%1 kann nicht nach %2 kopiert werden").arg(von, nach));
    QFile::setPermissions(nach, QFile::ReadOwner | QFile::WriteOwner);
}

void ordnerKopieren(const QString &von, const QString &nach)
{
    const QDir quelle(von);
    QDirIterator it(von, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi = it.fileInfo();
        const QString ziel = QDir(nach).filePath(quelle.relativeFilePath(p));
        // Folders are created even when empty; files named .keep are not copied.
        if (fi.isDir())
            QDir().mkpath(ziel);
        else if (fi.fileName() != QLatin1String(".keep"))
            kopieren(p, ziel);
    }
}

} // namespace

QDateTime TestProgrammordner::jetzt() { return QDateTime(QDate(2024, 6, 14), QTime(10, 30, 0)); }

QString TestProgrammordner::quellordner()
{
    const QString env = qEnvironmentVariable("TVX_SOURCE_DIR");
    // The environment variable wins. Without either value the result is empty, and the constructor
    // then copies no install folder.
    return env.isEmpty() ? QString::fromUtf8(TVX_SOURCE_DIR_DEFAULT) : env;
}

TestProgrammordner::TestProgrammordner(Daten daten, Modul modul)
    : m_dir(std::make_unique<QTemporaryDir>()), m_alteSprache(QLocale())
{
    if (!m_dir->isValid())
        throw TvxError(QStringLiteral("Kein temporärer Ordner: ") + m_dir->errorString());

    // Each QSettings format and scope points at the same private folder, so nothing the test does
    // touches real settings.
    QStandardPaths::setTestModeEnabled(true);
    const QString einstellungen = m_dir->filePath(QStringLiteral(".einstellungen"));
    QDir().mkpath(einstellungen);
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, einstellungen);
    Clock::setFixed(jetzt());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    const QString install = QDir(quellordner()).filePath(QStringLiteral("install"));
    // quellordner() is checked too, since QDir("") resolves relative to the working directory.
    if (!quellordner().isEmpty() && QFileInfo(install).isDir())
        ordnerKopieren(install, m_dir->path());

    const QString v = vorlage(daten);
    kopieren(QDir(v).filePath(Datenbank::HauptDatei), hauptDatei());
    kopieren(QDir(v).filePath(Datenbank::LokalDatei), lokalDatei());

    // The main file is still copied first, because the server database is filled from it.
    if (aufServer()) {
        if (!TestServer::vorhanden())
            throw TvxError(
                QStringLiteral("TVX_HAUPT_SERVER ist gesetzt, aber kein Testserver (TVX_PG_HOST)."));
        m_server = std::make_unique<TestServer>();
        m_server->ausDatei(hauptDatei());
        // the tests' own look-ups list rows with the file's aggregate
        QSqlDatabase db = m_server->oeffnen(QStringLiteral("tvx_testprogrammordner"));
        // Defines group_concat on the server by folding rows with tvx_liste. NULL values are
        // skipped, and the separator defaults to ",". For values 5 and 7 the state goes NULL, then
        // "5", then "5,7".
        for (
            const char *sql :
            {"CREATE FUNCTION tvx_liste(a text, w anyelement, t text) RETURNS text LANGUAGE sql IMMUTABLE AS "
             "$$ SELECT CASE WHEN w IS NULL THEN a WHEN a IS NULL THEN w::text ELSE a || t || w::text END $$",
             "CREATE FUNCTION tvx_liste(a text, w anyelement) RETURNS text LANGUAGE sql IMMUTABLE AS "
             "$$ SELECT tvx_liste(a, w, ',') $$",
             "CREATE AGGREGATE group_concat(anyelement, text) (SFUNC = tvx_liste, STYPE = text)",
             "CREATE AGGREGATE group_concat(anyelement) (SFUNC = tvx_liste, STYPE = text)"}) {
            QSqlQuery q(db);
            execQuery(q, QString::fromLatin1(sql));
        }
        db.close();
    }

    // With a server, the module's main connection goes to the test database with the test server's
    // password.
    if (modul == Modul::Oeffnen) {
        m_dm = std::make_unique<Tdm_datenbank>();
        if (m_server)
            m_dm->VerbindungenOeffnen(ordner(), m_server->zugang(), TestServer::passwort());
        else
            m_dm->VerbindungenOeffnen(ordner());
    }
}

bool TestProgrammordner::aufServer() { return qEnvironmentVariableIsSet("TVX_HAUPT_SERVER"); }

PgZugang TestProgrammordner::serverZugang() const
{
    if (!m_server)
        throw TvxError(QStringLiteral("Die Hauptdatenbank liegt in diesem Lauf nicht am Server."));
    return m_server->zugang();
}

// The module closes its connections before the server object drops the database. The clock and
// locale go back to the state they had before the constructor ran.
TestProgrammordner::~TestProgrammordner()
{
    m_dm.reset();
    m_server.reset(); // after the module: the database is dropped with its connections
    // Hands Clock an invalid QDateTime in place of the fixed time.
    Clock::setFixed(QDateTime());
    QLocale::setDefault(m_alteSprache);
}

// Every path helper builds on this, so pfad("x") yields "<folder>/x".
QString TestProgrammordner::ordner() const { return m_dir->path() + QLatin1Char('/'); }
QString TestProgrammordner::pfad(const QString &relativ) const { return ordner() + relativ; }
QString TestProgrammordner::hauptDatei() const { return pfad(Datenbank::HauptDatei); }
QString TestProgrammordner::lokalDatei() const { return pfad(Datenbank::LokalDatei); }
Tdm_datenbank *TestProgrammordner::dm() const { return m_dm.get(); }

QSqlDatabase TestProgrammordner::haupt() const
{
    if (!m_dm)
        throw TvxError(QStringLiteral("Das Datenmodul ist nicht geöffnet."));
    return m_dm->Datenbank_Verbindung.db();
}

QSqlDatabase TestProgrammordner::lokal() const
{
    if (!m_dm)
        throw TvxError(QStringLiteral("Das Datenmodul ist nicht geöffnet."));
    return m_dm->Datenbank_Verbindung_Lokal.db();
}

// Parameter keys may omit the colon: {"k", 1} binds :k.
QVariant TestProgrammordner::wert(const QSqlDatabase &db, const QString &sql, const QVariantMap &params)
{
    QSqlQuery q = prepareQuery(db, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(),
                    it.value());
    execQuery(q);
    // With no row the result is an invalid QVariant. finish() releases the statement, so the
    // connection has no open query left.
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

QVariant TestProgrammordner::wert(const QString &sql, const QVariantMap &params) const
{
    return wert(haupt(), sql, params);
}

int TestProgrammordner::ausfuehren(const QString &sql, const QVariantMap &params) const
{
    // With parameters, the statement still goes through execSql even on the server.
    if (m_server && params.isEmpty()) {
        // the server prepares no DDL
        QSqlQuery q(haupt());
        execQuery(q, sql);
        return q.numRowsAffected();
    }
    return execSql(haupt(), sql, params);
}
