/*
 * Tests the SQL console in the main window's hidden panel, end to end, through real key and mouse
 * events. Shift+F2 shows and hides the panel. The Select and Update/Insert buttons run statements
 * against the test database, and the tests cover the read-only grid with its navigator, when
 * export is offered, and the export source and file. Each test builds a Programm fixture that
 * wipes the stored settings, wires up the main window and finds the console under pnl_sql.
 * ScopedScriptedDialogs records each message box, so a test can check its kind and text, and
 * p.wert reads the database directly to confirm what a statement changed.
 */
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "app/u_main.h"
#include "data/u_dm_datenbank.h"
#include "maintenance/u_export.h"
#include "maintenance/u_exportformate.h"
#include "maintenance/u_sqlkonsole.h"
#include "tests/support/scripteddialogs.h"
#include "platform/dataset/datagrid.h"
#include "platform/dataset/dataset.h"
#include "platform/ini/inifile.h"
#include "tests/support/serverwahl.h"
#include "tests/support/testprogrammordner.h"

#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// The main window started as the program starts it, with the console in its
// hidden panel as the wiring puts it there.
struct Programm {
    // Declared first, so the program folder is built before and destroyed after the strings, the
    // data module and the window, since members are destroyed in reverse order.
    TestProgrammordner ordner{TestProgrammordner::Daten::Testdaten, TestProgrammordner::Modul::NichtOeffnen};
    Tfrm_strings strings;
    Tdm_datenbank dm;
    std::unique_ptr<Tfrm_main> f;
    TSqlKonsole *k = nullptr;

    Programm()
    {
        // Points the global string table at this fixture's instance before the window is built;
        // the destructor sets it back to null.
        frm_strings = &strings;
        setProgrammordner(ordner.ordner());
        // Wipes stored form state from earlier runs, stores the first-start checkbox as unchecked
        // and enters the server choice; sync writes it all out before the window is wired.
        QSettings st(FormStorage::organisation(), FormStorage::organisation());
        st.clear();
        st.setValue("Tfrm_main/cb_ersterstart_Checked", "0");
        serverWahlEintragen(ordner, st);
        st.sync();
        f = verdrahten().main;
        // The console is looked up under pnl_sql; if it is not there, the throw makes constructing
        // the fixture, and with it the test, fail.
        k = f->pnl_sql->findChild<TSqlKonsole *>();
        if (!k)
            throw TvxError("no console under the hidden panel");
        f->resize(1200, 820);
        f->show();
        // Visibility checks and mouse clicks need a window that is really exposed on screen.
        if (!QTest::qWaitForWindowExposed(f.get()))
            throw TvxError("window not exposed");
        // Switches to the article tab and activates the window, so key clicks such as Shift+F2
        // reach it; the short wait lets pending events settle.
        f->pc_main->setCurrentWidget(f->ts_artikel);
        f->activateWindow();
        QTest::qWait(20);
    }
    ~Programm()
    {
        // The window goes first, while the string table and the program folder it was built on
        // still exist; then the registry and globals are reset.
        f.reset();
        Sprache::clearRegistry();
        frm_strings = nullptr;
        setProgrammordner(QString());
    }
    void shiftF2() { QTest::keyClick(f.get(), Qt::Key_F2, Qt::ShiftModifier); }
    // Replaces the statement text and clicks the given button; the button, not the text, decides
    // whether the Select or the Update/Insert path runs.
    void ausfuehren(const QString &sql, QPushButton *knopf)
    {
        k->me_befehl->setPlainText(sql);
        QTest::mouseClick(knopf, Qt::LeftButton);
    }
    int rasterzeilen() const { return k->gr_sql->model()->rowCount(); }
    QVariant wert(const QString &sql) const
    {
        // Reads one value over the data module's own connection, independently of the console's
        // query.
        return TestProgrammordner::wert(dm.Datenbank_Verbindung.db(), sql);
    }
};

} // namespace

class TestSqlKonsole : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function, so each starts with the same global editor
    // name.
    void init() { Bearbeiter = QStringLiteral("Prüfer"); }

    // The panel starts hidden with the default statement; after Select, the grid holds every
    // Protokoll row. Hiding the panel leaves the query open, so the rows are still there when it
    // is shown again.
    void shiftF2ShowsTheConsoleAndTheResultStays()
    {
        ScopedScriptedDialogs d;
        Programm p;
        QVERIFY(!p.f->pnl_sql->isVisible());
        p.shiftF2();
        QVERIFY(p.f->pnl_sql->isVisible());
        auto *me = p.f->findChild<QPlainTextEdit *>("me_befehl");
        QVERIFY(me && me->isVisible());
        QCOMPARE(me->toPlainText(), QStringLiteral("select * from Protokoll"));
        QCOMPARE(me->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        for (const char *name : {"btn_ausfuehren", "btn_update", "btn_SQLExport", "gr_sql", "moDBNav1"})
            QVERIFY2(p.f->findChild<QWidget *>(name) && p.f->findChild<QWidget *>(name)->isVisible(), name);
        QCOMPARE(p.f->findChild<QPushButton *>("btn_ausfuehren")->text(), QStringLiteral("Select ausführen"));
        QCOMPARE(p.f->findChild<QPushButton *>("btn_update")->text(),
                 QStringLiteral("Update/Insert ausführen"));
        QVERIFY(!p.k->cb_live->isVisible() && !p.k->cb_live->isChecked());

        QTest::mouseClick(p.k->btn_ausfuehren, Qt::LeftButton);
        const int n = p.wert("select count(*) from Protokoll").toInt();
        QVERIFY(n > 0);
        // The grid row count matches count(*) from the database, so the whole result is loaded,
        // not a first page.
        QCOMPARE(p.rasterzeilen(), n);
        QCOMPARE(p.k->gr_sql->model()->columnCount(), 3);
        QVERIFY(d.shown.isEmpty());
        p.shiftF2();
        QVERIFY(!p.f->pnl_sql->isVisible());
        // Hiding the panel does not close the query; that is why the same row count reappears
        // below.
        QVERIFY(p.k->qry_ausfuehren->isOpen());
        p.shiftF2();
        QVERIFY(p.f->pnl_sql->isVisible());
        QCOMPARE(p.rasterzeilen(), n);
    }

    // Double click and F2 on a cell must not start editing, so the dataset stays in Browse.
    void readOnlyGridWithNavigator()
    {
        ScopedScriptedDialogs d;
        Programm p;
        p.shiftF2();
        p.ausfuehren("select Kunde, Name_KU, Ort from Kundenstamm order by Kunde", p.k->btn_ausfuehren);
        // The test data holds 21 customers.
        QCOMPARE(p.rasterzeilen(), 21);
        DataGrid *g = p.k->gr_sql;
        QVERIFY(g->alternatingRowColors());
        QCOMPARE(g->alternateColour(), QColor(233, 243, 233));
        QCOMPARE(g->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!(g->model()->flags(g->model()->index(1, 1)) & Qt::ItemIsEditable));
        const QRect zelle = g->visualRect(g->model()->index(1, 1));
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, zelle.center());
        QTest::keyClick(g, Qt::Key_F2);
        QCOMPARE(p.k->qry_ausfuehren->state(), Dataset::State::Browse);

        // Navigator buttons are found by the name moDBNav1_ plus the action; a missing or hidden
        // button fails with that action's name.
        auto nav = [&](const char *n) {
            auto *b = p.k->moDBNav1->findChild<QToolButton *>(QStringLiteral("moDBNav1_") + n);
            QVERIFY2(b && b->isVisible(), n);
            QTest::mouseClick(b, Qt::LeftButton);
        };
        auto *pos = p.k->findChild<QLabel *>("lbl_sqlposition");
        p.k->qry_ausfuehren->first();
        QCOMPARE(pos->text(), QStringLiteral("Datensatz 1 von 21"));
        // At record 1 prior is disabled; at record 21, next is.
        QVERIFY(!p.k->moDBNav1->findChild<QToolButton *>("moDBNav1_prior")->isEnabled());
        nav("next");
        QCOMPARE(p.k->qry_ausfuehren->recNo(), 2);
        QCOMPARE(g->currentIndex().row(), 1);
        nav("last");
        QCOMPARE(p.k->qry_ausfuehren->recNo(), 21);
        QVERIFY(!p.k->moDBNav1->findChild<QToolButton *>("moDBNav1_next")->isEnabled());
        // A page step depends on how many rows are visible, so only the direction is checked.
        nav("priorpage");
        QVERIFY(p.k->qry_ausfuehren->recNo() < 21);
        nav("first");
        QCOMPARE(p.k->qry_ausfuehren->recNo(), 1);
        nav("nextpage");
        QVERIFY(p.k->qry_ausfuehren->recNo() > 1);
        QCOMPARE(pos->text(), QStringLiteral("Datensatz %1 von 21").arg(p.k->qry_ausfuehren->recNo()));
        // Post and cancel stay disabled because the grid never edits.
        for (const char *n : {"post", "cancel"})
            QVERIFY(!p.k->moDBNav1->findChild<QToolButton *>(QStringLiteral("moDBNav1_") + n)->isEnabled());
        QVERIFY(d.shown.isEmpty());
        if (qEnvironmentVariableIsSet("TVX_SCREENSHOTS"))
            p.f->grab().save(qEnvironmentVariable("TVX_SCREENSHOTS") + "/sqlkonsole.png");
    }

    // Which button, which statement: what is shown and what the database holds after.
    void statementsAndButtons_data()
    {
        // Each row gives the statement, whether the Select button is used, the expected dialog
        // kind, a substring of its text, a check query and that query's expected result as text.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("select");
        QTest::addColumn<int>("art");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pruefung");
        QTest::addColumn<QString>("erwartet");
        const int info = int(Dialogs::Kind::Info), fehler = int(Dialogs::Kind::Error);
        // The Select button refuses a statement that returns no data set and runs nothing, so no
        // row gets Benutzer 'X'.
        QTest::newRow("update with Select runs nothing")
            << "update Protokoll set Benutzer = 'X'" << true << fehler << "keine Datenmenge"
            << "select count(*) from Protokoll where Benutzer = 'X'"
            << "0";
        // The Update button runs a select without error and leaves the 21 customers untouched.
        QTest::newRow("select with Update")
            << "select * from Kundenstamm" << false << info << "Befehl ausgeführt!"
            << "select count(*) from Kundenstamm"
            << "21";
        QTest::newRow("update with Update")
            << "update Protokoll set Benutzer = 'X'" << false << info << "Befehl ausgeführt!"
            << "select count(*) from Protokoll where Benutzer <> 'X'"
            << "0";
        // Two statements separated by a semicolon and a newline both run; group_concat then yields
        // A,B.
        QTest::newRow("two inserts")
            << "insert into Kundengruppen (Kundengruppe, Name_KG) values (98, 'A');\n"
               "insert into Kundengruppen (Kundengruppe, Name_KG) values (99, 'B');"
            << false << info << "Befehl ausgeführt!"
            << "select group_concat(Name_KG) from Kundengruppen where Kundengruppe > 97"
            << "A,B";
        QTest::newRow("syntax error") << "selec * from Protokoll" << true << fehler << "syntax error"
                                      << "select case when count(*) > 0 then 1 else 0 end from Protokoll"
                                      << "1";
        // the driver's own words (the server's: "relation … does not exist")
        QTest::newRow("missing table")
            << "select * from GibtEsNicht" << true << fehler
            << (TestProgrammordner::aufServer() ? "does not exist" : "no such table") << "select 1"
            << "1";
        // A 300-character Aufzeichnung is rejected with a message naming the column, and no longer
        // entry ends up stored.
        QTest::newRow("constraint") << "insert into Protokoll (Aufzeichnung) values ('" + QString(300, 'x')
                                           + "')"
                                    << false << fehler << "Protokoll.Aufzeichnung"
                                    << "select count(*) from Protokoll where length(Aufzeichnung) > 255"
                                    << "0";
        // A blank statement still produces an error dialog; the text check is left to the
        // non-empty guard in the test.
        QTest::newRow("empty text") << "  " << true << fehler << ""
                                    << "select 1"
                                    << "1";
    }
    void statementsAndButtons()
    {
        QFETCH(QString, sql);
        QFETCH(bool, select);
        QFETCH(int, art);
        QFETCH(QString, text);
        QFETCH(QString, pruefung);
        QFETCH(QString, erwartet);
        ScopedScriptedDialogs d;
        Programm p;
        p.shiftF2();
        // Runs the default select first, so each case starts with a previous result that must be
        // cleared.
        QTest::mouseClick(p.k->btn_ausfuehren, Qt::LeftButton); // a previous result
        QVERIFY(p.rasterzeilen() > 0);
        p.ausfuehren(sql, select ? p.k->btn_ausfuehren : p.k->btn_update);
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(int(d.shown[0].kind), art);
        // contains("") is true for any text, so the isEmpty guard is what makes the
        // blank-statement row still demand a message.
        QVERIFY2(d.lastText().contains(text) && !d.lastText().isEmpty(), qPrintable(d.lastText()));
        // Whether the statement succeeded or failed, the previous result is gone, the query is
        // closed and export is disabled.
        QCOMPARE(p.rasterzeilen(), 0);
        QVERIFY(!p.k->qry_ausfuehren->isOpen());
        QVERIFY(!p.k->btn_SQLExport->isEnabled());
        // Compared as text, so the count 21 matches "21".
        QCOMPARE(p.wert(pruefung).toString(), erwartet);
    }

    // Return in the statement field moves the focus away instead of inserting a line; the text
    // stays the same.
    void enterInTheStatementMovesTheFocus()
    {
        ScopedScriptedDialogs d;
        Programm p;
        p.shiftF2();
        p.k->me_befehl->setFocus();
        QTRY_VERIFY(p.k->me_befehl->hasFocus());
        QTest::keyClick(p.k->me_befehl, Qt::Key_Return);
        QTRY_VERIFY(!p.k->me_befehl->hasFocus());
        QCOMPARE(p.k->me_befehl->toPlainText(), QStringLiteral("select * from Protokoll"));
    }

    void exportOnlyForAnOpenNonEmptyResult()
    {
        ScopedScriptedDialogs d;
        Programm p;
        p.shiftF2();
        bool geoeffnet = false;
        // The zero-delay timer is queued before the click; the modal dialog's own event loop fires
        // it while the dialog is the active modal widget, and the dialog is rejected there.
        // Without a dialog, the timer finds none and geoeffnet stays false.
        auto beobachten = [&] {
            QTimer::singleShot(0, p.f.get(), [&] {
                if (auto *dlg = qobject_cast<Tfrm_export *>(QApplication::activeModalWidget())) {
                    geoeffnet = true;
                    QVERIFY(dlg->lbl_umfang->text().contains("21 Datensätze, 2 Spalten"));
                    if (qEnvironmentVariableIsSet("TVX_SCREENSHOTS"))
                        dlg->grab().save(qEnvironmentVariable("TVX_SCREENSHOTS")
                                         + "/exportdialog_konsole.png");
                    dlg->reject();
                }
            });
        };
        // Called directly, bypassing the disabled button, to show that the handler itself does
        // nothing while the query is closed.
        p.k->btn_SQLExportClick(); // closed: nothing
        p.ausfuehren("select * from Protokoll where 1 = 0", p.k->btn_ausfuehren);
        QVERIFY(p.k->qry_ausfuehren->isOpen());
        QVERIFY(!p.k->btn_SQLExport->isEnabled());
        beobachten();
        p.k->btn_SQLExportClick(); // empty: nothing
        // Lets the queued timer run in the empty case, proving that no modal dialog appeared.
        QTest::qWait(10);
        QVERIFY(!geoeffnet);
        p.ausfuehren("select Kunde, Name_KU from Kundenstamm", p.k->btn_ausfuehren);
        QVERIFY(p.k->btn_SQLExport->isEnabled());
        beobachten();
        QTest::mouseClick(p.k->btn_SQLExport, Qt::LeftButton);
        QVERIFY(geoeffnet);
        QVERIFY(d.shown.isEmpty());
    }

    // Visible columns in grid order, records in the grid's (sorted) order.
    void exportSourceFollowsTheGrid()
    {
        ScopedScriptedDialogs d;
        Programm p;
        p.shiftF2();
        p.ausfuehren("select Kunde, Name_KU, Ort from Kundenstamm order by Kunde", p.k->btn_ausfuehren);
        QHeaderView *h = p.k->gr_sql->horizontalHeader();
        // Moving logical column 2 (Ort) to the front and hiding column 1 (Name_KU) gives the
        // visible order Ort, Kunde.
        h->moveSection(2, 0);
        h->hideSection(1);
        ExportQuelle q = TSqlKonsole::exportQuelle(p.k->gr_sql);
        // (the server gives the names in lower case)
        QCOMPARE(q.titel.join(',').toLower(), QStringLiteral("ort,kunde"));
        QCOMPARE(q.zeilen, 21);
        // In key order, record 3 has Kunde 3, so column 1 gives 3 and column 0 that customer's
        // Ort.
        QCOMPARE(q.wert(3, 1).toInt(), 3);
        QCOMPARE(q.wert(3, 0).toString(), p.wert("select Ort from Kundenstamm where Kunde = 3").toString());
        // A click on the header of visual section 0 sorts by Ort, so the export's first record
        // then holds the smallest Ort.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 5, 5));
        q = TSqlKonsole::exportQuelle(p.k->gr_sql);
        QCOMPARE(q.wert(0, 0).toString(), p.wert("select min(Ort) from Kundenstamm").toString());
    }

    // 100 000 records: opened, exported through the dialog with its progress bar.
    void hugeResultExports()
    {
        ScopedScriptedDialogs d;
        Programm p;
        p.shiftF2();
        // The Update button runs both statements: it empties Protokoll and inserts 100000 rows
        // generated by a recursive query.
        p.ausfuehren("delete from Protokoll;\n"
                     "insert into Protokoll (DatumZeit, Aufzeichnung, Benutzer) "
                     "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
                     "select '2024-06-14 10:30:00', 'Eintrag ' || i, 'Prüfer' from n;",
                     p.k->btn_update);
        QCOMPARE(d.lastText(), txt("sm_22"));
        p.ausfuehren("select * from Protokoll", p.k->btn_ausfuehren);
        QCOMPARE(p.rasterzeilen(), 100000);
        QList<int> stand;
        // Queued before the export click; it fires inside the export dialog's event loop, records
        // each progress value and starts the export.
        QTimer::singleShot(0, p.f.get(), [&] {
            auto *dlg = qobject_cast<Tfrm_export *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            connect(dlg->pb_export, &QProgressBar::valueChanged, dlg, [&](int v) { stand << v; });
            QTest::mouseClick(dlg->btn_exportieren, Qt::LeftButton);
        });
        QTest::mouseClick(p.k->btn_SQLExport, Qt::LeftButton);
        // The progress bar is updated more than 100 times, and its last value equals the record
        // count.
        QVERIFY(stand.size() > 100);
        QCOMPARE(stand.last(), 100000);
        QVERIFY(d.lastText().contains("100000 Datensätze"));
        QFile f(p.ordner.pfad("Sicherungen/Export.TXT"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray roh = f.readAll();
        // One CRLF per record and a first line with data show that the file has no header line;
        // dates are written as day.month.year and fields are tab-separated.
        QCOMPARE(roh.count("\r\n"), 100000);
        // The literal is split after the escape, so the letters that follow are not read as part
        // of the hex escape.
        QVERIFY(roh.startsWith("14.06.2024 10:30:00\tEintrag 1\tPr\xfc"
                               "fer\r\n"));
    }
};

// QTEST_MAIN generates main; the moc include is needed because the Q_OBJECT class is defined in
// this .cpp.
QTEST_MAIN(TestSqlKonsole)
#include "tst_sqlkonsole.moc"
