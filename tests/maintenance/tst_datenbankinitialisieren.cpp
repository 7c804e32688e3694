/*
 * Drives the database-emptying window on a prepared program folder and checks, table by table,
 * what each button removes and what it keeps. Each test builds a TestProgrammordner and may add
 * rows through geschwisterdatenAnlegen. It snapshots the row counts with bestand and clicks a
 * button while ScopedScriptedDialogs answers the questions in order. Afterwards it compares the
 * counts, the Protokoll entries and the check boxes. init sets Bearbeiter, which becomes the user
 * column of every Protokoll row the window writes. The main-button tests also cover the backup
 * copy made before the window opens.
 */
#include "services/u_global.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "data/u_dm_datenbank.h"
#include "maintenance/u_datenbankinitialisieren.h"
#include "tests/support/scripteddialogs.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/testprogrammordner.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

namespace {

// Rows in the tables only this program's siblings fill, so the clearing has
// something to remove.
void geschwisterdatenAnlegen(const TestProgrammordner &p)
{
    // One row per table is enough, because the tests only compare counts: a count of zero shows
    // the table was emptied, an unchanged count shows it was kept.
    p.ausfuehren("insert into Angebotspositionen (ID_Angebotspositionen, Firma, Artikel) values (1, 1, 'A')");
    p.ausfuehren("insert into Angebotevorlagen (ID_Angebotevorlage, Vorlage) values (1, 'V')");
    p.ausfuehren("insert into Textbausteine (Baustein, Textinhalt) values ('B', 'x')");
    p.ausfuehren("insert into Sonderkonditionen (Firma, Kunde, Artikel, Preis) values (1, 3, 'A', 1.5)");
    p.ausfuehren("insert into Seriennummern (ID_Seriennummer, Artikel, Seriennummer) values (1, 'A', 'S1')");
    // The preview table gets a row too; invoiceStep expects it to be emptied along with the
    // positions.
    p.ausfuehren("insert into ArtikelpositionenVorschau (ID_Artikelpositionen, Status, BenutzerSession) "
                 "values (1, -1, '123')");
}

// Runs schema changes directly on the main connection through execQuery; the callers use it to
// drop and re-create a table.
void ddl(const TestProgrammordner &p, const QString &sql)
{
    QSqlQuery q(p.haupt());
    execQuery(q, sql);
}

// -1 for a table that does not exist
int anzahl(const TestProgrammordner &p, const QString &tabelle)
{
    // The name is matched against the catalog without regard to case. A missing table yields -1
    // instead of a failing count query, so bestand snapshots can still be compared.
    if (!p.haupt().tables().contains(tabelle, Qt::CaseInsensitive))
        return -1;
    return p.wert("select count(*) from " + tabelle).toInt();
}

// Returns each Protokoll row as "text|user", so an entry written while Bearbeiter is "Prüfer" ends
// in "|Prüfer". The tests compare these lists, or their tail after an earlier count, in exact
// order.
QStringList protokoll(const TestProgrammordner &p)
{
    QStringList out;
    QSqlQuery q(p.haupt());
    // in the order written: the file's rowid, the server's row address
    q.exec(QStringLiteral("select Aufzeichnung, Benutzer from Protokoll order by %1")
               .arg(QLatin1String(TestProgrammordner::aufServer() ? "ctid" : "rowid")));
    while (q.next())
        out << q.value(0).toString() + "|" + q.value(1).toString();
    return out;
}

// Snapshot of the row counts of the thirteen tables that some step either empties or must leave
// alone. Comparing two snapshots as QMap checks every table at once, with -1 marking a dropped
// table.
QMap<QString, int> bestand(const TestProgrammordner &p)
{
    QMap<QString, int> m;
    for (const char *t : {"Artikelpositionen", "ArtikelpositionenVorschau", "Kundenstamm", "Kundengruppen",
                          "Artikelstamm", "Artikelgruppen", "Angebotspositionen", "Angebotevorlagen",
                          "Textbausteine", "Sonderkonditionen", "Seriennummern", "Protokoll", "Firmenstamm"})
        m[t] = anzahl(p, t);
    return m;
}

void klicken(QPushButton *b)
{
    // On a null button, QVERIFY returns only from this helper; the failure is still recorded for
    // the calling test.
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

class TestDatenbankinitialisieren : public QObject {
    Q_OBJECT
private slots:
    // Every Protokoll row written during a test carries this user, and the expected "|Prüfer"
    // suffixes rely on it.
    void init() { Bearbeiter = QStringLiteral("Prüfer"); }
    void cleanup()
    {
        // The language keys and the program folder are process-wide, so clearing them keeps one
        // test's registrations and folder out of the next.
        Sprache::clearRegistry();
        setProgrammordner(QString());
    }

    void controlsCaptionsAndLanguageKeys()
    {
        TestProgrammordner p;
        Tfrm_datenbankinitialisieren f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.windowTitle(), QStringLiteral("Datenbank leeren"));
        // Each language key registered for this window names a child by objectName. That child's
        // text must equal the German default and the child must be visible, so a renamed or hidden
        // control fails here.
        for (const Sprache::Key &k : Sprache::keys("Datenbankinitialisieren")) {
            QObject *o = f.findChild<QObject *>(k.component);
            QVERIFY2(o, qPrintable(k.component));
            QCOMPARE(o->property("text").toString(), k.german);
            QVERIFY2(qobject_cast<QWidget *>(o)->isVisible(), qPrintable(k.component));
        }
        // These buttons and boxes exist but stay hidden; the all-data run still checks
        // cb_statistiken, cb_kunden, cb_lieferanten and cb_nummernkreise.
        for (const char *name :
             {"btn_kunden", "cb_kunden", "btn_statistiken", "cb_statistiken", "btn_lieferanten",
              "cb_lieferanten", "btn_nummernkreise", "cb_nummernkreise"}) {
            auto *w = f.findChild<QWidget *>(name);
            QVERIFY2(w && !w->isVisible(), name);
        }
        QCOMPARE(f.btn_kunden->text(), QStringLiteral("3 Kunden löschen"));
        // The boxes only report finished steps: a click leaves them unchecked, and only a
        // confirmed step in the later tests checks them.
        for (QCheckBox *c : {f.cb_erfassungen, f.cb_artikel}) {
            QVERIFY(c->isVisible());
            QVERIFY(!c->isChecked());
            QTest::mouseClick(c, Qt::LeftButton); // shows state only
            QVERIFY(!c->isChecked());
        }
        // When TVX_SCREENSHOTS is set to a folder, an image of the window is saved there;
        // otherwise nothing is written.
        if (qEnvironmentVariableIsSet("TVX_SCREENSHOTS"))
            f.grab().save(qEnvironmentVariable("TVX_SCREENSHOTS") + "/datenbankinitialisieren.png");
    }

    void languageLoadReplacesCaptionsAndTitle()
    {
        TestProgrammordner p;
        Tfrm_strings strings;
        // frm_strings must point at a live string form while SpracheLaden runs; it is reset to
        // nullptr before the stack object goes out of scope.
        frm_strings = &strings;
        Tfrm_datenbankinitialisieren f;
        // Loading language 1 must re-caption the already open window, title included. Loading 0
        // afterwards restores the German texts, so the switch works in both directions.
        SpracheLaden(1, p.ordner());
        QCOMPARE(f.windowTitle(), QStringLiteral("Empty database"));
        QCOMPARE(f.btn_erfassungen->text(), QStringLiteral("1 Delete invoices"));
        QCOMPARE(f.lbl_head->text(),
                 QStringLiteral("Here you can initialise the database for a fresh start."));
        SpracheLaden(0, p.ordner());
        QCOMPARE(f.windowTitle(), QStringLiteral("Datenbank leeren"));
        QCOMPARE(f.btn_schliessen->text(), QStringLiteral("Schliessen"));
        frm_strings = nullptr;
    }

    void invoiceStep()
    {
        // ja is the scripted answer to the single confirmation question; invoiceStep_data supplies
        // one row for each answer.
        QFETCH(bool, ja);
        TestProgrammordner p;
        geschwisterdatenAnlegen(p);
        const auto vorher = bestand(p);
        QVERIFY(vorher["Artikelpositionen"] > 0 && vorher["Protokoll"] > 0);
        Tfrm_datenbankinitialisieren f;
        ScopedScriptedDialogs d;
        // ScopedScriptedDialogs replays its answers in order and records every message shown, so
        // d.texts() lists the questions and notices in the order they appeared.
        d.answers = {ja};
        klicken(f.btn_erfassungen);
        const auto nachher = bestand(p);
        // On No, only the question appears and every count matches the snapshot.
        if (!ja) {
            QCOMPARE(nachher, vorher);
            QCOMPARE(d.texts(), QStringList{txt("sm_48")});
            QVERIFY(!f.cb_erfassungen->isChecked());
            return;
        }
        for (const char *t : {"Artikelpositionen", "ArtikelpositionenVorschau", "Angebotspositionen",
                              "Angebotevorlagen", "Textbausteine"})
            QCOMPARE(nachher[t], 0);
        // The whole Protokoll equals one entry even though it had rows before, so the step empties
        // the log and then writes its own record.
        QCOMPARE(protokoll(p), QStringList{txt("ps_3") + "|Prüfer"});
        // The master data and the tables handled by other steps keep their counts.
        for (const char *t : {"Kundenstamm", "Artikelstamm", "Artikelgruppen", "Sonderkonditionen",
                              "Seriennummern", "Kundengruppen", "Firmenstamm"})
            QCOMPARE(nachher[t], vorher[t]);
        QVERIFY(f.cb_erfassungen->isChecked());
        // Yes yields the question followed by an Info notice, two dialogs in all.
        QCOMPARE(d.texts(), (QStringList{txt("sm_48"), txt("sm_27")}));
        QCOMPARE(d.shown[0].kind, Dialogs::Kind::Question);
        QCOMPARE(d.shown[1].kind, Dialogs::Kind::Info);
    }
    void invoiceStep_data()
    {
        QTest::addColumn<bool>("ja");
        QTest::newRow("Nein") << false;
        QTest::newRow("Ja") << true;
    }

    void articleStepTwiceLeavesOneGroup()
    {
        TestProgrammordner p;
        geschwisterdatenAnlegen(p);
        const auto vorher = bestand(p);
        Tfrm_datenbankinitialisieren f;
        ScopedScriptedDialogs d;
        // The answers are No for the first click and Yes for the second and third. Each click asks
        // once, and each confirmed run adds one notice, giving the five texts compared at the end.
        d.answers = {false, true, true};
        klicken(f.btn_artikel);
        QCOMPARE(bestand(p), vorher);
        QVERIFY(!f.cb_artikel->isChecked());
        klicken(f.btn_artikel);
        klicken(f.btn_artikel);
        QCOMPARE(anzahl(p, "Artikelstamm"), 0);
        QCOMPARE(anzahl(p, "Seriennummern"), 0);
        // Running the step twice leaves exactly one article group, "1/Allgemein", so the group the
        // step creates is not duplicated on a repeat run.
        QCOMPARE(anzahl(p, "Artikelgruppen"), 1);
        QCOMPARE(p.wert("select Artikelgruppe || '/' || Name_AG from Artikelgruppen").toString(),
                 QStringLiteral("1/Allgemein"));
        QCOMPARE(anzahl(p, "Artikelpositionen"), vorher["Artikelpositionen"]);
        QCOMPARE(anzahl(p, "Kundenstamm"), vorher["Kundenstamm"]);
        QVERIFY(f.cb_artikel->isChecked());
        // Protokoll rows from before are kept here, so only the two new entries after the earlier
        // count are compared.
        QCOMPARE(protokoll(p).mid(vorher["Protokoll"]),
                 (QStringList{txt("ps_6") + "|Prüfer", txt("ps_6") + "|Prüfer"}));
        QCOMPARE(d.texts(),
                 (QStringList{txt("sm_51"), txt("sm_51"), txt("sm_30"), txt("sm_51"), txt("sm_30")}));
    }

    void allDataAsksOnceAndKeepsCustomerZero()
    {
        TestProgrammordner p;
        geschwisterdatenAnlegen(p);
        const auto vorher = bestand(p);
        Tfrm_datenbankinitialisieren f;
        ScopedScriptedDialogs d;
        // A single No to the only question leaves everything as it was.
        d.answers = {false};
        klicken(f.btn_initialisieren);
        QCOMPARE(bestand(p), vorher);

        d.clear();
        d.answers = {true};
        klicken(f.btn_initialisieren);
        // All areas run after one question: the list holds that question and one closing notice,
        // with no per-area questions in between.
        QCOMPARE(d.texts(), (QStringList{txt("sm_54"), txt("sm_33")}));
        // group_concat over Kundenstamm returning just "0" shows that customer 0 is the only row
        // left.
        QCOMPARE(p.wert("select group_concat(Kunde) from Kundenstamm").toString(), QStringLiteral("0"));
        QCOMPARE(anzahl(p, "Kundengruppen"), vorher["Kundengruppen"]);
        QCOMPARE(anzahl(p, "Firmenstamm"), vorher["Firmenstamm"]);
        QCOMPARE(p.wert("select Artikelgruppe || '/' || Name_AG from Artikelgruppen").toString(),
                 QStringLiteral("1/Allgemein"));
        for (const char *t :
             {"Artikelpositionen", "ArtikelpositionenVorschau", "Angebotspositionen", "Angebotevorlagen",
              "Textbausteine", "Sonderkonditionen", "Seriennummern", "Artikelstamm"})
            QCOMPARE(anzahl(p, t), 0);
        QStringList erwartet;
        // The log is emptied and then receives one entry per area, in this order; any earlier rows
        // are gone.
        for (const char *l : {"ps_3", "ps_4", "ps_5", "ps_6", "ps_7", "ps_8"})
            erwartet << txt(l) + "|Prüfer";
        QCOMPARE(protokoll(p), erwartet);
        // All six boxes end checked, the hidden ones included.
        for (QCheckBox *c : {f.cb_erfassungen, f.cb_statistiken, f.cb_kunden, f.cb_artikel, f.cb_lieferanten,
                             f.cb_nummernkreise})
            QVERIFY2(c->isChecked(), qPrintable(c->objectName()));
    }

    // A missing table (an older database) fails the run part-way: the whole run
    // rolls back, no area is half emptied, the boxes stay unchecked, and the
    // user is told that nothing was deleted and why.
    void failingStatementStopsTheStep()
    {
        // alle selects btn_initialisieren instead of btn_erfassungen; both runs reach the dropped
        // Textbausteine table.
        QFETCH(bool, alle);
        TestProgrammordner p;
        geschwisterdatenAnlegen(p);
        ddl(p, "drop table Textbausteine"); // the server prepares no DDL
        const auto vorher = bestand(p);
        QVERIFY(vorher["Artikelpositionen"] > 0 && vorher["Angebotspositionen"] > 0);
        Tfrm_datenbankinitialisieren f;
        ScopedScriptedDialogs d;
        d.answers = {true};
        klicken(alle ? f.btn_initialisieren : f.btn_erfassungen);
        // The snapshot still shows -1 for Textbausteine and every other count equals its earlier
        // value, so the statements that ran before the failure were undone.
        QCOMPARE(bestand(p), vorher);
        // No transaction is left open on the main connection after the failed run.
        QVERIFY(!inTransaction(p.haupt()));
        for (QCheckBox *c : {f.cb_erfassungen, f.cb_statistiken, f.cb_kunden, f.cb_artikel})
            QVERIFY(!c->isChecked());
        QCOMPARE(d.shown.size(), 2);
        QCOMPARE(d.shown[1].kind, Dialogs::Kind::Error);
        // The error text must begin with the zu_10 text up to its %1 placeholder and must name the
        // missing table. The closing notices sm_27 and sm_33 must not appear.
        QVERIFY2(d.shown[1].text.startsWith(txt("zu_10").section(QStringLiteral("%1"), 0, 0))
                     && d.shown[1].text.contains("Textbausteine"),
                 qPrintable(d.shown[1].text));
        QVERIFY(!d.texts().contains(txt("sm_27")) && !d.texts().contains(txt("sm_33")));
        // a later run that works is not hindered by the failed one
        ddl(p, "create table Textbausteine (ID integer)"); // the server prepares no DDL
        d.answers = {true};
        // A table with a single column is enough; the retried step must then empty the positions
        // and check the box.
        klicken(f.btn_erfassungen);
        QCOMPARE(anzahl(p, "Artikelpositionen"), 0);
        QVERIFY(f.cb_erfassungen->isChecked());
    }
    void failingStatementStopsTheStep_data()
    {
        QTest::addColumn<bool>("alle");
        QTest::newRow("1 Rechnungen löschen") << false;
        QTest::newRow("Alle Daten löschen") << true;
    }

    void mainButtonNoChangesNothing()
    {
        TestProgrammordner p;
        // btn_datenbankleerenClick works on the folder set here, including its Sicherungen
        // subfolder.
        setProgrammordner(p.ordner());
        const auto vorher = bestand(p);
        Tfrm_datenbankinitialisieren f;
        ScopedScriptedDialogs d;
        d.answers = {false};
        btn_datenbankleerenClick(&f);
        // Only am_6 is asked. No stops the run before any copy is made, so Sicherungen stays
        // without files.
        QCOMPARE(d.texts(), QStringList{txt("am_6")});
        QCOMPARE(bestand(p), vorher);
        QVERIFY(QDir(p.pfad("Sicherungen")).entryList(QDir::Files).isEmpty());
    }

    // ps_15 first, then the copy, then the window; the copy is a complete
    // database that brings back everything the window deleted.
    void mainButtonBacksUpFirstAndTheBackupRestores()
    {
        TestProgrammordner p;
        setProgrammordner(p.ordner());
        const auto vorher = bestand(p);
        Tfrm_datenbankinitialisieren f;
        ScopedScriptedDialogs d;
        d.answers = {true, true};
        bool gezeigt = false, modal = false;
        // The zero timer fires once the window's own event loop runs. It can therefore observe
        // that the window is shown modally, then drive it: empty everything, then close.
        QTimer::singleShot(0, &f, [&] {
            gezeigt = f.isVisible();
            modal = f.isModal();
            klicken(f.btn_initialisieren);
            klicken(f.btn_schliessen);
        });
        // Returns after btn_schliessen has closed the window.
        btn_datenbankleerenClick(&f);
        QVERIFY(gezeigt && modal);
        QVERIFY(!f.isVisible());
        // am_6 and sm_54 are both answered Yes; sm_33 comes last, after the emptying.
        QCOMPARE(d.texts(), (QStringList{txt("am_6"), txt("sm_54"), txt("sm_33")}));
        QCOMPARE(anzahl(p, "Artikelstamm"), 0);

        // Exactly one backup file is expected, under this fixed name.
        const QString sicherung = p.pfad("Sicherungen/Torvanex140620241030.mdb");
        QVERIFY(QFile::exists(sicherung));
        QCOMPARE(QDir(p.pfad("Sicherungen")).entryList(QDir::Files).size(), 1);
        if (TestProgrammordner::aufServer()) {
            // the server's books are saved as a pg_dump archive (restored in the server start-up test)
            QFile archiv(sicherung);
            QVERIFY(archiv.open(QIODevice::ReadOnly));
            // A pg_dump archive in custom format begins with the five bytes "PGDMP".
            QCOMPARE(archiv.read(5), QByteArray("PGDMP"));
            return;
        }

        // restore: the program closed, the copy put in place, opened again
        p.dm()->VerbindungenSchliessen();
        QVERIFY(QFile::remove(p.hauptDatei()));
        QVERIFY(QFile::copy(sicherung, p.hauptDatei()));
        p.dm()->VerbindungenOeffnen(p.ordner());
        auto zurueck = bestand(p);
        // The copy holds one Protokoll row more than the snapshot: the ps_15 entry written just
        // before copying. Once that row is subtracted, all counts must equal the state before
        // emptying.
        QCOMPARE(zurueck["Protokoll"], vorher["Protokoll"] + 1);
        zurueck["Protokoll"] -= 1;
        QCOMPARE(zurueck, vorher);
        QCOMPARE(protokoll(p).last(), txt("ps_15") + "|Prüfer");
        // SQLite's integrity_check returns the single row "ok" for an intact file.
        QCOMPARE(p.wert("pragma integrity_check").toString(), QStringLiteral("ok"));
    }

    void mainButtonWithoutBackupKeepsTheData()
    {
        TestProgrammordner p;
        setProgrammordner(p.ordner());
        // Removing Sicherungen makes the backup fail.
        QVERIFY(QDir(p.pfad("Sicherungen")).removeRecursively());
        const auto vorher = bestand(p);
        Tfrm_datenbankinitialisieren f;
        ScopedScriptedDialogs d;
        // Three Yes answers are offered, but only am_6 is consumed; the failure ends the run with
        // a Warning instead of another question.
        d.answers = {true, true, true};
        bool gezeigt = false;
        // If the window were opened, this timer would record it and close it again, so the test
        // cannot hang.
        QTimer::singleShot(0, &f, [&] {
            gezeigt = f.isVisible();
            f.close();
        });
        btn_datenbankleerenClick(&f);
        // qWait lets the pending timer fire; gezeigt stays false, which shows the window never
        // appeared.
        QTest::qWait(10);
        QVERIFY(!gezeigt);
        QCOMPARE(d.texts(), (QStringList{txt("am_6"), txt("ps_9")}));
        QCOMPARE(d.shown[1].kind, Dialogs::Kind::Warning);
        QStringList log = protokoll(p).mid(vorher["Protokoll"]);
        // Two entries are added: ps_15 before the copy attempt and ps_9 for its failure. With
        // those two rows subtracted, the counts are unchanged.
        QCOMPARE(log, (QStringList{txt("ps_15") + "|Prüfer", txt("ps_9") + "|Prüfer"}));
        auto nachher = bestand(p);
        nachher["Protokoll"] -= 2;
        QCOMPARE(nachher, vorher);
    }
};

QTEST_MAIN(TestDatenbankinitialisieren)
#include "tst_datenbankinitialisieren.moc"
