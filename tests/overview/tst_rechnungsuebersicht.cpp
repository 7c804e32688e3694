// The summary behind the overview against the grouping query over the
// positions: shipped data, a generated data set with markers, cancellations,
// several periods and companies, random statements as the SQL console would
// run them, files of older versions and the fresh start.
#include "data/u_rechnungsuebersicht.h"
#include "output/u_uebersicht.h"
#include "platform/sql/sqlcipherdriver.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/testprogrammordner.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <algorithm>

namespace {

// Lower bound for :pdatum that lies before every date this file generates, since generated dates
// start at 2021-01-01. Comparisons made with it therefore take in every generated invoice,
// whatever its age.
const QDate kNull(1899, 12, 30);

// Turns a column value into text so that rows from the two queries can be matched even when the
// driver returns different types for the same column. NULL becomes the word NULL. Date-times go
// through tvxDateTimeText. Doubles are printed with 17 significant digits, so a difference in the
// last places still shows.
QString text(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.metaType().id() == QMetaType::QDateTime)
        return tvxDateTimeText(v.toDateTime());
    if (v.metaType().id() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    // A string holding a decimal number is parsed again and printed like a double, so '12.5' from
    // one query and 12.5 from the other both give 12.5. Strings without a dot, such as '7', keep
    // their text, which matches an int column printed by toString.
    bool zahl = false;
    const double d = v.toString().toDouble(&zahl);
    if (zahl && v.metaType().id() == QMetaType::QString && v.toString().contains(QLatin1Char('.')))
        return QString::number(d, 'g', 17);
    return v.toString();
}

// Result of one overview statement for one company and date bound, kept in the order the statement
// returned it.
struct Ergebnis {
    QStringList schluessel; // Firma/Periode_re/Rechnung_nr in the order given
    QStringList zeilen;     // every column, by name
};

// Runs one overview statement with the company bound to :pfirma and the lower date bound to
// :pdatum. It then reads the sixteen names below by position, whatever order the statement selects
// them in. A failed prepare or exec, or a missing column, throws with the driver's or a German
// message, which ends the calling test.
Ergebnis lesen(const QSqlDatabase &db, const QString &sql, int firma, const QDate &ab)
{
    QSqlQuery q(db);
    // Rows are read once from front to back, so the query need not keep them for scrolling back.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    q.bindValue(QStringLiteral(":pfirma"), firma);
    q.bindValue(QStringLiteral(":pdatum"), ab);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    Ergebnis e;
    const QStringList namen{"Firma",           "Rechnungsdatum",
                            "Periode_re",      "Rechnung_nr",
                            "Kunde",           "Name_EKU",
                            "Name_KU",         "Status",
                            "ZahlungsStatus",  "Hinweis",
                            "Farbmarkierung",  "ZahlungBis",
                            "Rechnungsbetrag", "Rechnungsbetrag_Bezahlt",
                            "BezahltAm",       "KANU"};
    // Column positions are looked up once, before the rows are read, and reused for every row.
    QList<int> index;
    for (const QString &n : namen) {
        const int i = q.record().indexOf(n);
        if (i < 0)
            throw std::runtime_error(("Spalte fehlt: " + n).toStdString());
        index << i;
    }
    while (q.next()) {
        QStringList z;
        for (int i : std::as_const(index))
            z << text(q.value(i));
        // The key takes entries 0, 2 and 3 of namen (Firma, Periode_re, Rechnung_nr), for example
        // "1/20120101/7". Reordering namen changes the key.
        e.schluessel << z[0] + QLatin1Char('/') + z[2] + QLatin1Char('/') + z[3];
        e.zeilen << z.join(QStringLiteral(" | "));
    }
    return e;
}

// Same invoices in the same order, and the same lines (the order of the lines
// of one invoice is not fixed by either query).
void vergleichen(const QSqlDatabase &db, const QList<int> &firmen, const QList<QDate> &daten,
                 int *gesehen = nullptr)
{
    // For each company and date bound, the reference statement SQL_qry_rechnungen_uebersicht is
    // run once. It is then compared with both forms that UebersichtSql builds, with alle false and
    // with alle true.
    for (int firma : firmen)
        for (const QDate &ab : daten) {
            const Ergebnis soll = lesen(db, QString::fromLatin1(SQL_qry_rechnungen_uebersicht), firma, ab);
            for (bool alle : {false, true}) {
                const Ergebnis ist = lesen(db, Datenbank::UebersichtSql(db, alle), firma, ab);
                const QString wo = QStringLiteral("Firma %1 ab %2%3")
                                       .arg(firma)
                                       .arg(ab.toString(Qt::ISODate), alle ? " (alle)" : "");
                // The key lists are compared in order. This checks both the sequence of invoices
                // and how often each invoice appears, since an invoice with lines that differ in
                // Hinweis gives one key per line.
                QVERIFY2(ist.schluessel == soll.schluessel, qPrintable(wo));
                // Only the full lines are sorted before the comparison, because the order of one
                // invoice's lines is not fixed by either query.
                QStringList a = soll.zeilen, b = ist.zeilen;
                std::sort(a.begin(), a.end());
                std::sort(b.begin(), b.end());
                // Lines are compared one by one before the sizes, so a failure prints the first
                // line that differs rather than just two counts.
                for (int i = 0; i < qMin(a.size(), b.size()); ++i)
                    QVERIFY2(a[i] == b[i], qPrintable(wo + QStringLiteral("\nsoll: ") + a[i]
                                                      + QStringLiteral("\nist:  ") + b[i]));
                QCOMPARE(b.size(), a.size());
                // Adds the reference line count once for each alle variant, so every reference
                // line is counted twice.
                if (gesehen)
                    *gesehen += int(a.size());
            }
        }
}

// First column of the first row of a statement, as an int.
int zahl(const QSqlDatabase &db, const QString &sql) { return TestProgrammordner::wert(db, sql).toInt(); }

// A generated set: two companies, three periods, invoices of 1-6 positions
// written in shuffled order; some positions left as previews (Status -1) or
// without number; lines of one invoice that differ in Hinweis; NULLs where the
// columns allow them; a customer without master record; markers and
// cancellations.
void erzeugen(const QSqlDatabase &db, quint32 saat)
{
    // Seeded generator: the same saat gives the same data set on every run.
    QRandomGenerator r(saat);
    // Customers 1 to 12 for companies 101 and 102 (firma + 100). Customer 3 gets a NULL name. The
    // others get a name with a blank before and after, which the comparison keeps as it is.
    for (int firma = 1; firma <= 2; ++firma)
        for (int k = 1; k <= 12; ++k)
            if (!(firma == 2 && k == 7)) // customer 7 of company 2 has no record
                execSql(db,
                        QStringLiteral("insert into Kundenstamm (Firma, Kunde, Name_KU) values (:f, :k, :n)"),
                        {{QStringLiteral("f"), firma + 100},
                         {QStringLiteral("k"), k},
                         {QStringLiteral("n"), k == 3 ? QVariant(QMetaType(QMetaType::QString))
                                                      : QVariant(QStringLiteral(" Kunde %1 ").arg(k))}});
    // One position row, with its values in the order of the insert's placeholders below.
    struct Position {
        QVariantList werte;
    };
    QList<Position> positionen;
    // The first row gets 100001 through ++id. zufallsAnweisung picks ids from 100001 to 100400, so
    // it mostly hits generated rows and sometimes misses.
    int id = 100000;
    const QDate start(2021, 1, 1);
    for (int firma = 101; firma <= 102; ++firma)
        for (int periode : {20210101, 20220101, 20230101}) {
            // 20 to 34 invoices per company and period. zufallsAnweisung draws numbers up to 35,
            // so some of its statements match no invoice.
            const int anzahl = 20 + int(r.bounded(15));
            for (int nr = 1; nr <= anzahl; ++nr) {
                const int kunde = 1 + int(r.bounded(12));
                const QDate datum = start.addDays(int(r.bounded(1300)));
                // About one invoice in ten is a preview (-1). Of the rest, about one in eight gets
                // 52 and the others get 50.
                const int status = r.bounded(10) == 0 ? -1 : (r.bounded(8) == 0 ? 52 : 50);
                // One invoice in three gets a marker from 0 to 7, the others 0. All positions of
                // an invoice share the marker, since it is drawn before the position loop.
                const int marker = r.bounded(3) == 0 ? int(r.bounded(8)) : 0;
                // Amount in cents from 0 to 99999, that is 0.00 to 999.99.
                const double betrag = double(r.bounded(100000)) / 100.0;
                // Each invoice gets 1 to 6 positions, drawn once per invoice.
                const int posAnzahl = 1 + int(r.bounded(6));
                for (int pos = 0; pos < posAnzahl; ++pos) {
                    const bool ohneNummer = r.bounded(25) == 0;
                    // the stored total can differ per row (a reprint corrected only some)
                    const double b = r.bounded(5) == 0 ? betrag + pos : betrag;
                    // One row in six gets "Hinweis 0" or "Hinweis 1" by the parity of pos; the
                    // others get plain "Hinweis". One in twenty is then set to NULL. This is how
                    // lines of one invoice come to differ in Hinweis.
                    QVariant hinweis = r.bounded(6) == 0 ? QVariant(QStringLiteral("Hinweis %1").arg(pos % 2))
                                                         : QVariant(QStringLiteral("Hinweis"));
                    if (r.bounded(20) == 0)
                        hinweis = QVariant(QMetaType(QMetaType::QString));
                    // The values follow the insert's columns. About one row in 25 gets number 0
                    // instead of nr. ZahlungsStatus is 'offen' or NULL. ZahlungBis is NULL in a
                    // quarter of the rows, otherwise 14 + pos days after the invoice date. The
                    // paid amount equals b in a third of the rows, otherwise 0. BezahltAm is set
                    // in a third of the rows.
                    positionen.append(
                        {{++id, firma, periode, ohneNummer ? 0 : nr, kunde,
                          QStringLiteral("EKU %1").arg(kunde % 4), status,
                          r.bounded(2) ? QVariant(QStringLiteral("offen"))
                                       : QVariant(QMetaType(QMetaType::QString)),
                          hinweis, marker, QDateTime(datum, QTime(0, 0)),
                          r.bounded(4) == 0 ? QVariant(QMetaType(QMetaType::QDateTime))
                                            : QVariant(QDateTime(datum.addDays(14 + pos), QTime(0, 0))),
                          b, r.bounded(3) == 0 ? QVariant(b) : QVariant(0.0),
                          r.bounded(3) == 0 ? QVariant(QDateTime(datum.addDays(20), QTime(0, 0)))
                                            : QVariant(QMetaType(QMetaType::QDateTime))}});
                }
            }
        }
    // positions do not arrive sorted by invoice or date
    for (qsizetype i = positionen.size() - 1; i > 0; --i)
        positionen.swapItemsAt(i, qsizetype(r.bounded(quint32(i + 1))));
    // Prepared once and bound again for each row; the fifteen positional placeholders match the
    // fifteen values of a Position.
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "insert into Artikelpositionen (ID_Artikelpositionen, Firma, Periode_re, Rechnung_nr, Kunde, "
        "Name_EKU, "
        "Status, ZahlungsStatus, Hinweis, FarbMarkierung, Rechnungsdatum, ZahlungBis, Rechnungsbetrag, "
        "Rechnungsbetrag_Bezahlt, BezahltAm) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // All inserts run in one transaction that is committed at the end. An exec failure throws
    // before the commit is reached.
    TransactionGuard tx(db);
    for (const Position &p : std::as_const(positionen)) {
        for (int i = 0; i < p.werte.size(); ++i)
            q.bindValue(i, p.werte[i]);
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
    }
    // Tells the driver that no more results are wanted from the statement before the transaction
    // is committed.
    q.finish();
    tx.commit();
}

// One statement as typed into the SQL console.
QString zufallsAnweisung(QRandomGenerator &r)
{
    // Every value is drawn before the switch, whichever case then uses it. Each call therefore
    // takes the generator the same number of steps up to the switch, and the sequence for seed 7
    // depends on this order of draws.
    const int firma = 101 + int(r.bounded(2));
    const int periode = QList<int>{20210101, 20220101, 20230101}.at(int(r.bounded(3)));
    // Numbers from 1 to 35 go past the largest generated invoice number, 34, so some statements
    // hit no rows.
    const int nr = 1 + int(r.bounded(35));
    const QString rechnung =
        QStringLiteral("Firma = %1 and Periode_re = %2 and Rechnung_nr = %3").arg(firma).arg(periode).arg(nr);
    // Row ids from 100001 to 100400. Deleted or never-generated ids make the statement a no-op.
    const int id = 100001 + int(r.bounded(400));
    const QString kunde = QStringLiteral("Firma = %1 and Kunde = %2").arg(firma).arg(1 + r.bounded(12));
    // Nineteen kinds of statement: cases 0 to 17 and the default, which takes 18.
    switch (r.bounded(19)) {
    case 0:
        return QStringLiteral("update Artikelpositionen set FarbMarkierung = %1 where %2")
            .arg(r.bounded(8))
            .arg(rechnung);
    case 1:
        return QStringLiteral(
                   "update Artikelpositionen set Hinweis = 'neu %1' where ID_Artikelpositionen = %2")
            .arg(r.bounded(3))
            .arg(id);
    case 2:
        return QStringLiteral(
                   "update Artikelpositionen set Rechnungsbetrag = %1 where ID_Artikelpositionen = %2")
            .arg(r.bounded(900))
            .arg(id);
    // Subtracting 1000 from an amount of at most 999.99 (plus pos) makes every amount of the
    // invoice negative.
    case 3:
        return QStringLiteral(
                   "update Artikelpositionen set Rechnungsbetrag = Rechnungsbetrag - 1000 where %1")
            .arg(rechnung);
    // Status 10 is never generated, and -1 turns the invoice's rows into previews.
    case 4:
        return QStringLiteral("update Artikelpositionen set Status = %1 where %2")
            .arg(QList<int>{-1, 10, 50, 52}.at(int(r.bounded(4))))
            .arg(rechnung);
    // Number 0 takes the row out of its invoice.
    case 5:
        return QStringLiteral("update Artikelpositionen set Rechnung_nr = 0 where ID_Artikelpositionen = %1")
            .arg(id);
    // Moves one row into another invoice, possibly in another period, or into one that does not
    // exist yet.
    case 6:
        return QStringLiteral("update Artikelpositionen set Rechnung_nr = %1, Periode_re = %2 where "
                              "ID_Artikelpositionen = %3")
            .arg(nr)
            .arg(periode)
            .arg(id);
    // Moves one row to another company and customer, so two summary lines change at once.
    case 7:
        return QStringLiteral(
                   "update Artikelpositionen set Firma = %1, Kunde = %2 where ID_Artikelpositionen = %3")
            .arg(firma)
            .arg(1 + r.bounded(12))
            .arg(id);
    case 8:
        return QStringLiteral("delete from Artikelpositionen where ID_Artikelpositionen = %1").arg(id);
    // Deletes the rows with even ids from one invoice, so an invoice can lose only part of its
    // rows.
    case 9:
        return QStringLiteral("delete from Artikelpositionen where %1 and ID_Artikelpositionen % 2 = 0")
            .arg(rechnung);
    case 10:
        return QStringLiteral(
                   "update Artikelpositionen set ZahlungBis = null, BezahltAm = Rechnungsdatum where %1")
            .arg(rechnung);
    // Writes the date as a string literal, from 2024-02-01 to 2024-02-09. These dates lie on both
    // sides of the 2024-02-05 bound used in the comparisons.
    case 11:
        return QStringLiteral("update Artikelpositionen set Rechnungsdatum = '2024-02-0%1 00:00:00' where "
                              "ID_Artikelpositionen = %2")
            .arg(1 + r.bounded(9))
            .arg(id);
    // Copies the rows of one invoice as new rows, with the amount raised by 0 to 2. The new id is
    // the current maximum plus row_number() on the server or rowid in the file, so each copy gets
    // its own id above the maximum.
    case 12:
        return QStringLiteral("insert into Artikelpositionen (ID_Artikelpositionen, Firma, Periode_re, "
                              "Rechnung_nr, Kunde, "
                              "Name_EKU, Status, Hinweis, FarbMarkierung, Rechnungsdatum, Rechnungsbetrag) "
                              "select (select max(ID_Artikelpositionen) from Artikelpositionen) + %3, "
                              "Firma, Periode_re, Rechnung_nr, Kunde, Name_EKU, Status, "
                              "Hinweis, FarbMarkierung, Rechnungsdatum, Rechnungsbetrag + %1 from "
                              "Artikelpositionen where %2")
            .arg(r.bounded(3))
            .arg(rechnung)
            .arg(QLatin1String(TestProgrammordner::aufServer() ? "row_number() over ()" : "rowid"));
    // customers renamed (also in case only), deleted, added again, moved to another key
    case 13:
        // Only the letter case of the name changes.
        return QStringLiteral("update Kundenstamm set Name_KU = upper(Name_KU) where %1").arg(kunde);
    case 14:
        return QStringLiteral("delete from Kundenstamm where %1").arg(kunde);
    case 15:
        // "or ignore", written so that the server takes it too
        return QStringLiteral("insert into Kundenstamm (Firma, Kunde, Name_KU) select %1, %2, 'neu %3' "
                              "where not exists (select 1 from Kundenstamm where Firma = %1 and Kunde = %2)")
            .arg(firma)
            .arg(1 + r.bounded(12))
            .arg(r.bounded(3));
    // Moves a customer to key 1 to 14 unless that key is taken in the company. Keys 13 and 14 were
    // never generated.
    case 16:
        return QStringLiteral("update Kundenstamm set Kunde = %1 where %2 and not exists (select 1 from "
                              "Kundenstamm b where b.Firma = Kundenstamm.Firma and b.Kunde = %1)")
            .arg(1 + r.bounded(14))
            .arg(kunde);
    case 17:
        return QStringLiteral("update Kundenstamm set Name_KU = null where %1").arg(kunde);
    // Reached only for draw 18.
    default:
        return QStringLiteral("update Kundenstamm set Name_KU = 'umbenannt %1' where %2")
            .arg(r.bounded(3))
            .arg(kunde);
    }
}

} // namespace

class TstRechnungsuebersicht : public QObject {
    Q_OBJECT
private slots:
    // Compares the summary with the grouping query on the shipped data for companies 1 and 2, with
    // date bounds at the start, 180 days back and today.
    void gelieferteDaten()
    {
        TestProgrammordner p;
        // Today as the test folder's clock gives it, so the bounds follow that clock and not the
        // system date.
        const QDate heute = TestProgrammordner::jetzt().date();
        int gesehen = 0;
        // gesehen counts every reference line twice (once per alle variant). Requiring at least 10
        // makes sure the shipped data gave something to compare.
        vergleichen(p.haupt(), {1, 2}, {kNull, heute.addDays(-180), heute}, &gesehen);
        QVERIFY(gesehen >= 10);
        // the fixture's file is current: opening again changes nothing
        QVERIFY(!Datenbank::UebersichtEinrichten(p.haupt()));

        // a marker, a cancellation's rows and a reprint's correction
        p.ausfuehren(QStringLiteral("update Artikelpositionen set FarbMarkierung = 3 where Rechnung_nr = 2"));
        // Changes Hinweis and Status together on the rows of one invoice, so the summary line
        // takes both at once.
        p.ausfuehren(QStringLiteral(
            "update Artikelpositionen set Hinweis = 'Storno', Status = 52 where Rechnung_nr = 5"));
        p.ausfuehren(
            QStringLiteral("update Artikelpositionen set Rechnungsbetrag = 1.5 where Rechnung_nr = 6"));
        // After the changes, only company 1 is compared again, over all dates.
        vergleichen(p.haupt(), {1}, {kNull}, &gesehen);

        // the fresh start empties the summary with the positions
        p.ausfuehren(QStringLiteral("delete from Artikelpositionen"));
        // Deleting every position leaves no summary line; nothing is left over from the groups
        // that existed before.
        QCOMPARE(zahl(p.haupt(), QStringLiteral("select count(*) from Rechnungsuebersicht")), 0);
    }

    void erzeugteDatenUndKonsole()
    {
        // Starts empty, so only the generated data is in the file.
        TestProgrammordner p(TestProgrammordner::Daten::Leer);
        erzeugen(p.haupt(), 20);
        // Company 103 has no data, so both queries must return nothing for it.
        const QList<int> firmen{101, 102, 103};
        // Three bounds: all dates, mid-2022, and 2024-02-05, which splits the dates written by
        // case 11 of zufallsAnweisung.
        const QList<QDate> daten{kNull, QDate(2022, 6, 1), QDate(2024, 2, 5)};
        int gesehen = 0;
        vergleichen(p.haupt(), firmen, daten, &gesehen);
        // At least 150 counted lines, with each reference line counted twice, show that the
        // generated set is large enough to compare.
        QVERIFY(gesehen > 150);
        // lines that differ in Hinweis show more than once: the case is covered
        QVERIFY(zahl(p.haupt(),
                     QStringLiteral("select count(*) from (select 1 from Rechnungsuebersicht "
                                    "group by Firma, Periode_re, Rechnung_nr having count(*) > 1) mehrfach"))
                > 3);

        // Fixed seed: the same 300 statements run in every test run.
        QRandomGenerator r(7);
        // 25 rounds of 12 statements. The full comparison runs after each round, so a divergence
        // is caught within at most 12 statements.
        for (int runde = 0; runde < 25; ++runde) {
            QStringList anweisungen;
            for (int i = 0; i < 12; ++i) {
                anweisungen << zufallsAnweisung(r);
                p.ausfuehren(anweisungen.last());
            }
            vergleichen(p.haupt(), firmen, daten);
            // On a failure, the statements of this round are printed and the test stops. Earlier
            // rounds passed, and running the test again with seed 7 reproduces them.
            if (QTest::currentTestFailed()) {
                qWarning().noquote() << anweisungen.join(QLatin1Char('\n'));
                return;
            }
        }
    }

    // A file of an older version (no summary), or one written while a trigger
    // was missing, is brought up to date on opening, in one transaction.
    void alteDateiWirdNachgezogen()
    {
        // Only the file database is upgraded here; on the server the test is skipped.
        if (TestProgrammordner::aufServer())
            QSKIP("an older file's upgrade; the server's schema is made complete");
        TestProgrammordner p(TestProgrammordner::Daten::Leer);
        // Seed 3 gives another generated set than the other tests.
        erzeugen(p.haupt(), 3);
        // Without the change trigger, the marker update below does not reach the summary.
        // UebersichtEinrichten must notice this, report true and rebuild.
        p.ausfuehren(QStringLiteral("drop trigger Rechnungsuebersicht_Aendern"));
        p.ausfuehren(
            QStringLiteral("update Artikelpositionen set FarbMarkierung = 5 where Periode_re = 20220101"));
        QVERIFY(Datenbank::UebersichtEinrichten(p.haupt()));
        vergleichen(p.haupt(), {101, 102}, {kNull});

        // Dropping all three triggers and the table gives the state of an older file.
        for (const char *alt :
             {"drop trigger Rechnungsuebersicht_Einfuegen", "drop trigger Rechnungsuebersicht_Aendern",
              "drop trigger Rechnungsuebersicht_Loeschen", "drop table Rechnungsuebersicht"})
            p.ausfuehren(QString::fromLatin1(alt));
        // Positions are deleted while no trigger exists, so the rebuild must start from the
        // positions as they are now.
        p.ausfuehren(QStringLiteral("delete from Artikelpositionen where Periode_re = 20230101"));
        // The first call rebuilds and returns true. The second finds nothing to do and returns
        // false.
        QVERIFY(Datenbank::UebersichtEinrichten(p.haupt()));
        QVERIFY(!Datenbank::UebersichtEinrichten(p.haupt()));
        vergleichen(p.haupt(), {101, 102}, {kNull});
        // A mass update after the rebuild checks that the triggers are back in place.
        p.ausfuehren(QStringLiteral("update Artikelpositionen set FarbMarkierung = 1"));
        vergleichen(p.haupt(), {101, 102}, {kNull});

        // Only the delete trigger is missing here; deleting every third invoice leaves the summary
        // with stale lines until it is repaired.
        p.ausfuehren(QStringLiteral("drop trigger Rechnungsuebersicht_Loeschen"));
        p.ausfuehren(QStringLiteral("delete from Artikelpositionen where Rechnung_nr % 3 = 0"));
        QVERIFY(Datenbank::UebersichtEinrichten(p.haupt()));
        vergleichen(p.haupt(), {101, 102}, {kNull});

        // the summary of the previous version had no copy of the names
        p.ausfuehren(QStringLiteral("drop trigger Rechnungsuebersicht_KundeAendern"));
        // The rename happens while the customer trigger is missing, so the stored copy of the name
        // is out of date until the repair.
        p.ausfuehren(QStringLiteral("update Kundenstamm set Name_KU = 'vorher umbenannt' where Kunde = 4"));
        QVERIFY(Datenbank::UebersichtEinrichten(p.haupt()));
        vergleichen(p.haupt(), {101, 102}, {kNull});
    }

    // Customers change after their invoices: the overview shows the current
    // name, hides the lines of a deleted customer and shows them again when he
    // is added later, as the join to Kundenstamm does.
    void kundeSpaeterGeaendert()
    {
        TestProgrammordner p(TestProgrammordner::Daten::Leer);
        // Seed 11 gives another generated set than the other tests.
        erzeugen(p.haupt(), 11);
        // Lines of company 102 for one customer that the summary marks as having a master record,
        // that is, the lines the overview shows.
        const auto zeilen = [&p](int kunde) {
            return zahl(
                p.haupt(),
                QStringLiteral("select count(*) from Rechnungsuebersicht where Firma = 102 and Kunde = %1 "
                               "and Kunde_vorhanden <> 0")
                    .arg(kunde));
        };
        // The distinct names stored on the customer's summary lines. With no line, or only NULL
        // names, the value is empty and toString gives an empty string.
        const auto namen = [&p](int kunde) {
            return TestProgrammordner::wert(
                       p.haupt(), QStringLiteral("select group_concat(distinct Name_KU) from "
                                                 "Rechnungsuebersicht where Firma = 102 and Kunde = %1")
                                      .arg(kunde))
                .toString();
        };
        // Precondition: customer 7 of company 102, who has no master record, has numbered rows
        // with status 50 or more. Without them, the visibility checks below would prove nothing.
        QVERIFY(zahl(p.haupt(),
                     QStringLiteral("select count(*) from Artikelpositionen where Firma = 102 and Kunde = 7 "
                                    "and Rechnung_nr <> 0 and Status >= 50"))
                > 0);
        QCOMPARE(zeilen(7), 0);
        // The cases run in order and build on each other. After customer 6 is moved to key 5, the
        // update of customer 6 matches no record, and customer 6's lines stay hidden with no name.
        const struct {
            const char *anweisung;
            int kunde;
            bool sichtbar;
            QString name;
        } faelle[] = {
            {"insert into Kundenstamm (Firma, Kunde, Name_KU) values (102, 7, 'Spaeter')", 7, true,
             QStringLiteral("Spaeter")},
            {"update Kundenstamm set Name_KU = 'SPAETER' where Firma = 102 and Kunde = 7", 7, true,
             QStringLiteral("SPAETER")},
            {"update Kundenstamm set Name_KU = null where Firma = 102 and Kunde = 7", 7, true, QString()},
            {"delete from Kundenstamm where Firma = 102 and Kunde = 5", 5, false, QString()},
            {"update Kundenstamm set Kunde = 5 where Firma = 102 and Kunde = 6", 5, true,
             QStringLiteral(" Kunde 6 ")},
            {"update Kundenstamm set Name_KU = 'x' where Firma = 102 and Kunde = 6", 6, false, QString()},
            {"update Kundenstamm set Firma = 101, Kunde = 99 where Firma = 102 and Kunde = 8", 8, false,
             QString()},
        };
        // After each case, visibility and name are checked, and then the full comparison runs for
        // both companies with two date bounds.
        for (const auto &f : faelle) {
            p.ausfuehren(QString::fromUtf8(f.anweisung));
            QVERIFY2(f.sichtbar == (zeilen(f.kunde) > 0), f.anweisung);
            QVERIFY2(namen(f.kunde) == f.name,
                     qPrintable(QString::fromUtf8(f.anweisung) + QStringLiteral(": ") + namen(f.kunde)));
            vergleichen(p.haupt(), {101, 102}, {kNull, QDate(2022, 6, 1)});
        }
    }

    // The triggers find a line through the index, not by scanning the summary.
    void zeilenUeberIndex()
    {
        // The query plans checked here are the file database's; on the server the test is skipped.
        if (TestProgrammordner::aufServer())
            QSKIP("the file's query plans; the server chooses its own");
        TestProgrammordner p(TestProgrammordner::Daten::Leer);
        QSqlQuery q(p.haupt());
        // 'is' also matches NULL with NULL, so a NULL Hinweis is found too. The plan must still
        // reach the line through Rechnungsuebersicht_Rechnung.
        QVERIFY(
            q.exec(QStringLiteral("explain query plan select 1 from Rechnungsuebersicht where Firma is 1 and "
                                  "Periode_re is 2 and Rechnung_nr is 3 and Hinweis is 'x'")));
        QStringList plan;
        // Column 3 of SQLite's explain query plan output is the detail text of each step.
        while (q.next())
            plan << q.value(3).toString();
        QVERIFY2(
            plan.join(QLatin1Char(' ')).contains(QLatin1String("USING INDEX Rechnungsuebersicht_Rechnung")),
            qPrintable(plan.join(QLatin1Char('\n'))));

        // all invoices come in the overview's order without a sort of them all
        plan.clear();
        // The statement for all invoices gets the same parameters as in the overview, so the plan
        // is the one the overview uses.
        QVERIFY(q.prepare(QStringLiteral("explain query plan ")
                          + QString::fromLatin1(Datenbank::SQL_UebersichtAlle)));
        q.bindValue(QStringLiteral(":pfirma"), 1);
        q.bindValue(QStringLiteral(":pdatum"), kNull);
        QVERIFY(q.exec());
        while (q.next())
            plan << q.value(3).toString();
        // A "USE TEMP B-TREE" step would mean a sort of the whole result. The order must come from
        // an index instead.
        QVERIFY2(!plan.join(QLatin1Char(' ')).contains(QLatin1String("B-TREE")),
                 qPrintable(plan.join(QLatin1Char('\n'))));
        // one table read: the names are the summary's own
        QVERIFY2(!plan.join(QLatin1Char(' ')).contains(QLatin1String("Kundenstamm")),
                 qPrintable(plan.join(QLatin1Char('\n'))));

        // a renamed customer reaches his lines through the index
        plan.clear();
        // Updating the names of one customer's lines, as a customer rename does, must find them
        // through Rechnungsuebersicht_Kunde.
        QVERIFY(q.exec(QStringLiteral("explain query plan update Rechnungsuebersicht set Name_KU = 'x' "
                                      "where Firma = 1 and Kunde = 2")));
        while (q.next())
            plan << q.value(3).toString();
        QVERIFY2(plan.join(QLatin1Char(' ')).contains(QLatin1String("INDEX Rechnungsuebersicht_Kunde")),
                 qPrintable(plan.join(QLatin1Char('\n'))));
    }
};

// The tests use no widgets, so the event loop runs without a GUI application.
QTEST_GUILESS_MAIN(TstRechnungsuebersicht)
#include "tst_rechnungsuebersicht.moc"
