/*
 * Builds the group look-up query: the table's number and name rows, plus one kAlleGruppen row
 * captioned alleGruppen.
 */
#include "data/u_gruppenliste.h"
#include "platform/sql/sqlutil.h"

QString GruppenlisteSql(const QString &tabelle, const QString &nummernfeld, const QString &namensfeld,
                        const QString &alleGruppen)
{
    // The pseudo-select repeats once per table row; UNION merges those repeats into one row.
    return QStringLiteral("select %1,%2 from %3 UNION select %5,%4 from %3 order by %1 ")
        .arg(nummernfeld, namensfeld, tabelle, sqlStringLiteral(alleGruppen), QString::number(kAlleGruppen));
}
