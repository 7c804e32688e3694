#pragma once
// The PostgreSQL server behind the same QtSql API as the database file
// (Qt's QPSQL driver). Dialect differences the callers need are here: opening
// with the server's own message on failure, the transaction state, and the
// lock that serialises "largest plus one" among several writers.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

struct PgZugang {
    QString host;
    int port = 5432;
    QString datenbank;
    QString benutzer;
};

// Opens (adding when missing) a QPSQL connection; the session uses the local
// time zone, so timestamps read and written mean the wall-clock time as on the
// file. Throws EDatabaseError with the server's message (host, port, cause);
// the password is kept nowhere after the open.
QSqlDatabase openPostgres(const QString &connectionName, const PgZugang &zugang, const QString &password);

bool isPostgres(const QSqlDatabase &db);

// A table name as the driver's catalogue look-ups (record(), primaryIndex())
// need it: the server folds unquoted names to lower case, the QPSQL look-up
// does not.
QString katalogName(const QSqlDatabase &db, const QString &tabelle);

// Transaction state of a server connection (libpq's own view, so a BEGIN typed
// into the SQL console counts too).
bool pgInTransaction(const QSqlDatabase &db);

// Whether a statement returns rows, told by the server without running it
// (as the file's prepared statement tells its column count). Throws
// EDatabaseError with the server's message when it cannot be prepared.
bool pgLiefertZeilen(const QSqlDatabase &db, const QString &sql);

// Serialises one numbering among all connections to the server until the
// transaction ends (commit, rollback or the connection's death). Must be called
// inside a transaction. On the file nothing is needed: its write transactions
// already exclude each other. Throws EDatabaseError.
enum class Nummernkreis : int { Rechnung = 1, Schluessel = 2 };
void nummernSperren(const QSqlDatabase &db, Nummernkreis kreis, qint64 schluessel);
// A key for a table name that is the same in every process.
qint64 tabellenSchluessel(const QString &tabelle);

// Rows into a server table by COPY ... FROM STDIN on the connection (inside its
// transaction, if one is open): one stream instead of a round trip per row.
// naechste fills the values of the next row in the order of spalten and
// returns false after the last. Values are written as the server reads its
// text input: date-times as wall-clock time, numbers in full precision.
// Throws EDatabaseError with the server's message. Returns the rows written.
qint64 pgKopieren(const QSqlDatabase &db, const QString &tabelle, const QStringList &spalten,
                  const std::function<bool(QVariantList &werte)> &naechste);
