/*
 * Writes the cancellation of an issued invoice as a new invoice in the Artikelpositionen table.
 * StornoSchreiben reads every position row of the invoice and copies each one inside one
 * transaction. In each copy the amounts, quantities and VAT amounts are negated, the dates are set
 * to today, and the copy gets a freshly drawn invoice number, status 52 and a note naming the
 * cancelled number. btn_stornoClick asks the user first, reports the outcome and logs failures.
 */
#include "output/u_storno.h"

#include "services/u_global.h"
#include "services/u_sicherung.h"
#include "services/u_strings.h"
#include "capture/u_rechnungsnummer.h"
#include "data/u_dm_datenbank.h"
#include "platform/core/clock.h"
#include "platform/widgets/dialogs.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlutil.h"

#include <QSqlQuery>
#include <QSqlRecord>

// Reads every column of each position row, so the copies carry all stored fields; the insert below
// builds its column list from the record itself.
const char *const SQL_qry_rechnungsdaten =
    "select * from Artikelpositionen where Artikelpositionen.Firma =:pfirma and Artikelpositionen.Periode_re "
    "=:pperiode and Artikelpositionen.Rechnung_nr =:prechnung";

namespace {
// Stored amounts of a row that change sign; a null becomes 0.
QStringList negierteFelder()
{
    // 41 names in all: three totals, Menge1 to Menge30, and the four VAT amounts with their _O
    // counterparts. StornoSchreiben skips any name the table lacks.
    QStringList f{QStringLiteral("Menge"), QStringLiteral("Rechnungsbetrag"),
                  QStringLiteral("Rechnungsbetrag_Bezahlt")};
    for (int i = 1; i <= 30; ++i)
        f << QStringLiteral("Menge%1").arg(i);
    for (const char *m : {"A", "B", "C", "D"}) {
        f << QStringLiteral("MWST%1Betrag").arg(QLatin1String(m));
        f << QStringLiteral("MWST%1Betrag_O").arg(QLatin1String(m));
    }
    return f;
}
} // namespace

int StornoSchreiben(int firma, int periode_re, int rechnung_nr)
{
    QSqlDatabase db = dm_datenbank->Datenbank_Verbindung.db();
    TransactionGuard transaktion(db);
    QSqlQuery quelle = prepareQuery(db, QString::fromLatin1(SQL_qry_rechnungsdaten));
    quelle.bindValue(QStringLiteral(":pfirma"), firma);
    quelle.bindValue(QStringLiteral(":pperiode"), periode_re);
    quelle.bindValue(QStringLiteral(":prechnung"), rechnung_nr);
    execQuery(quelle);
    // read first: the inserts below must not disturb the open source cursor
    std::vector<QSqlRecord> zeilen;
    while (quelle.next())
        zeilen.push_back(quelle.record());
    quelle.finish();
    // No rows means no number is drawn and nothing is written; the caller tells this 0 apart from
    // a real new number.
    if (zeilen.empty())
        return 0;

    const QStringList negiert = negierteFelder();
    const QDateTime heute(Clock::today(), QTime(0, 0));
    int nummer = 0;
    // Each record is a copy, so editing it leaves the read list untouched. Example:
    // Rechnungsbetrag 119.00 is stored as -119.00, and a null MWSTABetrag as 0.
    for (QSqlRecord r : zeilen) {
        for (const QString &f : negiert) {
            const int i = r.indexOf(f);
            if (i >= 0)
                r.setValue(i, r.isNull(i) ? 0.0 : -r.value(i).toDouble());
        }
        for (const char *f : {"Rechnungsdatum", "Valutadatum"})
            if (r.indexOf(QLatin1String(f)) >= 0)
                r.setValue(QLatin1String(f), heute);
        // The number is drawn only once, for the first row, so all copies share it; a -1 result
        // aborts before anything is inserted.
        if (nummer == 0) {
            nummer = RechnungsnummerErmitteln(firma, periode_re);
            if (nummer == -1)
                throw ETestException(txt("ex_8"));
        }
        r.setValue(QStringLiteral("Rechnung_nr"), nummer);
        r.setValue(QStringLiteral("Hinweis"), txt("sk_15") + QString::number(rechnung_nr));
        r.setValue(QStringLiteral("Status"), 52);
        // Each copy needs its own key, otherwise it would collide with the row it was read from.
        r.setValue(QStringLiteral("ID_Artikelpositionen"), NeueIdPositionen());
        QStringList spalten, platz;
        for (int i = 0; i < r.count(); ++i) {
            spalten << r.fieldName(i);
            platz << QStringLiteral("?");
        }
        QSqlQuery ins =
            prepareQuery(db, QStringLiteral("INSERT INTO Artikelpositionen (%1) VALUES (%2)")
                                 .arg(spalten.join(QStringLiteral(", ")), platz.join(QStringLiteral(", "))));
        for (int i = 0; i < r.count(); ++i)
            ins.addBindValue(r.value(i));
        execQuery(ins);
    }
    // Commit is reached only after every insert has run.
    transaktion.commit();
    return nummer;
}

// Returns false only when the user declines the question. It returns true after any confirmed
// attempt, including an error or a vanished invoice, so the caller reloads its list.
bool btn_stornoClick(int firma, int periode_re, int rechnung_nr)
{
    if (!Dialogs::instance().question(txt("am_5")))
        return false;
    try {
        // a vanished invoice writes nothing: not a completed cancellation
        if (StornoSchreiben(firma, periode_re, rechnung_nr) == 0)
            Dialogs::instance().message(txt("ex_7"));
        else
            Dialogs::instance().message(txt("sm_47"));
    } catch (const TvxError &x) {
        // The logged text is cut to 150 characters.
        Dialogs::instance().message(txt("sm_38") + x.text());
        ProtokollSchreiben(Bearbeiter, (txt("ps_14") + x.text()).left(150), Clock::now());
    } catch (const std::exception &x) {
        const QString t = QString::fromLocal8Bit(x.what());
        Dialogs::instance().message(txt("sm_38") + t);
        ProtokollSchreiben(Bearbeiter, (txt("ps_14") + t).left(150), Clock::now());
    }
    return true;
}
