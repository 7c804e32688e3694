/*
 * Reads the largest invoice number of one company and period on the main connection and returns it
 * plus one, after optionally taking a server lock on that number range.
 */
#include "capture/u_rechnungsnummer.h"

#include "data/u_dm_datenbank.h"
#include "platform/core/errors.h"
#include "platform/sql/pgsql.h"
#include "platform/sql/sqlutil.h"

#include <QSqlQuery>
#include <QVariant>

const QString SQL_qry_letzte_RE_Nummer_holen =
    QStringLiteral("select Max(Rechnung_nr) as LetzteRENummer from Artikelpositionen\n"
                   "where Firma =:pfirma and Periode_re =:pperiode");

int RechnungsnummerErmitteln(int firma, int periode, bool sperren)
{
    if (!dm_datenbank)
        throw EDatabaseError(QStringLiteral("Das Datenmodul ist nicht angelegt"));
    // The lock key puts the company in the upper 32 bits and the period in the lower: company 2
    // and period 5 give 2 << 32 | 5 = 8589934597.
    const QSqlDatabase db = dm_datenbank->Datenbank_Verbindung.db();
    // "largest plus one" is only safe while no other writer can number the
    // same company and period before this transaction ends
    if (sperren)
        nummernSperren(db, Nummernkreis::Rechnung, (qint64(quint16(firma)) << 32) | quint32(periode));
    QSqlQuery q = prepareQuery(db, SQL_qry_letzte_RE_Nummer_holen);
    q.bindValue(QStringLiteral(":pfirma"), firma);
    q.bindValue(QStringLiteral(":pperiode"), periode);
    execQuery(q);
    int ergebnis = -1;
    if (q.next()) {
        const QVariant v = q.value(0);
        // With no rows Max yields NULL, counted as 0, so the result is 1.
        ergebnis = (v.isNull() ? 0 : v.toInt()) + 1;
    }
    q.finish();
    return ergebnis;
}
