#pragma once
// The invoice summary: one row per line of the overview (an issued invoice, or
// more when its positions differ in a shown column), kept by triggers on
// Artikelpositionen, so it agrees with the positions whatever writes them:
// issuing, markers, cancellations, the fresh start and the SQL console.
//
// A row is the group of positions with Rechnung_nr <> 0 and Status >= 50 that
// agree in Firma, Periode_re, Rechnung_nr, Rechnungsdatum, Kunde, Name_EKU,
// Status, ZahlungsStatus, Hinweis and Farbmarkierung; it holds the maxima of
// ZahlungBis, Rechnungsbetrag, Rechnungsbetrag_Bezahlt and BezahltAm and the
// number of its positions. It also holds a copy of the customer's name and
// whether his record exists (the overview shows only lines of customers with
// one), kept by triggers on Kundenstamm and on the summary itself, so the
// overview reads this one table.
//
// The triggers use only row triggers with plain statements (null-safe
// comparison "IS"; on PostgreSQL "IS NOT DISTINCT FROM" in a row trigger
// function), so the server database can carry the same rules.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Datenbank {

inline const QString UebersichtTabelle = QStringLiteral("Rechnungsuebersicht");

// The statements that create the table, its indexes and triggers.
QStringList UebersichtSchema();

// The statement that fills the empty table from Artikelpositionen and
// Kundenstamm. The triggers that copy the customer's name are created after it.
QString UebersichtFuellenSql();

// The copy of the customer's name on PostgreSQL: the functions and triggers
// for a server database whose summary table has the columns Name_KU and
// Kunde_vorhanden and the index on (Firma, Kunde).
QStringList UebersichtKundeSchemaPostgres();

// The overview read from the summary: parameters pfirma, pdatum; same columns,
// lines and order as the grouping query over the positions. SQL_Uebersicht
// reads the recent lines through the date index (a short list, sorted);
// SQL_UebersichtAlle, for a date that lets nearly all lines through, reads
// them in order through the invoice index, so its first rows come at once.
extern const char *const SQL_Uebersicht;
extern const char *const SQL_UebersichtAlle;
// The statement for the connection's dialect (the server has no index hints).
QString UebersichtSql(const QSqlDatabase &db, bool alle);

// Brings a file's summary to the current rules: when the table, an index or a
// trigger is missing or differs from UebersichtSchema(), drops what there is,
// creates everything and fills the table from the positions, in one
// transaction. Nothing happens for a file without the invoice positions or one that
// is already current. Returns whether it rebuilt. Throws EDatabaseError.
bool UebersichtEinrichten(QSqlDatabase db);

} // namespace Datenbank
