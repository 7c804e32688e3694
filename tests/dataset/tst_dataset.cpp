/*
 * Exercises the dataset layer on a fresh Kundenstamm and Protokoll table for each test, run either
 * on an encrypted local file or, in a server run, on a test server database. A Dataset caches a
 * query's rows and drives navigation, editing with post and cancel, and client-side sort, filter,
 * locate and bookmarks. DatasetModel and DataGrid present that cache and follow its changes, and
 * the field bindings tie editor widgets to the current row. initTestCase opens the one shared
 * connection, init rebuilds the tables before every slot, and each slot opens its own Dataset on
 * that connection. The display formatters and the title-click sort rule are checked as free
 * functions.
 */
#include "tests/support/scripteddialogs.h"
#include "platform/core/errors.h"
#include "platform/dataset/datagrid.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/displayformat.h"
#include "platform/dataset/fieldbinding.h"
#include "platform/dataset/filterexpr.h"
#include "platform/dataset/sorttext.h"
#include "platform/sql/pgsql.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/testprogrammordner.h"
#include "tests/support/testserver.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One seed row of Kundenstamm. umsatz is a QVariant so that a row can carry NULL, and the insert
// in init binds it unchanged.
struct Customer {
    int firma, kunde, gruppe;
    const char *name;
    const char *such;
    QVariant umsatz;
};

// The seed data every test starts from: six customers of Firma 1 and one of Firma 2. The Firma 2
// row reuses Kunde 1 and Suchbegriff "Müller", so lookups and writes must use both key columns.
// Kunde 6's lower-case "mülheim" and Kunde 5's NULL turnover feed the case and NULL checks in the
// filter, sort and locate tests.
const Customer kCustomers[] = {
    {1, 1, 3, "Müller GmbH", "Müller", 1234.5},  {1, 2, 3, "Mayer & Söhne", "Mayer", -17.25},
    {1, 3, 1, "Ötker", "Ötker", 10.0},           {1, 4, 3, "O'Brien Ltd", "O'Brien", 9.0},
    {1, 5, 2, "Zander", "Zander", QVariant()},   {1, 6, 3, "Apfel", "mülheim", 100.0},
    {2, 1, 3, "Anderer Mandant", "Müller", 5.0},
};

} // namespace

// Each slot runs on tables that init rebuilt, so rows changed or deleted in one test never reach
// the next.
class TestDataset : public QObject {
    Q_OBJECT
private:
    // Holds the encrypted database file and the grid screenshot for the whole run.
    QTemporaryDir m_dir;
    std::unique_ptr<TestServer> m_server; // the "_server" run: tables on the test server
    // The one connection that every Dataset and helper query uses; it is set once in initTestCase
    // and closed in cleanupTestCase.
    QSqlDatabase m_db;

    // Returns -1 when no row comes back, which a count(*) never does. A -1 in a comparison
    // therefore points at the statement rather than at the data.
    int count(const QString &sql)
    {
        QSqlQuery q(m_db);
        execQuery(q, sql);
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Like count, but hands back the raw value. When there is no row it returns an invalid
    // QVariant, so the checks see an empty string or null.
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(m_db);
        execQuery(q, sql);
        return q.next() ? q.value(0) : QVariant();
    }
    // Collects a field's text for every visible row in dataset order, then goes back to the row
    // that was current. Walking with first/next moves the cursor, so without the bookmark later
    // checks on the current row would see the last row instead.
    QStringList column(Dataset &ds, const QString &field)
    {
        QStringList out;
        const Bookmark b = ds.bookmark();
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.asString(field);
        // The bookmark is restored only if it is valid; an empty dataset had no current row to
        // return to, and the list stays empty.
        if (b.isValid())
            ds.gotoBookmark(b);
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // German becomes the default locale for the whole run. Texts such as "12,5", the grouping
        // dots and the day-first dates in the checks below depend on it.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // one encrypted file for the whole run; every test gets fresh tables
        if (TestProgrammordner::aufServer()) {
            // Server run: the test server provides a database of its own, which the reset() in
            // cleanupTestCase drops again.
            m_server = std::make_unique<TestServer>();
            m_db = m_server->oeffnen(QStringLiteral("ds"));
            QSqlQuery q(m_db);
            // On the server, citext columns compare text without regard to case, as the file's
            // COLLATE NOCASE columns do for ASCII letters.
            execQuery(q, QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
            // Returns before any file is opened; from here on every test takes the server path
            // wherever m_server is set.
            return;
        }
        // File run: cleanupTestCase later passes this same connection name, "ds", to
        // removeDatabase.
        m_db = openSqlCipher(QStringLiteral("ds"), m_dir.filePath(QStringLiteral("TORVANEXDB.mdb")),
                             QStringLiteral("geheim"), true);
    }

    void cleanupTestCase()
    {
        // The handle is closed and then replaced by an empty QSqlDatabase before removeDatabase
        // runs, because Qt warns about removing a connection that is still referenced.
        m_db.close();
        m_db = QSqlDatabase();
        if (m_server)
            m_server.reset(); // drops the database and its connection
        else
            QSqlDatabase::removeDatabase(QStringLiteral("ds"));
    }

    // Rebuilds both tables and inserts kCustomers before every test, all inside one transaction
    // that is committed only at the end.
    void init()
    {
        // The commit at the end is the only commit in this method; an exception thrown before it
        // skips the commit.
        TransactionGuard tx(m_db);
        // the server prepares no DDL: run directly
        auto ddl = [this](const QString &sql) {
            QSqlQuery q(m_db);
            execQuery(q, sql);
        };
        // Dropped first, so the rows an earlier test inserted, changed or deleted are gone.
        ddl(QStringLiteral("DROP TABLE IF EXISTS Kundenstamm"));
        ddl(QStringLiteral("DROP TABLE IF EXISTS Protokoll"));
        // The two column sets differ only in their type names. Both declare 60 characters for
        // Name_KU and 50 for Benutzer, and the length checks in failingPostKeepsTypedValues and
        // the bindings' maximum length build on Name_KU's 60.
        if (m_server) {
            // the types the server schema gives these columns
            ddl(QStringLiteral("CREATE TABLE Kundenstamm (Firma INTEGER, Kunde INTEGER, Kundengruppe "
                               "INTEGER, Name_KU citext CHECK (length(Name_KU) <= 60), Suchbegriff "
                               "citext, Umsatz double precision, Anlagedatum timestamp(0), Sichtbar "
                               "SMALLINT DEFAULT 1, Anmerkung citext, FarbMarkierung SMALLINT)"));
            // Protokoll has no key column at all, which tableWithoutKeys depends on.
            ddl(QStringLiteral("CREATE TABLE Protokoll (DatumZeit timestamp(0), Aufzeichnung citext, "
                               "Benutzer citext CHECK (length(Benutzer) <= 50))"));
        } else {
            // Sichtbar defaults to 1, and an appended row shows that default once it is posted.
            ddl(QStringLiteral(
                "CREATE TABLE Kundenstamm (Firma INTEGER, Kunde INTEGER, Kundengruppe INTEGER, "
                "Name_KU TEXT(60) COLLATE NOCASE, Suchbegriff TEXT COLLATE NOCASE, Umsatz "
                "DOUBLE, Anlagedatum DATETIME, Sichtbar SMALLINT DEFAULT 1, Anmerkung MEMO, "
                "FarbMarkierung SMALLINT)"));
            ddl(QStringLiteral(
                "CREATE TABLE Protokoll (DatumZeit DATETIME, Aufzeichnung TEXT COLLATE NOCASE, "
                "Benutzer TEXT(50) COLLATE NOCASE)"));
        }
        // The unique index on (Firma, Kunde) is what makes a duplicate customer number fail in
        // failingPostKeepsTypedValues.
        ddl(QStringLiteral("CREATE UNIQUE INDEX ix_kunde ON Kundenstamm (Firma, Kunde)"));
        // Each seed row gets an Anlagedatum whose day of the month equals its Kunde number.
        // Sorting by that date descending therefore gives Kunde 6 down to 1, and the date filter
        // splits the rows by that day.
        for (const Customer &c : kCustomers)
            execSql(
                m_db,
                QStringLiteral("INSERT INTO Kundenstamm (Firma, Kunde, Kundengruppe, Name_KU, Suchbegriff, "
                               "Umsatz, Anlagedatum) VALUES (:f, :k, :g, :n, :s, :u, :d)"),
                {{"f", c.firma},
                 {"k", c.kunde},
                 {"g", c.gruppe},
                 {"n", QString::fromUtf8(c.name)},
                 {"s", QString::fromUtf8(c.such)},
                 {"u", c.umsatz},
                 {"d", QDateTime(QDate(2024, 1, c.kunde), QTime(0, 0))}});
        // Nothing created or inserted above is committed before this line.
        tx.commit();
    }

    // Opens a parameterised query, then checks navigation, field access and reopening. The three
    // setParam spellings show that parameter names match without regard to case and with or
    // without the leading colon.
    void openWithParamsAndNavigate()
    {
        Dataset ds(m_db);
        ds.setSql(QStringLiteral("select * from Kundenstamm where Firma =:pfirma and Kundengruppe between "
                                 ":pvon and :pbis order by Kunde"));
        ds.setParam(QStringLiteral("pfirma"), 1);
        ds.setParam(QStringLiteral(":pvon"), 0);
        ds.setParam(QStringLiteral("PBIS"), 32767);
        int scrolls = 0;
        // afterScroll runs whenever the current row changes; opening lands on row 1, and that
        // counts as one scroll.
        ds.afterScroll = [&](Dataset &) { ++scrolls; };
        ds.open();
        QVERIFY(ds.isOpen());
        QCOMPARE(ds.state(), Dataset::State::Browse);
        // Firma 1 with groups 0 to 32767 takes in all six Firma 1 customers.
        QCOMPARE(ds.recordCount(), 6);
        QVERIFY(ds.bof());
        QVERIFY(!ds.eof());
        // recNo is 1-based. It reads 0 only on an empty result, as the reopen with Firma 9 checks
        // further down.
        QCOMPARE(ds.recNo(), 1);
        QCOMPARE(scrolls, 1);
        // field names without regard to case
        QCOMPARE(ds.field(QStringLiteral("name_ku")).asString(), QStringLiteral("Müller GmbH"));
        QCOMPARE(ds.asInteger(QStringLiteral("KUNDE")), 1);
        // (the server keeps names in lower case)
        QCOMPARE(ds.field(QStringLiteral("Farbmarkierung")).name(),
                 m_server ? QStringLiteral("farbmarkierung") : QStringLiteral("FarbMarkierung"));
        // The declared length of 60 for Name_KU comes back as the field size on both kinds of
        // database.
        QCOMPARE(ds.fieldSize(QStringLiteral("Name_KU")), 60);
        ds.next();
        QCOMPARE(ds.asFloat(QStringLiteral("Umsatz")), -17.25);
        QVERIFY(!ds.bof());
        // prior on the first row stays on that row and sets bof; it does not leave the data.
        ds.prior();
        ds.prior();
        QVERIFY(ds.bof());
        QCOMPARE(ds.recNo(), 1);
        int seen = 0;
        // first/next visits every row and stops with eof on the last one. That row stays current,
        // hence recNo 6.
        for (ds.first(); !ds.eof(); ds.next())
            ++seen;
        QCOMPARE(seen, 6);
        QCOMPARE(ds.recNo(), 6);
        // NULL reads as empty / 0
        ds.setRecNo(5);
        QCOMPARE(ds.asString(QStringLiteral("Kunde")), QStringLiteral("5"));
        QVERIFY(ds.isNull(QStringLiteral("Umsatz")));
        QCOMPARE(ds.asFloat(QStringLiteral("Umsatz")), 0.0);
        QCOMPARE(ds.asString(QStringLiteral("Umsatz")), QString());
        QCOMPARE(ds.asInteger(QStringLiteral("FarbMarkierung")), 0);
        QCOMPARE(ds.asDateTime(QStringLiteral("Anlagedatum")), QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
        // An unknown field name throws rather than returning an empty value.
        QVERIFY_THROWS_EXCEPTION(TvxError, ds.field(QStringLiteral("Gibtsnicht")));
        // reopen with other parameters
        ds.close();
        QVERIFY(!ds.isOpen());
        ds.setParam(QStringLiteral("pvon"), 3);
        ds.setParam(QStringLiteral("pbis"), 3);
        ds.open();
        // Group 3 on its own is Kunde 1, 2, 4 and 6.
        QCOMPARE(ds.recordCount(), 4);
        ds.close();
        ds.setParam(QStringLiteral("pfirma"), 9);
        ds.open();
        QVERIFY(ds.isEmpty());
        // On an empty result both ends are reached at once, and value() returns a null variant
        // instead of throwing.
        QVERIFY(ds.eof() && ds.bof());
        QCOMPARE(ds.recNo(), 0);
        QVERIFY(ds.value(QStringLiteral("Name_KU")).isNull());
        // a broken statement reports the driver's text and stays closed
        Dataset bad(m_db);
        bad.setSql(QStringLiteral("select * from Fehlt"));
        try {
            bad.open();
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("Fehlt")), qPrintable(e.text()));
        }
        QVERIFY(!bad.isOpen());
    }

    // A long result read on demand: the first rows at once, then as a grid
    // scrolls, as navigation and searches reach them, and in idle time; sorting
    // still covers every row.
    void fetchOnDemand()
    {
        {
            TransactionGuard tx(m_db);
            // Firma 7 gets Kunde 100 to 1099, 1000 rows in all. Umsatz is (k * 37) % 1000; 37 and
            // 1000 share no factor, so 1000 consecutive k give each value from 0 to 999 exactly
            // once, and the largest Umsatz is 999.
            for (int k = 100; k < 1100; ++k)
                execSql(m_db,
                        QStringLiteral(
                            "INSERT INTO Kundenstamm (Firma, Kunde, Name_KU, Umsatz) VALUES (7, :k, :n, :u)"),
                        {{"k", k}, {"n", QStringLiteral("Name %1").arg(k)}, {"u", (k * 37) % 1000}});
            tx.commit();
        }
        Dataset ds(m_db);
        ds.setSql(
            QStringLiteral("select Kunde, Name_KU, Umsatz from Kundenstamm where Firma = 7 order by Kunde"));
        // Reads the first 50 rows at open and the rest only when asked. Until everything is read,
        // the dataset reports that it cannot be modified.
        ds.setFetchOnDemand(50);
        ds.open();
        QCOMPARE(ds.recordCount(), 50);
        QVERIFY(ds.canFetchMore());
        QVERIFY(!ds.canModify());

        DatasetModel model(&ds);
        QSignalSpy eingefuegt(&model, &QAbstractItemModel::rowsInserted);
        QVERIFY(model.canFetchMore({}));
        // A single fetchMore from the model reads 256 further rows at once. Rows 50 to 305 arrive
        // with one rowsInserted that starts at row 50, and row 50 holds Kunde 150.
        model.fetchMore({});
        QCOMPARE(model.rowCount(), 50 + 256);
        QCOMPARE(eingefuegt.size(), 1);
        QCOMPARE(eingefuegt.at(0).at(1).toInt(), 50);
        QCOMPARE(model.index(50, 0).data().toString(), QStringLiteral("150"));
        {
            // the model stays consistent while a tester keeps asking for more
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        }

        // navigation past the rows read so far reads on
        ds.setRow(400);
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 500);
        // Starting at Kunde 500, 700 steps would pass 1099 after 599 of them. next stops on the
        // last row and sets eof, so by then the whole result has been read.
        for (int i = 0; i < 700; ++i)
            ds.next();
        QVERIFY(ds.eof());
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 1099);
        QCOMPARE(ds.recordCount(), 1000);
        QVERIFY(!ds.canFetchMore());

        // a search reads only as far as it must
        ds.close();
        ds.open();
        // After the reopen, the hit at Kunde 180 stops reading once the row is found, so not all
        // rows are cached. The miss at 5000 has to read to the end.
        QVERIFY(ds.locate(QStringLiteral("Kunde"), 180));
        QVERIFY(ds.recordCount() < 1000);
        QVERIFY(!ds.locate(QStringLiteral("Kunde"), 5000));
        QCOMPARE(ds.recordCount(), 1000);

        // idle time finishes the read, so the cursor and its lock do not linger
        ds.close();
        ds.open();
        // Nothing here asks for rows: the idle-time reading finishes the result while QTRY_VERIFY
        // spins the event loop. The model is still attached and follows to 1000 rows.
        QTRY_VERIFY(!ds.canFetchMore());
        QCOMPARE(model.rowCount(), 1000);

        // a filter narrows the rows read so far and takes the matches of the
        // rest as they come
        ds.close();
        ds.open();
        // The filter applies first to the 50 rows read so far, Kunde 100 to 149, all of which
        // match, and more rows remain to fetch. fetchAll then adds the matches 150 to 199 and 1000
        // to 1099, for 200 in all.
        ds.setFilter(QStringLiteral("Name_KU like 'Name 1%'"));
        ds.setFiltered(true);
        QVERIFY(ds.canFetchMore());
        QCOMPARE(ds.recordCount(), 50); // 100 .. 149
        ds.fetchAll();
        QCOMPARE(ds.recordCount(), 200); // 100 .. 199, 1000 .. 1099
        QCOMPARE(model.rowCount(), ds.recordCount());
        // With the filter off, every cached row shows again; fetchAll had already read all 1000.
        ds.setFiltered(false);
        QCOMPARE(ds.recordCount(), 1000);

        // a sort orders all rows, not just those read; a reopening with a sort
        // reads everything first
        ds.close();
        ds.open();
        // Sorting first reads the rest of the result. The top row is therefore 999, the largest
        // Umsatz of all 1000 rows, not of the 50 read at open.
        ds.setSort(QStringLiteral("Umsatz DESC"));
        QCOMPARE(ds.recordCount(), 1000);
        ds.first();
        QCOMPARE(ds.asFloat(QStringLiteral("Umsatz")), 999.0);
        ds.close();
        // The sort is kept across close and open, so the reopened dataset reads everything and
        // starts on 999 as well. The sort is cleared before the next step.
        ds.open();
        QCOMPARE(ds.recordCount(), 1000);
        QCOMPARE(ds.asFloat(QStringLiteral("Umsatz")), 999.0);
        ds.setSort(QString());

        // last() needs the end
        ds.close();
        ds.open();
        // last() has to read to the end of the result to reach Kunde 1099.
        ds.last();
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 1099);
    }

    // Appends through a table name, with defaults from onNewRecord, then checks what reaches the
    // table and what the cached row shows.
    void appendPostWithNewRecordDefaults()
    {
        Dataset ds(m_db);
        ds.setTableName(QStringLiteral("Kundenstamm"));
        // onNewRecord fills in the new row. Values set here do not mark the row as modified, as
        // the check after append shows.
        ds.onNewRecord = [](Dataset &d) {
            d.setValue(QStringLiteral("Firma"), 1);
            d.setValue(QStringLiteral("Kunde"), -1);
            d.setValue(QStringLiteral("Anlagedatum"), QDateTime(QDate(2024, 5, 1), QTime(8, 30)));
        };
        int afterPosts = 0;
        ds.afterPost = [&](Dataset &) { ++afterPosts; };
        ds.open();
        const int before = ds.recordCount();
        // append adds the row to the cache at once, so recordCount grows before anything is
        // posted.
        ds.append();
        QCOMPARE(ds.state(), Dataset::State::Insert);
        QCOMPARE(ds.recordCount(), before + 1);
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), -1);
        QVERIFY(!ds.modified());
        ds.setValue(QStringLiteral("Kunde"), 7);
        ds.setValue(QStringLiteral("Name_KU"), QStringLiteral("Neukunde"));
        ds.setValue(QStringLiteral("Umsatz"), QStringLiteral("12,5")); // locale text converts
        // post writes the row and returns to Browse; afterPost runs once for each successful post.
        ds.post();
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(afterPosts, 1);
        QSqlQuery q(m_db);
        execQuery(
            q, QStringLiteral(
                   "select Firma, Name_KU, Umsatz, Anlagedatum, Sichtbar from Kundenstamm where Kunde = 7"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QStringLiteral("Neukunde"));
        QCOMPARE(q.value(2).toDouble(), 12.5);
        QCOMPARE(q.value(3).toDateTime(), QDateTime(QDate(2024, 5, 1), QTime(8, 30)));
        QCOMPARE(q.value(4).toInt(), 1);
        // the cached row shows the table's default too, and can be edited at once
        QCOMPARE(ds.asInteger(QStringLiteral("Sichtbar")), 1);
        // Editing straight after the insert has to reach the new row. The second post therefore
        // renames Kunde 7 without adding a row, and the count is the seven seeded rows plus this
        // one, 8.
        ds.edit();
        ds.setValue(QStringLiteral("Name_KU"), QStringLiteral("Neukunde II"));
        ds.post();
        QCOMPARE(scalar(QStringLiteral("select Name_KU from Kundenstamm where Kunde = 7")).toString(),
                 QStringLiteral("Neukunde II"));
        QCOMPARE(count(QStringLiteral("select count(*) from Kundenstamm")), 8);
        // a conversion error names the text and changes nothing
        ds.edit();
        // Text that does not convert to the integer column throws EConvertError, and the field
        // keeps its 7.
        QVERIFY_THROWS_EXCEPTION(EConvertError, ds.setValue(QStringLiteral("Kunde"), QStringLiteral("abc")));
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 7);
        // cancel leaves Edit, so the next check runs in Browse, where setValue is refused.
        ds.cancel();
        // setting a value outside edit is refused
        QVERIFY_THROWS_EXCEPTION(TvxError, ds.setValue(QStringLiteral("Kunde"), 8));
    }

    void editPostWritesThroughKeys()
    {
        // rowid of a single-table query
        Dataset ds(m_db);
        ds.setSql(QStringLiteral("select * from Kundenstamm where Kundengruppe = 3 order by Name_KU"));
        ds.open();
        QVERIFY(ds.canModify());
        // Firma 2, Kunde 1 shares its Kunde number with Firma 1's Müller GmbH. The two checks
        // after post show that only the located row changed.
        QVERIFY(ds.locate(QStringLiteral("Firma;Kunde"), QVariantList{2, 1}));
        ds.edit();
        QCOMPARE(ds.state(), Dataset::State::Edit);
        ds.setValue(QStringLiteral("Name_KU"), QStringLiteral("Geändert"));
        ds.post();
        QCOMPARE(scalar(QStringLiteral("select Name_KU from Kundenstamm where Firma = 2 and Kunde = 1"))
                     .toString(),
                 QStringLiteral("Geändert"));
        QCOMPARE(scalar(QStringLiteral("select Name_KU from Kundenstamm where Firma = 1 and Kunde = 1"))
                     .toString(),
                 QStringLiteral("Müller GmbH"));

        // named keys on a result that has a computed column (no rowid possible)
        Dataset keyed(m_db);
        // The count subquery is a computed column, so no row address can be used and the result
        // starts read-only; edit on it throws.
        keyed.setSql(
            QStringLiteral("select k.Firma, k.Kunde, k.Name_KU, k.Kundengruppe, "
                           "(select count(*) from Protokoll) as n from Kundenstamm k order by Kunde"));
        keyed.open();
        QVERIFY(!keyed.canModify());
        QVERIFY_THROWS_EXCEPTION(TvxError, keyed.edit());
        keyed.close();
        // Key fields and an update table, set while the dataset is closed, make the same result
        // writable through Firma and Kunde.
        keyed.setKeyFields({QStringLiteral("Firma"), QStringLiteral("Kunde")});
        keyed.setUpdateTable(QStringLiteral("Kundenstamm"));
        keyed.open();
        QVERIFY(keyed.canModify());
        QVERIFY(keyed.locate(QStringLiteral("Firma;Kunde"), QVariantList{1, 1}));
        keyed.edit();
        keyed.setValue(QStringLiteral("Kunde"), 11); // the key itself may change
        keyed.setValue(QStringLiteral("Kundengruppe"), 9);
        // The update finds the row by the key values it was read with, 1/1, and writes the new 11.
        // Afterwards no Firma 1, Kunde 1 row remains, and exactly one row has group 9.
        keyed.post();
        QCOMPARE(count(QStringLiteral(
                     "select count(*) from Kundenstamm where Firma = 1 and Kunde = 11 and Kundengruppe = 9")),
                 1);
        QCOMPARE(count(QStringLiteral("select count(*) from Kundenstamm where Firma = 1 and Kunde = 1")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from Kundenstamm where Kundengruppe = 9")), 1);
        // the row deleted behind our back: the post fails and the row stays in edit
        execSql(m_db, QStringLiteral("delete from Kundenstamm where Kunde = 11"));
        keyed.edit();
        keyed.setValue(QStringLiteral("Name_KU"), QStringLiteral("weg"));
        // After the failing post the dataset stays in Edit with the typed name, so the input is
        // not lost.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, keyed.post());
        QCOMPARE(keyed.state(), Dataset::State::Edit);
        QCOMPARE(keyed.asString(QStringLiteral("Name_KU")), QStringLiteral("weg"));
    }

    // Named keys that name no row, or several: the write stops with the change's
    // or the delete's own message and changes nothing.
    void keyedWriteNeedsExactlyOneRow_data()
    {
        QTest::addColumn<bool>("loeschen");
        QTest::addColumn<bool>("mehrdeutig");
        QTest::addColumn<QString>("key");
        // Each row names the error key it expects. A change gives pf_10 when no row matches and
        // pf_11 when several do; a delete gives pf_12 and pf_13 in the same way.
        QTest::newRow("change, row gone") << false << false << "pf_10";
        QTest::newRow("change, several rows") << false << true << "pf_11";
        QTest::newRow("delete, row gone") << true << false << "pf_12";
        QTest::newRow("delete, several rows") << true << true << "pf_13";
    }
    // Makes the key name no row or several rows, tries the write, then checks the refusal and that
    // the table is unchanged.
    void keyedWriteNeedsExactlyOneRow()
    {
        QFETCH(bool, loeschen);
        QFETCH(bool, mehrdeutig);
        QFETCH(QString, key);
        Dataset ds(m_db);
        ds.setSql(QStringLiteral("select Firma, Kunde, Name_KU from Kundenstamm order by Firma, Kunde"));
        ds.setUpdateTable(QStringLiteral("Kundenstamm"));
        // With Firma alone as the key, the write would match all of Firma 1's rows. With Firma and
        // Kunde it matches the one located row, which is then deleted behind the dataset's back.
        ds.setKeyFields(mehrdeutig ? QStringList{QStringLiteral("Firma")}
                                   : QStringList{QStringLiteral("Firma"), QStringLiteral("Kunde")});
        ds.open();
        QVERIFY(ds.locate(QStringLiteral("Firma;Kunde"), QVariantList{1, 1}));
        if (!mehrdeutig)
            execSql(m_db, QStringLiteral("delete from Kundenstamm where Firma = 1 and Kunde = 1"));
        // These counts are taken after the setup delete, so they are the state the refused write
        // must leave behind.
        const int vorher = count(QStringLiteral("select count(*) from Kundenstamm"));
        const int firmaEins = count(QStringLiteral("select count(*) from Kundenstamm where Firma = 1"));
        // firmaEins is 6 in the ambiguous case and 5 once Kunde 1 is deleted; either way Firma 1
        // has several rows.
        QVERIFY(firmaEins > 1);
        try {
            if (loeschen) {
                ds.deleteRow();
            } else {
                ds.edit();
                ds.setValue(QStringLiteral("Name_KU"), QStringLiteral("Überall"));
                ds.post();
            }
            QFAIL("the write went through");
        } catch (const EDatabaseError &e) {
            // The ambiguous case passes the number of matched rows as the message argument, for
            // example 6 for Firma 1; the no-row case passes no argument.
            QCOMPARE(e.key(), key);
            QCOMPARE(e.args(), mehrdeutig ? QStringList{QString::number(firmaEins)} : QStringList{});
            QVERIFY(
                e.germanText().contains(loeschen ? QStringLiteral("löschende") : QStringLiteral("ändernde")));
        }
        // Neither the row count nor any name has changed, so the write stopped before it touched a
        // row.
        QCOMPARE(count(QStringLiteral("select count(*) from Kundenstamm")), vorher);
        QCOMPARE(count(QStringLiteral("select count(*) from Kundenstamm where Name_KU = 'Überall'")), 0);
    }

    // A table without any key column: written through the file's rowid or
    // the server's row address, which moves with every write.
    void tableWithoutKeys()
    {
        // Two log rows with the same time and the same user, so only each row's own identity tells
        // them apart.
        execSql(m_db,
                QStringLiteral("INSERT INTO Protokoll (DatumZeit, Aufzeichnung, Benutzer) VALUES "
                               "(:d, 'eins', 'a'), (:d, 'zwei', 'a')"),
                {{"d", QDateTime(QDate(2024, 6, 1), QTime(9, 0))}});
        Dataset ds(m_db);
        ds.setSql(QStringLiteral("select * from Protokoll order by Aufzeichnung"));
        ds.open();
        QVERIFY(ds.canModify());
        // The first row is edited twice in a row. The second post reaches the right row only if
        // the row's address was refreshed after the first write.
        for (const char *text : {"eins, geändert", "eins, noch einmal"}) {
            ds.first();
            ds.edit();
            ds.setValue(QStringLiteral("Aufzeichnung"), QString::fromUtf8(text));
            ds.post();
        }
        // The appended row has to learn its address when it is inserted, since it is edited and
        // posted again straight away.
        ds.append();
        ds.setValue(QStringLiteral("Aufzeichnung"), QStringLiteral("drei"));
        ds.post();
        ds.edit();
        ds.setValue(QStringLiteral("Benutzer"), QStringLiteral("b"));
        ds.post();
        // Deleting "zwei" leaves "drei" with user b and the twice-edited first row with user a,
        // which are the expected final contents.
        QVERIFY(ds.locate(QStringLiteral("Aufzeichnung"), QStringLiteral("zwei")));
        ds.deleteRow();
        QStringList zeilen;
        QSqlQuery q(m_db);
        execQuery(q, QStringLiteral("select Aufzeichnung || '/' || Benutzer from Protokoll order by 1"));
        while (q.next())
            zeilen << q.value(0).toString();
        QCOMPARE(zeilen, (QStringList{QStringLiteral("drei/b"), QStringLiteral("eins, noch einmal/a")}));
        // another connection's change moved the row: refused, never a write elsewhere
        execSql(m_db, QStringLiteral("update Protokoll set DatumZeit = :d where Aufzeichnung = 'drei'"),
                {{"d", QDateTime(QDate(2024, 6, 2), QTime(9, 0))}});
        // The update just made outside the dataset changed DatumZeit of "drei", not Benutzer.
        QVERIFY(ds.locate(QStringLiteral("Aufzeichnung"), QStringLiteral("drei")));
        ds.edit();
        ds.setValue(QStringLiteral("Benutzer"), QStringLiteral("d"));
        // On the server the stored row address no longer matches after that update, so the post is
        // refused and then cancelled. The file keeps its rowid, so there the post lands and
        // Benutzer d appears once.
        if (m_server) {
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.post());
            ds.cancel();
        } else {
            ds.post(); // the file's rowid stays, and another column changed
        }
        QCOMPARE(count(QStringLiteral("select count(*) from Protokoll where Benutzer = 'd'")),
                 m_server ? 0 : 1);
    }

    void cancelAndDelete()
    {
        Dataset ds(m_db);
        ds.setSql(QStringLiteral("select * from Kundenstamm where Firma = 1 order by Kunde"));
        ds.open();
        // Row 2 is Kunde 2, Mayer & Söhne.
        ds.setRecNo(2);
        ds.edit();
        ds.setValue(QStringLiteral("Name_KU"), QStringLiteral("verworfen"));
        QVERIFY(ds.modified());
        // cancel drops the buffered name and shows the stored value again.
        ds.cancel();
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(ds.asString(QStringLiteral("Name_KU")), QStringLiteral("Mayer & Söhne"));
        ds.append();
        ds.setValue(QStringLiteral("Name_KU"), QStringLiteral("nie gespeichert"));
        // Cancelling an append removes the cached row again: six rows and recNo 2 as before, and
        // nothing written.
        ds.cancel();
        QCOMPARE(ds.recordCount(), 6);
        QCOMPARE(ds.recNo(), 2); // back on the row current before the append
        QCOMPARE(count(QStringLiteral("select count(*) from Kundenstamm")), 7);

        // BeforeDelete may refuse
        ds.beforeDelete = [](Dataset &) { throw EAbort(); };
        // An EAbort from beforeDelete leaves both the cache and the table untouched.
        QVERIFY_THROWS_EXCEPTION(EAbort, ds.deleteRow());
        QCOMPARE(ds.recordCount(), 6);
        QCOMPARE(count(QStringLiteral("select count(*) from Kundenstamm where Firma = 1 and Kunde = 2")), 1);
        QStringList log;
        ds.beforeDelete = [&](Dataset &d) { log << d.asString(QStringLiteral("Kunde")); };
        // beforeDelete sees the row that is about to go, Kunde 2. After the delete, the following
        // row, Kunde 3, is current.
        ds.deleteRow();
        QCOMPARE(log, QStringList{QStringLiteral("2")});
        QCOMPARE(ds.recordCount(), 5);
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 3); // the next row becomes current
        QCOMPARE(count(QStringLiteral("select count(*) from Kundenstamm where Firma = 1 and Kunde = 2")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from Kundenstamm")), 6);
        // The last row has no following row, so deleting it makes the previous one, Kunde 5,
        // current.
        ds.last();
        ds.deleteRow();
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 5);
    }

    void settlingPendingEditsOnScroll()
    {
        Dataset ds(m_db);
        ds.setSql(QStringLiteral("select * from Kundenstamm where Firma = 1 order by Kunde"));
        ds.open();
        // a modified row is posted by scrolling away
        ds.edit();
        ds.setValue(QStringLiteral("Suchbegriff"), QStringLiteral("neu"));
        // Moving away from a modified row posts it, so the state is Browse and the table holds the
        // new Suchbegriff.
        ds.next();
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(scalar(QStringLiteral("select Suchbegriff from Kundenstamm where Firma = 1 and Kunde = 1"))
                     .toString(),
                 QStringLiteral("neu"));
        // an untouched new row is dropped by scrolling away
        ds.append();
        // The appended row was never changed, so leaving it discards it: six cached rows and seven
        // in the table.
        ds.first();
        QCOMPARE(ds.recordCount(), 6);
        QCOMPARE(count(QStringLiteral("select count(*) from Kundenstamm")), 7);
        // edit on an empty dataset starts a new row
        Dataset empty(m_db);
        empty.setSql(QStringLiteral("select * from Protokoll"));
        empty.open();
        // With no current row, edit starts an insert instead of throwing.
        empty.edit();
        QCOMPARE(empty.state(), Dataset::State::Insert);
        // closing discards a pending edit, BeforeClose may post it first
        empty.setValue(QStringLiteral("Aufzeichnung"), QStringLiteral("beim Schließen"));
        empty.beforeClose = [](Dataset &d) {
            if (d.state() != Dataset::State::Browse)
                d.post();
        };
        // close calls beforeClose before it drops the pending row; posting inside that hook is
        // what keeps the row.
        empty.close();
        QCOMPARE(
            count(QStringLiteral("select count(*) from Protokoll where Aufzeichnung = 'beim Schließen'")), 1);
    }

    void beforePostAbortKeepsRow()
    {
        Dataset ds(m_db);
        ds.setTableName(QStringLiteral("Kundenstamm"));
        // refuse lets the hook reject empty names at first and accept them at the end.
        bool refuse = true;
        ds.beforePost = [&](Dataset &d) {
            if (refuse && d.asString(QStringLiteral("Name_KU")).isEmpty())
                throw EAbort();
        };
        int afterPosts = 0;
        ds.afterPost = [&](Dataset &) { ++afterPosts; };
        ds.open();
        ds.append();
        ds.setValue(QStringLiteral("Kunde"), 99);
        // The abort leaves the row in Insert with Kunde 99 kept, and afterPost does not run.
        QVERIFY_THROWS_EXCEPTION(EAbort, ds.post());
        QCOMPARE(ds.state(), Dataset::State::Insert);
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 99);
        QCOMPARE(afterPosts, 0);
        // appending another row first posts this one, so it aborts as well
        QVERIFY_THROWS_EXCEPTION(EAbort, ds.append());
        QCOMPARE(ds.state(), Dataset::State::Insert);
        QCOMPARE(ds.recordCount(), 8);
        QCOMPARE(count(QStringLiteral("select count(*) from Kundenstamm where Kunde = 99")), 0);
        // edit state the same way
        ds.setValue(QStringLiteral("Name_KU"), QStringLiteral("jetzt"));
        // With a name set, the insert goes through and afterPost has run once.
        ds.post();
        ds.edit();
        ds.setValue(QStringLiteral("Name_KU"), QString());
        // The same rule holds in Edit: the emptied name is refused and the row stays in Edit.
        QVERIFY_THROWS_EXCEPTION(EAbort, ds.post());
        QCOMPARE(ds.state(), Dataset::State::Edit);
        refuse = false;
        // Once refuse is false, the empty name is posted. afterPost has now run twice, and the
        // stored name reads back empty.
        ds.post();
        QCOMPARE(afterPosts, 2);
        QCOMPARE(scalar(QStringLiteral("select Name_KU from Kundenstamm where Kunde = 99")).toString(),
                 QString());
    }

    void failingPostKeepsTypedValues()
    {
        Dataset ds(m_db);
        ds.setTableName(QStringLiteral("Kundenstamm"));
        ds.open();
        ds.append();
        ds.setValue(QStringLiteral("Firma"), 1);
        ds.setValue(QStringLiteral("Kunde"), 50);
        // One character more than the 60 declared for Name_KU.
        const QString tooLong(61, QLatin1Char('x'));
        ds.setValue(QStringLiteral("Name_KU"), tooLong);
        try {
            ds.post();
            QFAIL("over-long text was posted");
        } catch (const EDatabaseError &e) {
            // The message names both the column and the limit.
            QVERIFY2(e.text().contains(QStringLiteral("Name_KU"), Qt::CaseInsensitive)
                         && e.text().contains(QStringLiteral("60")),
                     qPrintable(e.text()));
        }
        // The failed post keeps Insert and the typed text, and writes nothing.
        QCOMPARE(ds.state(), Dataset::State::Insert);
        QCOMPARE(ds.asString(QStringLiteral("Name_KU")), tooLong);
        QCOMPARE(count(QStringLiteral("select count(*) from Kundenstamm where Kunde = 50")), 0);
        // exactly the limit is fine; a duplicate key then fails with the driver's message
        ds.setValue(QStringLiteral("Name_KU"), QString(60, QLatin1Char('y')));
        // Firma 1 already has a Kunde 1, so the unique index on (Firma, Kunde) rejects the row,
        // and the driver's text mentions UNIQUE.
        ds.setValue(QStringLiteral("Kunde"), 1);
        try {
            ds.post();
            QFAIL("duplicate key was posted");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive), qPrintable(e.text()));
        }
        QCOMPARE(ds.state(), Dataset::State::Insert);
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 1);
        // With a free number again, the same buffered row posts with its 60 characters.
        ds.setValue(QStringLiteral("Kunde"), 50);
        ds.post();
        QCOMPARE(scalar(QStringLiteral("select length(Name_KU) from Kundenstamm where Kunde = 50")).toInt(),
                 60);
        // edit of an existing row: same rule
        ds.edit();
        // An update is held to the same limit; it stays in Edit with the text kept.
        ds.setValue(QStringLiteral("Name_KU"), tooLong);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.post());
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QCOMPARE(ds.asString(QStringLiteral("Name_KU")), tooLong);
    }

    void appendToEmptyQueryResult()
    {
        Dataset ds(m_db);
        // 1 = 2 matches nothing, so the result is empty but still writable, being a plain query
        // over one table.
        ds.setSql(QStringLiteral("select * from Protokoll where 1= 2"));
        ds.open();
        QVERIFY(ds.isEmpty());
        QVERIFY(ds.canModify());
        // Each post of an appended row adds to the result: two rows cached and two in the table.
        for (int i = 0; i < 2; ++i) {
            ds.append();
            ds.setValue(QStringLiteral("DatumZeit"), QDateTime(QDate(2024, 3, 1), QTime(12, i)));
            ds.setValue(QStringLiteral("Aufzeichnung"), QStringLiteral("Eintrag %1").arg(i));
            ds.setValue(QStringLiteral("Benutzer"), QStringLiteral("Chef"));
            ds.post();
        }
        QCOMPARE(ds.recordCount(), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from Protokoll where Benutzer = 'Chef'")), 2);
        // Minutes 0 and 1 tell the two entries apart, and the second row's time reads back
        // unchanged.
        QCOMPARE(scalar(QStringLiteral("select DatumZeit from Protokoll where Aufzeichnung = 'Eintrag 1'"))
                     .toDateTime(),
                 QDateTime(QDate(2024, 3, 1), QTime(12, 1)));
    }

    void sortByText()
    {
        Dataset ds(m_db);
        // There is no order by, so the query's own order is what tied rows fall back to below.
        ds.setSql(QStringLiteral("select * from Kundenstamm where Firma = 1"));
        ds.open();
        // Kunde 4 is O'Brien Ltd; every sort below must keep it as the current record.
        QVERIFY(ds.locate(QStringLiteral("Kunde"), 4));
        // The two spaces before ASC are the form that titleClickSort produces, and the sort text
        // accepts them.
        ds.setSort(QStringLiteral("Name_KU  ASC"));
        // Names compare by letter, not by raw code point: Ötker sorts with the O names after
        // O'Brien, not after Zander as its code point alone would place it.
        QCOMPARE(column(ds, QStringLiteral("Name_KU")),
                 (QStringList{"Apfel", "Mayer & Söhne", "Müller GmbH", "O'Brien Ltd", "Ötker", "Zander"}));
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 4); // still on the same record
        QCOMPARE(ds.recNo(), 4);
        ds.setSort(QStringLiteral("Name_KU DESC"));
        QCOMPARE(column(ds, QStringLiteral("Name_KU")).first(), QStringLiteral("Zander"));
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 4);
        // In descending order O'Brien comes after Zander and Ötker, so the same record is now row
        // 3.
        QCOMPARE(ds.recNo(), 3);
        // two fields, the second descending
        ds.setSort(QStringLiteral("Kundengruppe, Kunde DESC"));
        // Groups ascend 1, 2, 3, and within group 3 Kunde descends: 3, then 5, then 6, 4, 2, 1.
        QCOMPARE(column(ds, QStringLiteral("Kunde")), (QStringList{"3", "5", "6", "4", "2", "1"}));
        // ties keep the order of the query, whatever the previous sort was
        ds.setSort(QStringLiteral("Kundengruppe"));
        // Group 3's ties come back in query order 1, 2, 4, 6, not in the 6, 4, 2, 1 left by the
        // previous sort, so each sort starts from the query order.
        QCOMPARE(column(ds, QStringLiteral("Kunde")), (QStringList{"3", "5", "1", "2", "4", "6"}));
        // numbers by value, NULL first
        ds.setSort(QStringLiteral("Umsatz  ASC"));
        // The NULL Umsatz of Kunde 5 comes first, then -17.25, 9, 10, 100 and 1234.5 by value.
        QCOMPARE(column(ds, QStringLiteral("Kunde")), (QStringList{"5", "2", "4", "3", "6", "1"}));
        ds.setSort(QStringLiteral("Anlagedatum DESC"));
        // Anlagedatum's day equals Kunde, so descending dates give Kunde 6 down to 1.
        QCOMPARE(column(ds, QStringLiteral("Kunde")), (QStringList{"6", "5", "4", "3", "2", "1"}));
        // unknown field: error, the order stays
        QVERIFY_THROWS_EXCEPTION(TvxError, ds.setSort(QStringLiteral("Gibtsnicht  ASC")));
        // The refused sort leaves both the sort text and the row order as they were.
        QCOMPARE(ds.sort(), QStringLiteral("Anlagedatum DESC"));
        QCOMPARE(column(ds, QStringLiteral("Kunde")).first(), QStringLiteral("6"));
        // a posted change is re-sorted by the next sort, with a fresh key
        QVERIFY(ds.locate(QStringLiteral("Kunde"), 6));
        ds.edit();
        ds.setValue(QStringLiteral("Name_KU"), QStringLiteral("Zzz"));
        ds.post();
        // The sort key is taken from the posted value, so Zzz goes last instead of staying where
        // Apfel sorted.
        ds.setSort(QStringLiteral("Name_KU  ASC"));
        QCOMPARE(column(ds, QStringLiteral("Name_KU")).last(), QStringLiteral("Zzz"));
        // sort set while closed applies at open
        ds.close();
        ds.setSort(QStringLiteral("Kunde DESC"));
        ds.open();
        // A sort set while the dataset is closed applies at open, so the first row is Kunde 6.
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 6);
    }

    // Each row gives a filter and the Kunde numbers it keeps, over all seven rows in Firma, Kunde
    // order. "1,6,1" means Firma 1's Kunde 1 and 6, then Firma 2's Kunde 1.
    void filterCases_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("kunden"); // Firma 1 and 2, in table order
        // Only Müller (1) and mülheim (6) are in group 3 of Firma 1 and start with Mü, whatever
        // the case.
        QTest::newRow("example") << "(Kundengruppe = 3) and (Suchbegriff like 'Mü%') and (Firma=1)"
                                 << "1,6";
        QTest::newRow("umlaut case") << "Suchbegriff like 'MÜ%'"
                                     << "1,6,1";
        // _ matches exactly one character, so M_yer finds Mayer.
        QTest::newRow("underscore") << "Suchbegriff like 'M_yer'"
                                    << "2";
        QTest::newRow("inner percent") << "Name_KU like '%&%'"
                                       << "2";
        // A doubled quote inside the literal stands for one quote.
        QTest::newRow("doubled quote") << "Suchbegriff like 'O''B%'"
                                       << "4";
        QTest::newRow("string equal ignores case") << "Suchbegriff = 'zander'"
                                                   << "5";
        QTest::newRow("not equal") << "Firma <> 1"
                                   << "1";
        QTest::newRow("or with parens") << "(Kunde = 2 or Kunde = 3) and Firma = 1"
                                        << "2,3";
        QTest::newRow("not") << "not (Kundengruppe = 3)"
                             << "3,5";
        // 9 (Kunde 4), 10 (Kunde 3) and 100 (Kunde 6) lie in the range; Firma 2's 5 is below 9.
        QTest::newRow("numbers") << "Umsatz >= 9 and Umsatz < 100.5"
                                 << "3,4,6";
        QTest::newRow("negative number") << "Umsatz < -1"
                                         << "2";
        // A comparison with NULL is never true, not even <>, so Kunde 5 drops out; Firma 2's
        // Umsatz is exactly 5.
        QTest::newRow("null never matches") << "Umsatz <> 5"
                                            << "1,2,3,4,6";
        QTest::newRow("is null") << "Umsatz is null"
                                 << "5";
        QTest::newRow("is not null") << "Umsatz is not null and Firma = 2"
                                     << "1";
        // The #...# literal is read day first, as day 3, so only the Firma 1 rows whose day, and
        // so whose Kunde, is above 3 pass.
        QTest::newRow("date literal") << "Anlagedatum > #03.01.2024#"
                                      << "4,5,6";
        QTest::newRow("bracketed field") << "[Name_KU] like 'z%'"
                                         << "5";
        // not binds to the comparison that follows it, and Firma 2 has only Kunde 1.
        QTest::newRow("keywords any case") << "FIRMA = 2 AND NOT kunde = 2"
                                           << "1";
        QTest::newRow("empty pattern text") << "Suchbegriff like '%'"
                                            << "1,2,3,4,5,6,1";
        QTest::newRow("lower-case prefix") << "suchbegriff like 'mü%'"
                                           << "1,6,1";
        // Anmerkung is NULL in every row, so even '%' matches nothing.
        QTest::newRow("null text never like") << "Anmerkung like '%'"
                                              << "";
        // FarbMarkierung is NULL everywhere, so neither side of the or holds.
        QTest::newRow("null integer never compares") << "FarbMarkierung = 0 or FarbMarkierung <> 0"
                                                     << "";
        // The integer field compares equal to the decimal literal 2.0.
        QTest::newRow("integer against decimal") << "Kunde = 2.0 and Firma = 1"
                                                 << "2";
    }

    // Filters the full cached result and lists the Kunde numbers that stay visible.
    void filterCases()
    {
        QFETCH(QString, filter);
        QFETCH(QString, kunden);
        Dataset ds(m_db);
        ds.setSql(QStringLiteral("select * from Kundenstamm order by Firma, Kunde"));
        ds.open();
        ds.setFilter(filter);
        ds.setFiltered(true);
        QCOMPARE(column(ds, QStringLiteral("Kunde")).join(QLatin1Char(',')), kunden);
    }

    void filterStateAndErrors()
    {
        Dataset ds(m_db);
        ds.setSql(QStringLiteral("select * from Kundenstamm order by Firma, Kunde"));
        // set while closed, applied at open
        ds.setFilter(QStringLiteral("Firma=1"));
        ds.setFiltered(true);
        ds.open();
        QCOMPARE(ds.recordCount(), 6);
        QVERIFY(ds.locate(QStringLiteral("Kunde"), 4));
        // Changing the filter text while filtering is on resets the dataset exactly once.
        QSignalSpy resets(&ds, &Dataset::resetDone);
        ds.setFilter(QStringLiteral("(Kundengruppe = 3) and (Firma=1)"));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(ds.recordCount(), 4);
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 4); // current row kept while it passes
        ds.setFilter(QStringLiteral("Kundengruppe = 1"));
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 3); // otherwise the first row

        // Each malformed text is refused with a message that mentions the filter. The previous
        // filter, its switch and its one visible row all stay in force.
        const QStringList bad = {
            QStringLiteral("(Suchbegriff like 'a%'"),  // missing parenthesis
            QStringLiteral("Suchbegriff like 'a%"),    // open literal
            QStringLiteral("Suchbegriff like 'a'b%'"), // undoubled quote
            QStringLiteral("Gibtsnicht = 1"),          // unknown field
            QStringLiteral("Firma = = 1"),
            QStringLiteral("and Firma = 1"),
            QStringLiteral("Firma 1"),
        };
        for (const QString &f : bad) {
            try {
                ds.setFilter(f);
                QFAIL(qPrintable(QStringLiteral("accepted: ") + f));
            } catch (const TvxError &e) {
                QVERIFY2(e.text().contains(QStringLiteral("Filter")), qPrintable(e.text()));
            }
            QCOMPARE(ds.filter(), QStringLiteral("Kundengruppe = 1"));
            QVERIFY(ds.filtered());
            QCOMPARE(ds.recordCount(), 1);
        }
        // the caller switches it off after the failure: all rows
        ds.setFiltered(false);
        // With the filter off, all seven cached rows show and Kunde 3 stays current.
        QCOMPARE(ds.recordCount(), 7);
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 3);
        // unknown field set while not filtered is refused as soon as the fields are known
        QVERIFY_THROWS_EXCEPTION(TvxError, ds.setFilter(QStringLiteral("Gibtsnicht = 1")));
        // The refused text did not replace the stored one.
        QCOMPARE(ds.filter(), QStringLiteral("Kundengruppe = 1"));
        // filtering does not query again: a row inserted elsewhere is not seen
        execSql(m_db,
                QStringLiteral("insert into Kundenstamm (Firma, Kunde, Kundengruppe) values (1, 77, 1)"));
        // Turning the filter on again reuses the cached rows. The new Kunde 77 in group 1 is not
        // among them, so only one row still shows.
        ds.setFiltered(true);
        QCOMPARE(ds.recordCount(), 1);
    }

    // Hostile filter texts: the message keeps the text as typed, and nesting or
    // chaining beyond any sensible filter is refused instead of overflowing the stack.
    void filterMessagesAndDepth()
    {
        Dataset ds(m_db);
        ds.setSql(QStringLiteral("select * from Kundenstamm order by Firma, Kunde"));
        ds.open();
        // The text contains %1 and %2 on purpose. The message must show them unchanged, followed
        // by the double quote that closes the quoted filter text.
        try {
            ds.setFilter(QStringLiteral("Suchbegriff = '%1 %2' and"));
            QFAIL("accepted");
        } catch (const TvxError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("'%1 %2' and\"")), qPrintable(e.text()));
        }
        // Ten thousand levels each of parentheses, not, or and and all exceed the nesting bound.
        const int n = 10000;
        const QStringList tief = {
            QString(n, QLatin1Char('(')) + QStringLiteral("Firma = 1") + QString(n, QLatin1Char(')')),
            QStringLiteral("not ").repeated(n) + QStringLiteral("Firma = 1"),
            QStringLiteral("Firma = 1") + QStringLiteral(" or Firma = 2").repeated(n),
            QStringLiteral("Firma = 1") + QStringLiteral(" and Kunde <> 0").repeated(n),
        };
        for (const QString &f : tief) {
            try {
                ds.setFilter(f);
                QFAIL("accepted");
            } catch (const TvxError &e) {
                // On failure only the last 120 characters of the message are printed, since the
                // message may repeat the long filter text.
                QVERIFY2(e.text().contains(QStringLiteral("zu tief verschachtelt")),
                         qPrintable(e.text().right(120)));
            }
        }
        // a realistic filter well inside the bound still works
        ds.setFilter(QString(50, QLatin1Char('(')) + QStringLiteral("Firma = 2")
                     + QString(50, QLatin1Char(')')) + QStringLiteral(" or Kunde = 999").repeated(100));
        // Fifty parentheses and a hundred or terms stay inside the bound. No row has Kunde 999, so
        // only Firma 2's Kunde 1 is left.
        ds.setFiltered(true);
        QCOMPARE(column(ds, QStringLiteral("Kunde")).join(QLatin1Char(',')), QStringLiteral("1"));
    }

    void locateRows()
    {
        Dataset ds(m_db);
        ds.setSql(QStringLiteral("select * from Kundenstamm order by Firma, Kunde"));
        ds.open();
        // The text "3" finds the integer Kunde 3.
        QVERIFY(ds.locate(QStringLiteral("Kunde"), QStringLiteral(" 3 ").trimmed()));
        QCOMPARE(ds.asString(QStringLiteral("Name_KU")), QStringLiteral("Ötker"));
        // Without options the match is case-sensitive, so "ötker" misses Ötker and the current row
        // stays where it was.
        QVERIFY(!ds.locate(QStringLiteral("Name_KU"), QStringLiteral("ötker")));
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 3); // a miss does not move
        QVERIFY(ds.locate(QStringLiteral("Name_KU"), QStringLiteral("ötker"), Dataset::CaseInsensitive));
        // PartialKey matches a prefix, and with CaseInsensitive, "mAY" finds Mayer.
        QVERIFY(ds.locate(QStringLiteral("name_ku"), QStringLiteral("mAY"),
                          Dataset::CaseInsensitive | Dataset::PartialKey));
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 2);
        // Text that is not a number finds nothing in an integer field; it does not throw.
        QVERIFY(!ds.locate(QStringLiteral("Kunde"), QStringLiteral("abc")));
        // A null value finds the row whose Umsatz is NULL, Kunde 5.
        QVERIFY(ds.locate(QStringLiteral("Umsatz"), QVariant()));
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 5);
        // Fields joined by ; must all match: Firma 2 with Müller gives Anderer Mandant, not Firma
        // 1's Müller GmbH.
        QVERIFY(ds.locate(QStringLiteral("Firma;Suchbegriff"), QVariantList{2, QStringLiteral("Müller")}));
        QCOMPARE(ds.asString(QStringLiteral("Name_KU")), QStringLiteral("Anderer Mandant"));
        QVERIFY_THROWS_EXCEPTION(TvxError, ds.locate(QStringLiteral("Gibtsnicht"), 1));
    }

    void bookmarksSurviveSortAndFilter()
    {
        Dataset ds(m_db);
        ds.setSql(QStringLiteral("select * from Kundenstamm order by Firma, Kunde"));
        ds.open();
        // The values follow the order of the field list, here Kunde then Firma.
        QVERIFY(ds.locate(QStringLiteral("Kunde;Firma"), QVariantList{4, 1}));
        const Bookmark b = ds.bookmark();
        QVERIFY(b.isValid());
        // A bookmark names the record, not its position, so it still finds O'Brien after the sort
        // has moved it.
        ds.setSort(QStringLiteral("Name_KU DESC"));
        ds.first();
        ds.gotoBookmark(b);
        QCOMPARE(ds.asString(QStringLiteral("Name_KU")), QStringLiteral("O'Brien Ltd"));
        ds.setFilter(QStringLiteral("Kundengruppe = 3"));
        ds.setFiltered(true);
        ds.last();
        ds.gotoBookmark(b);
        QCOMPARE(ds.asInteger(QStringLiteral("Kunde")), 4);
        // filtered out: not reachable, and says so
        ds.setFilter(QStringLiteral("Kundengruppe = 1"));
        // While the record is filtered out its bookmark is invalid and gotoBookmark throws; the
        // bookmark becomes valid again once the filter is off.
        QVERIFY(!ds.bookmarkValid(b));
        QVERIFY_THROWS_EXCEPTION(TvxError, ds.gotoBookmark(b));
        ds.setFiltered(false);
        QVERIFY(ds.bookmarkValid(b));
        // deleted: gone
        ds.gotoBookmark(b);
        // Deleting the record voids its bookmark for good.
        ds.deleteRow();
        QVERIFY(!ds.bookmarkValid(b));
        // reopened: a new cache, old bookmarks are void
        const Bookmark c = ds.bookmark();
        ds.close();
        // Reopening builds a new cache, so even the bookmark taken just before close is void.
        ds.open();
        QVERIFY(!ds.bookmarkValid(c));
    }

    // Each row holds the current sort text, the clicked field and the expected result. Clicking
    // the field that is sorted "  ASC" (two spaces) turns it to " DESC" (one space); anything
    // else, including DESC, a bare name or another field, gives "  ASC".
    void titleClickRule_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first click") << ""
                                     << "Name_KU"
                                     << "Name_KU  ASC";
        QTest::newRow("second click") << "Name_KU  ASC"
                                      << "Name_KU"
                                      << "Name_KU DESC";
        QTest::newRow("third click") << "Name_KU DESC"
                                     << "Name_KU"
                                     << "Name_KU  ASC";
        QTest::newRow("other column") << "Name_KU  ASC"
                                      << "Kunde"
                                      << "Kunde  ASC";
        QTest::newRow("other column after desc") << "Name_KU DESC"
                                                 << "Kunde"
                                                 << "Kunde  ASC";
        QTest::newRow("window default desc") << "Kunde DESC"
                                             << "Kunde"
                                             << "Kunde  ASC";
        QTest::newRow("bare name") << "Kundengruppe"
                                   << "Kundengruppe"
                                   << "Kundengruppe  ASC";
        // Kundengruppe starts with Kunde, yet "Kunde  ASC" counts as another column, so the field
        // name has to match in full.
        QTest::newRow("prefix name") << "Kunde  ASC"
                                     << "Kundengruppe"
                                     << "Kundengruppe  ASC";
        // A sort text shorter than the field name plus its suffix must still compare without
        // error.
        QTest::newRow("short text") << "ASC"
                                    << "A"
                                    << "A  ASC";
    }

    // Checks titleClickSort on its own; the grid test below clicks real headers.
    void titleClickRule()
    {
        QFETCH(QString, current);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QCOMPARE(titleClickSort(current, field), expected);
    }

    // A format has sections for positive;negative;zero values. ',' in the pattern asks for
    // grouping and '.' marks the decimals; both come out as the German dot and comma.
    void displayFormats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grouped") << 1234567.891 << ",0.00;-,0.00"
                                 << "1.234.567,89";
        QTest::newRow("grouped negative") << -1234.5 << ",0.00;-,0.00"
                                          << "-1.234,50";
        QTest::newRow("grouped small") << 0.5 << ",0.00;-,0.00"
                                       << "0,50";
        // Without the grouping comma, 1234.5 shows no group dot.
        QTest::newRow("capture") << 1234.5 << "0.00;-0.00"
                                 << "1234,50";
        // -0.125 rounds to two places away from zero, giving -0,13.
        QTest::newRow("capture negative") << -0.125 << "0.00;-0.00"
                                          << "-0,13";
        // -0.001 rounds to zero and shows without a minus sign.
        QTest::newRow("tiny negative is zero") << -0.001 << "0.00;-0.00"
                                               << "0,00";
        // # digits are optional: 3.1 keeps its one decimal and gets no trailing zero.
        QTest::newRow("hashes") << 3.1 << "#,##0.##"
                                << "3,1";
        // With no decimals, 1499.6 rounds up to 1500, grouped as 1.500.
        QTest::newRow("no decimals") << 1499.6 << "#,##0"
                                     << "1.500";
        // The third section applies to zero, and its quoted text is shown as written.
        QTest::newRow("zero section") << 0.0 << "0.00;-0.00;'leer'"
                                      << "leer";
        // Text after the digits is kept as a suffix.
        QTest::newRow("suffix") << 12.0 << "0.00 €"
                                << "12,00 €";
    }

    void displayFormats()
    {
        QFETCH(double, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(formatFloat(value, format), expected);
    }

    void dateFormats()
    {
        const QDateTime t(QDate(2024, 3, 7), QTime(9, 5, 2));
        // mm after a day means the month; after hh it means minutes, and so does nn.
        QCOMPARE(formatDateTime(t, QStringLiteral("dd.mm.yyyy")), QStringLiteral("07.03.2024"));
        QCOMPARE(formatDateTime(t, QStringLiteral("dd.mm.yyyy hh:mm:ss")),
                 QStringLiteral("07.03.2024 09:05:02"));
        QCOMPARE(formatDateTime(t, QStringLiteral("d.m.yy hh:nn")), QStringLiteral("7.3.24 09:05"));
        // displayText leaves out the time when it is midnight.
        QCOMPARE(displayText(QVariant(t)), QStringLiteral("07.03.2024 09:05:02"));
        QCOMPARE(displayText(QVariant(QDateTime(QDate(2024, 3, 7), QTime(0, 0)))),
                 QStringLiteral("07.03.2024"));
        // 0.1 + 0.2 is not exactly 0.3 as a double, yet it shows as 0,3. Large numbers get no
        // grouping.
        QCOMPARE(displayText(QVariant(0.1 + 0.2)), QStringLiteral("0,3"));
        QCOMPARE(displayText(QVariant(1234567.5)), QStringLiteral("1234567,5"));
    }

    void modelFollowsDataset()
    {
        Dataset ds(m_db);
        ds.setSql(QStringLiteral("select * from Kundenstamm where Firma = :pfirma order by Kunde"));
        ds.setParam(QStringLiteral("pfirma"), 1);
        // Each column entry is field, title, display format and width; field names match without
        // regard to case.
        DatasetModel model(
            &ds,
            {{QStringLiteral("Kunde"), QStringLiteral(" Kunde Nr."), {}, 60},
             {QStringLiteral("name_ku"), QStringLiteral("Name"), {}, 200},
             {QStringLiteral("Umsatz"), QStringLiteral("Re.betrag"), QStringLiteral(",0.00;-,0.00"), 80},
             {QStringLiteral("Anlagedatum"), QStringLiteral("Datum"), QStringLiteral("dd.mm.yyyy"), 80}});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Before open the model is empty; open fills it with Firma 1's six rows.
        QCOMPARE(model.rowCount(), 0);
        ds.open();
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
        // The grouped format shows 1234.5 as 1.234,50. Row 4 (Kunde 5) has a NULL Umsatz and shows
        // empty.
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("1.234,50"));
        QCOMPARE(model.data(model.index(1, 2)).toString(), QStringLiteral("-17,25"));
        QCOMPARE(model.data(model.index(4, 2)).toString(), QString());
        QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("01.01.2024"));
        // Cells are read-only; changes go through the dataset.
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Row 2 is Kunde 2, and its buffered name shows in the model both before and after post.
        ds.setRecNo(2);
        ds.edit();
        ds.setValue(QStringLiteral("Name_KU"), QStringLiteral("Im Puffer"));
        QVERIFY(changed.count() >= 1);
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("Im Puffer"));
        ds.post();
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("Im Puffer"));

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // append and cancel are reported as one inserted and one removed row, not as resets.
        ds.append();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model.rowCount(), 7);
        ds.cancel();
        QCOMPARE(removed.count(), 1);
        // The delete removes Kunde 2 and leaves five rows.
        ds.deleteRow();
        QCOMPARE(model.rowCount(), 5);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        ds.setSort(QStringLiteral("Name_KU DESC"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Zander"));
        ds.setFilter(QStringLiteral("Kundengruppe = 3"));
        ds.setFiltered(true);
        // After the delete, Firma 1's group 3 holds Kunde 1, 4 and 6.
        QCOMPARE(model.rowCount(), 3);
        ds.close();
        QCOMPARE(model.rowCount(), 0);
        // The sort, the filter and the close reset the model, three resets in all over these
        // calls.
        QCOMPARE(reset.count(), 3);
    }

    void gridSortsOnTitleClickAndFollowsCurrentRow()
    {
        Dataset ds(m_db);
        // There is no order by, so the ascending name sort from the first click shows at row 0.
        ds.setSql(QStringLiteral("select * from Kundenstamm where Firma = 1"));
        ds.open();
        DataGrid grid;
        grid.setDataset(
            &ds, {{QStringLiteral("Kunde"), QStringLiteral("Nr."), {}, 50},
                  {QStringLiteral("Name_KU"), QStringLiteral("Name"), {}, 160},
                  {QStringLiteral("Umsatz"), QStringLiteral("Umsatz"), QStringLiteral(",0.00;-,0.00"), 90}});
        grid.resize(340, 220);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The alternating colour is set both on the grid and in its palette.
        QCOMPARE(grid.alternateColour(), QColor(233, 243, 233));
        QCOMPARE(grid.palette().color(QPalette::AlternateBase), QColor(233, 243, 233));
        QVERIFY(grid.alternatingRowColors());
        QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
        // Column widths come from the column list, 160 for Name.
        QCOMPARE(grid.columnWidth(1), 160);

        QHeaderView *header = grid.horizontalHeader();
        // Clicks the middle of a header section; the checks after each click show the dataset's
        // sort following the title-click rule.
        auto clickTitle = [&](int section) {
            const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        };
        clickTitle(1);
        QCOMPARE(ds.sort(), QStringLiteral("Name_KU  ASC"));
        QCOMPARE(grid.model()->data(grid.model()->index(0, 1)).toString(), QStringLiteral("Apfel"));
        // The second click sorts descending, the third ascending again, and a click on another
        // column starts ascending.
        clickTitle(1);
        QCOMPARE(ds.sort(), QStringLiteral("Name_KU DESC"));
        QCOMPARE(grid.model()->data(grid.model()->index(0, 1)).toString(), QStringLiteral("Zander"));
        clickTitle(1);
        QCOMPARE(ds.sort(), QStringLiteral("Name_KU  ASC"));
        clickTitle(0);
        QCOMPARE(ds.sort(), QStringLiteral("Kunde  ASC"));

        // clicking a row makes it current; moving the dataset moves the selection
        const QRect r = grid.visualRect(grid.model()->index(2, 1));
        // Clicking the third row (index 2) makes recNo 3, since the dataset counts from 1.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(ds.recNo(), 3);
        ds.last();
        // last() moves the grid's current row to 5, the sixth row, with exactly one row selected.
        QCOMPARE(grid.currentIndex().row(), 5);
        QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);

        // a marker column painted by a hook
        int painted = 0;
        // The hook paints a small box into column 0. grab() renders the grid, so painted counts
        // the hook's calls.
        grid.setCellPainter(0, [&](QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &) {
            ++painted;
            p->fillRect(opt.rect.adjusted(4, 1, -opt.rect.width() + 14, -1), Qt::darkBlue);
            return true;
        });
        const QImage shot = grid.grab().toImage();
        QVERIFY(painted > 0);
        // The shot is kept with the run's files; when the environment variable is set, a second
        // copy is saved as well.
        shot.save(m_dir.filePath(QStringLiteral("grid.png")));
        if (qEnvironmentVariableIsSet("TVX_KEEP_SHOTS"))
            shot.save(QStringLiteral("/tmp/tst_dataset_grid.png"));
    }

    // A question the test queued no answer for fails it; a queued answer is given.
    void unansweredQuestionFailsTheTest()
    {
        // Answers are queued in order, and each question takes the next one.
        ScopedScriptedDialogs dialogs;
        dialogs.answers << true;
        QVERIFY(Dialogs::instance().question(QStringLiteral("erwartet")));
        // the failure the second question reports is the expected one; without
        // it the check below passes unexpectedly and fails the test instead
        QEXPECT_FAIL("", "nobody queued an answer for this question", Continue);
        QVERIFY(!Dialogs::instance().question(QStringLiteral("unerwartet")));
        // The unanswered question is recorded by its text.
        QCOMPARE(dialogs.unanswered, QStringList{QStringLiteral("unerwartet")});
    }

    void gridKeepsRowWhenPostFails()
    {
        // The scripted dialogs receive the error message that the failed post shows.
        ScopedScriptedDialogs dialogs;
        Dataset ds(m_db);
        ds.setSql(QStringLiteral("select * from Kundenstamm where Firma = 1 order by Kunde"));
        ds.open();
        DataGrid grid;
        grid.setDataset(&ds, {});
        grid.resize(600, 250);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        ds.edit();
        // 70 characters exceed the 60 allowed, so the post that the row change triggers fails.
        ds.setValue(QStringLiteral("Name_KU"), QString(70, QLatin1Char('z')));
        const QRect r = grid.visualRect(grid.model()->index(3, 0));
        // Clicking row 3 tries to leave the edited first row; the grid stays on row 0 and the
        // dataset stays in Edit.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, r.center());
        // the post refused: message shown, still on the first row in edit
        QCOMPARE(ds.recNo(), 1);
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QCOMPARE(grid.currentIndex().row(), 0);
        QVERIFY2(dialogs.lastText().contains(QStringLiteral("Name_KU"), Qt::CaseInsensitive),
                 qPrintable(dialogs.lastText()));
    }

    void lineEditBinding()
    {
        Dataset ds(m_db);
        ds.setSql(QStringLiteral("select * from Kundenstamm where Firma = 1 order by Kunde"));
        // widgets owned by the form, bindings owned by their widgets
        QWidget host;
        auto *lay = new QVBoxLayout(&host);
        auto *pName = new QLineEdit, *pUmsatz = new QLineEdit, *pDatum = new QLineEdit;
        auto *pSichtbar = new QCheckBox;
        auto *pMemo = new QPlainTextEdit;
        auto *pGruppe = new QComboBox;
        for (QWidget *w : std::initializer_list<QWidget *>{pName, pUmsatz, pDatum, pSichtbar, pMemo, pGruppe})
            lay->addWidget(w);
        QLineEdit &name = *pName, &umsatz = *pUmsatz, &datum = *pDatum;
        QCheckBox &sichtbar = *pSichtbar;
        QPlainTextEdit &memo = *pMemo;
        QComboBox &gruppe = *pGruppe;
        // The checks below show each binding filling its widget from the current row and writing
        // typed input back into the field; the field name's case does not matter.
        new LineEditBinding(&ds, QStringLiteral("name_ku"), &name);
        auto *bUmsatz = new LineEditBinding(&ds, QStringLiteral("Umsatz"), &umsatz);
        new LineEditBinding(&ds, QStringLiteral("Anlagedatum"), &datum);
        new CheckBoxBinding(&ds, QStringLiteral("Sichtbar"), &sichtbar);
        new MemoBinding(&ds, QStringLiteral("Anmerkung"), &memo);
        auto *bGruppe = new ComboBoxBinding(&ds, QStringLiteral("Kundengruppe"), &gruppe);
        // The value list maps stored Kundengruppe values to the texts shown, so 3 shows as Drei.
        bGruppe->setValueList(
            {{QStringLiteral("Eins"), 1}, {QStringLiteral("Zwei"), 2}, {QStringLiteral("Drei"), 3}});
        // While the dataset is closed, the widgets are blank.
        QCOMPARE(name.text(), QString());
        ds.open();
        QCOMPARE(name.text(), QStringLiteral("Müller GmbH"));
        // The maximum length comes from the field size, 60.
        QCOMPARE(name.maxLength(), 60);
        // Numbers are shown in the locale without grouping: 1234.5 as 1234,5.
        QCOMPARE(umsatz.text(), QStringLiteral("1234,5"));
        QCOMPARE(datum.text(), QStringLiteral("01.01.2024"));
        QVERIFY(sichtbar.isChecked());
        QCOMPARE(gruppe.currentText(), QStringLiteral("Drei"));
        ds.next();
        QCOMPARE(name.text(), QStringLiteral("Mayer & Söhne"));

        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        name.setFocus();
        name.end(false);
        // Typing starts Edit and hands each keystroke to the field.
        QTest::keyClicks(&name, QStringLiteral(" KG"));
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QCOMPARE(ds.asString(QStringLiteral("Name_KU")), QStringLiteral("Mayer & Söhne KG"));
        // a half-typed number waits; a good one is handed over in the locale
        umsatz.setFocus();
        umsatz.selectAll();
        QTest::keyClicks(&umsatz, QStringLiteral("-"));
        // A lone minus does not convert yet, so the binding keeps it pending instead of raising an
        // error.
        QVERIFY(bUmsatz->pending());
        QTest::keyClicks(&umsatz, QStringLiteral("3,75"));
        // Once the text reads -3,75, it converts in the German locale and is handed over.
        QCOMPARE(ds.asFloat(QStringLiteral("Umsatz")), -3.75);
        memo.setFocus();
        QTest::keyClicks(&memo, QStringLiteral("Zeile 1"));
        // Return in the memo is stored as \r\n.
        QTest::keyClick(&memo, Qt::Key_Return);
        QTest::keyClicks(&memo, QStringLiteral("Zeile 2"));
        QCOMPARE(ds.asString(QStringLiteral("Anmerkung")), QStringLiteral("Zeile 1\r\nZeile 2"));
        // Unchecking the box stores 0 in the SMALLINT field.
        sichtbar.click();
        QCOMPARE(ds.asInteger(QStringLiteral("Sichtbar")), 0);
        ds.post();
        QSqlQuery q(m_db);
        execQuery(q, QStringLiteral("select Name_KU, Umsatz, Anmerkung, Sichtbar from Kundenstamm where "
                                    "Firma = 1 and Kunde = 2"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Mayer & Söhne KG"));
        QCOMPARE(q.value(1).toDouble(), -3.75);
        QCOMPARE(q.value(2).toString(), QStringLiteral("Zeile 1\r\nZeile 2"));
        QCOMPARE(q.value(3).toInt(), 0);

        // max length from the declared column length: typing stops at 60
        name.setFocus();
        name.selectAll();
        // Typing stops at the maximum length: 65 keystrokes leave 60 characters.
        QTest::keyClicks(&name, QString(65, QLatin1Char('a')));
        QCOMPARE(name.text().size(), 60);
        // cancel shows the stored value again
        ds.cancel();
        QCOMPARE(name.text(), QStringLiteral("Mayer & Söhne KG"));
        // text that does not convert surfaces when the row is posted
        umsatz.setFocus();
        umsatz.selectAll();
        // "abc" cannot be converted, yet the row still enters Edit. The conversion error comes
        // only with post, and the widget keeps the text.
        QTest::keyClicks(&umsatz, QStringLiteral("abc"));
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QVERIFY_THROWS_EXCEPTION(EConvertError, ds.post());
        QCOMPARE(umsatz.text(), QStringLiteral("abc"));
        ds.cancel();
        // cancel refreshes the widget from the stored -3.75.
        QCOMPARE(umsatz.text(), QStringLiteral("-3,75"));
        ds.close();
        // Closing clears the widgets again.
        QCOMPARE(name.text(), QString());
    }

    void dateAndComboBindings()
    {
        Dataset ds(m_db);
        ds.setSql(QStringLiteral("select * from Kundenstamm where Firma = 1 order by Kunde"));
        QWidget host;
        auto *lay = new QVBoxLayout(&host);
        auto *datum = new QDateEdit;
        auto *such = new QComboBox;
        such->setEditable(true);
        such->addItems({QStringLiteral("Alpha"), QStringLiteral("Beta")});
        lay->addWidget(datum);
        lay->addWidget(such);
        // A date edit and an editable combo box are bound in the same way as the line edits.
        new DateEditBinding(&ds, QStringLiteral("Anlagedatum"), datum);
        new ComboBoxBinding(&ds, QStringLiteral("Suchbegriff"), such);
        ds.open();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(datum->date(), QDate(2024, 1, 1));
        QCOMPARE(such->currentText(), QStringLiteral("Müller"));
        datum->setFocus();
        QTest::keyClick(datum, Qt::Key_Up); // the day section steps on
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QCOMPARE(ds.asDateTime(QStringLiteral("Anlagedatum")), QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
        such->setFocus();
        such->lineEdit()->selectAll();
        // Text typed into the editable combo goes into the field as it is typed.
        QTest::keyClicks(such, QStringLiteral("Neu"));
        QCOMPARE(ds.asString(QStringLiteral("Suchbegriff")), QStringLiteral("Neu"));
        such->setCurrentIndex(1);
        emit such->activated(1); // what choosing from the list does
        // Choosing item 1 writes its text, Beta.
        QCOMPARE(ds.asString(QStringLiteral("Suchbegriff")), QStringLiteral("Beta"));
        ds.post();
        QCOMPARE(scalar(QStringLiteral("select Suchbegriff from Kundenstamm where Firma = 1 and Kunde = 1"))
                     .toString(),
                 QStringLiteral("Beta"));
        // a NULL date shows blank and stays NULL
        ds.setRecNo(2);
        ds.edit();
        // Setting NULL blanks the date edit, and post writes NULL back rather than a date.
        ds.setValue(QStringLiteral("Anlagedatum"), QVariant());
        QCOMPARE(datum->text().trimmed(), QString());
        ds.post();
        QVERIFY(scalar(QStringLiteral("select Anlagedatum from Kundenstamm where Firma = 1 and Kunde = 2"))
                    .isNull());
    }
};

// QTEST_MAIN creates the application object that the widget tests need and runs every slot in
// order.
QTEST_MAIN(TestDataset)
#include "tst_dataset.moc"
