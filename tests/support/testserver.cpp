/*
 * Gives each test its own PostgreSQL database on the test server. The database is named from the
 * process id and a counter, and is created and dropped over a short-lived connection to the
 * set-up's own database. Connections opened on it through oeffnen() are remembered, so the
 * destructor can close and remove them before dropping. ausDatei() fills it from a SQLCipher main
 * file in one transaction.
 */
#include "tests/support/testserver.h"

#include "data/datenbankanlage.h"
#include "data/u_serverumzug.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlutil.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <atomic>

namespace {
// Counts instances within the process, so two servers in one run get distinct names, e.g.
// tvx_test_4711_1 and tvx_test_4711_2.
std::atomic<int> g_nr{0};
}

bool TestServer::vorhanden() { return qEnvironmentVariableIsSet("TVX_PG_HOST"); }

QString TestServer::passwort() { return qEnvironmentVariable("TVX_PG_PASSWORT"); }

PgZugang TestServer::verwaltung()
{
    PgZugang z;
    z.host = qEnvironmentVariable("TVX_PG_HOST");
    z.port = qEnvironmentVariableIntValue("TVX_PG_PORT");
    z.benutzer = qEnvironmentVariable("TVX_PG_BENUTZER");
    z.datenbank = qEnvironmentVariable("TVX_PG_DATENBANK");
    return z;
}

TestServer::TestServer()
{
    if (!vorhanden())
        throw TvxError(QStringLiteral("Kein Testserver (TVX_PG_HOST fehlt)."));
    m_datenbank = QStringLiteral("tvx_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++g_nr);
    const QString name = QStringLiteral("tvx_testserver_verwaltung");
    {
        QSqlDatabase db = openPostgres(name, verwaltung(), passwort());
        QSqlQuery q(db);
        // A leftover database of that name is dropped first. Plain exec means a failure here is
        // ignored; the CREATE that follows must succeed.
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_datenbank));
        // empty: citext is a trusted extension, its owner creates it with the schema
        execQuery(q, QStringLiteral("CREATE DATABASE %1").arg(m_datenbank));
        q.finish();
        db.close();
    }
    // Removed only after the block, once db and q no longer hold the connection.
    QSqlDatabase::removeDatabase(name);
}

TestServer::~TestServer()
{
    // Every connection opened through oeffnen() is closed before the drop.
    for (const QString &n : std::as_const(m_verbindungen)) {
        QSqlDatabase::database(n, false).close();
        QSqlDatabase::removeDatabase(n);
    }
    const QString name = QStringLiteral("tvx_testserver_verwaltung");
    // WITH (FORCE) also ends sessions still on the database. Errors are swallowed, so the
    // destructor never throws.
    try {
        QSqlDatabase db = openPostgres(name, verwaltung(), passwort());
        QSqlQuery q(db);
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_datenbank));
        q.finish();
        db.close();
    } catch (...) {
    }
    QSqlDatabase::removeDatabase(name);
}

PgZugang TestServer::zugang() const
{
    PgZugang z = verwaltung();
    z.datenbank = m_datenbank;
    return z;
}

QString TestServer::angabe() const
{
    const PgZugang z = zugang();
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
        .arg(z.host)
        .arg(z.port)
        .arg(z.datenbank, z.benutzer);
}

QSqlDatabase TestServer::oeffnen(const QString &name)
{
    // A name opened twice is recorded once, so the destructor removes it once.
    if (!m_verbindungen.contains(name))
        m_verbindungen << name;
    return openPostgres(name, zugang(), passwort());
}

void TestServer::ausDatei(const QString &datei, const QString &kennwort)
{
    const QString dateiName = QStringLiteral("tvx_testserver_datei");
    {
        QSqlDatabase quelle =
            openSqlCipher(dateiName, datei, kennwort.isEmpty() ? Datenbank::Passwort : kennwort);
        QSqlDatabase ziel = oeffnen(QStringLiteral("tvx_testserver_laden"));
        // Schema and rows commit together; an exception before commit() hands the transaction back
        // to TransactionGuard.
        TransactionGuard tx(ziel);
        Datenbank::ServerAnlegen(ziel);
        Datenbank::DatenbankKopieren(quelle, ziel);
        tx.commit();
        quelle.close();
    }
    QSqlDatabase::removeDatabase(dateiName);
}
