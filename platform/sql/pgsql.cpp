#include "platform/sql/pgsql.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlutil.h"

#include <QCryptographicHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <libpq-fe.h>

QSqlDatabase openPostgres(const QString &connectionName, const PgZugang &z, const QString &password)
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    if (!db.isValid())
        throw EDatabaseError("pf_100",
                             QStringLiteral("Der PostgreSQL-Treiber von Qt (QPSQL) ist nicht installiert."));
    db.setHostName(z.host);
    db.setPort(z.port);
    db.setDatabaseName(z.datenbank);
    db.setUserName(z.benutzer);
    db.setPassword(password);
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=torvanex"));
    const bool ok = db.open();
    db.setPassword(QString());
    if (!ok) {
        // libpq names host, port and cause; the password never appears in it
        const QString text = sqlErrorText(db.lastError());
        throw EDatabaseError(
            "pf_101", QStringLiteral("Der Datenbankserver %1:%2 (Datenbank %3) ist nicht erreichbar: %4"),
            {z.host, QString::number(z.port), z.datenbank, text}, db.lastError().nativeErrorCode());
    }
    QSqlQuery q(db);
    // notices (long constraint names shortened, "already exists") are no news
    execQuery(q, QStringLiteral("SET client_min_messages = warning"));
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty()) {
        // a zone name is no SQL; bound values cannot stand in SET
        QString s = QString::fromLatin1(zone);
        s.replace(QLatin1Char('\''), QStringLiteral("''"));
        execQuery(q, QStringLiteral("SET TIME ZONE '%1'").arg(s));
    }
    q.finish();
    return db;
}

bool isPostgres(const QSqlDatabase &db) { return db.driverName() == QLatin1String("QPSQL"); }

QString katalogName(const QSqlDatabase &db, const QString &tabelle)
{
    return isPostgres(db) ? tabelle.toLower() : tabelle;
}

namespace {

PGconn *verbindung(const QSqlDatabase &db)
{
    if (!isPostgres(db) || !db.isOpen())
        return nullptr;
    const QVariant h = db.driver()->handle();
    // Qt names the type by libpq's struct tag
    if (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(h.data());
}

} // namespace

bool pgInTransaction(const QSqlDatabase &db)
{
    PGconn *conn = verbindung(db);
    if (!conn)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

qint64 tabellenSchluessel(const QString &tabelle)
{
    const QByteArray h = QCryptographicHash::hash(tabelle.toLower().toUtf8(), QCryptographicHash::Sha1);
    // 31 bits: the two-key form of the lock takes int4 values
    return (quint32(uchar(h[0])) << 24 | quint32(uchar(h[1])) << 16 | quint32(uchar(h[2])) << 8 | uchar(h[3]))
           & 0x7fffffff;
}

void nummernSperren(const QSqlDatabase &db, Nummernkreis kreis, qint64 schluessel)
{
    if (!isPostgres(db))
        return;
    if (!pgInTransaction(db))
        throw EDatabaseError("pf_102",
                             QStringLiteral("Interner Fehler: Nummernsperre außerhalb einer Transaktion."));
    // one 64-bit key: the kind in the upper half, company/period or table below
    QSqlQuery q = prepareQuery(db, QStringLiteral("SELECT pg_advisory_xact_lock(:k)"));
    q.bindValue(QStringLiteral(":k"), (qint64(kreis) << 48) ^ schluessel);
    execQuery(q);
    q.finish();
}

bool pgLiefertZeilen(const QSqlDatabase &db, const QString &sql)
{
    PGconn *conn = verbindung(db);
    if (!conn)
        throw EDatabaseError(QStringLiteral("Die Datenbankverbindung ist nicht geöffnet"));
    // the unnamed statement: Qt's driver names its own, so none is replaced
    auto pruefen = [](PGresult *r) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            const QString text = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
            throw EDatabaseError(text);
        }
        return r;
    };
    PQclear(pruefen(PQprepare(conn, "", sql.toUtf8().constData(), 0, nullptr)));
    PGresult *r = pruefen(PQdescribePrepared(conn, ""));
    const bool zeilen = PQnfields(r) > 0;
    PQclear(r);
    return zeilen;
}
