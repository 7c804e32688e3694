#pragma once
// Moving the main database between the file and a PostgreSQL server, both
// ways: every table and row, checked afterwards by row count and a checksum
// per table read back from both sides.

#include "platform/sql/pgsql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace Datenbank {

struct Tabellenstand {
    QString tabelle; // lower-case
    qint64 zeilen = 0;
    QByteArray pruefsumme; // hex; independent of row order and of the driver
};

// Count and checksum of one table. Values are compared as the program reads
// them: numbers by value, date-times to the second, texts as they are.
// spalten: the columns to read (default: all the table has).
Tabellenstand TabelleZaehlen(QSqlDatabase db, const QString &tabelle, QStringList spalten = {});

// Copies every table of quelle into ziel, which must hold the schema and no
// rows (TvxError otherwise): the invoice summary is not copied but rebuilt
// by the target's triggers and then checked like the others. One transaction
// on the target: a failure leaves it as it was. Columns the target lacks
// refuse the copy (rows would be lost). Returns the checked state per table;
// throws TvxError when a count or checksum differs, EDatabaseError on a
// database error.
QList<Tabellenstand> DatenbankKopieren(QSqlDatabase quelle, QSqlDatabase ziel);

// Parses "host=… port=… dbname=… user=…" (libpq's keyword form). A password
// in it is refused: it would be visible in the process list.
PgZugang ServerangabeZerlegen(const QString &text);

} // namespace Datenbank
