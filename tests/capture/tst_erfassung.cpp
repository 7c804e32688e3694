/*
 * Drives the invoice capture tab of the main window through real key presses and mouse clicks, and
 * checks the results both in the widgets and in the databases. Each test slot builds its own
 * Programm: a fresh program folder with the test data, cleared settings, and the window wired with
 * recorders in place of the master-data windows and issuing. Programm is built after
 * ScopedScriptedDialogs, so it is destroyed first and every message box is recorded by d, which
 * also answers questions from its answers list. Header data and articles are read from the main
 * connection (haupt), and capture rows from the local connection (lokal).
 */
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "app/u_main.h"
#include "capture/u_erfassung.h"
#include "data/u_dm_datenbank.h"
#include "tests/support/scripteddialogs.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "richtext/u_kopftext.h"
#include "tests/support/erfassungsumgebung.h"
#include "tests/support/testprogrammordner.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest>

// The main window with the capture tab wired as the program wires it, on the
// shipped test data, with the master-data windows and issuing recorded; the
// window opens the databases itself.
struct Programm {
    TestProgrammordner ordner{TestProgrammordner::Daten::Testdaten, TestProgrammordner::Modul::NichtOeffnen};
    Tfrm_strings strings;
    Tdm_datenbank dm;
    // Owns the main window; destroyed explicitly in the destructor, before umgebung and
    // ausstellung, whose addresses it was handed in verdrahten.
    std::unique_ptr<Tfrm_main> f;
    std::unique_ptr<Tfrm_kopftext> kopftext;
    // Non-owning pointer to the capture part that verdrahten returns; valid only while f lives.
    TErfassung *e = nullptr;
    TTestumgebung umgebung;
    TTestausstellung ausstellung;

    Programm()
    {
        // The global strings form is set before any window exists and is cleared in the destructor
        // only after the windows are gone.
        frm_strings = &strings;
        setProgrammordner(ordner.ordner());
        QSettings st(FormStorage::organisation(), FormStorage::organisation());
        // Clearing the settings means no window state or choice from an earlier run reaches this
        // window.
        st.clear();
        st.setValue("Tfrm_main/cb_ersterstart_Checked", "0");
        // Writes the values to storage before verdrahten builds the window that reads them.
        st.sync();
        // The recorders are passed by address, so the window reports the master-data windows it
        // opens and the issuing it does into these two fields.
        THauptfenster h = verdrahten({.umgebung = &umgebung, .ausstellung = &ausstellung});
        f = std::move(h.main);
        e = h.erfassung;
        // Parented to the main window; the destructor therefore resets it before f, or f would
        // delete it as a child and the unique_ptr would delete it a second time.
        kopftext = std::make_unique<Tfrm_kopftext>(f.get());
        frm_kopftext = kopftext.get();
        // The test environment takes the window's settings as its source and the header-text
        // dialog created above as its dialog.
        umgebung.quelle = &f->einstellungen();
        umgebung.kopftextDialog(frm_kopftext);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // The window must be active, because the tests assert on hasFocus and send key events that
        // only a focused widget handles.
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
    }
    ~Programm()
    {
        frm_kopftext = nullptr;
        // The global is nulled first so nothing can reach the dialog while it is being deleted.
        kopftext.reset();
        f.reset();
        Sprache::clearRegistry();
        frm_strings = nullptr;
        setProgrammordner(QString());
    }

    QVariant haupt(const QString &sql) const
    {
        // Returns the first value of the query on the main database, where the customer, article
        // and company tables are read from.
        return TestProgrammordner::wert(dm.Datenbank_Verbindung.db(), sql);
    }
    QVariant lokal(const QString &sql) const
    {
        return TestProgrammordner::wert(dm.Datenbank_Verbindung_Lokal.db(), sql);
    }
    // Capture rows live in the local database, so the position count is read there.
    int zeilen() const { return lokal("select count(*) from Artikelpositionen").toInt(); }

    void tippen(QWidget *w, const QString &text)
    {
        // The click gives the widget focus; selectAll then makes the typed text replace a line
        // edit's old content rather than add to it.
        klick(w);
        if (auto *le = qobject_cast<QLineEdit *>(w))
            le->selectAll();
        tasten(w, text);
    }
    // Key clicks, umlauts included (QTest's own helper takes ASCII only).
    static void tasten(QWidget *w, const QString &text)
    {
        for (const QChar c : text) {
            // Non-ASCII characters go as a key event whose key is the upper-case code and whose
            // text is the character itself, e.g. 'ü' becomes key 0xDC with text "ü".
            if (c.unicode() < 128)
                QTest::keyClick(w, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c),
                                    Qt::NoModifier);
        }
    }
    static void klick(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        // Processing events lets focus-out checks and queued slots finish before the caller
        // asserts.
        QApplication::processEvents();
    }
    static void tab(QWidget *w)
    {
        QTest::keyClick(w, Qt::Key_Tab);
        // Tab leaves the field, which is what triggers the capture tab's field-exit checks.
        QApplication::processEvents();
    }
    // Starts a capture for a customer of the test data with real keys and clicks.
    void erfassen(const QString &kunde = QStringLiteral("1"))
    {
        tippen(e->ed_kunde_re, kunde);
        // The header button starts the capture; when the checks fail the header panel stays
        // enabled.
        klick(e->btn_kopfok_stammkunde_re);
    }
    void bild(const QString &name)
    {
        const QString ordner = qEnvironmentVariable("TVX_BILDER");
        // Screenshots are written only when TVX_BILDER names a folder; otherwise nothing is saved.
        if (!ordner.isEmpty())
            f->grab().save(ordner + QLatin1Char('/') + name);
    }
};

class TestErfassung : public QObject {
    Q_OBJECT
private slots:
    // Runs before every slot. Expected texts such as "345,00" depend on the German decimal comma,
    // and badNumberAtFieldExit switches the locale.
    void init() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void startsInHeaderModeWithPickers()
    {
        ScopedScriptedDialogs d;
        Programm p;
        // Before a capture only the header panel takes input; details, positions and footer stay
        // disabled and the progress bar is hidden.
        QVERIFY(p.e->pnl_kopf_re->isEnabled());
        QVERIFY(!p.e->pnl_details_re->isEnabled());
        QVERIFY(!p.e->gr_artikelpositionen_re->isEnabled());
        QVERIFY(!p.e->pnl_fuss_re->isEnabled());
        QVERIFY(!p.e->pb_re->isVisible());
        // 19 visible customers of company 1 (1 to 20 without the hidden 12; 0 is left out)
        QCOMPARE(p.e->qry_kunden->recordCount(), 19);
        QCOMPARE(p.e->ed_kundengruppe_re->currentText(), QStringLiteral("Alle Gruppen"));
        QCOMPARE(p.e->ed_kundengruppe_re->itemData(0).toInt(), -17);
        // The picker must list exactly the visible articles, counted directly on the main
        // database.
        QCOMPARE(p.e->qry_artikeln->recordCount(),
                 p.haupt("select count(*) from Artikelstamm where Sichtbar = 1").toInt());
        // wired from the start: the buttons wait only for the footer of a capture
        for (QPushButton *b : {p.e->btn_rechnungdrucken, p.e->btn_rechnung_mailen, p.e->btn_re_vorschau})
            QVERIFY(b->isEnabledTo(p.e->pnl_fuss_re));
        // The trailing space is part of the expected caption.
        QCOMPARE(p.e->btn_rechnung_mailen->text(), QStringLiteral("Email "));
        QCOMPARE(p.e->pnl_trenner_re->palette().color(QPalette::Window), QColor(0, 0, 128));
        QCOMPARE(p.e->gr_kunden_re->baseColour(), QColor(205, 226, 247));
        QCOMPARE(p.e->gr_artikeln_re->alternateColour(), QColor(196, 223, 196));
        p.bild("erfassung_kopf.png");
        // Opening the tab must not show any message.
        QVERIFY(d.shown.isEmpty());
    }

    void captureOfThreePositions()
    {
        ScopedScriptedDialogs d;
        Programm p;
        p.erfassen("1");
        QVERIFY(d.shown.isEmpty());
        QVERIFY(!p.e->pnl_kopf_re->isEnabled());
        QVERIFY(p.e->pnl_details_re->isEnabled());
        QTRY_VERIFY(p.e->ed_artikel_re->hasFocus());
        // Starting a capture replaces the local rows with one empty position of quantity 1.
        QCOMPARE(p.zeilen(), 1);
        QCOMPARE(p.lokal("select Menge from Artikelpositionen").toDouble(), 1.0);
        // The header text starts as the suggestion from the settings tab.
        QCOMPARE(p.e->re_kopftext_re->toPlainText(), p.f->re_kopftextvorschlag_re->toPlainText());
        QCOMPARE(Waehrung, p.f->ed_waehrung->currentText());

        // 1: no article, only a text
        p.tippen(p.e->ed_text_re, "Vorarbeiten laut Besprechung");
        // "+ Position" posts the text-only row and appends a second one.
        Programm::klick(p.e->btn_neueposition);
        QCOMPARE(p.zeilen(), 2);
        QTRY_VERIFY(p.e->ed_artikel_re->hasFocus());

        // 2: an unknown article is refused twice, then corrected
        QTest::keyClicks(p.e->ed_artikel_re, "GIBTSNICHT");
        // Leaving the field with an unknown article shows sm_23, and the focus goes back to the
        // article field.
        Programm::tab(p.e->ed_artikel_re);
        QCOMPARE(d.lastText(), txt("sm_23"));
        QTRY_VERIFY(p.e->ed_artikel_re->hasFocus());
        // The button leaves the field first (sm_23 again) and then refuses with sm_55; the row
        // stays in Edit and is not posted.
        Programm::klick(p.e->btn_neueposition);
        QCOMPARE(d.lastText(), txt("sm_55"));
        QCOMPARE(p.zeilen(), 2);
        QCOMPARE(p.e->tbl_rechnungerfassen->state(), Dataset::State::Edit);
        p.tippen(p.e->ed_artikel_re, "H200");
        Programm::tab(p.e->ed_artikel_re);
        QTRY_VERIFY(p.e->ed_menge_re->hasFocus());
        p.e->ed_menge_re->selectAll();
        QTest::keyClicks(p.e->ed_menge_re, "3");
        Programm::tab(p.e->ed_menge_re);
        // 3 × 115 = 345, shown with a decimal comma, and the unit comes from the article.
        QCOMPARE(p.e->DBEdit2->text(), QStringLiteral("345,00"));
        QCOMPARE(p.e->DBEdit1->text(), QStringLiteral("rm"));

        // 3: with a discount
        Programm::klick(p.e->btn_neueposition);
        QTest::keyClicks(p.e->ed_artikel_re, "IT300");
        Programm::tab(p.e->ed_artikel_re);
        p.e->ed_menge_re->selectAll();
        QTest::keyClicks(p.e->ed_menge_re, "2");
        Programm::tab(p.e->ed_menge_re);
        p.tippen(p.e->ed_rabatt_re, "10");
        Programm::klick(p.e->ed_text_re);
        // 2 × 96 = 192, less 10 % = 172.80; clicking into the text field leaves the discount
        // field, which recomputes the amount.
        QCOMPARE(p.e->DBEdit2->text(), QStringLiteral("172,80"));
        p.bild("erfassung_positionen.png");

        QSqlQuery q(p.dm.Datenbank_Verbindung_Lokal.db());
        QVERIFY(q.exec(
            "select ID_Artikelposition, Artikel, ArtikelName, Menge, Preis, Rabatt, Gesamt, Einheit, Text "
            "from Artikelpositionen order by ID_Artikelposition"));
        struct Z {
            int id;
            QString artikel, name;
            double menge, preis, rabatt, gesamt;
            QString einheit, text;
        };
        const QList<Z> erwartet = {{1, "", "", 1, 0, 0, 0, "", "Vorarbeiten laut Besprechung"},
                                   {2, "H200", "Brennholz Buche ofenfertig", 3, 115, 0, 345, "rm", ""},
                                   {3, "IT300", "IT-Service Stunde", 2, 96, 10, 172.8, "Std", ""}};
        // Rows are read back in ID order and compared field by field with the three positions
        // typed above.
        for (const Z &z : erwartet) {
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), z.id);
            QCOMPARE(q.value(1).toString(), z.artikel);
            QCOMPARE(q.value(2).toString(), z.name);
            QCOMPARE(q.value(3).toDouble(), z.menge);
            QCOMPARE(q.value(4).toDouble(), z.preis);
            QCOMPARE(q.value(5).toDouble(), z.rabatt);
            QCOMPARE(q.value(6).toDouble(), z.gesamt);
            QCOMPARE(q.value(7).toString(), z.einheit);
            QCOMPARE(q.value(8).toString(), z.text);
        }
        // No row beyond the three typed positions may exist.
        QVERIFY(!q.next());
        // leaving the field for "+ Position" checks the article once more
        QCOMPARE(d.texts(), (QStringList{txt("sm_23"), txt("sm_23"), txt("sm_55")}));

        // "Abbruch": header mode again, rows stay until the next capture
        Programm::klick(p.e->btn_cancel_re);
        // Cancelling returns to header mode, clears the customer and resets the date to the
        // fixture's current date.
        QVERIFY(p.e->pnl_kopf_re->isEnabled());
        QVERIFY(!p.e->pnl_details_re->isEnabled());
        QVERIFY(p.e->ed_kunde_re->text().isEmpty());
        QCOMPARE(p.e->ed_datum_re->date(), TestProgrammordner::jetzt().date());
        // The cancelled rows stay in the local file.
        QCOMPARE(p.zeilen(), 3);
        p.erfassen("2");
        // The next start clears them and numbers the positions from 1 again.
        QCOMPARE(p.zeilen(), 1);
        QCOMPARE(p.lokal("select ID_Artikelposition from Artikelpositionen").toInt(), 1);
    }

    // Each row gives a customer, a period and the expected last message; an empty message means
    // the start must succeed.
    void startChecks_data()
    {
        QTest::addColumn<QString>("kunde");
        QTest::addColumn<QString>("periode");
        QTest::addColumn<QString>("meldung");
        QTest::newRow("unknown customer") << "999"
                                          << "20120101" << txt("sm_18");
        QTest::newRow("empty customer") << ""
                                        << "20120101" << txt("sm_18");
        QTest::newRow("period -1") << "1"
                                   << "-1" << txt("sm_19");
        QTest::newRow("period no integer") << "1"
                                           << "2012x"
                                           << "'2012x' ist kein gültiger Integerwert";
        // Customer 12 is absent from the picker (19 entries) but is still accepted when typed.
        QTest::newRow("hidden customer is valid") << "12"
                                                  << "20120101"
                                                  << "";
    }
    void startChecks()
    {
        QFETCH(QString, kunde);
        QFETCH(QString, periode);
        QFETCH(QString, meldung);
        ScopedScriptedDialogs d;
        Programm p;
        // The texts are set directly, not typed, so no field-exit check runs until the button
        // click moves the focus.
        p.e->ed_periode_re->setText(periode);
        p.e->ed_kunde_re->setText(kunde);
        Programm::klick(p.e->btn_kopfok_stammkunde_re);
        // For an unknown number, the click's exit from the customer field may add sm_21; removing
        // it leaves only the message of the start check.
        d.shown.removeIf(
            [](const Dialogs::Record &r) { return r.text == txt("sm_21"); }); // the field's own exit
        if (meldung.isEmpty()) {
            QVERIFY(d.shown.isEmpty());
            // On success the header panel is disabled because the capture has begun.
            QVERIFY(!p.e->pnl_kopf_re->isEnabled());
            return;
        }
        QCOMPARE(d.lastText(), meldung);
        QVERIFY(p.e->pnl_kopf_re->isEnabled());
        // On failure the positions table is never opened.
        QVERIFY(!p.e->tbl_rechnungerfassen->isOpen());
    }

    void companyMissing()
    {
        ScopedScriptedDialogs d;
        Programm p;
        // With no company rows in the main database, the start reports sm_17 and stays in header
        // mode.
        p.ordner.wert(p.dm.Datenbank_Verbindung.db(), "delete from Firmenstamm");
        p.erfassen("1");
        QCOMPARE(d.lastText(), txt("sm_17"));
        QVERIFY(p.e->pnl_kopf_re->isEnabled());
    }

    void customerFieldExit()
    {
        ScopedScriptedDialogs d;
        Programm p;
        // letters narrow the picker by Suchbegriff, umlauts in any case
        p.tippen(p.e->ed_kunde_re, "mü");
        QCOMPARE(p.e->ed_kundensuche_re->text(), QStringLiteral("mü"));
        QCOMPARE(p.e->qry_kunden->recordCount(), 1);
        QCOMPARE(p.e->qry_kunden->asString("Name_KU"), QStringLiteral("Mühlbacher Holzbau GmbH"));
        Programm::tab(p.e->ed_kunde_re);
        // Leaving the field with letters shows sm_20, clears both fields, puts the same text in
        // the name label and lifts the filter back to 19 entries.
        QCOMPARE(d.lastText(), txt("sm_20"));
        QVERIFY(p.e->ed_kunde_re->text().isEmpty());
        QVERIFY(p.e->ed_kundensuche_re->text().isEmpty());
        QCOMPARE(p.e->ed_kunde_re_name->text(), txt("sm_20"));
        QCOMPARE(p.e->qry_kunden->recordCount(), 19);

        p.tippen(p.e->ed_kunde_re, "4");
        Programm::tab(p.e->ed_kunde_re);
        // A known number fills in the customer's name when the field is left.
        QCOMPARE(p.e->ed_kunde_re_name->text(), QStringLiteral("Mühlbacher Holzbau GmbH"));

        p.tippen(p.e->ed_kunde_re, "999");
        Programm::tab(p.e->ed_kunde_re);
        // An unknown number shows sm_21 and keeps the typed text, while the label shows sm_20.
        QCOMPARE(d.lastText(), txt("sm_21"));
        QCOMPARE(p.e->ed_kunde_re->text(), QStringLiteral("999"));
        QCOMPARE(p.e->ed_kunde_re_name->text(), txt("sm_20"));

        // an empty field says nothing and keeps the label
        d.clear();
        p.e->ed_kunde_re->clear();
        p.e->ed_kunde_re_name->setText("bleibt");
        Programm::klick(p.e->ed_kunde_re);
        Programm::tab(p.e->ed_kunde_re);
        QVERIFY(d.shown.isEmpty());
        QCOMPARE(p.e->ed_kunde_re_name->text(), QStringLiteral("bleibt"));
    }

    void pickerGroupsSearchAndSort()
    {
        ScopedScriptedDialogs d;
        Programm p;
        QComboBox *g = p.e->ed_kundengruppe_re;
        // findData returns the index of the entry whose data is group 2; it must lie after the
        // first entry.
        const int zwei = g->findData(2);
        QVERIFY(zwei > 0);
        g->setCurrentIndex(zwei);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user
        // choice would.
        emit g->activated(zwei);
        // The expected count applies the same conditions as the picker: company 1, group 2, no
        // customer 0, visible only.
        const int inGruppe2 = p.haupt("select count(*) from Kundenstamm where Firma = 1 and Kundengruppe = 2 "
                                      "and Kunde <> 0 and Sichtbar = 1")
                                  .toInt();
        QCOMPARE(p.e->qry_kunden->recordCount(), inGruppe2);
        g->setCurrentIndex(0);
        emit g->activated(0);
        // Index 0 lifts the group filter again.
        QCOMPARE(p.e->qry_kunden->recordCount(), 19);

        // the filter stays over a group change and the tab visit
        QTest::keyClicks(p.e->ed_artikelsuche_re, "h");
        const int mitH = p.e->qry_artikeln->recordCount();
        // The "h" filter must narrow the list without emptying it.
        QVERIFY(mitH > 0 && mitH < p.haupt("select count(*) from Artikelstamm where Sichtbar = 1").toInt());
        p.f->pc_main->setCurrentWidget(p.f->ts_einstellungen);
        // Switching to the settings tab and back must not reset the filter.
        p.f->pc_main->setCurrentWidget(p.f->ts_erfassung);
        QCOMPARE(p.e->qry_artikeln->recordCount(), mitH);
        // a quote is doubled in the literal
        p.e->ed_artikelsuche_re->setText("a'b");
        QCOMPARE(p.e->qry_artikeln->filter(), QStringLiteral("Suchbegriff like 'a''b%'"));
        QCOMPARE(p.e->qry_artikeln->recordCount(), 0);
        p.e->ed_artikelsuche_re->clear();
        // An empty search still leaves a filter that matches every Suchbegriff.
        QCOMPARE(p.e->qry_artikeln->filter(), QStringLiteral("Suchbegriff like '%'"));

        // three clicks on "Name": ascending, descending, ascending
        QHeaderView *h = p.e->gr_kunden_re->horizontalHeader();
        const QStringList erwartet = {"Name_KU  ASC", "Name_KU DESC", "Name_KU  ASC"};
        for (const QString &s : erwartet) {
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(1) + 10, h->height() / 2));
            QCOMPARE(p.e->qry_kunden->sort(), s);
        }
        // After the third click the list is sorted ascending again, and this name is the current
        // record.
        QCOMPARE(p.e->qry_kunden->asString("Name_KU"), QStringLiteral("Andreas Müller"));
        QVERIFY(d.shown.isEmpty());
    }

    void pickerHandOvers()
    {
        ScopedScriptedDialogs d;
        Programm p;
        // The cell in column 1 is scrolled into view and clicked before the double click; the
        // events are then processed so the hand-over finishes before the asserts.
        auto doppelklick = [](QAbstractItemView *v, int row) {
            v->scrollTo(v->model()->index(row, 1));
            const QRect r = v->visualRect(v->model()->index(row, 1));
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, r.center());
            QApplication::processEvents();
        };
        // article in header mode: refused
        doppelklick(p.e->gr_artikeln_re, 0);
        // In header mode an article cannot be taken over; both message texts arrive in one dialog,
        // separated by a blank line.
        QCOMPARE(d.lastText(), txt("sm_11") + "\n\n" + txt("sm_12"));
        // customer in header mode: taken over
        p.e->qry_kunden->locate("Kunde", 4);
        doppelklick(p.e->gr_kunden_re, p.e->qry_kunden->row());
        QCOMPARE(p.e->ed_kunde_re->text(), QStringLiteral("4"));
        QCOMPARE(p.e->ed_kunde_re_name->text(), QStringLiteral("Mühlbacher Holzbau GmbH"));
        // Taking over a customer fills the number and name and puts the focus back in the customer
        // field.
        QTRY_VERIFY(p.e->ed_kunde_re->hasFocus());
        Programm::klick(p.e->btn_kopfok_stammkunde_re);
        QVERIFY(p.e->pnl_details_re->isEnabled());
        // customer in capture mode: refused
        doppelklick(p.e->gr_kunden_re, 0);
        QCOMPARE(d.lastText(), txt("sm_9") + "\n\n" + txt("sm_10"));
        QCOMPARE(p.e->ed_kunde_re->text(), QStringLiteral("4"));
        // The programmatic hand-over is refused in capture mode as well and reports false.
        QVERIFY(!p.e->KundeUebernehmen("5", "Sabine Öller"));

        // article into the posted row: edit starts, price follows on leaving
        QVERIFY(p.e->qry_artikeln->locate("Artikel", "IT300"));
        doppelklick(p.e->gr_artikeln_re, p.e->qry_artikeln->row());
        QCOMPARE(p.e->tbl_rechnungerfassen->state(), Dataset::State::Edit);
        QCOMPARE(p.e->ed_artikel_re->text(), QStringLiteral("IT300"));
        // The hand-over only puts the row into Edit; the price stays 0 until the article field is
        // left.
        QCOMPARE(p.e->tbl_rechnungerfassen->asFloat("Preis"), 0.0);
        QTRY_VERIFY(p.e->ed_artikel_re->hasFocus());
        Programm::tab(p.e->ed_artikel_re);
        QCOMPARE(p.e->tbl_rechnungerfassen->state(), Dataset::State::Browse);
        // Leaving the field posts the row with IT300's price 96 and amount 1 × 96.
        QCOMPARE(p.lokal("select Preis from Artikelpositionen").toDouble(), 96.0);
        QCOMPARE(p.lokal("select Gesamt from Artikelpositionen").toDouble(), 96.0);
        // a replaced article of a stored row is priced again
        p.tippen(p.e->ed_artikel_re, "H200");
        Programm::tab(p.e->ed_artikel_re);
        // Replacing the article in a stored row reprices it: H200 at 115, unit rm.
        QCOMPARE(p.lokal("select Gesamt from Artikelpositionen").toDouble(), 115.0);
        QCOMPARE(p.lokal("select Einheit from Artikelpositionen").toString(), QStringLiteral("rm"));

        // the article window's hand-over
        p.e->ArtikelUebernehmen("ANF", "Anfahrt Stadtgebiet Salzburg");
        QTRY_VERIFY(p.e->ed_artikel_re->hasFocus());
        Programm::tab(p.e->ed_artikel_re);
        QCOMPARE(p.lokal("select Artikel from Artikelpositionen").toString(), QStringLiteral("ANF"));
        QCOMPARE(p.lokal("select Gesamt from Artikelpositionen").toDouble(), 35.0);
        // Only the messages from the earlier steps of this test were shown; these hand-overs added
        // none.
        QCOMPARE(d.shown.size(), 3);

        // the windows are opened with the typed number
        QTest::keyClick(p.e->ed_artikel_re, Qt::Key_F5);
        Programm::klick(p.e->btn_artikelstamm_re);
        // F5 and the button each open the article window with the number in the field, so the
        // recorder holds "ANF" twice.
        QCOMPARE(p.umgebung.artikelfenster, (QStringList{"ANF", "ANF"}));
    }

    void priceListAndQuantityRule()
    {
        ScopedScriptedDialogs d;
        Programm p;
        // With Preis2 = 0 the price list offers only the two non-zero prices, 10 first.
        p.ordner.wert(p.dm.Datenbank_Verbindung.db(),
                      "update Artikelstamm set Preis1 = 10, Preis2 = 0, Preis3 = 8 where Artikel = 'ANF'");
        p.erfassen("1");
        QTest::keyClicks(p.e->ed_artikel_re, "ANF");
        Programm::tab(p.e->ed_artikel_re);
        QComboBox *c = p.e->ed_einzelpreis_re;
        QCOMPARE(c->count(), 2);
        QCOMPARE(c->itemText(0), QStringLiteral("10,00"));
        QCOMPARE(c->itemText(1), QStringLiteral("8,00"));
        QCOMPARE(c->currentText(), QStringLiteral("10,00"));
        // choose 8,00 from the list, leave the price: the amount follows
        Programm::klick(c);
        // The click opens the list; it is closed and the choice is made in code, with activated
        // emitted by hand as a user choice would.
        c->hidePopup();
        c->setCurrentIndex(1);
        emit c->activated(1);
        Programm::klick(p.e->ed_rabatt_re);
        // Leaving the price posts 8 as the price, and 1 × 8 as the amount.
        QCOMPARE(p.lokal("select Preis from Artikelpositionen").toDouble(), 8.0);
        QCOMPARE(p.lokal("select Gesamt from Artikelpositionen").toDouble(), 8.0);
        // a new quantity brings the first price back
        p.tippen(p.e->ed_menge_re, "4");
        Programm::klick(p.e->ed_text_re);
        // A new quantity resets the price to the first one in the list: 4 × 10 = 40.
        QCOMPARE(p.lokal("select Preis from Artikelpositionen").toDouble(), 10.0);
        QCOMPARE(p.lokal("select Gesamt from Artikelpositionen").toDouble(), 40.0);
        QCOMPARE(c->currentText(), QStringLiteral("10,00"));
        // F3 opens the tab order to name, price and discount
        Programm::klick(p.e->ed_artikel_re);
        // The price field is skipped by Tab until F3; after F3 it takes Tab focus and the name
        // field gets the focus with all its text selected.
        QCOMPARE(p.e->ed_einzelpreis_re->focusPolicy(), Qt::ClickFocus);
        QTest::keyClick(p.e->ed_artikel_re, Qt::Key_F3);
        QTRY_VERIFY(p.e->ed_artikel_re_name->hasFocus());
        QCOMPARE(p.e->ed_artikel_re_name->selectedText(), p.e->ed_artikel_re_name->text());
        QCOMPARE(p.e->ed_einzelpreis_re->focusPolicy(), Qt::StrongFocus);
        // a blank article sends the quantity back to the article field
        Programm::klick(p.e->btn_neueposition);
        Programm::klick(p.e->ed_menge_re);
        // On a new row with no article, clicking the quantity sends the focus back to the article
        // field, and no message is shown.
        QTRY_VERIFY(p.e->ed_artikel_re->hasFocus());
        QVERIFY(d.shown.isEmpty());
    }

    // A number that does not convert is told when the field is left, in the
    // interface language, and the focus stays until it is put right; the row,
    // the grid and the line amount keep the last good value meanwhile.
    void badNumberAtFieldExit_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("sprache");
        QTest::addColumn<QString>("falsch");
        QTest::addColumn<QString>("meldung");
        QTest::addColumn<QString>("richtig");
        QTest::addColumn<double>("menge");
        // Under de_DE the point is refused; under the C locale the comma is refused, and the
        // message follows the loaded language (0 German, 1 English).
        QTest::newRow("German point") << "de_DE" << 0 << "2.5"
                                      << "'2.5' ist kein gültiger Gleitkommawert"
                                      << "2,5" << 2.5;
        QTest::newRow("C comma, English") << "C" << 1 << "2,5"
                                          << "'2,5' is not a valid number"
                                          << "2.5" << 2.5;
        QTest::newRow("German letters") << "de_DE" << 0 << "zwei"
                                        << "'zwei' ist kein gültiger Gleitkommawert"
                                        << "3" << 3.0;
    }
    void badNumberAtFieldExit()
    {
        QFETCH(QString, locale);
        QFETCH(int, sprache);
        QFETCH(QString, falsch);
        QFETCH(QString, meldung);
        QFETCH(QString, richtig);
        QFETCH(double, menge);
        ScopedScriptedDialogs d;
        Programm p;
        // Language and locale are set after Programm is built; init had already set German for the
        // fixture.
        SpracheLaden(sprache, p.ordner.ordner());
        QLocale::setDefault(QLocale(locale)); // the fixture starts in German
        p.erfassen("1");
        QTest::keyClicks(p.e->ed_artikel_re, "IT300");
        Programm::tab(p.e->ed_artikel_re);
        QTRY_VERIFY(p.e->ed_menge_re->hasFocus());
        // The amount for quantity 1, kept to check the amount after the correction.
        const double betrag = p.lokal("select Gesamt from Artikelpositionen").toDouble();
        QVERIFY(betrag > 0);
        p.e->ed_menge_re->selectAll();
        QTest::keyClicks(p.e->ed_menge_re, falsch);
        Programm::tab(p.e->ed_menge_re);
        // The comparison also catches the same message being shown more than once.
        QCOMPARE(d.texts(), QStringList{meldung}); // once, not once per listener
        QTRY_VERIFY(p.e->ed_menge_re->hasFocus());
        QCOMPARE(p.e->ed_menge_re->text(), falsch);
        // The bad text stays in the field while the row keeps quantity 1 and its amount.
        QCOMPARE(p.lokal("select Menge from Artikelpositionen").toDouble(), 1.0);
        QCOMPARE(p.lokal("select Gesamt from Artikelpositionen").toDouble(), betrag);
        // a mouse click elsewhere is no way out either
        d.clear();
        Programm::klick(p.e->ed_text_re);
        // Clicking another field runs the same check and shows the message once more.
        QCOMPARE(d.texts().size(), 1);
        QTRY_VERIFY(p.e->ed_menge_re->hasFocus());
        // put right, the row, the grid and the amount follow
        d.clear();
        p.e->ed_menge_re->selectAll();
        QTest::keyClicks(p.e->ed_menge_re, richtig);
        Programm::tab(p.e->ed_menge_re);
        QVERIFY(d.shown.isEmpty());
        QCOMPARE(p.lokal("select Menge from Artikelpositionen").toDouble(), menge);
        // The amount scales with the quantity: 2.5 × 96 = 240 for IT300.
        QCOMPARE(p.lokal("select Gesamt from Artikelpositionen").toDouble(), menge * betrag);
        const QModelIndex zelle = p.e->gr_artikelpositionen_re->model()->index(0, 2);
        // The grid shows the quantity with two decimals in the current locale, e.g. "2,50" under
        // de_DE and "2.50" under C.
        QCOMPARE(zelle.data().toString(), QLocale().toString(menge, 'f', 2));
        // German is loaded again so the next slot starts in the fixture's language; init restores
        // only the locale.
        SpracheLaden(0, p.ordner.ordner());
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void deletePositionAsksFirst()
    {
        ScopedScriptedDialogs d;
        Programm p;
        p.erfassen("1");
        Programm::klick(p.e->btn_neueposition);
        QCOMPARE(p.zeilen(), 2);
        // The scripted answer "no" keeps the row; "yes" on the second click deletes it, and both
        // clicks ask first.
        d.answers = {false};
        Programm::klick(p.e->btn_position_loeschen);
        QCOMPARE(p.zeilen(), 2);
        d.answers = {true};
        Programm::klick(p.e->btn_position_loeschen);
        QCOMPARE(p.zeilen(), 1);
        QCOMPARE(d.shown.size(), 2);
        // The first recorded dialog is a question, not a message.
        QCOMPARE(d.shown[0].kind, Dialogs::Kind::Question);
    }

    void headerTextTransfer()
    {
        ScopedScriptedDialogs d;
        Programm p;
        p.erfassen("1");
        const QString vorher = p.e->re_kopftext_re->toPlainText();
        // "Schliessen" keeps the text
        QTimer::singleShot(0, [] {
            frm_kopftext->editor()->setPlainText("verworfen");
            frm_kopftext->findChild<QPushButton *>("btn_close")->click();
        });
        Programm::klick(p.e->btn_kopftext_re);
        // Closing without transfer leaves the capture's header text as it was.
        QCOMPARE(p.e->re_kopftext_re->toPlainText(), vorher);
        // the transfer button hands the lines back, empty ones included
        QString titel, knopf;
        QTimer::singleShot(0, [&] {
            titel = frm_kopftext->windowTitle();
            knopf = frm_kopftext->transferButton()->text();
            frm_kopftext->editor()->setPlainText("Zeile 1\n\nZeile 3");
            QTest::mouseClick(frm_kopftext->transferButton(), Qt::LeftButton);
        });
        Programm::klick(p.e->btn_kopftext_re);
        QCOMPARE(titel, txt("sk_2"));
        QCOMPARE(knopf, txt("sk_3"));
        // The empty middle line survives the transfer.
        QCOMPARE(p.e->re_kopftext_re->toPlainText(), QStringLiteral("Zeile 1\n\nZeile 3"));
        // an emptied closing text stays empty
        QTimer::singleShot(0, [&] {
            titel = frm_kopftext->windowTitle();
            frm_kopftext->editor()->clear();
            QTest::mouseClick(frm_kopftext->transferButton(), Qt::LeftButton);
        });
        // The footer button opens the same dialog under the title sk_4, and an empty transfer
        // gives an empty closing text.
        Programm::klick(p.e->btn_fusstext_re);
        QCOMPARE(titel, txt("sk_4"));
        QVERIFY(p.e->re_fusstext_re->toPlainText().isEmpty());
        QVERIFY(d.shown.isEmpty());
    }

    void languageReachesTheTab()
    {
        ScopedScriptedDialogs d;
        Programm p;
        // Language 1 is loaded after the window is built, so the window must pick up the change on
        // its own.
        SpracheLaden(1, p.ordner.ordner());
        int gefunden = 0;
        for (const Sprache::Key &k : Sprache::keys("Main")) {
            const bool meins = k.role.startsWith("capture") || k.role.startsWith("position panel")
                               || k.role.startsWith("customer picker") || k.role.startsWith("article picker");
            if (!meins)
                continue;
            ++gefunden;
            // Each key of the capture roles must name an object that exists in the window.
            QObject *o = p.f->findChild<QObject *>(k.component);
            QVERIFY2(o, qPrintable(k.component));
        }
        // Exactly 23 keys carry these roles; any key added or removed under them changes the
        // count.
        QCOMPARE(gefunden, 23);
        QCOMPARE(p.e->btn_kopfok_stammkunde_re->text(), QStringLiteral("Create invoice"));
        QCOMPARE(p.e->le_2->text(), QStringLiteral("Article"));
        // Grid headers come from the same text keys as the labels.
        QCOMPARE(p.e->gr_kunden_re->model()->headerData(1, Qt::Horizontal).toString(),
                 txt("gr_kunden_re_name"));
        QCOMPARE(p.e->gr_artikelpositionen_re->model()->headerData(1, Qt::Horizontal).toString(),
                 txt("gr_artikelpositionen_re_bezeichnung"));
        // German is loaded again so the next slot does not start in English.
        SpracheLaden(0, p.ordner.ordner());
    }
};

// The test class is declared in this source file, so its moc output is included here for the
// Q_OBJECT class.
QTEST_MAIN(TestErfassung)
#include "tst_erfassung.moc"
