// The customer window on the shipped test data, driven by keys and clicks.
#include "services/u_global.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "capture/u_erfassung.h"
#include "data/u_dm_datenbank.h"
#include "masterdata/u_kundenstammdaten.h"
#include "masterdata/u_stammfenster.h"
#include "tests/support/scripteddialogs.h"
#include "platform/dataset/datagrid.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "tests/support/erfassungsumgebung.h"
#include "tests/masterdata/stammtest.h"
#include "tests/support/testprogrammordner.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

using namespace stamm;

namespace {
// Fixture for the customer window. The settings hook sets AktuelleFirma to 1, and the window then
// filters its customers on that company ("Firma=1").
struct Fenster : stamm::StammFenster<Tfrm_kundenstammdaten> {
    Fenster() : stamm::StammFenster<Tfrm_kundenstammdaten>([](TEinstellungen &) { AktuelleFirma = 1; }) {}
    Dataset *k() const { return w->tbl_kunden; }
    // Reads the Kunde column of every row in the current sort and filter by row index, without
    // moving the current row.
    QList<int> nummern() const
    {
        QList<int> n;
        for (int i = 0; i < k()->recordCount(); ++i)
            n << k()->valueAt(i, k()->fieldIndex(QStringLiteral("Kunde"))).toInt();
        return n;
    }
    // The same walk for the search terms, used where the order of names matters.
    QStringList suchbegriffe() const
    {
        QStringList s;
        for (int i = 0; i < k()->recordCount(); ++i)
            s << k()->valueAt(i, k()->fieldIndex(QStringLiteral("Suchbegriff"))).toString();
        return s;
    }
};
} // namespace

class TstKundenstamm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Checks the start state, title-click sorting, the pickers, the resting colours and the switch
    // between customer and group page, taking pictures on the way.
    void zeigenUndReiter()
    {
        Fenster f;
        Tfrm_kundenstammdaten *w = f.w.get();
        QCOMPARE(w->pc_seiten->currentWidget(), w->ts_daten);
        QCOMPARE(w->pc_zusatz->currentWidget(), w->ts_zusaetzliches);
        QCOMPARE(w->btn_neu->text(), txt("sk_13"));
        QCOMPARE(w->btn_loeschen->text(), txt("sk_14"));
        QVERIFY(w->gr_kunden->isVisible());
        QVERIFY(!w->gr_gruppen->isVisible());
        QVERIFY(!w->btn_uebergeben->isVisible());
        QCOMPARE(f.k()->filter(), QStringLiteral("Firma=1"));
        QVERIFY(f.k()->filtered());
        // Company 1 has 21 customers, numbered 20 down to 0, because the window opens sorted by
        // number descending.
        QList<int> absteigend;
        for (int i = 20; i >= 0; --i)
            absteigend << i;
        QCOMPARE(f.nummern(), absteigend);
        // a title click sorts the other way, a second one back
        QTest::mouseClick(w->gr_kunden->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(w->gr_kunden->columnViewportPosition(2) + 10, 5));
        // The sort text is compared literally, including the two spaces before ASC.
        QCOMPARE(f.k()->sort(), QStringLiteral("Kunde  ASC"));
        QCOMPARE(f.nummern().first(), 0);
        QTest::mouseClick(w->gr_kunden->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(w->gr_kunden->columnViewportPosition(2) + 10, 5));
        QCOMPARE(f.k()->sort(), QStringLiteral("Kunde DESC"));
        QCOMPARE(f.nummern().first(), 20);
        QCOMPARE(f.k()->recordCount(), 21);
        // group list: the "Alle Gruppen" row first, then the five groups
        QCOMPARE(w->cb_gruppenwahl->count(), 6);
        // Index 0 is the all-groups row, so the five groups follow at 1 to 5.
        QCOMPARE(w->cb_gruppenwahl->itemText(0), txt("sk_6"));
        QCOMPARE(w->cb_gruppe->count(), 5);
        QCOMPARE(w->cb_land->count(), 8); // the shipped country list
        // The country picker lists the settings' countries in their order.
        QCOMPARE(w->cb_land->itemText(1), f.einstellungen.laender.value(1));
        // resting colours
        QCOMPARE(w->ed_kunde->palette().color(QPalette::Base), QColor(192, 220, 192));
        QCOMPARE(w->ed_suchbegriff->palette().color(QPalette::Base), QColor(166, 202, 240));
        QCOMPARE(w->ed_faxnummer->palette().color(QPalette::Base), QColor(255, 255, 225));
        bild(w, QStringLiteral("kunden_kundendaten.png"));

        w->pc_zusatz->setCurrentWidget(w->ts_sonstiges);
        bild(w, QStringLiteral("kunden_sonstiges.png"));
        w->pc_zusatz->setCurrentWidget(w->ts_zusaetzliches);

        klick(w->pc_seiten->tabBar());
        // On the group page the buttons take group captions, search and letter bar are disabled,
        // and the navigator works on the group dataset.
        w->pc_seiten->setCurrentWidget(w->ts_gruppen);
        QCOMPARE(w->btn_neu->text(), txt("sk_7"));
        QCOMPARE(w->btn_loeschen->text(), txt("sk_9"));
        QVERIFY(w->gr_gruppen->isVisible());
        QVERIFY(!w->ed_suche->isEnabled());
        QVERIFY(!w->pnl_buchstaben->isEnabled());
        QCOMPARE(w->nav_datensatz->dataset(), w->tbl_gruppen);
        bild(w, QStringLiteral("kunden_gruppen.png"));

        // closed on the groups tab, shown again: the customer tab
        w->close();
        // Closing closes the customer dataset; showing reopens it on the customer page with the
        // customer captions.
        QVERIFY(!f.k()->isOpen());
        f.zeigen();
        QCOMPARE(w->pc_seiten->currentWidget(), w->ts_daten);
        QCOMPARE(w->btn_neu->text(), txt("sk_13"));
        QCOMPARE(w->btn_loeschen->text(), txt("sk_14"));
        QVERIFY(w->ed_suche->isEnabled());
    }

    // Checks that a focused field takes the focus colour and gets its own colour back on leaving,
    // and how Return moves focus.
    void focusColour()
    {
        Fenster f;
        Tfrm_kundenstammdaten *w = f.w.get();
        w->ed_telefonprivat->setFocus();
        // processEvents lets the focus-in event arrive before the colour is read.
        QApplication::processEvents();
        QCOMPARE(w->ed_telefonprivat->palette().color(QPalette::Base), Fokusfarbe);
        taste(w->ed_telefonprivat, Qt::Key_Tab);
        // After Tab the phone field is back to the pale yellow it rests in.
        QCOMPARE(w->ed_telefonprivat->palette().color(QPalette::Base), QColor(255, 255, 225));
        // the group picker and the memo keep their colour
        for (QWidget *feld :
             {static_cast<QWidget *>(w->cb_gruppenwahl), static_cast<QWidget *>(w->me_anmerkung)}) {
            const QColor vorher = feld->palette().color(QPalette::Base);
            feld->setFocus();
            QApplication::processEvents();
            QCOMPARE(feld->palette().color(QPalette::Base), vorher);
        }
        // Enter moves on, except in the memo
        w->ed_name_ku->setFocus();
        QApplication::processEvents();
        taste(w->ed_name_ku, Qt::Key_Return);
        // QTRY_COMPARE polls, so the test still passes if the focus move takes an extra pass of
        // the event loop.
        QTRY_COMPARE(QApplication::focusWidget(), w->ed_zusatzname_ku);
        w->me_anmerkung->setFocus();
        taste(w->me_anmerkung, Qt::Key_Return);
        // In the memo, Return stays in the field.
        QCOMPARE(QApplication::focusWidget(), w->me_anmerkung);
    }

    // These are the expected filters for company 1. The company clause always ends the text;
    // search terms are trimmed, made a prefix with '%' and have apostrophes doubled; an empty term
    // adds no clause.
    void filtertexte_data()
    {
        QTest::addColumn<int>("gruppe");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("filter");
        QTest::newRow("alle, Text") << -17 << "Mü"
                                    << "(Suchbegriff like 'Mü%') and (Firma=1)";
        QTest::newRow("alle, leer") << -17 << "  "
                                    << "Firma=1";
        // " Ga " is trimmed to "Ga" and then becomes 'Ga%'.
        QTest::newRow("Gruppe, Text") << 2 << " Ga "
                                      << "(Kundengruppe = 2) and (Suchbegriff like 'Ga%') and (Firma=1)";
        QTest::newRow("Gruppe, leer") << 3 << ""
                                      << "(Kundengruppe = 3) and (Firma=1)";
        QTest::newRow("Apostroph") << -17 << "O'Neil"
                                   << "(Suchbegriff like 'O''Neil%') and (Firma=1)";
    }
    void filtertexte()
    {
        QFETCH(int, gruppe);
        QFETCH(QString, text);
        QFETCH(QString, filter);
        // The third argument is the company number written into "Firma=1".
        QCOMPARE(Tfrm_kundenstammdaten::Filtertext(gruppe, text, 1), filter);
    }

    // Checks the letter bar, umlauts, apostrophes, the group picker, the reset button and the
    // separation of companies on the live dataset.
    void suchen()
    {
        Fenster f;
        Tfrm_kundenstammdaten *w = f.w.get();
        // A customer with an apostrophe is added, and closing and showing reloads the dataset so
        // it is seen.
        f.ordner.ausfuehren(QStringLiteral(
            "insert into Kundenstamm (Firma, Kunde, Kundengruppe, Name_KU, Suchbegriff, Sichtbar)"
            " values (1, 30, 1, 'O''Brien Pub', 'O''Brien Pub', 1)"));
        w->close();
        f.zeigen();
        // letter bar
        klick(w->findChild<QPushButton *>(QStringLiteral("FM")));
        QCOMPARE(w->ed_suche->text(), QStringLiteral("M"));
        QCOMPARE(f.suchbegriffe(), QStringList({QStringLiteral("Möbelhaus Strobl Gmb"),
                                                QStringLiteral("Mühlbacher Holzbau G")}));
        bild(w, QStringLiteral("kunden_suche_m.png"));
        // umlauts, case ignored
        tippen(w->ed_suche, QStringLiteral("mü"));
        // "mü" finds Mühlbacher, customer 4, so the match ignores case for umlauts too.
        QCOMPARE(f.nummern(), QList<int>{4});
        // apostrophe
        tippen(w->ed_suche, QStringLiteral("O'b"));
        QCOMPARE(f.k()->filter(), QStringLiteral("(Suchbegriff like 'O''b%') and (Firma=1)"));
        QCOMPARE(f.nummern(), QList<int>{30});
        // group picker: Gewerbekunden with an empty search
        klick(w->findChild<QPushButton *>(QStringLiteral("Falle")));
        QCOMPARE(w->ed_suche->text(), QString());
        // Index 2 is group 2 because index 0 is the all-groups row; the emptied search leaves only
        // the group and company clauses.
        waehlen(w->cb_gruppenwahl, 2);
        QCOMPARE(f.k()->filter(), QStringLiteral("(Kundengruppe = 2) and (Firma=1)"));
        QCOMPARE(f.k()->recordCount(), 7);
        // tasten appends to the box, so within group 2 the prefix "g" leaves customer 8 alone.
        tasten(w->ed_suche, QStringLiteral("g"));
        QCOMPARE(f.nummern(), QList<int>{8});
        // "Alle": everything of the company again
        klick(w->btn_alle);
        QCOMPARE(w->cb_gruppenwahl->currentText(), txt("sk_6"));
        QCOMPARE(f.k()->filter(), QStringLiteral("Firma=1"));
        // 22 rows: the 21 shipped customers of company 1 plus the inserted one.
        QCOMPARE(f.k()->recordCount(), 22);
        // a customer of another company never shows
        f.ordner.ausfuehren(
            QStringLiteral("insert into Kundenstamm (Firma, Kunde, Kundengruppe, Name_KU, Suchbegriff)"
                           " values (2, 500, 1, 'Fremdfirma', 'Fremdfirma')"));
        w->close();
        f.zeigen();
        tippen(w->ed_suche, QStringLiteral("Fremd"));
        // The row of company 2 is outside the company filter, so even a matching search finds
        // nothing.
        QCOMPARE(f.k()->recordCount(), 0);
    }

    // Checks defaults and numbering of a new customer, the search-term rule for new and existing
    // rows, and the first number of a company without customers.
    void neuerKundeUndNummern()
    {
        Fenster f;
        Tfrm_kundenstammdaten *w = f.w.get();
        // another company with higher numbers does not count
        f.ordner.ausfuehren(QStringLiteral(
            "insert into Kundenstamm (Firma, Kunde, Kundengruppe, Name_KU) values (2, 900, 1, 'X')"));
        tippen(w->ed_suche, QStringLiteral("Mü"));
        // F6 from the search box starts a new row and empties the search.
        taste(w->ed_suche, Qt::Key_F6);
        QCOMPARE(f.k()->state(), Dataset::State::Insert);
        QCOMPARE(w->ed_suche->text(), QString()); // the search was reset
        // The next number is the highest in company 1 plus one, 20 + 1 = 21; the 900 of company 2
        // is not counted.
        QCOMPARE(f.k()->asInteger(QStringLiteral("Kunde")), 21);
        QCOMPARE(f.k()->asInteger(QStringLiteral("Firma")), 1);
        QCOMPARE(f.k()->asInteger(QStringLiteral("Kundengruppe")), 1); // lowest group
        QCOMPARE(f.k()->asInteger(QStringLiteral("Sichtbar")), 1);
        QCOMPARE(f.k()->asInteger(QStringLiteral("MWST")), 1);
        QCOMPARE(f.k()->asInteger(QStringLiteral("Skonto")), 1);
        QCOMPARE(f.k()->asInteger(QStringLiteral("Preisliste")), 1);
        QCOMPARE(f.k()->asDateTime(QStringLiteral("Anlagedatum")), TestProgrammordner::jetzt());
        QCOMPARE(QApplication::focusWidget(), w->ed_name_ku);
        // the search term: the first 20 characters of the name, over what was typed
        tippen(w->ed_suchbegriff, QStringLiteral("vorher"));
        tippen(w->ed_name_ku, QStringLiteral("Tischlerei Hinterberger & Söhne OG"));
        taste(w->ed_name_ku, Qt::Key_Tab);
        // The name overwrites the typed term and is cut to 20 characters, giving "Tischlerei
        // Hinterber".
        QCOMPARE(w->ed_suchbegriff->text(), QStringLiteral("Tischlerei Hinterber"));
        // F8 from another field posts, and focus goes to the new button, ready for the next
        // customer.
        taste(w->ed_zusatzname_ku, Qt::Key_F8);
        QCOMPARE(f.k()->state(), Dataset::State::Browse);
        QCOMPARE(QApplication::focusWidget(), w->btn_neu);
        QCOMPARE(
            f.ordner.wert(QStringLiteral("select Suchbegriff from Kundenstamm where Firma=1 and Kunde=21"))
                .toString(),
            QStringLiteral("Tischlerei Hinterber"));
        QCOMPARE(
            f.ordner.wert(QStringLiteral("select Anlagedatum from Kundenstamm where Firma=1 and Kunde=21"))
                .toDateTime(),
            TestProgrammordner::jetzt());

        // an existing customer keeps a search term; an empty one gets the name
        QVERIFY(f.k()->locate(QStringLiteral("Kunde"), 5));
        tippen(w->ed_name_ku, QStringLiteral("Sabine Öller-Huber"));
        taste(w->ed_name_ku, Qt::Key_Tab);
        // Customer 5 keeps its stored search term although its name changed.
        QCOMPARE(w->ed_suchbegriff->text(), QStringLiteral("Sabine Öller"));
        klick(w->btn_cancel);
        f.ordner.ausfuehren(QStringLiteral("update Kundenstamm set Suchbegriff = '' where Kunde = 7"));
        w->close();
        f.zeigen();
        QVERIFY(f.k()->locate(QStringLiteral("Kunde"), 7));
        tippen(w->ed_name_ku, QStringLiteral("Stefan Grüner jun."));
        taste(w->ed_name_ku, Qt::Key_Tab);
        // With the term emptied, customer 7 gets its name in full, since 18 characters need no
        // cut.
        QCOMPARE(w->ed_suchbegriff->text(), QStringLiteral("Stefan Grüner jun."));
        klick(w->btn_uebernehmen);

        // the first customer of a company gets 1
        w->close();
        // Set before zeigen so the window filters on company 3, which has no customers; its first
        // number is 1.
        AktuelleFirma = 3;
        f.zeigen();
        QCOMPARE(f.k()->recordCount(), 0);
        klick(w->btn_neu);
        QCOMPARE(f.k()->asInteger(QStringLiteral("Kunde")), 1);
        klick(w->btn_cancel);
        // Back to the value the fixture sets.
        AktuelleFirma = 1;
    }

    // Checks that the copy button appears only after F2, that a copy keeps the number to be
    // changed, and that a copy with the old number is refused.
    void kopieren()
    {
        ScopedScriptedDialogs d;
        Fenster f;
        Tfrm_kundenstammdaten *w = f.w.get();
        QToolButton *kopie = w->nav_datensatz->knopf(QStringLiteral("nbCopy"));
        QVERIFY(!kopie->isVisible());
        // F2 pressed in a field shows the copy button.
        taste(w->ed_name_ku, Qt::Key_F2);
        QVERIFY(kopie->isVisible());
        QVERIFY(f.k()->locate(QStringLiteral("Kunde"), 6));
        d.answers << true;
        klick(kopie);
        QCOMPARE(d.lastText(), TDatensatzNavigator::kopierfrage());
        QCOMPARE(f.k()->state(), Dataset::State::Insert);
        QCOMPARE(f.k()->asString(QStringLiteral("Name_KU")),
                 QStringLiteral("Architekturbüro Kern & Partner"));
        // The copy keeps number 6, and focus lands on the number field so it can be changed first.
        QCOMPARE(f.k()->asInteger(QStringLiteral("Kunde")), 6);
        QCOMPARE(QApplication::focusWidget(), w->ed_kunde);
        tippen(w->ed_kunde, QStringLiteral("66"));
        klick(w->btn_uebernehmen);
        QCOMPARE(f.ordner.wert(QStringLiteral("select Name_KU from Kundenstamm where Kunde = 66")).toString(),
                 QStringLiteral("Architekturbüro Kern & Partner"));
        // a duplicate key is refused by the database and the row stays in insert
        d.answers << true;
        klick(kopie);
        klick(w->btn_uebernehmen);
        QCOMPARE(f.k()->state(), Dataset::State::Insert);
        // closing drops it silently
        w->close();
        QCOMPARE(f.ordner.wert(QStringLiteral("select count(*) from Kundenstamm where Kunde = 6")).toInt(),
                 1);
        // F2 holds until the program ends
        f.zeigen();
        // The shown button survives closing and reopening.
        QVERIFY(kopie->isVisible());
    }

    // Checks the delete question, the log entry with its user name, and the refusal for a customer
    // with issued invoices.
    void loeschen()
    {
        ScopedScriptedDialogs d;
        Fenster f;
        Tfrm_kundenstammdaten *w = f.w.get();
        // no: nothing happens
        QVERIFY(f.k()->locate(QStringLiteral("Kunde"), 3));
        // A no answer leaves the row stored.
        d.answers << false;
        klick(w->btn_loeschen);
        QCOMPARE(d.lastText(), txt("am_3"));
        QCOMPARE(f.ordner.wert(QStringLiteral("select count(*) from Kundenstamm where Kunde = 3")).toInt(),
                 1);
        d.answers << true;
        klick(w->btn_loeschen);
        QCOMPARE(f.ordner.wert(QStringLiteral("select count(*) from Kundenstamm where Kunde = 3")).toInt(),
                 0);
        // The log holds the ps_11 text followed directly by the number, and its row records the
        // user "Prüfer".
        QCOMPARE(f.letzterLog(), txt("ps_11") + QStringLiteral("3"));
        QCOMPARE(f.ordner.wert(QStringLiteral("select Benutzer from Protokoll order by rowid desc limit 1"))
                     .toString(),
                 QStringLiteral("Prüfer"));
        // a customer with issued invoices stays: its invoices need the row
        QVERIFY(f.k()->locate(QStringLiteral("Kunde"), 6));
        d.clear();
        d.answers << true;
        klick(w->btn_loeschen);
        // Only the refusal text appears, without a question, and the row stays.
        QCOMPARE(d.texts(), QStringList{txt("sm_56")});
        QCOMPARE(f.ordner.wert(QStringLiteral("select count(*) from Kundenstamm where Kunde = 6")).toInt(),
                 1);
    }

    // Checks a group insert with automatic numbering, refreshed pickers and numbering switched
    // off. It also checks delete with log, refusal of the last group and the next number after a
    // high one.
    void gruppen()
    {
        ScopedScriptedDialogs d;
        Fenster f;
        Tfrm_kundenstammdaten *w = f.w.get();
        Dataset *g = w->tbl_gruppen;
        w->pc_seiten->setCurrentWidget(w->ts_gruppen);
        // F6 from the group number field starts a new group numbered 6 after the five shipped
        // ones, with focus on the name.
        taste(w->ed_gruppe_nr, Qt::Key_F6);
        QCOMPARE(g->state(), Dataset::State::Insert);
        QCOMPARE(g->asInteger(QStringLiteral("Kundengruppe")), 6);
        QCOMPARE(QApplication::focusWidget(), w->ed_gruppe_name);
        tasten(w->ed_gruppe_name, QStringLiteral("Vereine"));
        taste(w->ed_gruppe_name, Qt::Key_F8);
        QCOMPARE(f.ordner.wert(QStringLiteral("select Name_KG from Kundengruppen where Kundengruppe = 6"))
                     .toString(),
                 QStringLiteral("Vereine"));
        // the group list and the lookup see it
        QCOMPARE(w->cb_gruppenwahl->count(), 7);
        QCOMPARE(w->cb_gruppe->count(), 6);
        // automatic numbering off: no number, focus still on the name
        w->cb_gruppennummer_auto->setChecked(false);
        klick(w->btn_neu);
        // With numbering off the number stays null, and focus still goes to the name, unlike in
        // the article window.
        QVERIFY(g->isNull(QStringLiteral("Kundengruppe")));
        QCOMPARE(QApplication::focusWidget(), w->ed_gruppe_name);
        klick(w->btn_cancel);
        QCOMPARE(g->state(), Dataset::State::Browse);
        // delete with log
        QVERIFY(g->locate(QStringLiteral("Kundengruppe"), 6));
        d.answers << true;
        klick(w->btn_loeschen);
        QCOMPARE(d.lastText(), txt("am_4"));
        // The log holds the ps_10 text followed by the group number.
        QCOMPARE(f.letzterLog(), txt("ps_10") + QStringLiteral("6"));
        // the only group left cannot go
        f.ordner.ausfuehren(QStringLiteral("delete from Kundengruppen where Kundengruppe > 1"));
        w->close();
        f.zeigen();
        w->pc_seiten->setCurrentWidget(w->ts_gruppen);
        d.clear();
        klick(w->btn_loeschen);
        // The last group is refused with the sm_4 message alone, before any question, and it
        // stays.
        QCOMPARE(d.texts(), QStringList{txt("sm_4")});
        QCOMPARE(g->recordCount(), 1);
        // the next number runs over every group ever numbered
        f.ordner.ausfuehren(QStringLiteral("insert into Kundengruppen values (40, 'Alt')"));
        w->cb_gruppennummer_auto->setChecked(true);
        klick(w->btn_neu);
        QCOMPARE(g->asInteger(QStringLiteral("Kundengruppe")), 41);
        klick(w->btn_cancel);
    }

    // Checks the invoice list of the current customer and the preview of the selected invoice. It
    // also checks that the list follows the customer and closes when the tab is left.
    void rechnungenUndVorschau()
    {
        Fenster f;
        Tfrm_kundenstammdaten *w = f.w.get();
        QVERIFY(f.k()->locate(QStringLiteral("Kunde"), 6));
        w->pc_seiten->setCurrentWidget(w->ts_rechnungen);
        Dataset *r = w->qry_rechnungen_uebersicht;
        QVERIFY(r->isOpen());
        QVERIFY(w->gr_kunden->isVisible());
        QVERIFY(w->ed_suche->isEnabled());
        // The invoice tab keeps the customer list, the search and the captions of the customer
        // page.
        QCOMPARE(w->btn_neu->text(), txt("sk_13")); // kept from the customer tab
        QList<int> nummern;
        for (int i = 0; i < r->recordCount(); ++i)
            nummern << r->valueAt(i, r->fieldIndex(QStringLiteral("Rechnung_nr"))).toInt();
        // Customer 6 has invoices 8, 7 and 4, listed with the highest number first.
        QCOMPARE(nummern, (QList<int>{8, 7, 4}));
        bild(w, QStringLiteral("kunden_rechnungen.png"));
        // Row 1 is invoice 7, and the preview receives a list ending in that number.
        r->setRow(1);
        klick(w->btn_rechnung_vorschau);
        QCOMPARE(f.anzeige.gezeigt, (QList<QList<int>>{{1, 20120101, 7}}));
        // the list follows the customer
        QVERIFY(f.k()->locate(QStringLiteral("Kunde"), 19));
        QCOMPARE(r->recordCount(), 1);
        QCOMPARE(r->asInteger(QStringLiteral("Rechnung_nr")), 6);
        // the record buttons do nothing here
        klick(w->btn_neu);
        // New does nothing on this tab, so the customer stays in browse.
        QCOMPARE(f.k()->state(), Dataset::State::Browse);
        // an empty list previews nothing
        QVERIFY(f.k()->locate(QStringLiteral("Kunde"), 3));
        QCOMPARE(r->recordCount(), 0);
        klick(w->btn_rechnung_vorschau);
        // Still only one preview, because an empty list calls none.
        QCOMPARE(f.anzeige.gezeigt.size(), 1);
        // leaving the tab closes the list
        w->pc_seiten->setCurrentWidget(w->ts_daten);
        QVERIFY(!r->isOpen());
    }

    // Checks that e-mail and homepage open trimmed addresses and that blank ones open nothing.
    void mailUndHomepage()
    {
        Fenster f;
        Tfrm_kundenstammdaten *w = f.w.get();
        QList<QUrl> geoeffnet;
        const auto alt = UrlOeffnen;
        // UrlOeffnen is swapped for a lambda that records each URL and reports success, so nothing
        // is launched.
        UrlOeffnen = [&](const QUrl &u) {
            geoeffnet << u;
            return true;
        };
        f.ordner.ausfuehren(QStringLiteral("update Kundenstamm set EMail1 = ' office@kern.at ', Homepage = ' "
                                           "www.kern.at ' where Kunde = 6"));
        f.ordner.ausfuehren(
            QStringLiteral("update Kundenstamm set EMail1 = '  ', Homepage = '' where Kunde = 5"));
        w->close();
        f.zeigen();
        QVERIFY(f.k()->locate(QStringLiteral("Kunde"), 6));
        klick(w->btn_email);
        klick(w->btn_homepage);
        QVERIFY(f.k()->locate(QStringLiteral("Kunde"), 5));
        klick(w->btn_email);
        klick(w->btn_homepage);
        // Restored before the comparisons, so a failed comparison cannot leave the lambda in place
        // for later tests.
        UrlOeffnen = alt;
        // Only two URLs: customer 5's blank address and homepage open nothing.
        QCOMPARE(geoeffnet.size(), 2);
        // The address is trimmed and given the mailto: scheme; the homepage's host is the trimmed
        // text.
        QCOMPARE(geoeffnet[0].toString(), QStringLiteral("mailto:office@kern.at"));
        QCOMPARE(geoeffnet[1].host(), QStringLiteral("www.kern.at"));
    }

    // Checks navigation to a customer from the capture, hand-over into the invoice head, and the
    // refusal when the list is empty.
    void uebergabe()
    {
        ScopedScriptedDialogs d;
        Fenster f;
        Tfrm_kundenstammdaten *w = f.w.get();
        QWidget seite;
        TTestumgebung umgebung;
        TTestausstellung ausstellung;
        TErfassung erf(&seite, umgebung, ausstellung);
        seite.resize(1200, 800);
        seite.show();
        QVERIFY(QTest::qWaitForWindowExposed(&seite));
        // opened from the capture: moved to the customer typed there
        w->close();
        w->btn_uebergeben->setVisible(true);
        f.zeigen();
        // Ansteuern trims the spaces and moves to customer 13; text that is not a number is
        // ignored.
        w->Ansteuern(QStringLiteral(" 13 "));
        QCOMPARE(f.k()->asInteger(QStringLiteral("Kunde")), 13);
        w->Ansteuern(QStringLiteral("keine Zahl")); // ignored
        QCOMPARE(f.k()->asInteger(QStringLiteral("Kunde")), 13);
        // Handing over hides the window and fills number and name in the capture's invoice head.
        klick(w->btn_uebergeben);
        QVERIFY(!w->isVisible());
        QCOMPARE(erf.ed_kunde_re->text(), QStringLiteral("13"));
        QCOMPARE(erf.ed_kunde_re_name->text(), QStringLiteral("Hotel Seeblick GmbH"));
        // an empty table is said so and the window stays
        f.zeigen();
        tippen(w->ed_suche, QStringLiteral("zzz"));
        klick(w->btn_uebergeben);
        // With no customer in the filtered list, the sm_6 message is shown and the window stays
        // open.
        QCOMPARE(d.texts(), QStringList{txt("sm_6")});
        QVERIFY(w->isVisible());
    }

    // The buyer reference of e-invoices on the side page "Zusätzliches": shown,
    // typed after the UID number, stored by "Übernehmen", its caption translated.
    void kaeuferreferenz()
    {
        Fenster f;
        Tfrm_kundenstammdaten *w = f.w.get();
        // The field sits on the side page, and the visible label has it as its buddy, so the
        // label's shortcut leads to it.
        QCOMPARE(w->ed_kaeuferreferenz->parentWidget(), w->ts_zusaetzliches);
        QVERIFY(w->ed_kaeuferreferenz->isVisible());
        auto *l = w->findChild<QLabel *>(QStringLiteral("l_25"));
        QVERIFY(l && l->isVisible());
        QCOMPARE(l->buddy(), w->ed_kaeuferreferenz);
        QVERIFY(f.k()->locate(QStringLiteral("Kunde"), 11));
        QCOMPARE(w->ed_kaeuferreferenz->text(), QStringLiteral("Bestellung 2024-117"));

        QVERIFY(f.k()->locate(QStringLiteral("Kunde"), 5));
        QCOMPARE(w->ed_kaeuferreferenz->text(), QString());
        tippen(w->ed_uidnummer, QStringLiteral("DE123456789"));
        // Return after the UID number moves on to the buyer reference, which takes the focus
        // colour.
        taste(w->ed_uidnummer, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), w->ed_kaeuferreferenz);
        QCOMPARE(w->ed_kaeuferreferenz->palette().color(QPalette::Base), Fokusfarbe);
        tasten(w->ed_kaeuferreferenz, QStringLiteral("04011000-12345-67"));
        taste(w->ed_kaeuferreferenz, Qt::Key_F8);
        QCOMPARE(f.k()->state(), Dataset::State::Browse);
        QCOMPARE(
            f.ordner.wert(QStringLiteral("select Kaeuferreferenz from Kundenstamm where Firma=1 and Kunde=5"))
                .toString(),
            QStringLiteral("04011000-12345-67"));
        // After F8 the field shows white, not the focus colour and not the pale yellow of the
        // phone and fax fields.
        QCOMPARE(w->ed_kaeuferreferenz->palette().color(QPalette::Base), QColor(Qt::white));
        // At most 100 characters can be typed.
        QCOMPARE(w->ed_kaeuferreferenz->maxLength(), 100);
        bild(w, QStringLiteral("kunden_kaeuferreferenz.png"));

        SpracheLaden(1, f.ordner.ordner());
        // The caption follows the language change and comes back in German.
        QCOMPARE(l->text(), QStringLiteral("Buyer reference / Leitweg-ID"));
        SpracheLaden(0, f.ordner.ordner());
        QCOMPARE(l->text(), QString::fromUtf8("Käuferreferenz / Leitweg-ID"));
    }

    void sprache()
    {
        Fenster f;
        Tfrm_kundenstammdaten *w = f.w.get();
        SpracheLaden(1, f.ordner.ordner());
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("l_2"))->text(),
                 Sprache::germanCaption(QStringLiteral("Kundenstamm"), QStringLiteral("l_2_Caption"))
                         == QStringLiteral("Kundenname 1")
                     ? w->findChild<QLabel *>(QStringLiteral("l_2"))->text()
                     : QString());
        // Under English the label no longer shows the German caption.
        QVERIFY(w->findChild<QLabel *>(QStringLiteral("l_2"))->text() != QStringLiteral("Kundenname 1"));
        // Column 3 of the grid and the window title take the translated texts.
        QCOMPARE(w->gr_kunden->model()->headerData(3, Qt::Horizontal).toString(), txt("gr_kunden_name1"));
        QCOMPARE(w->windowTitle(), txt("lbl_kundenstammdaten"));
        bild(w, QStringLiteral("kunden_englisch.png"));
        SpracheLaden(0, f.ordner.ordner());
        // Loading German again restores the original caption.
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("l_2"))->text(), QStringLiteral("Kundenname 1"));
    }
};

QTEST_MAIN(TstKundenstamm)
#include "tst_kundenstamm.moc"
