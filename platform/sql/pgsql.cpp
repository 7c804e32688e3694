/*
 * Opens QPSQL connections with fixed session settings, then works past Qt on the libpq connection
 * underneath to stream rows with COPY, read the transaction state, take transaction-scoped
 * advisory locks and ask the server whether a statement returns rows. Each libpq-level function
 * gets its connection from verbindung, which yields null for anything but an open QPSQL
 * connection; callers turn that into false or an error. pgKopieren reads every pending result on
 * each path it ends by, so the connection is not left in the copy state. nummernSperren relies on
 * pgInTransaction and refuses to lock outside a transaction.
 */
#include "platform/sql/pgsql.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlutil.h"

#include <QCryptographicHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <cmath>

#include <libpq-fe.h>

QSqlDatabase openPostgres(const QString &connectionName, const PgZugang &z, const QString &password)
{
    // An existing connection of this name is fetched without opening it, so the settings below
    // replace its old ones.
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    // Invalid when Qt cannot load the QPSQL driver.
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
    // The session zone is the system's zone ID, so timestamps are read and written as local
    // wall-clock time.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty()) {
        // a zone name is no SQL; bound values cannot stand in SET
        QString s = QString::fromLatin1(zone);
        // Doubling each single quote keeps any quote in the zone ID inside the string literal.
        s.replace(QLatin1Char('\''), QStringLiteral("''"));
        execQuery(q, QStringLiteral("SET TIME ZONE '%1'").arg(s));
    }
    q.finish();
    return db;
}

bool isPostgres(const QSqlDatabase &db) { return db.driverName() == QLatin1String("QPSQL"); }

QString katalogName(const QSqlDatabase &db, const QString &tabelle)
{
    // For example "Kunden" becomes "kunden" on the server and stays "Kunden" on the file.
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
    // The QVariant holds the PGconn pointer itself; data() points at that pointer, so it is
    // dereferenced once.
    return *static_cast<PGconn *const *>(h.data());
}

// One value in COPY's text format.
void kopierwert(QByteArray &out, const QVariant &v)
{
    if (v.isNull()) {
        // \N is COPY's null marker in text format.
        out += "\\N";
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        out += QByteArray::number(v.toLongLong());
        return;
    case QMetaType::Bool:
        out += v.toBool() ? '1' : '0';
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d))
            out += "NaN";
        else if (std::isinf(d))
            out += d > 0 ? "Infinity" : "-Infinity";
        else
            out += QByteArray::number(d, 'g', 17);
        return;
    }
    case QMetaType::QDateTime:
        // No zone suffix is written: the server reads the text in the session zone set in
        // openPostgres.
        out += v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        return;
    case QMetaType::QDate:
        out += v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        return;
    case QMetaType::QByteArray:
        // COPY unescapes once, so the bytea hex prefix needs a doubled backslash: bytes 01 FF go
        // out as \\x01ff.
        out += "\\\\x" + v.toByteArray().toHex();
        return;
    default:
        break;
    }
    // Any other type is written as UTF-8 text; backslash, tab, newline and carriage return are
    // escaped, since COPY would otherwise read them as escapes, column or row separators.
    const QByteArray text = v.toString().toUtf8();
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}
} // namespace

qint64 pgKopieren(const QSqlDatabase &db, const QString &tabelle, const QStringList &spalten,
                  const std::function<bool(QVariantList &werte)> &naechste)
{
    PGconn *conn = verbindung(db);
    if (!conn)
        throw EDatabaseError(QStringLiteral("Interner Fehler: keine Serververbindung zum Kopieren."));
    // fehler turns the connection's message into an exception, frees r and reads all remaining
    // results; callers write throw fehler(...).
    auto fehler = [&](PGresult *r) {
        const QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        if (r)
            PQclear(r);
        // the connection must not stay in the copy state
        while (PGresult *rest = PQgetResult(conn))
            PQclear(rest);
        return EDatabaseError(QStringLiteral("%1: %2").arg(tabelle, text));
    };
    // names come from the catalogue of the source, never from user input
    const QByteArray befehl =
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(tabelle, spalten.join(QStringLiteral(", "))).toUtf8();
    PGresult *r = PQexec(conn, befehl.constData());
    // PGRES_COPY_IN means the server now waits for the row data.
    if (PQresultStatus(r) != PGRES_COPY_IN)
        throw fehler(r);
    PQclear(r);
    QByteArray puffer;
    // Rows are gathered and sent in pieces of at least 1 MiB, not one call per row.
    puffer.reserve(1 << 20);
    QVariantList werte;
    qint64 zeilen = 0;
    bool abgebrochen = false;
    QString abbruch;
    try {
        while (naechste(werte)) {
            for (qsizetype i = 0; i < werte.size(); ++i) {
                if (i > 0)
                    puffer += '\t';
                kopierwert(puffer, werte.at(i));
            }
            puffer += '\n';
            ++zeilen;
            if (puffer.size() >= (1 << 20)) {
                if (PQputCopyData(conn, puffer.constData(), int(puffer.size())) != 1)
                    throw fehler(nullptr);
                puffer.clear();
            }
        }
    } catch (const TvxError &e) {
        // A TvxError from inside the loop is caught so the copy can be ended before its text is
        // thrown again as EDatabaseError.
        abgebrochen = true;
        abbruch = e.text();
    }
    if (abgebrochen) {
        // ends the copy with an error: nothing of it is stored
        PQputCopyEnd(conn, "abgebrochen");
        while (PGresult *rest = PQgetResult(conn))
            PQclear(rest);
        throw EDatabaseError(abbruch);
    }
    // The short-circuit sends the end of data only after the last piece went out.
    if ((!puffer.isEmpty() && PQputCopyData(conn, puffer.constData(), int(puffer.size())) != 1)
        || PQputCopyEnd(conn, nullptr) != 1)
        throw fehler(nullptr);
    // The COPY command's own result; COMMAND_OK means the rows are stored.
    r = PQgetResult(conn);
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        throw fehler(r);
    PQclear(r);
    while (PGresult *rest = PQgetResult(conn))
        PQclear(rest);
    return zeilen;
}

bool pgInTransaction(const QSqlDatabase &db)
{
    PGconn *conn = verbindung(db);
    if (!conn)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(conn);
    // ACTIVE (a command in progress) and INERROR count as inside a transaction; IDLE and UNKNOWN
    // give false.
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

qint64 tabellenSchluessel(const QString &tabelle)
{
    // Lower-casing first makes "Kunden" and "KUNDEN" share a key; the first four hash bytes, read
    // big-endian and masked, give a value from 0 to 2^31-1.
    const QByteArray h = QCryptographicHash::hash(tabelle.toLower().toUtf8(), QCryptographicHash::Sha1);
    // 31 bits: the two-key form of the lock takes int4 values
    return (quint32(uchar(h[0])) << 24 | quint32(uchar(h[1])) << 16 | quint32(uchar(h[2])) << 8 | uchar(h[3]))
           & 0x7fffffff;
}

void nummernSperren(const QSqlDatabase &db, Nummernkreis kreis, qint64 schluessel)
{
    if (!isPostgres(db))
        return;
    // An xact lock taken without a transaction would be released at the end of the statement's own
    // implicit transaction.
    if (!pgInTransaction(db))
        throw EDatabaseError("pf_102",
                             QStringLiteral("Interner Fehler: Nummernsperre außerhalb einer Transaktion."));
    // one 64-bit key: the kind in the upper half, company/period or table below
    QSqlQuery q = prepareQuery(db, QStringLiteral("SELECT pg_advisory_xact_lock(:k)"));
    // A key below 2^31 leaves the upper bits to kreis: Schluessel (2) and key k give
    // 0x0002000000000000 ^ k.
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
    // The statement is only prepared and described, never executed; more than zero result fields
    // means it returns rows, as SELECT does and an UPDATE without RETURNING does not.
    PQclear(pruefen(PQprepare(conn, "", sql.toUtf8().constData(), 0, nullptr)));
    PGresult *r = pruefen(PQdescribePrepared(conn, ""));
    const bool zeilen = PQnfields(r) > 0;
    PQclear(r);
    return zeilen;
}
