// The same database with 4 KiB and with 1 KiB cipher pages, read alternately in
// one run: opening (the key derivation and the page-size probe), a full scan of
// the positions (every page read, decrypted and checked), and the overview's
// summary read through the driver to the last value. Wall and processor time;
// the ratio 1 KiB / 4 KiB per round, median and range.
//
//   bench_seiten <folder with 4 KiB file> <folder with 1 KiB file> [rounds]
// (a 1 KiB copy of a file: ATTACH ... KEY, PRAGMA <db>.cipher_page_size = 1024,
// SELECT sqlcipher_export(<db>); the 4 KiB one is what the program writes)
#include "bench/support/boden.h"
#include "bench/support/messung.h"
#include "data/datenbankanlage.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlcipherdriver.h"
#include "platform/sql/sqlutil.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using namespace bench;

int lesen(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    execQuery(q, sql);
    return alleWerteLesen(q);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "bench_seiten <folder 4 KiB> <folder 1 KiB> [rounds]\n");
        return 2;
    }
    const QString dateien[2] = {QDir(QString::fromLocal8Bit(argv[1])).filePath(Datenbank::HauptDatei),
                                QDir(QString::fromLocal8Bit(argv[2])).filePath(Datenbank::HauptDatei)};
    const int runden = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
    struct Schritt {
        const char *name;
        QString sql; // empty: opening only
    };
    const Schritt schritte[] = {
        {"open (key derivation, page-size probe)", QString()},
        {"full scan of the positions",
         QStringLiteral("select sum(Menge * Preis), count(Text) from Artikelpositionen")},
        {"summary read through the driver",
         QStringLiteral("select * from Rechnungsuebersicht where Firma = 1 order by Firma, Periode_re desc, "
                        "Rechnung_nr desc")},
    };
    try {
        for (const Schritt &s : schritte) {
            Reihe reihe; // the 1 KiB file against the 4 KiB one
            int zeilen = 0;
            for (int r = 0; r < runden; ++r) {
                Zeit z[2];
                for (int d = 0; d < 2; ++d) {
                    const QString name = QStringLiteral("seiten%1").arg(d);
                    {
                        QSqlDatabase db;
                        if (s.sql.isEmpty()) {
                            z[d] = messen([&] { db = openSqlCipher(name, dateien[d], Datenbank::Passwort); });
                        } else {
                            db = openSqlCipher(name, dateien[d], Datenbank::Passwort);
                            z[d] = messen([&] { zeilen = lesen(db, s.sql); });
                        }
                        db.close();
                    }
                    QSqlDatabase::removeDatabase(name);
                }
                reihe.add(z[1], z[0]);
            }
            std::printf("%-40s 4 KiB wall %8.1f cpu %8.1f ms | 1 KiB wall %8.1f cpu %8.1f ms | 1 KiB / 4 "
                        "KiB: wall %s, cpu %s%s\n",
                        s.name, median(feld(reihe.boden, false)), median(feld(reihe.boden, true)),
                        median(feld(reihe.programm, false)), median(feld(reihe.programm, true)),
                        qPrintable(text(reihe.verhaeltnisse(false), 2)),
                        qPrintable(text(reihe.verhaeltnisse(true), 2)),
                        s.sql.isEmpty() ? "" : qPrintable(QStringLiteral(" (%1 rows)").arg(zeilen)));
        }
    } catch (const TvxError &x) {
        std::fprintf(stderr, "error: %s\n", qPrintable(x.text()));
        return 1;
    }
    return 0;
}
