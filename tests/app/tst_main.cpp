/*
 * End-to-end Qt Test suite for the program's main window, run on a temporary program folder filled
 * with test data. Programm builds that folder, points the global strings form and program folder
 * at it and writes the given settings into the private QSettings store. It then wires a main
 * window through verdrahten with a scripted language choice. Each test calls starten to show the
 * window and wait for it, and the asserts after that call find the databases connected.
 * ScopedScriptedDialogs records every dialog shown and feeds queued file answers, so tests check
 * messages without a user.
 */
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_land.h"
#include "services/u_sicherung.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "app/u_main.h"
#include "data/u_dm_datenbank.h"
#include "data/u_rechnungsuebersicht.h"
#include "data/datenbankanlage.h"
#include "platform/core/clock.h"
#include "tests/support/scripteddialogs.h"
#include "platform/widgets/radiogroup.h"
#include "platform/dataset/dataset.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/testprogrammordner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

// The main window with its repository, on a fixture's program folder, started
// as the program starts it; the data module is opened by the window itself.
// Settings are written into the fixture's private store before the window starts.
// The first start's language choice as a user makes it, and whether the
// databases were still closed when it was asked for.
struct Sprachwahl : TSprachwahl {
    // Set by Programm before any window exists; ersterStart reads it unguarded, so it must not be
    // null when the first-start path runs.
    const Tdm_datenbank *dm = nullptr;
    // Index of the rg_sprache item to pick; the data rows use 0, 1 and 3.
    int sprache = -1; // -1: closed without a choice
    bool vorDatenbank = false;
    void ersterStart(Tfrm_main &m) override
    {
        // Captured at the moment the hook runs, so firstStartDefaultsByLanguage can require that
        // the language question comes before the main connection opens.
        vorDatenbank = !dm->Datenbank_Verbindung.Connected();
        // A negative value leaves the radio group as it is, which is how a user who closes the
        // question without choosing is modelled.
        if (sprache >= 0)
            m.rg_sprache->setItemIndex(sprache);
    }
};

// Members are destroyed in reverse order, so the folder outlives the data module and the language
// hook; the destructor drops the window explicitly before anything else.
struct Programm {
    TestProgrammordner ordner;
    Tfrm_strings strings;
    Tdm_datenbank dm;
    std::unique_ptr<Tfrm_main> f;
    Sprachwahl wahl;

    // The default map stores the first-start flag as "0", so ordinary tests skip the first-start
    // path; pass an empty map to make the window run it.
    explicit Programm(const QMap<QString, QString> &einstellungen = {{"Tfrm_main/cb_ersterstart_Checked",
                                                                      "0"}})
        : ordner(TestProgrammordner::Daten::Testdaten, TestProgrammordner::Modul::NichtOeffnen)
    {
        // The order matters: hook wiring, then the globals and program folder, then the settings,
        // and only then the window, which reads all of them when built.
        wahl.dm = &dm;
        frm_strings = &strings;
        setProgrammordner(ordner.ordner());
        einstellungenSchreiben(einstellungen);
        neu();
    }
    ~Programm()
    {
        // The window goes first, while the language registry, the strings form and the program
        // folder it may still use are in place; the globals are cleared after it.
        f.reset();
        Sprache::clearRegistry();
        frm_strings = nullptr;
        setProgrammordner(QString());
    }
    // a new main window, as at the next start of the program
    void neu()
    {
        // The previous window is destroyed before the new one is built, so the two never exist at
        // the same time over the shared globals and settings store.
        f.reset();
        f = verdrahten({.sprachwahl = &wahl}).main;
    }
    void starten()
    {
        f->show();
        // Waiting for exposure lets the start-up that runs when the window is shown complete
        // before the test inspects widgets or connections.
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    }
    static void einstellungenSchreiben(const QMap<QString, QString> &werte)
    {
        // The organisation name is used for both organisation and application, matching the
        // window's own store.
        QSettings st(FormStorage::organisation(), FormStorage::organisation());
        // Clearing first removes keys left by earlier tests, so each Programm starts from exactly
        // the given map.
        st.clear();
        for (auto it = werte.begin(); it != werte.end(); ++it)
            st.setValue(it.key(), it.value());
        // Flushed to storage so the window's own QSettings object sees the values when it starts.
        st.sync();
    }
};

class TestMain : public QObject {
    Q_OBJECT
private slots:
    void firstStartDefaultsByLanguage_data()
    {
        // Each row pairs a language index with the currency, green marker text, first tab caption
        // and e-invoice default that its first start should produce.
        QTest::addColumn<int>("sprache");
        QTest::addColumn<QString>("waehrung");
        QTest::addColumn<QString>("gruen");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("erechnung");
        QTest::newRow("Deutsch") << 0 << "€"
                                 << "Bezahlt"
                                 << "Erfassung" << true;
        QTest::newRow("English") << 1 << "USD"
                                 << "Payed"
                                 << "Entry" << false;
        // An empty tab caption means the caption is not checked for this language.
        QTest::newRow("Español") << 3 << "€"
                                 << "Pagado"
                                 << "" << false;
    }
    void firstStartDefaultsByLanguage()
    {
        QFETCH(int, sprache);
        QFETCH(QString, waehrung);
        QFETCH(QString, gruen);
        QFETCH(QString, tab);
        QFETCH(bool, erechnung);
        ScopedScriptedDialogs dialoge;
        // An empty map has no first-start flag, so the window runs its first-start path and calls
        // the scripted hook.
        Programm p(QMap<QString, QString>{});
        p.wahl.sprache = sprache;
        p.starten();
        // The hook saw the main connection still closed, so the language question came before the
        // databases opened.
        QVERIFY(p.wahl.vorDatenbank);
        QCOMPARE(p.f->ed_waehrung->currentText(), waehrung);
        QCOMPARE(Waehrung, waehrung == "USD" ? QStringLiteral("€") : waehrung); // taken before the choice
        QCOMPARE(p.f->einstellungen().markergruen, gruen);
        QCOMPARE(p.f->einstellungen().markerneutral, QStringLiteral("Neutral"));
        // The invoice body default is a single line after the first start.
        QCOMPARE(p.f->me_body_re->toPlainText().split('\n').size(), 1);
        QVERIFY(!p.f->einstellungen().ersterStart);
        QCOMPARE(p.f->cb_erechnung->isChecked(), erechnung); // e-invoices by default for German only
        if (!tab.isEmpty())
            QCOMPARE(p.f->pc_main->tabText(0), tab);
        // Both connections are open once the first start is over, so the choice did not hold up
        // the start-up.
        QVERIFY(p.dm.Datenbank_Verbindung.Connected());
        QVERIFY(p.dm.Datenbank_Verbindung_Lokal.Connected());
        // A first start with a language chosen shows no dialog at all.
        QVERIFY(dialoge.shown.isEmpty());
        p.f->close();
        // the first start happens once per user
        QSettings st(FormStorage::organisation(), FormStorage::organisation());
        QCOMPARE(st.value("Tfrm_main/cb_ersterstart_Checked").toString(), QStringLiteral("0"));
    }

    // Stored values of the wrong kind must not break start-up, and edits must survive a close and
    // a fresh window.
    void settingsRoundTripAndDefaults()
    {
        ScopedScriptedDialogs dialoge;
        // "kein Wert" is not a number, "vielleicht" not a boolean, the VAT rate has surrounding
        // blanks and the PDF folder is empty.
        Programm p({{"Tfrm_main/cb_ersterstart_Checked", "0"},
                    {"Tfrm_main/ed_anzahl_re_Value", "kein Wert"},
                    {"Tfrm_main/cb_rappenrundung_Checked", "vielleicht"},
                    {"Tfrm_main/ed_mwst_a_Text", "  19  "},
                    {"Tfrm_main/ed_pdf_ablage_faktura_Text", ""}});
        {
            p.starten();
            // wrong kinds keep the defaults; values come trimmed
            QCOMPARE(p.f->ed_anzahl_re->value(), 1);
            QVERIFY(!p.f->cb_rappenrundung->isChecked());
            QCOMPARE(p.f->ed_mwst_a->text(), QStringLiteral("19"));
            // No stored value for ed_mwst_b, so its default of 10 shows.
            QCOMPARE(p.f->ed_mwst_b->text(), QStringLiteral("10"));
            // With no stored list the countries field holds its default list of eight lines.
            QCOMPARE(p.f->me_laender->toPlainText().split('\n').size(), 8);
            // empty printer, paper and bin read Default, A4, Default
            QCOMPARE(p.f->cb_drucker_re->currentText(), QStringLiteral("Default"));
            QCOMPARE(p.f->cb_papier_re->currentText(), QStringLiteral("A4"));
            QCOMPARE(p.f->cb_zufuhr_re->currentText(), QStringLiteral("Default"));
            // an empty PDF folder becomes the program's own
            QCOMPARE(QDir::fromNativeSeparators(p.f->ed_pdf_ablage_faktura->text()),
                     p.ordner.ordner() + "Rechnungen_PDF");
            // The session id is exactly fifteen decimal digits.
            QCOMPARE(SessionKennung.size(), 15);
            QVERIFY(QRegularExpression("^[0-9]{15}$").match(SessionKennung).hasMatch());
            QVERIFY(p.f->cb_erechnung->isChecked());
            QVERIFY(p.f->einstellungen().erechnung);
            // These edits are written to the store by the close below and checked again in a fresh
            // window.
            p.f->cb_erechnung->setChecked(false);
            p.f->ed_anzahl_re->setValue(7);
            p.f->ed_waehrung->setEditText("CHF");
            p.f->me_laender->setPlainText("Deutschland\nÖsterreich");
            p.f->cb_rappenrundung->setChecked(true);
            QVERIFY(!p.f->cb_girocode->isChecked());
            p.f->cb_girocode->setChecked(true);
            p.f->ed_pdf_ablage_faktura->setText("/tmp/eigener Ordner");
            // Closing the window writes the settings; the block ends before the store is read
            // back.
            p.f->close();
        }
        {
            QSettings st(FormStorage::organisation(), FormStorage::organisation());
            // A multi-line field is stored as a Count key plus zero-based Item keys, so Item1 is
            // the second line.
            QCOMPARE(st.value("Tfrm_main.me_laender_Lines/Count").toString(), QStringLiteral("2"));
            QCOMPARE(st.value("Tfrm_main.me_laender_Lines/Item1").toString(), QStringLiteral("Österreich"));
            QCOMPARE(st.value("Tfrm_main/ed_waehrung_Text").toString(), QStringLiteral("CHF"));
            // Checkboxes are stored as "0" or "1" strings.
            QCOMPARE(st.value("Tfrm_main/cb_erechnung_Checked").toString(), QStringLiteral("0"));
        }
        // A new window reads the saved store, as the next program start would.
        p.neu();
        p.starten();
        QCOMPARE(p.f->ed_anzahl_re->value(), 7);
        QCOMPARE(p.f->ed_waehrung->currentText(), QStringLiteral("CHF"));
        // The global currency follows the restored setting.
        QCOMPARE(Waehrung, QStringLiteral("CHF"));
        QCOMPARE(p.f->me_laender->toPlainText(), QStringLiteral("Deutschland\nÖsterreich"));
        QVERIFY(p.f->cb_rappenrundung->isChecked());
        QVERIFY(p.f->einstellungen().girocode);
        // A folder that was set by hand is kept as typed and not replaced by the program's own
        // folder.
        QCOMPARE(p.f->ed_pdf_ablage_faktura->text(), QStringLiteral("/tmp/eigener Ordner")); // set: unchanged
        // mwstC was never stored, so its default of 13 shows.
        QCOMPARE(p.f->einstellungen().mwstC, QStringLiteral("13"));
        QVERIFY(!p.f->cb_erechnung->isChecked());
        QVERIFY(!p.f->einstellungen().erechnung);
    }

    void databaseFailuresStopTheStartUp_data()
    {
        QTest::addColumn<QString>("datei");
        QTest::addColumn<QString>("meldung");
        // lokalOffen is the expected state of the local connection after the failed start.
        QTest::addColumn<bool>("lokalOffen");
        // Rows ending in "!" mean the file is damaged rather than removed; sm_7 belongs to the
        // main file and sm_8 to the local one.
        QTest::newRow("main missing") << "TORVANEXDB.mdb"
                                      << "sm_7" << false;
        QTest::newRow("main damaged") << "TORVANEXDB.mdb!"
                                      << "sm_7" << false;
        QTest::newRow("local missing") << "TORVANEXDB_Lokal.mdb"
                                       << "sm_8" << false;
    }
    void databaseFailuresStopTheStartUp()
    {
        QFETCH(QString, datei);
        QFETCH(QString, meldung);
        QFETCH(bool, lokalOffen);
        ScopedScriptedDialogs dialoge;
        Programm p;
        // The trailing "!" only marks the case; chopped(1) strips it to get the real file name.
        const bool beschaedigt = datei.endsWith('!');
        const QString pfad = p.ordner.pfad(beschaedigt ? datei.chopped(1) : datei);
        QByteArray vorher;
        if (beschaedigt) {
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Twenty bytes are overwritten from offset 40 on, keeping the file's size, and the
            // whole file is then read back as the reference.
            f.seek(40);
            f.write("kaputt kaputt kaputt");
            f.close();
            QVERIFY(f.open(QIODevice::ReadOnly));
            vorher = f.readAll();
        } else {
            QVERIFY(QFile::remove(pfad));
        }
        p.starten();
        QVERIFY(p.f->startupFailed());
        // Exactly two dialogs: first the program's own message, then an error whose text names the
        // file.
        QCOMPARE(dialoge.shown.size(), 2);
        QCOMPARE(dialoge.shown[0].text, txt(meldung));
        QCOMPARE(dialoge.shown[1].kind, Dialogs::Kind::Error);
        QVERIFY2(dialoge.shown[1].text.contains(QFileInfo(pfad).fileName()),
                 qPrintable(dialoge.shown[1].text));
        // In every row the local connection ends closed, including when only the main file failed.
        QCOMPARE(p.dm.Datenbank_Verbindung_Lokal.Connected(), lokalOffen);
        // A missing file must not be created by the failed start.
        QVERIFY(!QFile::exists(pfad) || beschaedigt); // nothing is created
        if (beschaedigt) {
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // A damaged file is left byte for byte as it was.
            QCOMPARE(f.readAll(), vorher);
        }
        // the window stays open without data and still ends cleanly
        QVERIFY(p.f->isVisible());
        p.f->close();
    }

    void logPruningKeepsTenYearsToTheMidnight()
    {
        ScopedScriptedDialogs dialoge;
        Programm p;
        // The limit is local midnight of the day 3650 days before the test clock's now.
        const QDateTime grenze(TestProgrammordner::jetzt().date().addDays(-3650), QTime(0, 0));
        {
            // A separate named connection fills the log before the window opens the file itself.
            QSqlDatabase db = openSqlCipher("vorbereitung", p.ordner.hauptDatei(), "plimvad");
            // Four rows: at the limit, one second before, 400 days before and one hour after; the
            // two older ones must go, leaving 2 with the limit as the oldest.
            for (const QDateTime &t :
                 {grenze, grenze.addSecs(-1), grenze.addDays(-400), grenze.addSecs(3600)})
                execSql(db,
                        "insert into Protokoll (DatumZeit, Aufzeichnung, Benutzer) values (:t, 'alt', 'x')",
                        {{"t", t}});
            db.close();
        }
        // Called after the inner scope has destroyed the connection handle, since QSqlDatabase
        // warns when a connection in use is removed.
        QSqlDatabase::removeDatabase("vorbereitung");
        p.starten();
        QCOMPARE(TestProgrammordner::wert(p.dm.Datenbank_Verbindung.db(),
                                          "select count(*) from Protokoll where Aufzeichnung = 'alt'")
                     .toInt(),
                 2);
        QCOMPARE(TestProgrammordner::wert(p.dm.Datenbank_Verbindung.db(),
                                          "select min(DatumZeit) from Protokoll where Aufzeichnung = 'alt'")
                     .toDateTime(),
                 grenze);
    }

    void keyboardRules()
    {
        ScopedScriptedDialogs dialoge;
        Programm p;
        p.starten();
        // The window must be active for setFocus to take effect; QTRY_VERIFY then waits for the
        // focus event.
        p.f->activateWindow();
        p.f->pc_main->setCurrentWidget(p.f->ts_einstellungen);
        p.f->ed_mwst_a->setFocus();
        QTRY_VERIFY(p.f->ed_mwst_a->hasFocus());
        // focus colour while focused, resting colour after
        QCOMPARE(p.f->ed_mwst_a->palette().color(QPalette::Base), Fokusfarbe);
        QTest::keyClick(p.f->ed_mwst_a, Qt::Key_Return);
        QTRY_VERIFY(!p.f->ed_mwst_a->hasFocus()); // Enter moved on like Tab
        QVERIFY(p.f->ed_mwst_a->palette().color(QPalette::Base) != Fokusfarbe);
        // Return moved the focus without changing the field, whose default is 20.
        QCOMPARE(p.f->ed_mwst_a->text(), QStringLiteral("20"));

        p.f->pc_main->setCurrentWidget(p.f->ts_druck);
        p.f->re_kopftextvorschlag_re->setFocus();
        QTRY_VERIFY(p.f->re_kopftextvorschlag_re->hasFocus());
        p.f->re_kopftextvorschlag_re->moveCursor(QTextCursor::End);
        // In this multi-line field Return inserts a line break and the focus stays.
        QTest::keyClick(p.f->re_kopftextvorschlag_re, Qt::Key_Return);
        QTest::keyClicks(p.f->re_kopftextvorschlag_re, "Zeile 2");
        QVERIFY(p.f->re_kopftextvorschlag_re->hasFocus());
        QCOMPARE(p.f->re_kopftextvorschlag_re->toPlainText().split('\n').last(), QStringLiteral("Zeile 2"));
        // leaving it switches the rule on again
        p.f->ed_gutschrifttext_re->setFocus();
        QTRY_VERIFY(p.f->ed_gutschrifttext_re->hasFocus());
        // After leaving the multi-line field, Return in a line edit moves the focus on again.
        QTest::keyClick(p.f->ed_gutschrifttext_re, Qt::Key_Return);
        QTRY_VERIFY(!p.f->ed_gutschrifttext_re->hasFocus());

        // Shift+F2 toggles the console; Ctrl+Shift+F2 does nothing
        p.f->pc_main->setCurrentWidget(p.f->ts_artikel);
        QVERIFY(!p.f->pnl_sql->isVisible());
        // Shift+F2 shows the SQL panel and a second Shift+F2 hides it; the check in between shows
        // that adding Ctrl leaves it as it is.
        QTest::keyClick(p.f.get(), Qt::Key_F2, Qt::ShiftModifier);
        QVERIFY(p.f->pnl_sql->isVisible());
        QTest::keyClick(p.f.get(), Qt::Key_F2, Qt::ShiftModifier | Qt::ControlModifier);
        QVERIFY(p.f->pnl_sql->isVisible());
        QTest::keyClick(p.f.get(), Qt::Key_F2, Qt::ShiftModifier);
        QVERIFY(!p.f->pnl_sql->isVisible());
    }

    void languageSwitchChangesCaptionsAtOnce()
    {
        ScopedScriptedDialogs dialoge;
        Programm p;
        p.starten();
        QCOMPARE(p.f->btn_close->text(), QStringLiteral("Schliessen"));
        // The German text of sm_7 is kept to prove the switch back restores it exactly.
        const QString deutsch = txt("sm_7");
        // a real click on "English"
        auto *english = p.f->rg_sprache->findChild<QAbstractButton *>("rg_sprache_item1");
        QVERIFY(english);
        QTest::mouseClick(english, Qt::LeftButton);
        QCOMPARE(p.f->rg_sprache->itemIndex(), 1);
        QVERIFY(p.f->btn_close->text() != QStringLiteral("Schliessen"));
        QVERIFY(txt("sm_7") != deutsch);
        QVERIFY(p.f->pc_main->tabText(0) != QStringLiteral("Erfassung"));
        // The help file follows the language: HTMLE for English, HTML for German.
        QCOMPARE(p.f->HilfeDatei(), p.ordner.ordner() + "HTMLE/index.html");
        QTest::mouseClick(p.f->rg_sprache->findChild<QAbstractButton *>("rg_sprache_item0"), Qt::LeftButton);
        QCOMPARE(p.f->btn_close->text(), QStringLiteral("Schliessen"));
        QCOMPARE(txt("sm_7"), deutsch);
        QCOMPARE(p.f->HilfeDatei(), p.ordner.ordner() + "HTML/index.html");
        // Only the German help file is checked to exist in the fixture's folder.
        QVERIFY(QFile::exists(p.f->HilfeDatei()));
    }

    void printerChoiceRefillsPaperAndBin()
    {
        ScopedScriptedDialogs dialoge;
        // The stored paper name is not one the printer list need offer, so the test shows restored
        // text is kept.
        Programm p({{"Tfrm_main/cb_ersterstart_Checked", "0"}, {"Tfrm_main/cb_papier_re_Text", "Letter"}});
        p.starten();
        QVERIFY(p.f->cb_drucker_re->count() >= 1);
        QCOMPARE(p.f->cb_drucker_re->itemText(0), QStringLiteral("Default"));
        QCOMPARE(p.f->cb_papier_re->currentText(), QStringLiteral("Letter")); // restored text stays
        // With only the "Default" printer the last index is 0, the index does not change and no
        // signal fires, so the change handler is also called directly.
        p.f->cb_drucker_re->setCurrentIndex(p.f->cb_drucker_re->count() - 1);
        p.f->cb_drucker_reChange();
        // Choosing a printer refills paper and bin and selects their first entries, which for
        // paper reads "Default".
        QCOMPARE(p.f->cb_papier_re->currentIndex(), 0);
        QCOMPARE(p.f->cb_zufuhr_re->currentIndex(), 0);
        QCOMPARE(p.f->cb_papier_re->currentText(), p.f->cb_papier_re->itemText(0));
        QCOMPARE(p.f->cb_papier_re->itemText(0), QStringLiteral("Default"));
    }

    void companyRecordOnTheLetterheadTab()
    {
        ScopedScriptedDialogs dialoge;
        Programm p;
        p.starten();
        // The company table opens only while the letterhead tab is shown and closes when it is
        // left.
        QVERIFY(!p.f->tbl_firmen->isOpen());
        p.f->pc_main->setCurrentWidget(p.f->ts_druck);
        QVERIFY(p.f->tbl_firmen->isOpen());
        // DBEdit3 shows Name_FI of company 1 as read straight from the database.
        QCOMPARE(p.f->DBEdit3->text(),
                 TestProgrammordner::wert(p.dm.Datenbank_Verbindung.db(),
                                          "select Name_FI from Firmenstamm where Firma = 1")
                     .toString());
        QVERIFY(p.f->me_anschrift_firma->toPlainText().contains(p.f->DBEdit3->text()));
        // Enter breaks the line in the letterhead
        p.f->activateWindow();
        p.f->me_anschrift_firma->setFocus();
        QTRY_VERIFY(p.f->me_anschrift_firma->hasFocus());
        p.f->me_anschrift_firma->moveCursor(QTextCursor::End);
        // In the address field Return breaks the line instead of moving the focus.
        QTest::keyClick(p.f->me_anschrift_firma, Qt::Key_Return);
        QTest::keyClicks(p.f->me_anschrift_firma, "Neue Zeile");
        QVERIFY(p.f->me_anschrift_firma->hasFocus());
        QTest::keyClicks(p.f->ed_fuss2_d, "UID-Zusatz ");
        // the logo button writes the chosen path
        dialoge.files << p.ordner.pfad("logo.png");
        p.f->ed_fileButtonClick();
        QCOMPARE(dialoge.shown.last().text, QStringLiteral("Bilddatei auswählen"));
        // leaving the tab stores everything, twice does not make a second row
        p.f->pc_main->setCurrentWidget(p.f->ts_einstellungen);
        QVERIFY(!p.f->tbl_firmen->isOpen());
        p.f->pc_main->setCurrentWidget(p.f->ts_druck);
        p.f->pc_main->setCurrentWidget(p.f->ts_erfassung);
        QSqlDatabase db = p.dm.Datenbank_Verbindung.db();
        QCOMPARE(TestProgrammordner::wert(db, "select count(*) from Firmenstamm").toInt(), 1);
        const QString rtf = TestProgrammordner::wert(db, "select Anschrift_FI from Firmenstamm").toString();
        // The address is stored as RTF text, carrying the line typed above.
        QVERIFY(rtf.startsWith("{\\rtf"));
        QVERIFY(rtf.contains("Neue Zeile"));
        QVERIFY(TestProgrammordner::wert(db, "select Fusstext2 from Firmenstamm")
                    .toString()
                    .startsWith("UID-Zusatz "));
        QCOMPARE(QDir::fromNativeSeparators(
                     TestProgrammordner::wert(db, "select LogoPfad from Firmenstamm").toString()),
                 p.ordner.pfad("logo.png"));
        // a post that fails is cancelled without a message
        p.f->pc_main->setCurrentWidget(p.f->ts_druck);
        // The post fails on the over-long name; the change is dropped, the table still closes and
        // no error dialog is added to the single file dialog.
        p.f->DBEdit3->setText(QString(80, 'x')); // longer than Name_FI allows
        p.f->pc_main->setCurrentWidget(p.f->ts_erfassung);
        QVERIFY(!p.f->tbl_firmen->isOpen());
        QVERIFY(TestProgrammordner::wert(db, "select Name_FI from Firmenstamm").toString()
                != QString(80, 'x'));
        QCOMPARE(dialoge.shown.size(), 1);
    }

    // The company data of e-invoices: shown from the record, typed field by field
    // in tab order with the focus colour, stored when the tab is left; a value
    // longer than its column is cut at typing, so the post cannot fail and drop
    // the whole change.
    void eInvoiceCompanyDataOnTheLetterheadTab()
    {
        ScopedScriptedDialogs dialoge;
        Programm p;
        p.starten();
        p.f->activateWindow();
        p.f->pc_main->setCurrentWidget(p.f->ts_druck);
        QCOMPARE(p.f->ed_ustidnr_fi->text(), QStringLiteral("ATU12345678"));
        QCOMPARE(p.f->ed_strasse_fi->text(), QStringLiteral("Kirchenweg 12"));
        QCOMPARE(p.f->cb_land_fi->currentText(), QStringLiteral("Austria"));
        QStringList laender;
        for (int i = 0; i < p.f->cb_land_fi->count(); ++i)
            laender << p.f->cb_land_fi->itemText(i);
        QCOMPARE(laender, p.f->me_laender->toPlainText().split('\n'));

        // One field of the company record: its widget, its column, the text typed and the text
        // expected in the database.
        struct Fall {
            QWidget *feld;
            const char *spalte;
            QString getippt, gespeichert;
        };
        // The list order must match the tab order, since the loop moves with Return from one field
        // to the next.
        const QList<Fall> faelle = {
            {p.f->ed_strasse_fi, "Strasse_FI", "Hauptstrasse 5", "Hauptstrasse 5"},
            {p.f->ed_plz_fi, "PLZ_FI", "80331", "80331"},
            {p.f->ed_ort_fi, "Ort_FI", "Muenchen", "Muenchen"},
            {p.f->cb_land_fi, "Land_FI", "Germany", "Germany"},
            {p.f->ed_ustidnr_fi, "UStIdNr_FI", "DE123456789012345678901", "DE123456789012345678"},
            {p.f->ed_steuernummer_fi, "Steuernummer_FI", "143/123/45678", "143/123/45678"},
            {p.f->ed_kontakt_fi, "Kontakt_FI", "Josef Brandstaetter", "Josef Brandstaetter"},
            {p.f->ed_telefon_fi, "Telefon_FI", "+49 89 123456", "+49 89 123456"},
            {p.f->ed_email_fi, "EMAIL1", "rechnung@example.de", "rechnung@example.de"},
            {p.f->ed_iban_fi, "IBAN_FI", "DE02120300000000202051", "DE02120300000000202051"},
            {p.f->ed_bic_fi, "BIC_FI", "BYLADEM1001", "BYLADEM1001"},
        };
        p.f->ed_gutschrifttext_re->setFocus();
        QTRY_VERIFY(p.f->ed_gutschrifttext_re->hasFocus());
        // Tab from the credit note text enters the first field of the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        for (const Fall &fall : faelle) {
            QTRY_VERIFY2(fall.feld->hasFocus(), fall.spalte);
            if (auto *e = qobject_cast<QLineEdit *>(fall.feld))
                QCOMPARE(e->palette().color(QPalette::Base), Fokusfarbe);
            // Ctrl+A selects the current value so the typed text replaces it rather than adding to
            // it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), fall.getippt);
            // Enter moves on like Tab
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY2(!fall.feld->hasFocus(), fall.spalte);
            if (auto *e = qobject_cast<QLineEdit *>(fall.feld))
                QVERIFY(e->palette().color(QPalette::Base) != Fokusfarbe);
        }
        p.f->pc_main->setCurrentWidget(p.f->ts_erfassung);
        QVERIFY(!p.f->tbl_firmen->isOpen());
        QSqlDatabase db = p.dm.Datenbank_Verbindung.db();
        for (const Fall &fall : faelle)
            QCOMPARE(TestProgrammordner::wert(db, QStringLiteral("select %1 from Firmenstamm where Firma = 1")
                                                      .arg(QLatin1String(fall.spalte)))
                         .toString(),
                     fall.gespeichert);
        // Still one company row after storing, and no dialog shown.
        QCOMPARE(TestProgrammordner::wert(db, "select count(*) from Firmenstamm").toInt(), 1);
        QVERIFY(dialoge.shown.isEmpty());

        // the captions come from the language files
        SpracheLaden(1, p.ordner.ordner());
        QCOMPARE(p.f->gb_erechnung->title(), QStringLiteral("E-invoice"));
        QCOMPARE(p.f->findChild<QLabel *>("lbl_kontakt_fi")->text(), QStringLiteral("Contact person"));
        QCOMPARE(p.f->cb_erechnung->text(),
                 QStringLiteral("Embed the e-invoice (ZUGFeRD/Factur-X) in PDF files"));
        QCOMPARE(p.f->findChild<QLabel *>("lbl_firmenname")->text(), QStringLiteral("Company name"));
        SpracheLaden(0, p.ordner.ordner());
        QCOMPARE(p.f->findChild<QLabel *>("lbl_ustidnr_fi")->text(), QStringLiteral("USt-IdNr."));
        // The VAT id label is linked to its field as buddy.
        QCOMPARE(p.f->findChild<QLabel *>("lbl_ustidnr_fi")->buddy(), p.f->ed_ustidnr_fi);
    }

    void backupOnShutDown()
    {
        QString ordner;
        {
            ScopedScriptedDialogs dialoge;
            Programm p;
            ordner = p.ordner.ordner();
            p.starten();
            // The test clock's day decides the weekday folder; the old file in it carries an
            // earlier name of the same pattern.
            const QString tag = p.ordner.pfad("Sicherungen/Freitag/"); // 14 June 2024
            QFile alt(tag + "Torvanex070620241000.mdb");
            QVERIFY(alt.open(QIODevice::WriteOnly));
            alt.close();
            // Made read-only for the owner to show the shut-down removes such a file as well.
            alt.setPermissions(QFileDevice::ReadOwner); // read-only files go too
            const int kunden =
                TestProgrammordner::wert(p.dm.Datenbank_Verbindung.db(), "select count(*) from Kundenstamm")
                    .toInt();
            p.f->close();
            const QStringList dateien = QDir(tag).entryList(QDir::Files);
            // After the shut-down the folder holds only the new backup, named from the test
            // clock's minute.
            QCOMPARE(dateien, QStringList{"Torvanex140620241030.mdb"});
            QFileInfo fi(tag + dateien[0]);
            // The backup grants no read access to group or others.
            QCOMPARE(fi.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                     QFileDevice::Permissions());
            // the copy is a complete, encrypted database
            QSqlDatabase db = openSqlCipher("sicherung", fi.absoluteFilePath(), "plimvad");
            QCOMPARE(TestProgrammordner::wert(db, "select count(*) from Kundenstamm").toInt(), kunden);
            QVERIFY(TestProgrammordner::wert(db, "select count(*) from Artikelpositionen").toInt() > 0);
            db.close();
            QSqlDatabase::removeDatabase("sicherung");
            // Both connections were closed by the window's shut-down.
            QVERIFY(!p.dm.Datenbank_Verbindung.Connected()); // shut-down closed both
            QVERIFY(!p.dm.Datenbank_Verbindung_Lokal.Connected());
        }
    }

    // A file of an older version gains the invoice summary and the new indexes
    // when the program opens it, and the overview's statement runs on it.
    void alteDateiWirdBeimStartNachgezogen()
    {
        ScopedScriptedDialogs dialoge;
        Programm p;
        {
            QSqlDatabase db =
                openSqlCipher(QStringLiteral("alt"), p.ordner.hauptDatei(), Datenbank::Passwort);
            // Dropping the summary's triggers, its table and the customer name index turns the
            // test file into one of the older layout.
            for (const char *st :
                 {"drop trigger Rechnungsuebersicht_Einfuegen", "drop trigger Rechnungsuebersicht_Aendern",
                  "drop trigger Rechnungsuebersicht_Loeschen", "drop table Rechnungsuebersicht",
                  "drop index Kundenstamm_Kunde_Name"})
                execSql(db, QString::fromLatin1(st));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("alt"));
        p.starten();
        QSqlDatabase db = p.dm.Datenbank_Verbindung.db();
        // Every object of the summary schema plus the one index must exist again after start.
        QCOMPARE(TestProgrammordner::wert(
                     db, "select count(*) from sqlite_master where name like 'Rechnungsuebersicht%' "
                         "or name = 'Kundenstamm_Kunde_Name'")
                     .toInt(),
                 Datenbank::UebersichtSchema().size() + 1);
        // The rebuilt summary's position total equals the positions with an invoice number and a
        // status of at least 50, so existing rows were counted in.
        const int positionen =
            TestProgrammordner::wert(db, "select count(*) from Artikelpositionen where Rechnung_nr <> 0 "
                                         "and Status >= 50")
                .toInt();
        QVERIFY(positionen > 0);
        QCOMPARE(TestProgrammordner::wert(db, "select sum(Positionen) from Rechnungsuebersicht").toInt(),
                 positionen);
        // The overview's statement is prepared and run against the rebuilt file and must return a
        // row.
        QSqlQuery q(db);
        QVERIFY(q.prepare(QString::fromLatin1(Datenbank::SQL_UebersichtAlle)));
        q.bindValue(QStringLiteral(":pfirma"), 1);
        q.bindValue(QStringLiteral(":pdatum"), QDate(1899, 12, 30));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
    }

    void backupFunctions()
    {
        ScopedScriptedDialogs dialoge;
        Programm p;
        p.starten();
        // The backup name is the prefix plus day, month, four-digit year, hour and minute; the
        // seconds are dropped.
        const QDateTime t(QDate(2025, 12, 5), QTime(9, 7, 42));
        QVERIFY(SicherungErstellen(p.ordner.pfad("Sicherungen/"), t));
        QVERIFY(QFile::exists(p.ordner.pfad("Sicherungen/Torvanex051220250907.mdb")));
        // A second backup in the same minute finds the name taken and fails; the folder works
        // without a trailing slash too.
        QVERIFY(!SicherungErstellen(p.ordner.pfad("Sicherungen"), t)); // same minute: exists
        // A blank folder means the Sicherungen folder in the program folder.
        QVERIFY(SicherungErstellen("  ", t.addSecs(60)));              // empty: Sicherungen
        QVERIFY(QFile::exists(p.ordner.pfad("Sicherungen/Torvanex051220250908.mdb")));
        {
            // the whole file, owner-only, and nothing else left in the folder
            QFile a(p.ordner.pfad("TORVANEXDB.mdb")),
                b(p.ordner.pfad("Sicherungen/Torvanex051220250908.mdb"));
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QVERIFY(a.size() > 0);
            // The backup is a byte-for-byte copy of the main file.
            QVERIFY(a.readAll() == b.readAll());
            QCOMPARE(b.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                     QFileDevice::Permissions());
            // Only the two backups are in the folder, hidden files included, so no temporary file
            // was left behind.
            QCOMPARE(QDir(p.ordner.pfad("Sicherungen")).entryList(QDir::Files | QDir::Hidden).size(), 2);
        }
        // The weekday folders carry German weekday names.
        QCOMPARE(Wochentagsordner(QDate(2024, 6, 16)), QStringLiteral("Sonntag"));
        QCOMPARE(Wochentagsordner(QDate(2024, 6, 11)), QStringLiteral("Dienstag"));

        // without the weekday folders the end logs ps_9 and never fails
        QDir(p.ordner.pfad("Sicherungen")).removeRecursively();
        const int vorher =
            TestProgrammordner::wert(p.dm.Datenbank_Verbindung.db(), "select count(*) from Protokoll")
                .toInt();
        // The operator name is cut to 50 characters when logged.
        Bearbeiter = QString(60, 'B');
        // With the backup folders gone, the daily backup logs ps_9 and adds exactly one row.
        Tagessicherung();
        QSqlQuery q(p.dm.Datenbank_Verbindung.db());
        execQuery(q, "select Aufzeichnung, Benutzer from Protokoll order by DatumZeit desc");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), txt("ps_9"));
        QCOMPARE(q.value(1).toString(), QString(50, 'B'));
        QCOMPARE(TestProgrammordner::wert(p.dm.Datenbank_Verbindung.db(), "select count(*) from Protokoll")
                     .toInt(),
                 vorher + 1);
        Bearbeiter.clear();

        // a copy that fails leaves neither a file under the backup's name nor
        // a temporary one (here the source cannot be read: a folder in its place)
        p.dm.VerbindungenSchliessen();
        QVERIFY(QDir(p.ordner.pfad("")).mkpath("Sicherungen"));
        QVERIFY(QFile::rename(p.ordner.pfad("TORVANEXDB.mdb"), p.ordner.pfad("weg.mdb")));
        QVERIFY(QDir(p.ordner.pfad("")).mkdir("TORVANEXDB.mdb"));
        QVERIFY(!SicherungErstellen(p.ordner.pfad("Sicherungen"), t));
        // The failed copy left no file of any kind in the backup folder.
        QCOMPARE(QDir(p.ordner.pfad("Sicherungen")).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(QDir(p.ordner.pfad("")).rmdir("TORVANEXDB.mdb"));
        // The main file is restored under its own name before the final calls.
        QVERIFY(QFile::rename(p.ordner.pfad("weg.mdb"), p.ordner.pfad("TORVANEXDB.mdb")));

        // the log writer never fails, even on a closed connection
        ProtokollSchreiben("x", "y", Clock::now());
        Protokollieren(QString(200, 'z'));
    }
};

// QTEST_MAIN builds the widget application the window needs; the moc file is included because
// TestMain is declared in this source file.
QTEST_MAIN(TestMain)
#include "tst_main.moc"
