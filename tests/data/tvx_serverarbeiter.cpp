// One workstation for the server tests: opens the data module's main
// connection on the test database and stores invoices the way issuing does
// (number, keys and rows in one transaction), one after the other.
//   tvx_serverarbeiter <database> <count> [haengen]
// With "haengen" it stops inside its first transaction, after the number and
// the first row, prints "gesperrt" and waits to be killed.
// Prints "fertig <numbers>" on success; exit 1 with the error on stderr.
#include "capture/u_rechnungsnummer.h"
#include "data/u_dm_datenbank.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/testserver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    PgZugang z = TestServer::verwaltung();
    z.datenbank = QString::fromLocal8Bit(argv[1]);
    const int anzahl = QByteArray(argv[2]).toInt();
    const bool haengen = argc > 3 && QByteArray(argv[3]) == "haengen";
    constexpr int firma = 1, periode = 20240101;
    try {
        Tdm_datenbank dm;
        dm.Datenbank_Verbindung.OpenServer(z, TestServer::passwort());
        const QSqlDatabase db = dm.Datenbank_Verbindung.db();
        QStringList nummern;
        for (int n = 0; n < anzahl; ++n) {
            TransactionGuard tx(db);
            const int nummer = RechnungsnummerErmitteln(firma, periode);
            const QDateTime tag(QDate(2024, 6, 14), QTime(0, 0));
            for (int pos = 1; pos <= 3; ++pos) {
                QSqlQuery q = prepareQuery(
                    db,
                    QStringLiteral(
                        "INSERT INTO Artikelpositionen (ID_Artikelpositionen, Firma, Periode_re, "
                        "Rechnung_nr, Position_X, "
                        "Kunde, Artikel, Menge, Preis, Status, Rechnungsdatum, Rechnungsbetrag, "
                        "ZahlungsStatus) "
                        "VALUES (:id, :f, :p, :nr, :pos, 1, 'H200', 1, 10, 50, :tag, 30, 'Keine Zahlung')"));
                q.bindValue(QStringLiteral(":id"), NeueIdPositionen());
                q.bindValue(QStringLiteral(":f"), firma);
                q.bindValue(QStringLiteral(":p"), periode);
                q.bindValue(QStringLiteral(":nr"), nummer);
                q.bindValue(QStringLiteral(":pos"), pos);
                q.bindValue(QStringLiteral(":tag"), tag);
                execQuery(q);
                q.finish();
                if (haengen) {
                    std::printf("gesperrt %d\n", nummer);
                    std::fflush(stdout);
                    for (;;)
                        QThread::sleep(1);
                }
            }
            tx.commit();
            nummern << QString::number(nummer);
        }
        std::printf("fertig %s\n", qPrintable(nummern.join(QLatin1Char(' '))));
        return 0;
    } catch (const TvxError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
