/*
 * Measures the floors for the benchmarks: reading every value of a query's rows, and opening each
 * encrypted file with a query that reads its first page, then showing one empty window of the
 * program's size.
 */
#include "bench/support/boden.h"

#include "platform/sql/sqlutil.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QSqlQuery>
#include <QSqlRecord>
#include <vector>

namespace bench {

int alleWerteLesen(QSqlQuery &q)
{
    int n = 0;
    const int spalten = q.record().count();
    while (q.next()) {
        for (int i = 0; i < spalten; ++i)
            q.value(i);
        ++n;
    }
    return n;
}

void schluesselUndLeeresFenster(const QStringList &dateien, const QString &passwort)
{
    static int lauf = 0;
    QStringList namen;
    {
        std::vector<QSqlDatabase> dbs;
        for (const QString &d : dateien) {
            namen << QStringLiteral("tvx_boden_%1").arg(++lauf);
            dbs.push_back(openSqlCipher(namen.last(), d, passwort));
            QSqlQuery q(dbs.back());
            execQuery(q, QStringLiteral("select count(*) from sqlite_master"));
            q.next();
            q.finish();
        }
        QMainWindow w;
        w.resize(1100, 750);
        w.show();
        QCoreApplication::processEvents();
        for (QSqlDatabase &db : dbs)
            db.close();
    }
    // Removal comes after the block, so no QSqlDatabase handle still refers to these connections;
    // names from the static counter keep repeated calls from colliding.
    for (const QString &n : std::as_const(namen))
        QSqlDatabase::removeDatabase(n);
}

} // namespace bench
