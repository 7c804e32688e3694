/*
 * Turns every QtSql failure into an EDatabaseError carrying the driver's and the database's texts,
 * and builds small pieces of SQL text. encryptPlainDatabase uses openSqlCipher twice: first on the
 * plain file, to export into a keyed copy beside it, then on the copy, to check it before the copy
 * replaces the file. TransactionGuard asks inTransaction, which serves both PostgreSQL and
 * SQLCipher connections, whether a transaction is already open, and only a guard that began one
 * ever ends it.
 */
#include "platform/sql/sqlutil.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlcipherdriver.h"
#include "platform/sql/pgsql.h"
#include "platform/core/safefile.h"
#include <QFile>
#include <QSqlError>

// Joins both texts as "driver (database)", for example "Unable to execute statement (no such
// table: x)"; when one is empty, only the other is returned.
QString sqlErrorText(const QSqlError &e)
{
    const QString db = e.databaseText().trimmed();
    const QString drv = e.driverText().trimmed();
    if (db.isEmpty())
        return drv;
    if (drv.isEmpty())
        return db;
    return drv + QStringLiteral(" (") + db + QLatin1Char(')');
}

// For n = 3 this yields "?, ?, ?", seven characters, which is what 3 * n - 2 reserves; n of zero
// or less yields an empty text.
QString sqlPlaceholders(int n)
{
    QString s;
    s.reserve(qMax(0, 3 * n - 2));
    for (int i = 0; i < n; ++i)
        s += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return s;
}

QString sqlStringLiteral(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

static EDatabaseError dbError(const QSqlError &e)
{
    return EDatabaseError(sqlErrorText(e), e.nativeErrorCode());
}

QSqlDatabase openSqlCipher(const QString &connectionName, const QString &file, const QString &password,
                           bool create)
{
    // An existing connection of that name is reused without opening it, so the file, password and
    // options set below replace the earlier ones.
    QSqlDatabase db = QSqlDatabase::contains(connectionName) ? QSqlDatabase::database(connectionName, false)
                                                             : SqlCipherDriver::addDatabase(connectionName);
    db.setDatabaseName(file);
    db.setPassword(password);
    db.setConnectOptions(create ? QStringLiteral("TVX_CREATE") : QString());
    if (!db.open())
        throw dbError(db.lastError());
    return db;
}

bool isPlainDatabase(const QString &file)
{
    QFile f(file);
    // A plain SQLite file starts with the 15 header characters and a zero byte, which the length
    // 16 includes; an encrypted, shorter or unreadable file yields false.
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

void encryptPlainDatabase(const QString &file, const QString &password)
{
    QString temp;
    try {
        temp = SafeFile::createTemp(file);
    } catch (const TvxError &e) {
        throw EDatabaseError(e.text());
    }
    // One connection name serves both steps. aufraeumen closes and removes it before the reopen
    // and before the rename, and the inner braces end every handle first.
    const QString name = QStringLiteral("tvx_verschluesseln");
    auto aufraeumen = [&] {
        if (QSqlDatabase::contains(name)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    };
    try {
        {
            QSqlDatabase db = openSqlCipher(name, file);
            // bound, so the key never appears in a statement text or its error
            QSqlQuery q =
                prepareQuery(db, QStringLiteral("ATTACH DATABASE :datei AS tvx_neu KEY :schluessel"));
            q.bindValue(QStringLiteral(":datei"), temp);
            q.bindValue(QStringLiteral(":schluessel"), password);
            execQuery(q);
            QSqlQuery e(db);
            // the encrypted copy is a new file: new files have 4 KiB pages
            execQuery(e, QStringLiteral("PRAGMA tvx_neu.cipher_page_size = 4096"));
            execQuery(e, QStringLiteral("SELECT sqlcipher_export('tvx_neu')"));
            // Finishing the export query leaves no active statement on the attached copy when it
            // is detached.
            e.finish();
            execQuery(e, QStringLiteral("DETACH DATABASE tvx_neu"));
        }
        aufraeumen();
        {
            // the copy must open with the key before it replaces anything
            QSqlDatabase db = openSqlCipher(name, temp, password);
            QSqlQuery q(db);
            execQuery(q, QStringLiteral("PRAGMA quick_check"));
            if (!q.next() || q.value(0).toString() != QLatin1String("ok"))
                throw EDatabaseError(
                    "pf_20", QStringLiteral("Die verschlüsselte Kopie von %1 ist fehlerhaft."), {file});
        }
        aufraeumen();
        // Reached only after the copy passed quick_check; any exception removes the temporary copy
        // and leaves the plain original untouched.
        SafeFile::commit(temp, file);
    } catch (const EDatabaseError &) {
        aufraeumen();
        QFile::remove(temp);
        throw;
    } catch (const TvxError &e) {
        aufraeumen();
        QFile::remove(temp);
        throw EDatabaseError(e.text());
    }
}

QSqlQuery prepareQuery(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw dbError(q.lastError());
    return q;
}

void execQuery(QSqlQuery &q)
{
    if (!q.exec())
        throw dbError(q.lastError());
}

void execQuery(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw dbError(q.lastError());
}

int execSql(const QSqlDatabase &db, const QString &sql, const QVariantMap &params)
{
    QSqlQuery q = prepareQuery(db, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(),
                    it.value());
    execQuery(q);
    return q.numRowsAffected();
}

bool inTransaction(const QSqlDatabase &db)
{
    if (isPostgres(db))
        return pgInTransaction(db);
    auto *drv = qobject_cast<SqlCipherDriver *>(db.driver());
    return drv && drv->inTransaction();
}

TransactionGuard::TransactionGuard(QSqlDatabase db) : m_db(db)
{
    // Inside a transaction that is already open, the guard neither begins nor ends anything, so a
    // nested guard leaves the outer one in charge.
    if (!inTransaction(m_db)) {
        if (!m_db.transaction())
            throw dbError(m_db.lastError());
        m_owner = true;
    }
}

TransactionGuard::~TransactionGuard() { rollback(); }

void TransactionGuard::commit()
{
    if (!m_owner || m_done)
        return;
    if (!m_db.commit())
        throw dbError(m_db.lastError());
    // Set only after a successful commit, so after a failed commit the destructor still rolls
    // back.
    m_done = true;
}

void TransactionGuard::rollback()
{
    if (!m_owner || m_done)
        return;
    // Marked done first, so the rollback runs once; a transaction that has already ended is not
    // rolled back again.
    m_done = true;
    if (inTransaction(m_db))
        m_db.rollback();
}
