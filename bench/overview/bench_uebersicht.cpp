// Overview timings on the shipped data grown to 5 000 invoices of 4 positions:
// opening all invoices, a title-click sort, setting a marker (with the reopening),
// and cancelling one invoice. Prints milliseconds per step (median of 5).
#include "bench/support/messung.h"
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_strings.h"
#include "data/u_dm_datenbank.h"
#include "output/u_storno.h"
#include "einvoice/u_erechnung.h"
#include "output/u_uebersicht.h"
#include "tests/support/scripteddialogs.h"
#include "platform/widgets/radiogroup.h"
#include "platform/dataset/dataset.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/testprogrammordner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
using bench::medianMs;
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestProgrammordner p;
    Tfrm_strings strings;
    frm_strings = &strings;
    setProgrammordner(p.ordner());
    AktuelleFirma = 1;
    ScopedScriptedDialogs dialoge;

    // 4 rows per invoice, numbers 11 .. 5010, copied from invoice 3's first row
    QSqlDatabase db = p.haupt();
    QStringList spalten;
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("pragma table_info(Artikelpositionen)"));
        while (q.next())
            spalten << q.value(1).toString();
    }
    // Key, invoice number and position are built from the two counter tables. For example, i = 1,
    // j = 1 gives key 1005 on invoice 11, and i = 5000, j = 4 gives key 21004 on invoice 5010.
    // Every other column is copied from the template row a.
    QStringList auswahl;
    for (const QString &s : spalten) {
        if (s == QLatin1String("ID_Artikelpositionen"))
            auswahl << QStringLiteral("1000 + n.i * 4 + x.j");
        else if (s == QLatin1String("Rechnung_nr"))
            auswahl << QStringLiteral("10 + n.i");
        else if (s == QLatin1String("Position_X"))
            auswahl << QStringLiteral("x.j");
        else
            auswahl << QStringLiteral("a.") + s;
    }
    {
        // Inside one transaction, a cross join of 5000 numbers, 4 positions and the single
        // template row inserts 20 000 rows in one statement. If invoice 3 has no rows, nothing is
        // inserted.
        TransactionGuard t(db);
        execSql(db, QStringLiteral("create temp table n(i integer primary key)"));
        execSql(db, QStringLiteral("create temp table x(j integer primary key)"));
        for (int j = 1; j <= 4; ++j)
            execSql(db, QStringLiteral("insert into x values (%1)").arg(j));
        for (int i = 1; i <= 5000; ++i)
            execSql(db, QStringLiteral("insert into n values (%1)").arg(i));
        execSql(db,
                QStringLiteral("insert into Artikelpositionen (%1) select %2 from n, x, Artikelpositionen a "
                               "where a.ID_Artikelpositionen = (select min(ID_Artikelpositionen) from "
                               "Artikelpositionen where Rechnung_nr = 3)")
                    .arg(spalten.join(QStringLiteral(", ")), auswahl.join(QStringLiteral(", "))));
        t.commit();
    }
    std::printf("rows: %d\n", p.wert(QStringLiteral("select count(*) from Artikelpositionen")).toInt());

    QWidget seite;
    const TEinstellungen einstellungen;
    EInvoice::Ausgabe erechnungen;
    auto *ue = new TUebersicht(&seite, einstellungen, erechnungen);
    seite.resize(1000, 700);
    seite.show();
    ue->rg_anzeige_re->setItemIndex(0);
    Dataset &q = *ue->qry_rechnungen_uebersicht;

    const double oeffnen = medianMs([&] {
        ue->Oeffnen();
        app.processEvents();
    });
    std::printf("open all invoices: %.1f ms (%d lines)\n", oeffnen, q.recordCount());
    // Clearing the sort first makes each run change the order, instead of finding it already set.
    std::printf("sort by Re.betrag: %.1f ms\n", medianMs([&] {
                    q.setSort(QString());
                    q.setSort(QStringLiteral("Rechnungsbetrag  ASC"));
                    app.processEvents();
                }));
    // The marker step starts again from the unsorted dataset.
    q.setSort(QString());
    std::printf("marker on one invoice, reopen, back to the line: %.1f ms\n", medianMs([&] {
                    // Row 2500 lies in the middle of the roughly 5000 invoice lines.
                    q.setRow(2500);
                    ue->MarkerSetzen(3);
                    app.processEvents();
                }));
    int nr = 100;
    // Each call takes the next number, starting at 100, so no invoice is cancelled twice.
    std::printf("cancel a 4-row invoice: %.1f ms\n", medianMs([&] { StornoSchreiben(1, 20120101, nr++); }));
    delete ue;
    frm_strings = nullptr;
    return 0;
}
