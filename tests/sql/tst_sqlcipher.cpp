/*
 * Exercises an encrypted SQLite driver for Qt SQL together with its helpers: openSqlCipher,
 * execSql, execQuery and prepareQuery for connections and statements, TransactionGuard for
 * transactions, Clock for the current time, and encryptPlainDatabase. Each test makes its own
 * database file in one temporary directory through makeDb, which creates table T with one column
 * of each declared kind. Each connection gets a fresh name from a counter, so no name is
 * registered twice. Failed opens go through expectOpenFails, which also checks that the file's
 * bytes stay unchanged, and some tests use the SQLite C API directly to write or read files as a
 * separate program would.
 */
#include "platform/core/clock.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlcipherdriver.h"
#include "platform/sql/sqlutil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <cstring>

class TestSqlCipher : public QObject {
    Q_OBJECT
private:
    // Shared by all tests, which use distinct file names; QTemporaryDir removes it with the test
    // object.
    QTemporaryDir m_dir;
    // Only ever grows, so newName never returns a connection name already used in this run.
    int m_counter = 0;

    QString newName() { return QStringLiteral("c%1").arg(++m_counter); }
    QString path(const QString &f) const { return m_dir.filePath(f); }

    // a keyed file with one table of every declared kind
    QString makeDb(const QString &file, const QString &password)
    {
        const QString name = newName();
        {
            // The inner scope destroys this handle before removeDatabase, which expects no handle
            // to the connection to remain.
            QSqlDatabase db = openSqlCipher(name, path(file), password, true);
            // N's CHECK limits it to 10 characters (used by errorsCarrySqliteTextAndCode), and its
            // declared length 10 shows up in field metadata. NOCASE makes = ignore case in
            // likeIgnoresCaseOfEveryLetter.
            execSql(db, QStringLiteral("CREATE TABLE T (I INTEGER, S SMALLINT, D DOUBLE, W DATETIME, "
                                       "N TEXT(10) COLLATE NOCASE CHECK (length(N) <= 10), M MEMO, B BLOB)"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        // An empty password yields an unencrypted file, as plainFileWithoutPassword checks.
        return path(file);
    }

    // The SHA-256 of an existing empty file is still a non-empty hash, so expectOpenFails compares
    // such a file rather than treating it as absent.
    static QByteArray hashOf(const QString &file)
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    // opening must fail with the given SQLite code and leave the file unchanged
    void expectOpenFails(const QString &file, const QString &password, const QString &code)
    {
        // An empty value means no file existed; the failed open must then not create one.
        const QByteArray before = QFile::exists(file) ? hashOf(file) : QByteArray();
        const QString name = newName();
        {
            QSqlDatabase db = SqlCipherDriver::addDatabase(name);
            db.setDatabaseName(file);
            db.setPassword(password);
            QVERIFY(!db.open());
            // The native code is the SQLite result code: below, 26 is SQLITE_NOTADB, 14 is
            // SQLITE_CANTOPEN and 8 is SQLITE_READONLY.
            QCOMPARE(db.lastError().nativeErrorCode(), code);
            QVERIFY2(!db.lastError().driverText().isEmpty(), "error must explain itself");
            // The driver text must name the file by its file name.
            QVERIFY(db.lastError().driverText().contains(QFileInfo(file).fileName()));
        }
        QSqlDatabase::removeDatabase(name);
        if (!before.isEmpty())
            QCOMPARE(hashOf(file), before);
        else
            QVERIFY2(!QFile::exists(file), "a failed open must not create a file");
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Stores the maximum int, a negative SMALLINT, a double that binary cannot hold exactly, a
    // date-time, non-ASCII text, a 5000-character MEMO and a three-byte blob that starts with a
    // zero byte. A row of nulls follows, and everything is read back with its Qt type.
    void roundTripOfEveryType()
    {
        const QString file = makeDb(QStringLiteral("types.db"), QStringLiteral("plimvad"));
        QSqlDatabase db = openSqlCipher(newName(), file, QStringLiteral("plimvad"));
        const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 7));
        QSqlQuery ins =
            prepareQuery(db, QStringLiteral("INSERT INTO T VALUES (:pi, :ps, :pd, :pw, :pn, :pm, :pb)"));
        ins.bindValue(QStringLiteral(":pi"), 2147483647);
        ins.bindValue(QStringLiteral(":ps"), -17);
        ins.bindValue(QStringLiteral(":pd"), 0.1 + 0.2);
        ins.bindValue(QStringLiteral(":pw"), when);
        ins.bindValue(QStringLiteral(":pn"), QStringLiteral("Müller ßé"));
        ins.bindValue(QStringLiteral(":pm"), QString(5000, QLatin1Char('x')));
        ins.bindValue(QStringLiteral(":pb"), QByteArray("\x00\x01\xff", 3));
        execQuery(ins);
        QCOMPARE(ins.numRowsAffected(), 1);
        // a row of nulls
        execSql(db, QStringLiteral("INSERT INTO T (I) VALUES (NULL)"));

        QSqlQuery q(db);
        // SQLite sorts NULL before any value when ascending, so with DESC the filled row comes
        // first and the null row second.
        execQuery(q, QStringLiteral("SELECT * FROM T ORDER BY I DESC"));
        QVERIFY(q.next());
        QCOMPARE(q.value(QStringLiteral("I")).metaType().id(), int(QMetaType::Int));
        QCOMPARE(q.value(QStringLiteral("i")).toInt(), 2147483647); // names without regard to case
        QCOMPARE(q.value(1).toInt(), -17);
        QCOMPARE(q.value(QStringLiteral("D")).metaType().id(), int(QMetaType::Double));
        QCOMPARE(q.value(QStringLiteral("D")).toDouble(), 0.1 + 0.2); // bit for bit
        QCOMPARE(q.value(QStringLiteral("W")).metaType().id(), int(QMetaType::QDateTime));
        QCOMPARE(q.value(QStringLiteral("W")).toDateTime(), when);
        QCOMPARE(q.value(QStringLiteral("N")).toString(), QStringLiteral("Müller ßé"));
        QCOMPARE(q.value(QStringLiteral("M")).toString().size(), 5000);
        QCOMPARE(q.value(QStringLiteral("B")).toByteArray(), QByteArray("\x00\x01\xff", 3));
        QVERIFY(q.next());
        // All seven columns of the second row must be null.
        for (int i = 0; i < 7; ++i)
            QVERIFY(q.isNull(i));
        QCOMPARE(q.value(QStringLiteral("D")).toDouble(), 0.0); // empty reads as 0
        QCOMPARE(q.value(QStringLiteral("N")).toString(), QString());
        QVERIFY(!q.next());

        const QSqlRecord rec = q.record();
        // TEXT(10) gives field length 10 in both the query record and the table record, and
        // SMALLINT maps to Int.
        QCOMPARE(rec.field(QStringLiteral("N")).length(), 10);
        QCOMPARE(rec.field(QStringLiteral("S")).metaType().id(), int(QMetaType::Int));
        QCOMPARE(db.record(QStringLiteral("T")).field(QStringLiteral("N")).length(), 10);
        QVERIFY(db.tables().contains(QStringLiteral("T")));

        // date text stored as ISO, zero date survives
        execSql(db, QStringLiteral("UPDATE T SET W = :pw WHERE I IS NULL"),
                {{QStringLiteral("pw"), QDateTime(QDate(1899, 12, 30), QTime(0, 0))}});
        execQuery(q, QStringLiteral("SELECT W, typeof(W) AS t, W AS raw FROM T WHERE I IS NULL"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        // The CAST shows the stored text itself: seconds included, with a space separator.
        execQuery(q, QStringLiteral("SELECT CAST(W AS TEXT) FROM T WHERE I IS NULL"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("1899-12-30 00:00:00"));
    }

    // Stored date texts read back as the local date-times they name, whatever
    // their form, also when the same text comes again (it is converted once).
    void datesFromText()
    {
        const QString name = newName();
        QSqlDatabase db = openSqlCipher(name, makeDb(QStringLiteral("daten.mdb"), QString()), {});
        struct Fall {
            const char *text;
            QDateTime erwartet;
        };
        const QDate tag(2024, 3, 31);
        // Each text is inserted as a string into the DATETIME column W and read back. Blanks
        // around it are tolerated, and a missing time or missing seconds become zero. A T
        // separator works, fractions of a second are dropped, 24:00 becomes midnight of the next
        // day, and an impossible day or non-digits give an invalid value. The first text comes
        // twice in a row, so a second reading of the same text is covered.
        const Fall faelle[] = {
            {"2024-03-31 13:45:07", QDateTime(tag, QTime(13, 45, 7))},
            {"2024-03-31 13:45:07", QDateTime(tag, QTime(13, 45, 7))},
            {"2024-10-27 02:30:00",
             QDateTime(QDate(2024, 10, 27), QTime(2, 30))}, // the hour that comes twice
            {"1899-12-30 00:00:00", QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
            {" 2024-03-31 13:45:07 ", QDateTime(tag, QTime(13, 45, 7))},
            {"2024-03-31 13:45", QDateTime(tag, QTime(13, 45))},
            {"2024-03-31T13:45:07", QDateTime(tag, QTime(13, 45, 7))},
            {"2024-03-31", QDateTime(tag, QTime(0, 0))},
            {"2024-03-31 13:45:07.250", QDateTime(tag, QTime(13, 45, 7))},
            {"2024-02-30 00:00:00", QDateTime()},
            {"2024-03-31 24:00:00", QDateTime(QDate(2024, 4, 1), QTime(0, 0))}, // ISO end of day
            {"2024-0a-31 13:45:07", QDateTime()},
            {"kein Datum", QDateTime()},
        };
        for (const Fall &f : faelle) {
            execSql(db, QStringLiteral("DELETE FROM T"));
            execSql(db, QStringLiteral("INSERT INTO T (W) VALUES (:w)"),
                    {{QStringLiteral("w"), QString::fromUtf8(f.text)}});
            QSqlQuery q(db);
            execQuery(q, QStringLiteral("SELECT W FROM T"));
            QVERIFY(q.next());
            // Even an unreadable text keeps the QDateTime type, but as a null value.
            QCOMPARE(q.value(0).metaType().id(), int(QMetaType::QDateTime));
            QVERIFY2(q.value(0).toDateTime() == f.erwartet, f.text);
            QCOMPARE(q.value(0).isNull(), !f.erwartet.isValid());
            QCOMPARE(q.value(0).toDateTime().timeSpec(), Qt::LocalTime);
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    // Every kind of bound value is stored in the same form whether a statement
    // runs once or again and again with some values changed: same storage
    // class, same bytes (dates as "yyyy-MM-dd HH:mm:ss", local wall time).
    void boundValuesStoredInOneForm()
    {
        const QString name = newName();
        QSqlDatabase db = openSqlCipher(name, makeDb(QStringLiteral("binden.mdb"), QStringLiteral("pw")),
                                        QStringLiteral("pw"));
        execSql(db, QStringLiteral("CREATE TABLE V (k INTEGER, v)")); // no affinity: kept as bound
        struct Fall {
            QVariant wert;
            const char *typ;
            QByteArray text; // the stored bytes (text, blob) or the integer's digits
        };
        QString geaendert = QStringLiteral("abc");
        const QString vorher = geaendert;
        geaendert[0] = QLatin1Char('X'); // detached from vorher: both must be stored as they are
        const QString lang = QString(3000, QLatin1Char('x')) + QStringLiteral("ä");
        // Expected storage: a null-typed variant of any kind stores NULL, while QString() and
        // QByteArray() store empty text and an empty blob, and bool stores 1 or 0. QDate stores
        // its midnight, milliseconds of a date-time are cut, the UTC value keeps its own clock
        // reading, years below 1000 are zero-padded, and QTime stores milliseconds.
        const QList<Fall> faelle{
            {QVariant(), "null", {}},
            {QVariant(QMetaType(QMetaType::QString)), "null", {}},
            {QVariant(QMetaType(QMetaType::QDateTime)), "null", {}},
            {QString(), "text", ""},
            {QStringLiteral(""), "text", ""},
            {QStringLiteral("Müller ßé € 😀"), "text", "Müller ßé € 😀"},
            {QString(QChar(0xD800)) + QStringLiteral("a"), "text",
             "?a"}, // a lone surrogate becomes '?', as QString::toUtf8 makes it
            {lang, "text", lang.toUtf8()},
            {vorher, "text", "abc"},
            {geaendert, "text", "Xbc"},
            {QStringLiteral("abc"), "text", "abc"},
            {42, "integer", "42"},
            {-17, "integer", "-17"},
            {int(INT_MIN), "integer", "-2147483648"},
            {qint64(9007199254740993LL), "integer", "9007199254740993"},
            {uint(4294967295U), "integer", "4294967295"},
            {true, "integer", "1"},
            {false, "integer", "0"},
            {0.1 + 0.2, "real", {}},
            {-1.0 / 3.0, "real", {}},
            {1e-300, "real", {}},
            {-0.0, "real", {}},
            {1.5f, "real", {}},
            {QDate(2024, 2, 29), "text", "2024-02-29 00:00:00"},
            {QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 999)), "text", "2024-03-05 07:08:09"},
            // a local time that does not exist (the hour skipped in spring) is no
            // valid date-time
            {QDateTime(QDate(2024, 3, 31), QTime(2, 30)), "null", {}},
            {QDateTime(QDate(2024, 10, 27), QTime(2, 30)), "text", "2024-10-27 02:30:00"},
            {QDateTime(QDate(2024, 6, 1), QTime(23, 59, 59), Qt::UTC), "text", "2024-06-01 23:59:59"},
            {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), "text", "1899-12-30 00:00:00"},
            {QDateTime(QDate(999, 1, 2), QTime(3, 4, 5)), "text", "0999-01-02 03:04:05"},
            {QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)), "text", "9999-12-31 23:59:59"},
            {QDateTime(), "null", {}},
            {QDate(), "null", {}},
            {QTime(13, 45, 7), "text", "13:45:07.000"},
            {QByteArray("\x00\x01\xff", 3), "blob", QByteArray("\x00\x01\xff", 3)},
            {QByteArray(), "blob", {}},
        };
        // k: the case; each case goes once through a statement of its own and
        // twice through one prepared statement that runs all cases in turn
        {
            // A single transaction covers every insert and is committed explicitly at the end.
            TransactionGuard tx(db);
            for (int i = 0; i < faelle.size(); ++i)
                execSql(db, QStringLiteral("INSERT INTO V (k, v) VALUES (:k, :v)"),
                        {{QStringLiteral("k"), i}, {QStringLiteral("v"), faelle[i].wert}});
            QSqlQuery ins = prepareQuery(db, QStringLiteral("INSERT INTO V (k, v) VALUES (?, ?)"));
            for (int runde = 0; runde < 2; ++runde)
                for (int i = 0; i < faelle.size(); ++i) {
                    // The second round runs in reverse, so each case follows a different
                    // predecessor than in the first round.
                    const int fall = runde == 0 ? i : int(faelle.size()) - 1 - i;
                    ins.bindValue(0, fall);
                    ins.bindValue(1, faelle[fall].wert);
                    execQuery(ins);
                    // the same values again, bound anew or left bound
                    if (fall % 3 == 0) {
                        if (fall % 2 == 0)
                            ins.bindValue(1, faelle[fall].wert);
                        execQuery(ins);
                    }
                }
            tx.commit();
        }
        QSqlQuery q(db);
        // typeof gives the storage class, and CAST(v AS BLOB) gives a text's bytes or an integer's
        // digits, which is the form held in each case's text field.
        execQuery(q, QStringLiteral("SELECT k, typeof(v), CAST(v AS BLOB), v FROM V ORDER BY rowid"));
        QList<int> gezaehlt(faelle.size(), 0);
        while (q.next()) {
            const int k = q.value(0).toInt();
            const Fall &f = faelle[k];
            const QByteArray wo = QByteArray::number(k);
            QVERIFY2(q.value(1).toString() == QLatin1String(f.typ),
                     (wo + " stored as " + q.value(1).toString().toUtf8()).constData());
            // Reals are compared bit for bit, so -0.0 must not come back as 0.0, and 1.5f must
            // widen to exactly 1.5.
            if (qstrcmp(f.typ, "real") == 0) {
                const double soll = f.wert.toDouble(), ist = q.value(3).toDouble();
                QVERIFY2(std::memcmp(&soll, &ist, sizeof soll) == 0, wo.constData());
            } else if (qstrcmp(f.typ, "null") != 0) {
                QVERIFY2(q.value(2).toByteArray() == f.text,
                         (wo + ": " + q.value(2).toByteArray()).constData());
            }
            ++gezaehlt[k];
        }
        // Rows per case: one from execSql and one per round, plus one more per round for multiples
        // of 3. Case 0 gives 5 rows and case 1 gives 3.
        for (int k = 0; k < faelle.size(); ++k)
            QCOMPARE(gezaehlt[k], 3 + (k % 3 == 0 ? 2 : 0));
        // finish, close and the reset handle leave no handle to the connection before
        // removeDatabase.
        q.finish();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    // A text left bound is stored as it is at each run: the very string bound
    // before is not converted again, but a string over a raw buffer whose owner
    // changed it in place is.
    void textsLeftBoundAreStoredAsTheyAre()
    {
        const QString file = makeDb(QStringLiteral("texte.db"), QStringLiteral("plimvad"));
        QSqlDatabase db = openSqlCipher(newName(), file, QStringLiteral("plimvad"));
        QSqlQuery ins = prepareQuery(db, QStringLiteral("INSERT INTO T (I, N) VALUES (?, ?)"));
        // The first bound string is built over this array with QString::fromRawData, so writing to
        // the array changes the bound text without a new bind.
        QChar puffer[3] = {QLatin1Char('a'), QLatin1Char('b'), QLatin1Char('c')};
        const QString eigen = QString::fromLatin1("xyz");
        int i = 0;
        auto zeile = [&] {
            ins.bindValue(0, ++i);
            execQuery(ins);
        };
        ins.bindValue(1, QString::fromRawData(puffer, 3));
        zeile();
        puffer[0] = QLatin1Char('z');
        zeile();
        ins.bindValue(1, eigen);
        zeile();
        zeile();
        ins.bindValue(1, QVariant(QMetaType(QMetaType::QString)));
        zeile();
        QSqlQuery q(db);
        execQuery(q, QStringLiteral("SELECT N FROM T ORDER BY I"));
        QStringList gelesen;
        while (q.next())
            gelesen << (q.isNull(0) ? QStringLiteral("<null>") : q.value(0).toString());
        // Rows in order: abc from the buffer, zbc after the buffer changed, xyz twice for the one
        // string left bound, then NULL for the null-typed variant.
        QCOMPARE(gelesen, (QStringList{QStringLiteral("abc"), QStringLiteral("zbc"), QStringLiteral("xyz"),
                                       QStringLiteral("xyz"), QStringLiteral("<null>")}));
    }

    // A statement prepared again comes compiled from the connection's stock;
    // nothing compiled before a change of the schema (here, undone by a
    // rollback, or by another program) is read through, and closing lets go of
    // the file although statements were kept.
    void preparedStatementsAreKept()
    {
        const QString file = makeDb(QStringLiteral("vorrat.db"), QStringLiteral("plimvad"));
        QSqlDatabase db = openSqlCipher(newName(), file, QStringLiteral("plimvad"));
        execSql(db, QStringLiteral("INSERT INTO T (I, N) VALUES (1, 'eins')"));
        // The result's handle is the compiled statement, so equal pointers mean the statement was
        // reused.
        auto zeiger = [](const QSqlQuery &q) { return q.result()->handle().value<void *>(); };
        const QString eine = QStringLiteral("SELECT N FROM T WHERE I = ?");
        void *erste = nullptr;
        for (int runde = 0; runde < 2; ++runde) {
            // In round 1 the query from round 0 is already destroyed, so its statement is free and
            // must be handed out again.
            QSqlQuery q = prepareQuery(db, eine);
            if (runde == 0)
                erste = zeiger(q);
            else
                QCOMPARE(zeiger(q), erste);
            q.bindValue(0, 1);
            execQuery(q);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("eins"));
        }
        {
            // two queries of one text at once: each its own statement
            QSqlQuery a = prepareQuery(db, eine), b = prepareQuery(db, eine);
            // While a is alive its statement is in use, so b gets another one; b finds no row
            // because only I = 1 exists.
            QVERIFY(zeiger(a) != zeiger(b));
            a.bindValue(0, 1);
            b.bindValue(0, 2);
            execQuery(a);
            execQuery(b);
            QVERIFY(a.next());
            QVERIFY(!b.next());
        }

        const QString alle = QStringLiteral("SELECT * FROM T");
        auto spalten = [&] {
            QSqlQuery q = prepareQuery(db, alle);
            execQuery(q);
            return q.record().count();
        };
        // 7 columns come from makeDb. Each ALTER adds one and the rollback removes Y again, so a
        // statement compiled inside the transaction must not be reused afterwards.
        QCOMPARE(spalten(), 7);
        execSql(db, QStringLiteral("ALTER TABLE T ADD COLUMN Z INTEGER"));
        QCOMPARE(spalten(), 8);
        QVERIFY(db.transaction());
        execSql(db, QStringLiteral("ALTER TABLE T ADD COLUMN Y TEXT"));
        QCOMPARE(spalten(), 9);
        QVERIFY(db.rollback());
        QCOMPARE(spalten(), 8);

        {
            // A second connection replaces T with a two-column table. The first connection's kept
            // SELECT * must be compiled again and return 2 columns and the new row.
            QSqlDatabase andere = openSqlCipher(newName(), file, QStringLiteral("plimvad"));
            execSql(andere, QStringLiteral("DROP TABLE T"));
            execSql(andere, QStringLiteral("CREATE TABLE T (N TEXT, I INTEGER)"));
            execSql(andere, QStringLiteral("INSERT INTO T VALUES ('zwei', 2)"));
            andere.close();
        }
        QSqlQuery q = prepareQuery(db, alle);
        execQuery(q);
        QVERIFY(q.next());
        QCOMPARE(q.record().count(), 2);
        QCOMPARE(q.value(QStringLiteral("N")).toString(), QStringLiteral("zwei"));
        QCOMPARE(q.value(QStringLiteral("I")).toInt(), 2);
        q.finish();

        // Counts this process's open descriptors that resolve to the database file, read from
        // /proc/self/fd, which exists on Linux.
        auto offen = [&] {
            int n = 0;
            const QDir fds(QStringLiteral("/proc/self/fd"));
            for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                n += QFile::symLinkTarget(fds.filePath(fd)) == QFileInfo(file).canonicalFilePath();
            return n;
        };
        // At least one descriptor is open while the connection is, and none after close, although
        // prepared statements were kept.
        QVERIFY(offen() > 0);
        db.close();
        QCOMPARE(offen(), 0);
    }

    // The clock gives the local time to the second the database stores, and
    // moves on with the seconds although it works each second out only once.
    void clockGivesTheLocalSecond()
    {
        // Current local time cut to whole seconds, the precision Clock::now must have.
        auto sekunde = [] {
            const QDateTime t = QDateTime::currentDateTime();
            return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
        };
        QDateTime vorher = sekunde();
        QDateTime erste = Clock::now();
        QDateTime nachher = sekunde();
        QCOMPARE(erste.timeSpec(), Qt::LocalTime);
        QCOMPARE(erste.time().msec(), 0);
        // Bracketing by truncated readings taken before and after allows for the second changing
        // between the calls.
        QVERIFY2(vorher <= erste && erste <= nachher, qPrintable(erste.toString(Qt::ISODate)));
        // Waiting more than a second ensures the next reading falls in a later second.
        QTest::qWait(1100);
        vorher = sekunde();
        const QDateTime zweite = Clock::now();
        nachher = sekunde();
        QVERIFY2(vorher <= zweite && zweite <= nachher, qPrintable(zweite.toString(Qt::ISODate)));
        QVERIFY(zweite > erste);
        // a fixed clock wins, and the system clock returns when it is released
        const QDateTime fest(QDate(2024, 6, 14), QTime(10, 30));
        Clock::setFixed(fest);
        QCOMPARE(Clock::now(), fest);
        // An invalid QDateTime releases the fixed value.
        Clock::setFixed(QDateTime());
        QVERIFY(Clock::now() >= zweite);
    }

    // A date is stored as its day at midnight even where the clocks skip
    // midnight (Santiago de Chile, 8 September 2024): no local time is built.
    void dateStoredAsItsDayWhereMidnightIsSkipped()
    {
        // Saves TZ and whether it was set at all. The guard restores or unsets it and calls tzset,
        // so later tests run in the original zone.
        const QByteArray zone = qgetenv("TZ");
        const bool gesetzt = qEnvironmentVariableIsSet("TZ");
        const auto zurueck = qScopeGuard([&] {
            if (gesetzt)
                qputenv("TZ", zone);
            else
                qunsetenv("TZ");
            tzset();
        });
        qputenv("TZ", "America/Santiago");
        // tzset makes the C library read TZ again.
        tzset();
        const QString name = newName();
        {
            QSqlDatabase db = openSqlCipher(name, makeDb(QStringLiteral("mitternacht.mdb"), QString()), {});
            execSql(db, QStringLiteral("INSERT INTO T (I, W) VALUES (1, :w)"),
                    {{QStringLiteral("w"), QDate(2024, 9, 8)}});
            QSqlQuery q(db);
            execQuery(q, QStringLiteral("SELECT CAST(W AS TEXT) FROM T"));
            QVERIFY(q.next());
            // The stored text is the day at midnight, although that local time does not exist in
            // this zone.
            QCOMPARE(q.value(0).toString(), QStringLiteral("2024-09-08 00:00:00"));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    void encryptionIsReallyOn()
    {
        const QString file = makeDb(QStringLiteral("enc.db"), QStringLiteral("plimvad"));
        {
            QSqlDatabase db = openSqlCipher(newName(), file, QStringLiteral("plimvad"));
            // A known plain text that would appear in the raw file if it were not encrypted.
            execSql(db, QStringLiteral("INSERT INTO T (N) VALUES ('GEHEIMNIS')"));
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Neither the SQLite header, the inserted text nor the schema text may appear in the raw
        // bytes.
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains("GEHEIMNIS"));
        QVERIFY(!bytes.contains("CREATE TABLE"));
        // No password and a wrong password both give 26, and each leaves the file unchanged.
        expectOpenFails(file, QString(), QStringLiteral("26"));
        expectOpenFails(file, QStringLiteral("falsch"), QStringLiteral("26"));
        // and the right password still reads it afterwards
        QSqlDatabase db = openSqlCipher(newName(), file, QStringLiteral("plimvad"));
        QSqlQuery q(db);
        execQuery(q, QStringLiteral("SELECT N FROM T"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("GEHEIMNIS"));
    }

    // The page size a file was written with, read as an outside program must:
    // the key, then the size, then a read.
    static bool liestMit(const QString &file, const char *passwort, int seite)
    {
        sqlite3 *h = nullptr;
        // Opened read-only, so a failed attempt cannot change the file.
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK) {
            // SQLite may return a handle even when the open fails, and closing a null handle does
            // nothing.
            sqlite3_close(h);
            return false;
        }
        // The key and the page size are only recorded here; the first statement that reads the
        // file shows whether both were right.
        sqlite3_key(h, passwort, int(qstrlen(passwort)));
        sqlite3_exec(h, QByteArray("PRAGMA cipher_page_size = " + QByteArray::number(seite)).constData(),
                     nullptr, nullptr, nullptr);
        // Reading sqlite_master needs the first page decrypted, so it fails with a wrong key or a
        // wrong page size.
        const bool ok =
            sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(h);
        return ok;
    }

    // New files have 4 KiB pages; a file written with the 1 KiB pages of
    // earlier versions opens, is written and keeps its size; a wrong password
    // is refused for both.
    void pageSizeOfNewAndOldFiles()
    {
        const QString neu = makeDb(QStringLiteral("seite4.db"), QStringLiteral("pw"));
        // A file made by the program reads with 4096-byte pages and not with 1024-byte pages.
        QVERIFY(liestMit(neu, "pw", 4096));
        QVERIFY(!liestMit(neu, "pw", 1024));

        const QString alt = path(QStringLiteral("seite1.db"));
        {
            sqlite3 *h = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(alt).constData(), &h), SQLITE_OK);
            sqlite3_key(h, "pw", 2);
            QCOMPARE(sqlite3_exec(h,
                                  "PRAGMA cipher_page_size = 1024; CREATE TABLE T (N TEXT); "
                                  "INSERT INTO T VALUES ('alt')",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(h);
        }
        QVERIFY(liestMit(alt, "pw", 1024));
        {
            // Opened through the program without naming a page size.
            QSqlDatabase db = openSqlCipher(newName(), alt, QStringLiteral("pw"));
            QSqlQuery q(db);
            execQuery(q, QStringLiteral("SELECT N FROM T"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("alt"));
            q.finish();
            // enough rows for new pages, written through the same connection
            execSql(db, QStringLiteral(
                            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000) "
                            "INSERT INTO T SELECT hex(randomblob(40)) FROM c"));
        }
        // After the writes the file still reads only with 1024-byte pages, so the connection kept
        // the file's page size.
        QVERIFY(liestMit(alt, "pw", 1024));
        QVERIFY(!liestMit(alt, "pw", 4096));
        {
            QSqlDatabase db = openSqlCipher(newName(), alt, QStringLiteral("pw"));
            QSqlQuery q(db);
            execQuery(q, QStringLiteral("PRAGMA integrity_check"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
            execQuery(q, QStringLiteral("SELECT count(*) FROM T"));
            QVERIFY(q.next());
            // 2001 rows: the original one plus x counting from 1 to 2000 in the recursive CTE.
            QCOMPARE(q.value(0).toInt(), 2001);
        }
        expectOpenFails(neu, QStringLiteral("falsch"), QStringLiteral("26"));
        expectOpenFails(alt, QStringLiteral("falsch"), QStringLiteral("26"));

        // a plain file encrypted by the program is a new file too
        const QString klar = makeDb(QStringLiteral("klar.db"), QString());
        // The plain file becomes encrypted and must then use the new page size.
        encryptPlainDatabase(klar, QStringLiteral("pw"));
        QVERIFY(liestMit(klar, "pw", 4096));
    }

    void plainFileWithoutPassword()
    {
        const QString file = makeDb(QStringLiteral("plain.db"), QString());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // An unencrypted SQLite file starts with the standard header text.
        QVERIFY(f.read(16).startsWith("SQLite format 3"));
        openSqlCipher(newName(), file); // opens
        // A password given for a plain file is refused like a wrong key, and the file keeps its
        // bytes.
        expectOpenFails(file, QStringLiteral("plimvad"), QStringLiteral("26"));
    }

    void badFilesFailClearly()
    {
        // missing: no file appears
        expectOpenFails(path(QStringLiteral("fehlt.mdb")), QString(), QStringLiteral("14"));
        // garbage
        const QString junk = path(QStringLiteral("junk.mdb"));
        {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 8192 bytes of one letter have no valid header and cannot be decrypted either.
            f.write(QByteArray(8192, 'Z'));
        }
        expectOpenFails(junk, QString(), QStringLiteral("26"));
        expectOpenFails(junk, QStringLiteral("plimvad"), QStringLiteral("26"));
        // empty file is no database either
        const QString empty = path(QStringLiteral("empty.mdb"));
        // A zero-length file is hashed too, so the check requires that it stays empty.
        QFile(empty).open(QIODevice::WriteOnly);
        expectOpenFails(empty, QString(), QStringLiteral("26"));
        // truncated database
        const QString file = makeDb(QStringLiteral("trunc.db"), QStringLiteral("pw"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Cut to 100 bytes, less than either page size used here.
            f.resize(100);
        }
        expectOpenFails(file, QStringLiteral("pw"), QStringLiteral("26"));
        // the exception path carries the same text
        try {
            // The throwing helper must report the same file name and code that the error object
            // carries.
            openSqlCipher(newName(), path(QStringLiteral("fehlt2.mdb")));
            QFAIL("no exception");
        } catch (const EDatabaseError &e) {
            QVERIFY(e.text().contains(QStringLiteral("fehlt2.mdb")));
            QCOMPARE(e.nativeCode(), QStringLiteral("14"));
        }
    }

    void readOnlyFolderRefused()
    {
        // Root ignores directory permissions, so the open would succeed.
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders; readOnlyFileSystemRefused covers root");
        QTemporaryDir ro;
        const QString file = ro.filePath(QStringLiteral("x.db"));
        QFile::copy(makeDb(QStringLiteral("ro.db"), QString()), file);
        // Owner may read and enter the directory but not write in it; the open must then fail with
        // 8.
        QFile::setPermissions(ro.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        expectOpenFails(file, QString(), QStringLiteral("8"));
        // Write permission is restored so the temporary directory can be removed.
        QFile::setPermissions(ro.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void readOnlyFileSystemRefused()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to mount; readOnlyFolderRefused covers ordinary users");
        QTemporaryDir mnt;
        const QString src = makeDb(QStringLiteral("rofs.db"), QStringLiteral("pw"));
        const QByteArray m = QFile::encodeName(mnt.path());
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                        QStringLiteral("tmpfs"), mnt.path()})
            != 0)
            QSKIP("cannot mount here");
        const QString file = mnt.filePath(QStringLiteral("x.db"));
        QVERIFY(QFile::copy(src, file));
        // The file is copied while the mount is writable, then the mount is switched to read-only.
        QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                                   {QStringLiteral("-o"), QStringLiteral("remount,ro"), mnt.path()}),
                 0);
        expectOpenFails(file, QStringLiteral("pw"), QStringLiteral("8"));
        // Unmounting lets the temporary directory be removed.
        QProcess::execute(QStringLiteral("umount"), {mnt.path()});
    }

    void likeIgnoresCaseOfEveryLetter()
    {
        const QString file = makeDb(QStringLiteral("like.db"), QString());
        QSqlDatabase db = openSqlCipher(newName(), file);
        // Seven rows: two case spellings of one name, an ASCII spelling of it, another M name, two
        // case spellings of one word starting with Ö, and a percent sign.
        for (const char *n : {"Müller", "MÜLLER", "mueller", "Maier", "Ölbaum", "ölbaum", "50%ig"})
            execSql(db, QStringLiteral("INSERT INTO T (N) VALUES (:pn)"),
                    {{QStringLiteral("pn"), QString::fromUtf8(n)}});
        // 'mü%' matches the two umlaut spellings in either case, and 'm%' adds mueller and Maier
        // for 4. '_' matches the single umlaut character, giving both Ölbaum rows, and the escape
        // makes % literal so only 50%ig matches. = finds maier through the column's NOCASE, and a
        // pattern without a wildcard must match the whole value, so 'Mü' finds none.
        struct Case {
            const char *where;
            int count;
        } cases[] = {
            {"N LIKE 'mü%'", 2},
            {"N LIKE 'MÜ%'", 2},
            {"N LIKE 'm%'", 4},
            {"N LIKE '_lbaum'", 2},
            {"N LIKE 'ÖLBAUM'", 2},
            {"N LIKE '%ER'", 4},
            {"N LIKE '50\\%%' ESCAPE '\\'", 1},
            {"N LIKE '%x%'", 0},
            {"N = 'maier'", 1},
            {"N LIKE 'Mü'", 0},
        };
        for (const Case &c : cases) {
            QSqlQuery q(db);
            execQuery(q, QStringLiteral("SELECT count(*) FROM T WHERE ") + QString::fromUtf8(c.where));
            QVERIFY(q.next());
            QVERIFY2(q.value(0).toInt() == c.count, c.where);
        }
        // the program's locale order, not the schema's
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QSqlDatabase db2 = openSqlCipher(newName(), file);
        QSqlQuery q(db2);
        execQuery(q, QStringLiteral(
                         "SELECT N FROM T WHERE N LIKE 'm%' OR N LIKE 'ö%' ORDER BY N COLLATE LOCALE, N"));
        QStringList got;
        while (q.next())
            got << q.value(0).toString();
        QCOMPARE(got.first(), QStringLiteral("Maier"));
        QVERIFY(got.indexOf(QStringLiteral("Müller")) < got.indexOf(QStringLiteral("Ölbaum")));
    }

    void transactionsAndRollback()
    {
        const QString file = makeDb(QStringLiteral("tx.db"), QStringLiteral("pw"));
        QSqlDatabase db = openSqlCipher(newName(), file, QStringLiteral("pw"));
        {
            TransactionGuard tx(db);
            // The first guard starts the transaction and owns it.
            QVERIFY(tx.ownsTransaction());
            QVERIFY(inTransaction(db));
            execSql(db, QStringLiteral("INSERT INTO T (I) VALUES (1)"));
            {
                TransactionGuard inner(db); // joins, does not nest
                QVERIFY(!inner.ownsTransaction());
                execSql(db, QStringLiteral("INSERT INTO T (I) VALUES (2)"));
                // Committing a guard that only joined does not end the outer transaction.
                inner.commit();
            }
            QVERIFY(inTransaction(db));
            // an open reader must not stop the rollback
            QSqlQuery reader(db);
            execQuery(reader, QStringLiteral("SELECT I FROM T"));
            QVERIFY(reader.next());
        } // no commit: rolled back
        QVERIFY(!inTransaction(db));
        QSqlQuery q(db);
        execQuery(q, QStringLiteral("SELECT count(*) FROM T"));
        QVERIFY(q.next());
        // Both inserts, including the one under the committed inner guard, were rolled back.
        QCOMPARE(q.value(0).toInt(), 0);
        {
            TransactionGuard tx(db);
            execSql(db, QStringLiteral("INSERT INTO T (I) VALUES (3)"));
            tx.commit();
        }
        // another connection sees the committed row, i.e. it is on disk
        QSqlDatabase other = openSqlCipher(newName(), file, QStringLiteral("pw"));
        QSqlQuery q2(other);
        execQuery(q2, QStringLiteral("SELECT I FROM T"));
        QVERIFY(q2.next());
        QCOMPARE(q2.value(0).toInt(), 3);
        QVERIFY(!q2.next());
        // a second writer is kept out while a write transaction is open
        q2.finish();
        // This guard stays open to the end of the test and nothing is written in it, so the
        // refusal below requires its transaction to hold the write lock from its start.
        TransactionGuard tx(db);
        QSqlDatabase third = openSqlCipher(newName(), file, QStringLiteral("pw"));
        // A zero busy timeout makes the third connection fail at once instead of waiting for the
        // lock.
        sqlite3_busy_timeout(static_cast<sqlite3 *>(third.driver()->handle().value<void *>()), 0);
        QVERIFY(!third.transaction());
    }

    void errorsCarrySqliteTextAndCode()
    {
        const QString file = makeDb(QStringLiteral("err.db"), QString());
        QSqlDatabase db = openSqlCipher(newName(), file);
        QSqlQuery q(db);
        // 'elf Zeichen' has 11 characters, one over N's CHECK limit, which gives
        // SQLITE_CONSTRAINT, code 19.
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO T (N) VALUES ('elf Zeichen')")));
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("19"));
        QVERIFY(q.lastError().databaseText().contains(QStringLiteral("CHECK constraint failed")));
        QVERIFY(!q.exec(QStringLiteral("SELECT Nope FROM T")));
        QCOMPARE(q.lastError().databaseText(), QStringLiteral("no such column: Nope"));
        // 1 is SQLITE_ERROR.
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("1"));
        try {
            // execSql reports a failure by throwing EDatabaseError, whose text holds SQLite's
            // message.
            execSql(db, QStringLiteral("SELECT * FROM Fehlt"));
            QFAIL("no exception");
        } catch (const EDatabaseError &e) {
            QVERIFY(e.text().contains(QStringLiteral("no such table: Fehlt")));
        }
    }

    void scrollingAndModels()
    {
        const QString file = makeDb(QStringLiteral("scroll.db"), QString());
        QSqlDatabase db = openSqlCipher(newName(), file);
        {
            TransactionGuard tx(db);
            QSqlQuery ins = prepareQuery(db, QStringLiteral("INSERT INTO T (I, N) VALUES (?, ?)"));
            for (int i = 1; i <= 300; ++i) {
                ins.bindValue(0, i);
                ins.bindValue(1, QString::number(i));
                execQuery(ins);
            }
            tx.commit();
        }
        QSqlQuery q(db);
        execQuery(q, QStringLiteral("SELECT I FROM T ORDER BY I"));
        QVERIFY(q.last());
        QCOMPARE(q.value(0).toInt(), 300);
        QVERIFY(q.first());
        QCOMPARE(q.value(0).toInt(), 1);
        // seek is zero-based: position 149 is the 150th row.
        QVERIFY(q.seek(149));
        QCOMPARE(q.value(0).toInt(), 150);
        QVERIFY(q.previous());
        QCOMPARE(q.value(0).toInt(), 149);
        // Positions run from 0 to 299, so 300 is past the end.
        QVERIFY(!q.seek(300));

        QSqlQueryModel model;
        model.setQuery(QStringLiteral("SELECT I, N FROM T ORDER BY I"), db);
        QVERIFY(!model.lastError().isValid());
        // The model fetches rows in batches, so fetchMore is repeated until all 300 rows are
        // loaded.
        while (model.canFetchMore())
            model.fetchMore();
        QCOMPARE(model.rowCount(), 300);
        QCOMPARE(model.data(model.index(299, 1)).toString(), QStringLiteral("300"));

        // the same placeholder twice, and re-execution with new values
        QSqlQuery p =
            prepareQuery(db, QStringLiteral("SELECT count(*) FROM T WHERE I >= :pa AND I < :pa + 10"));
        p.bindValue(QStringLiteral(":pa"), 5);
        execQuery(p);
        QVERIFY(p.next());
        // One binding of :pa serves both uses. With 5 the range 5 to 14 gives 10 rows; with 295
        // the range up to 304 holds only 295 to 300, which is 6 rows.
        QCOMPARE(p.value(0).toInt(), 10);
        p.bindValue(QStringLiteral(":pa"), 295);
        execQuery(p);
        QVERIFY(p.next());
        QCOMPARE(p.value(0).toInt(), 6);

        // aggregates over an empty set are null and read as 0
        execQuery(q, QStringLiteral("SELECT MAX(I) AS MaxNummer FROM T WHERE I < 0"));
        QVERIFY(q.next());
        QVERIFY(q.isNull(0));
        QCOMPARE(q.value(QStringLiteral("MaxNummer")).toInt(), 0);

        QCOMPARE(execSql(db, QStringLiteral("UPDATE T SET N = 'x' WHERE I <= 7")), 7);
        QCOMPARE(execSql(db, QStringLiteral("DELETE FROM T WHERE I > 290")), 10);
        // several statements in one text run in order (console)
        QVERIFY(q.exec(QStringLiteral("UPDATE T SET N='a' WHERE I=1; UPDATE T SET N='b' WHERE I=2; SELECT N "
                                      "FROM T WHERE I<=2 ORDER BY I")));
        // The query reads the result of the last statement in the text, the SELECT.
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("a"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("b"));
        // close with a query still open: no crash, the handle is released
        QSqlQuery open(db);
        execQuery(open, QStringLiteral("SELECT * FROM T"));
        QVERIFY(open.next());
        db.close();
        // After close the still-open query yields no more rows.
        QVERIFY(!open.next());
    }
};

QTEST_GUILESS_MAIN(TestSqlCipher)
#include "tst_sqlcipher.moc"
