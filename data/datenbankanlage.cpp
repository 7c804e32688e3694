/*
 * Builds the program's databases from SQL scripts kept in a resource: scripts are split into
 * statements and run in one transaction, rewritten for the PostgreSQL server where types differ,
 * and compared with existing SQLite files to add missing columns and indexes. New local files are
 * built under hidden temporary names, each on a connection of its own, and take their real names
 * only once every file is complete. Errors throw TvxError or EDatabaseError.
 */
#include "data/datenbankanlage.h"
#include "data/u_rechnungsuebersicht.h"
#include "platform/core/clock.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlcipherdriver.h"
#include "platform/sql/pgsql.h"
#include "platform/sql/sqlutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

// The scripts live in a resource of this static library; it has to be pulled in.
static void skripteEinbinden()
{
    // A function-local static runs its initializer once, even with several threads, so the
    // resource is registered only on first use.
    static const bool done = [] {
        Q_INIT_RESOURCE(datenbank);
        return true;
    }();
    Q_UNUSED(done);
}

namespace Datenbank {

namespace {

QString ressource(const QString &name)
{
    skripteEinbinden();
    QFile f(QStringLiteral(":/tvx/datenbank/") + name);
    // A script missing from the resource throws instead of running as an empty script.
    if (!f.open(QIODevice::ReadOnly))
        throw TvxError(QStringLiteral("Das Datenbankskript %1 fehlt im Programm.").arg(name));
    return QString::fromUtf8(f.readAll());
}

bool istNamenszeichen(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// One pass over the script: statements split at ';' outside literals and
// comments, comments dropped, ":heute" outside literals replaced.
QStringList zerlegen(const QString &s, const QString &heuteLiteral)
{
    // Statements are trimmed and empty ones dropped, so ";;" or a trailing ";" adds nothing.
    QStringList out;
    QString cur;
    const int n = int(s.size());
    auto fertig = [&] {
        const QString t = cur.trimmed();
        if (!t.isEmpty())
            out << t;
        cur.clear();
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = s[i];
        // The quoted text is copied unchanged: in 'a;''b' the doubled quote continues the literal
        // and the ";" inside does not split. An unclosed quote takes the rest of the script.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // literal or quoted name; a doubled quote stays inside
            int j = i + 1;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            cur += s.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // Skips to the newline, which the loop's increment then steps over; a newline is added
            // instead, so the words on both sides stay apart.
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            cur += QLatin1Char('\n');
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            // i lands on the closing "/", which the increment passes; an unclosed comment drops
            // the rest of the script.
            i = end < 0 ? n : end + 1;
            cur += QLatin1Char(' ');
        } else if (c == QLatin1Char(';')) {
            fertig();
        } else if (!heuteLiteral.isEmpty() && c == QLatin1Char(':') && s.mid(i, 6) == QLatin1String(":heute")
                   && (i + 6 >= n || !istNamenszeichen(s[i + 6]))) {
            // Replaced only as a whole word: ":heute)" becomes the literal, while ":heutig" or
            // ":heute_2" stays; with an empty literal nothing is replaced.
            cur += heuteLiteral;
            // Five here plus the loop's increment skip all six characters.
            i += 5;
        } else {
            cur += c;
        }
    }
    // The last statement needs no closing ";".
    fertig();
    return out;
}

// Numbers the build connections, so each gets a name of its own even when files are built in
// parallel.
std::atomic<int> g_verbindungen{0};

// A connection of its own for building one file; removed again on destruction.
class Bauverbindung {
public:
    Bauverbindung(const QString &datei, const QString &passwort)
        : m_name(QStringLiteral("tvx_datenbankanlage_%1").arg(++g_verbindungen))
    {
        m_db = openSqlCipher(m_name, datei, passwort, true);
    }
    ~Bauverbindung()
    {
        // The handle is dropped before removeDatabase, which warns and leaves the connection in
        // use while a QSqlDatabase copy still exists; copies returned by db() must be gone by then
        // too.
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

void entfernen(const QString &datei)
{
    QFile::remove(datei);
    // Also removes an SQLite rollback journal, if one was left.
    QFile::remove(datei + QStringLiteral("-journal"));
}

QString tempName(const QString &ordner, const QString &ziel)
{
    // A hidden name in the target's folder, for target a.db something like .a.db.neu-00ab12cd, so
    // the later rename stays within that folder.
    return QDir(ordner).filePath(QStringLiteral(".%1.neu-%2")
                                     .arg(ziel)
                                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

void umbenennen(const QString &von, const QString &nach)
{
    // QFile::rename refuses an existing target, so the C library's rename is used to let the
    // finished file take the old one's place; errno's text goes into the message.
    if (::rename(QFile::encodeName(von).constData(), QFile::encodeName(nach).constData()) != 0)
        throw TvxError(
            QStringLiteral("%1 kann nicht geschrieben werden: %2")
                .arg(QDir::toNativeSeparators(nach), QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

QString HauptSchemaSql() { return ressource(QStringLiteral("TORVANEXDB.sql")); }
QString LokalSchemaSql() { return ressource(QStringLiteral("TORVANEXDB_Lokal.sql")); }
QString TestdatenSql() { return ressource(QStringLiteral("Testdaten.sql")); }

// Without a literal, ":heute" stays in the statements.
QStringList SkriptZerlegen(const QString &skript) { return zerlegen(skript, QString()); }

void SkriptAusfuehren(QSqlDatabase db, const QString &skript, const QDate &heute)
{
    const QDate tag = heute.isValid() ? heute : Clock::today();
    // The date becomes a quoted date-time at midnight, which takes the place of every ":heute".
    const QString literal =
        QLatin1Char('\'') + tvxDateTimeText(QDateTime(tag, QTime(0, 0))) + QLatin1Char('\'');
    const QStringList statements = zerlegen(skript, literal);
    // All statements run in one transaction, committed only after the last one succeeds; an error
    // names the failing statement, cut to 100 characters plus " ...".
    TransactionGuard tx(db);
    QSqlQuery q(db);
    for (const QString &st : statements) {
        if (!q.exec(st)) {
            const QString was = st.simplified();
            throw EDatabaseError(QStringLiteral("%1 bei: %2")
                                     .arg(sqlErrorText(q.lastError()),
                                          was.size() > 100 ? was.left(100) + QStringLiteral(" ...") : was),
                                 q.lastError().nativeErrorCode());
        }
    }
    q.finish();
    tx.commit();
}

namespace {

// Splits the inside of a CREATE TABLE at its top-level commas.
QStringList spaltenteile(const QString &innen)
{
    // Tracks bracket depth and quotes, so "a INT, b NUMERIC(10,2), CONSTRAINT pk PRIMARY KEY (a,
    // b)" yields three parts.
    QStringList teile;
    int tiefe = 0;
    QChar quote;
    QString aktuell;
    for (const QChar c : innen) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++tiefe;
        } else if (c == QLatin1Char(')')) {
            --tiefe;
        } else if (c == QLatin1Char(',') && tiefe == 0) {
            teile << aktuell.trimmed();
            aktuell.clear();
            continue;
        }
        aktuell += c;
    }
    // The part after the last comma, unless it is blank.
    if (!aktuell.trimmed().isEmpty())
        teile << aktuell.trimmed();
    return teile;
}

} // namespace

QStringList ServerSkript(const QString &schema)
{
    // Matches a whole CREATE TABLE statement: the table name and everything between the first "("
    // and the last ")".
    static const QRegularExpression tabelleRe(QStringLiteral(R"(^\s*CREATE\s+TABLE\s+(\w+)\s*\((.*)\)\s*$)"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
    // Type rewrites for the server: TEXT with COLLATE NOCASE, with or without MEMO and a length,
    // becomes citext, DATETIME becomes timestamp(0) and DOUBLE becomes double precision.
    static const QList<QPair<QRegularExpression, QString>> typen{
        {QRegularExpression(QStringLiteral(R"(\b(?:MEMO\s+)?TEXT\s*(?:\(\s*\d+\s*\))?\s+COLLATE\s+NOCASE\b)"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("citext")},
        {QRegularExpression(QStringLiteral(R"(\bDATETIME\b)"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("timestamp(0)")},
        {QRegularExpression(QStringLiteral(R"(\bDOUBLE\b)"), QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("double precision")},
    };
    QStringList out;
    for (const QString &st : SkriptZerlegen(schema)) {
        const QRegularExpressionMatch m = tabelleRe.match(st);
        if (!m.hasMatch()) {
            // Anything but a CREATE TABLE, such as an index, goes to the server unchanged.
            out << st;
            continue;
        }
        QStringList teile;
        for (QString teil : spaltenteile(m.captured(2))) {
            // the declared type follows the name; constraint texts stay as written
            const qsizetype nameEnde = teil.indexOf(QRegularExpression(QStringLiteral("\\s")));
            if (nameEnde > 0) {
                // Only the text between the name and a CONSTRAINT clause is rewritten: "Name
                // TEXT(40) COLLATE NOCASE NOT NULL" becomes "Name citext NOT NULL".
                const qsizetype check = teil.indexOf(QLatin1String("CONSTRAINT"), 0, Qt::CaseInsensitive);
                QString typ = teil.mid(nameEnde, check < 0 ? -1 : check - nameEnde);
                for (const auto &[re, ersatz] : typen)
                    typ.replace(re, ersatz);
                teil = teil.left(nameEnde) + typ + (check < 0 ? QString() : teil.mid(check));
            }
            teile << teil;
        }
        out << QStringLiteral("CREATE TABLE %1 (\n    %2\n)")
                   .arg(m.captured(1), teile.join(QStringLiteral(",\n    ")));
    }
    return out;
}

QStringList Tabellen(QSqlDatabase db)
{
    QStringList t;
    for (const QString &n : db.tables(QSql::Tables))
        t << n.toLower();
    return t;
}

void ServerAnlegen(QSqlDatabase db)
{
    // Only an empty database is accepted; the schema is never applied on top of existing tables.
    if (!Tabellen(db).isEmpty())
        throw TvxError(QStringLiteral("Die Serverdatenbank %1 ist nicht leer.").arg(db.databaseName()));
    TransactionGuard tx(db);
    QSqlQuery q(db);
    // installed by the administrator or by the owner of the database
    if (!q.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")))
        throw EDatabaseError(QStringLiteral("Die Erweiterung citext fehlt auf dem Server: %1")
                                 .arg(sqlErrorText(q.lastError())));
    for (const QString &st : ServerSkript(HauptSchemaSql())) {
        if (!q.exec(st))
            throw EDatabaseError(
                QStringLiteral("%1 bei: %2").arg(sqlErrorText(q.lastError()), st.simplified().left(100)),
                q.lastError().nativeErrorCode());
    }
    // keys of the preview rows (see NeueIdVorschau)
    if (!q.exec(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS artikelpositionenvorschau_schluessel")))
        throw EDatabaseError(sqlErrorText(q.lastError()));
    q.finish();
    // The whole build shares one transaction, committed after the summary is set up.
    UebersichtEinrichten(db);
    tx.commit();
}

QStringList SchemaNachziehen(QSqlDatabase db, const QString &schema)
{
    // the server is built complete by ServerAnlegen; later columns would go
    // through the server's own migration
    if (isPostgres(db))
        return {};

    static const QRegularExpression tabelleRe(QStringLiteral(R"(^\s*CREATE\s+TABLE\s+(\w+)\s*\((.*)\)\s*$)"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
    // Column parts starting with these words are table constraints, not columns.
    static const QStringList keineSpalte{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                         QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                                         QStringLiteral("FOREIGN")};
    static const QRegularExpression indexRe(QStringLiteral(R"(^\s*CREATE\s+INDEX\s+(\w+)\s+ON\s+(\w+)\s*\()"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList fehlende, befehle;
    const QStringList vorhandeneTabellen = db.tables();
    QSet<QString> vorhandeneIndizes;
    {
        QSqlQuery q(db);
        // Existing index names, in lower case for comparison.
        execQuery(q, QStringLiteral("select name from sqlite_master where type = 'index'"));
        while (q.next())
            vorhandeneIndizes.insert(q.value(0).toString().toLower());
        q.finish();
    }
    for (const QString &st : SkriptZerlegen(schema)) {
        // plain indexes only: a unique one could fail on the rows of an old file
        const QRegularExpressionMatch ix = indexRe.match(st);
        if (ix.hasMatch()) {
            // An index is added only when its table exists and no index of that name does,
            // compared without regard to case.
            if (vorhandeneTabellen.contains(ix.captured(2), Qt::CaseInsensitive)
                && !vorhandeneIndizes.contains(ix.captured(1).toLower())) {
                fehlende << ix.captured(1);
                befehle << st;
            }
            continue;
        }
        const QRegularExpressionMatch m = tabelleRe.match(st);
        if (!m.hasMatch())
            continue;
        const QString tabelle = m.captured(1);
        // Tables missing from the file are left out; only columns of existing tables are added.
        if (!vorhandeneTabellen.contains(tabelle, Qt::CaseInsensitive))
            continue;
        QSet<QString> da;
        {
            QSqlQuery info(db);
            execQuery(info, QStringLiteral("PRAGMA table_info(%1)").arg(tabelle));
            // Column 1 of table_info is the column name.
            while (info.next())
                da.insert(info.value(1).toString().toLower());
            info.finish();
        }
        for (const QString &teil : spaltenteile(m.captured(2))) {
            const QString name = teil.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
            if (name.isEmpty() || keineSpalte.contains(name.toUpper()) || da.contains(name.toLower()))
                continue;
            fehlende << tabelle + QLatin1Char('.') + name;
            // The column is added with its full definition from the script.
            befehle << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(tabelle, teil);
        }
    }
    // With nothing missing, no transaction is started.
    if (befehle.isEmpty())
        return fehlende;
    TransactionGuard tx(db);
    QSqlQuery q(db);
    // All additions are committed together after the last one succeeds; the first failing command
    // stops the run with its text.
    for (const QString &b : std::as_const(befehle)) {
        if (!q.exec(b))
            throw EDatabaseError(
                QStringLiteral("Die Datenbank konnte nicht auf den neuen Stand gebracht werden: "
                               "%1 bei: %2")
                    .arg(sqlErrorText(q.lastError()), b.simplified().left(120)),
                q.lastError().nativeErrorCode());
    }
    q.finish();
    tx.commit();
    return fehlende;
}

void DateiAnlegen(const QString &datei, const QString &passwort, const QString &schema, const QString &daten,
                  const QDate &heute)
{
    // An existing file is never overwritten here.
    if (QFileInfo::exists(datei))
        throw TvxError(
            QStringLiteral("Die Datei %1 ist schon vorhanden.").arg(QDir::toNativeSeparators(datei)));
    try {
        // The connection lives only in this block, so it is closed before the catch removes a
        // half-built file and before the permissions change.
        Bauverbindung v(datei, passwort);
        SkriptAusfuehren(v.db(), schema, heute);
        // before the data, so the triggers keep the summary from the first row on
        UebersichtEinrichten(v.db());
        if (!daten.isEmpty())
            SkriptAusfuehren(v.db(), daten, heute);
    } catch (...) {
        entfernen(datei);
        throw;
    }
    // Owner read and write only, set once the file is complete.
    QFile::setPermissions(datei, QFile::ReadOwner | QFile::WriteOwner);
}

static QString GrundbestandSql()
{
    // The base stock: group 1 for customers and for articles, and customer 0 named 'Barverkauf /
    // Einmalkunde'; the ":heute" inside datetime() is replaced by SkriptAusfuehren. The picker's
    // customer query leaves out customer 0.
    return QStringLiteral(
        "INSERT INTO Kundengruppen (Kundengruppe, Name_KG) VALUES (1, 'Allgemein');\n"
        "INSERT INTO Artikelgruppen (Artikelgruppe, Name_AG) VALUES (1, 'Allgemein');\n"
        "INSERT INTO Kundenstamm (Firma, Kunde, Kundengruppe, Name_KU, Zusatzname_KU, Anrede, Titel, "
        "Strasse_Hnr, "
        "PLZ, Ort, Land, Suchbegriff, Markierung, MWST, InnerGemLieferung, Skontotage, Skontoprozent, "
        "Nettotage, "
        "Rabatt, Preisliste, Zahlschein, Skonto, Mahnung, Uebersetzung, Bruttobetraganzeigen, Sichtbar, "
        "BenutzerSession, Anlagedatum)\n"
        "    VALUES (1, 0, 1, 'Barverkauf / Einmalkunde', '', '', '', '', '', '', '', 'Barverkauf / "
        "Einmalk', 0, 1, "
        "0, 0, 0.0, 0, 0.0, 1, 0, 1, 1, 0, 0, 1, '', datetime(:heute));\n");
}

Anlagebericht DatenbankenAnlegen(const QString &ordner, Inhalt inhalt, bool ueberschreiben,
                                 const QDate &heute, const QString &passwort)
{
    const QFileInfo oi(ordner);
    if (!oi.isDir())
        throw TvxError(
            QStringLiteral("Der Ordner %1 ist nicht vorhanden.").arg(QDir::toNativeSeparators(ordner)));
    const QDir dir(oi.absoluteFilePath());

    struct Ziel {
        QString name, passwort, schema, daten, pfad, temp;
    };
    // The main file gets test data, the base stock or no rows, as inhalt says; the local file gets
    // only its schema.
    QList<Ziel> ziele{
        {HauptDatei,
         passwort,
         HauptSchemaSql(),
         inhalt == Inhalt::Testdaten      ? TestdatenSql()
         : inhalt == Inhalt::Grundbestand ? GrundbestandSql()
                                          : QString(),
         {},
         {}},
        {LokalDatei, passwort, LokalSchemaSql(), QString(), {}, {}},
    };

    Anlagebericht bericht;
    // Pointers into ziele, which is not resized afterwards, so they stay valid.
    QList<Ziel *> bauen;
    for (Ziel &z : ziele) {
        z.pfad = dir.filePath(z.name);
        const QFileInfo fi(z.pfad);
        // isSymLink also catches a link whose target is gone, for which exists() is false.
        if (fi.exists() || fi.isSymLink()) {
            if (!ueberschreiben) {
                bericht.beibehalten << z.name;
                continue;
            }
            // With ueberschreiben, a directory at the path stops the whole run before anything is
            // built.
            if (fi.isDir())
                throw TvxError(QStringLiteral("%1 ist ein Ordner und wird nicht ersetzt.")
                                   .arg(QDir::toNativeSeparators(z.pfad)));
        }
        z.temp = tempName(dir.path(), z.name);
        bauen << &z;
    }

    // build everything first; only complete files take the real names
    try {
        for (Ziel *z : std::as_const(bauen))
            DateiAnlegen(z->temp, z->passwort, z->schema, z->daten, heute);
    } catch (...) {
        // Any failure removes the temporary files of every target, built or not.
        for (Ziel *z : std::as_const(bauen))
            entfernen(z->temp);
        throw;
    }
    for (int i = 0; i < bauen.size(); ++i) {
        Ziel *z = bauen[i];
        try {
            umbenennen(z->temp, z->pfad);
        } catch (...) {
            // A failed rename removes this and all later temporary files; files renamed before
            // keep their real names.
            for (int j = i; j < bauen.size(); ++j)
                entfernen(bauen[j]->temp);
            throw;
        }
        // a journal left by the replaced file must not be replayed into the new one
        QFile::remove(z->pfad + QStringLiteral("-journal"));
        bericht.angelegt << z->name;
    }
    return bericht;
}

} // namespace Datenbank
