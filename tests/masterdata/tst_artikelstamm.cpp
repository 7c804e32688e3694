// The article window and the article pictures on the shipped test data.
#include "services/u_global.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "capture/u_erfassung.h"
#include "data/u_dm_datenbank.h"
#include "masterdata/u_artikelstammdaten.h"
#include "masterdata/u_bilder.h"
#include "masterdata/u_stammfenster.h"
#include "tests/support/scripteddialogs.h"
#include "platform/dataset/datagrid.h"
#include "platform/dataset/dataset.h"
#include "richtext/trichtexttoolbar.h"
#include "tests/support/erfassungsumgebung.h"
#include "tests/masterdata/stammtest.h"
#include "tests/support/testprogrammordner.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace stamm;

namespace {
// Wraps the shared StammFenster helper around the article window. The lambda fills the settings
// before the window is built, so the VAT picker checked in zeigenUndListen is made from these four
// rates.
struct Fenster : stamm::StammFenster<Tfrm_artikelstammdaten> {
    Fenster()
        : stamm::StammFenster<Tfrm_artikelstammdaten>([](TEinstellungen &e) {
              e.mwstA = QStringLiteral("20");
              e.mwstB = QStringLiteral("10");
              e.mwstC = QStringLiteral("13");
              // The fourth rate is empty, and the picker must still offer it, shown as "0,00%",
              // rather than drop it.
              e.mwstD = QString();
          })
    {
    }
    // Shortcut to the window's article dataset; every check of state, filter, sort and field
    // values in this file goes through it.
    Dataset *a() const { return w->tbl_artikeln; }
    // Writes a one-colour picture of the given pixel size under a name relative to the test
    // program folder. The picture tests depend only on its size, and QImage::save picks the file
    // type from the name's suffix (.bmp, .jpg).
    void bildSpeichern(const QString &name, int breite, int hoehe) const
    {
        QImage b(breite, hoehe, QImage::Format_RGB32);
        b.fill(Qt::darkCyan);
        QVERIFY(b.save(ordner.pfad(name)));
    }
};
} // namespace

class TstArtikelstamm : public QObject {
    Q_OBJECT
private slots:
    // Test mode makes QStandardPaths hand out separate test locations, so nothing of the real
    // user's settings or data is read or written.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Checks the state a freshly shown article window starts in, then takes pictures of each side
    // tab and of the group page.
    void zeigenUndListen()
    {
        Fenster f;
        Tfrm_artikelstammdaten *w = f.w.get();
        QCOMPARE(w->pc_seiten->currentWidget(), w->ts_daten);
        QCOMPARE(w->pc_zusatz->currentWidget(), w->ts_bild);
        QCOMPARE(w->btn_neu->text(), txt("sk_11"));
        // Rows come sorted by article name and unfiltered; the shipped test data holds 42
        // articles.
        QCOMPARE(f.a()->sort(), QStringLiteral("Name_AR"));
        QVERIFY(!f.a()->filtered());
        QCOMPARE(f.a()->recordCount(), 42);
        // In this window the copy button is visible from the start.
        QVERIFY(w->nav_datensatz->knopf(QStringLiteral("nbCopy"))->isVisible());
        // VAT list from the settings, stored as 1 to 4; an empty rate is 0
        QStringList mwst;
        for (int i = 0; i < w->cb_mwst->count(); ++i)
            mwst << w->cb_mwst->itemText(i);
        QCOMPARE(mwst, (QStringList{"20,00%", "10,00%", "13,00%", "0,00%"}));
        // Index 2 is the third entry, the 13% rate, and its stored value 3 shows the 1-to-4
        // numbering.
        QCOMPARE(w->cb_mwst->itemData(2).toInt(), 3);
        // the units come from the unit list
        QCOMPARE(w->cb_einheit->count(), 10);
        QCOMPARE(w->cb_einheit->itemText(5), QStringLiteral("m²"));
        QCOMPARE(w->cb_gruppe->count(), 5);
        // A fixed article is located before the pictures so each one shows the same record.
        QVERIFY(f.a()->locate(QStringLiteral("Artikel"), QStringLiteral("T120")));
        stamm::bild(w, QStringLiteral("artikel_artikeldaten.png"));
        // Only the side tab changes between the pictures, so each file shows a different tab of
        // the same article.
        w->pc_zusatz->setCurrentWidget(w->ts_sonstiges);
        stamm::bild(w, QStringLiteral("artikel_sonstiges.png"));
        w->pc_zusatz->setCurrentWidget(w->ts_einstellungen);
        stamm::bild(w, QStringLiteral("artikel_vortrag.png"));
        // The group page swaps the captions of the new and delete buttons and disables the article
        // search, which does not apply to groups.
        w->pc_seiten->setCurrentWidget(w->ts_gruppen);
        QCOMPARE(w->btn_neu->text(), txt("sk_7"));
        QCOMPARE(w->btn_loeschen->text(), txt("sk_9"));
        QVERIFY(!w->ed_suche->isEnabled());
        QVERIFY(w->gr_gruppen->isVisible());
        stamm::bild(w, QStringLiteral("artikel_gruppen.png"));
        // Closing and showing again must land back on the data page with the article captions,
        // although the window was closed on the group page.
        w->close();
        f.zeigen();
        QCOMPARE(w->pc_seiten->currentWidget(), w->ts_daten);
        QCOMPARE(w->btn_loeschen->text(), txt("sk_12"));
    }

    // Checks the filter text built from group and search term, then the letter buttons, the search
    // box, the group picker and the reset button on the live dataset.
    void suchen()
    {
        Fenster f;
        Tfrm_artikelstammdaten *w = f.w.get();
        // -17 yields no group clause in any of these calls, and a term of spaces yields none
        // either, so the result is empty.
        QCOMPARE(Tfrm_artikelstammdaten::Filtertext(-17, QStringLiteral("  ")), QString());
        // The apostrophe is doubled to stay inside the quoted SQL literal, and '%' makes the term
        // a prefix match.
        QCOMPARE(Tfrm_artikelstammdaten::Filtertext(-17, QStringLiteral("Hol'z")),
                 QStringLiteral("Suchbegriff like 'Hol''z%'"));
        QCOMPARE(Tfrm_artikelstammdaten::Filtertext(3, QString()), QStringLiteral("(Artikelgruppe = 3)"));
        // With both parts each is bracketed and joined by "and", the group clause first.
        QCOMPARE(Tfrm_artikelstammdaten::Filtertext(3, QStringLiteral("B")),
                 QStringLiteral("(Artikelgruppe = 3) and (Suchbegriff like 'B%')"));
        // Letter button "FB" searches for the prefix B; with no group the filter holds just the
        // search clause, without brackets.
        klick(w->findChild<QPushButton *>(QStringLiteral("FB")));
        QCOMPARE(f.a()->filter(), QStringLiteral("Suchbegriff like 'B%'"));
        QCOMPARE(f.a()->recordCount(), 3); // Baustellengebühr, Brennholz Buche, Brennholz Fichte
        // tippen replaces the box text, so the filter is now the prefix "dä" alone, which matches
        // one article.
        tippen(w->ed_suche, QStringLiteral("dä"));
        QCOMPARE(f.a()->recordCount(), 1);
        QCOMPARE(f.a()->asString(QStringLiteral("Artikel")), QStringLiteral("H280"));
        waehlen(w->cb_gruppenwahl, 3); // group 3 with "dä"
        // The picker only adds the group clause; the text still in the search box stays part of
        // the filter.
        QCOMPARE(f.a()->filter(), QStringLiteral("(Artikelgruppe = 3) and (Suchbegriff like 'dä%')"));
        // The reset button drops the whole filter, not only the group, and all 42 rows come back.
        klick(w->btn_alle);
        QVERIFY(!f.a()->filtered());
        QCOMPARE(f.a()->recordCount(), 42);
    }

    // Walks a new article from F6 through number and name entry to posting. It then checks the
    // change log of an edit, the search term of an existing row and a refused duplicate number.
    void neuerArtikel()
    {
        // The scripted dialogs record every dialog the window shows and answer from queued values,
        // so nothing waits for a user.
        ScopedScriptedDialogs d;
        Fenster f;
        Tfrm_artikelstammdaten *w = f.w.get();
        // F6 pressed in a field starts a new record.
        taste(w->ed_artikel, Qt::Key_F6);
        QCOMPARE(f.a()->state(), Dataset::State::Insert);
        QCOMPARE(f.a()->asString(QStringLiteral("Artikel")), QString());
        // A new article gets group 1, the first VAT entry (stored 1), minimum stock 1 and serial
        // number "0".
        QCOMPARE(f.a()->asInteger(QStringLiteral("Artikelgruppe")), 1);
        QCOMPARE(f.a()->asInteger(QStringLiteral("MWST")), 1);
        QCOMPARE(f.a()->asFloat(QStringLiteral("Mindestbestand")), 1.0);
        QCOMPARE(f.a()->asString(QStringLiteral("Seriennummer")), QStringLiteral("0"));
        QCOMPARE(f.a()->asInteger(QStringLiteral("ButtonFarbe")), 12632256);
        QCOMPARE(f.a()->asInteger(QStringLiteral("ID_GS")), -1);
        QCOMPARE(f.a()->asInteger(QStringLiteral("BildAufRechnung")), 0);
        // The creation stamp must equal TestProgrammordner::jetzt() exactly, not merely lie near
        // the current time.
        QCOMPARE(f.a()->asDateTime(QStringLiteral("Anlagedatum")), TestProgrammordner::jetzt());
        QCOMPARE(QApplication::focusWidget(), w->ed_artikel);
        // number, then name: the name wins the search term
        tasten(w->ed_artikel, QStringLiteral("4711"));
        taste(w->ed_artikel, Qt::Key_Tab);
        // Leaving the number field while the search term is empty copies the number into it.
        QCOMPARE(w->ed_suchbegriff->text(), QStringLiteral("4711"));
        tasten(w->ed_name_ar, QStringLiteral("Zirbenholzbrett gehobelt 30 mm"));
        taste(w->ed_name_ar, Qt::Key_Tab);
        // The name then overwrites it, cut to 20 characters: "Zirbenholzbrett geho" is the first
        // 20 characters of the 30-character name.
        QCOMPARE(w->ed_suchbegriff->text(), QStringLiteral("Zirbenholzbrett geho"));
        tippen(w->ed_preis1, QStringLiteral("10"));
        // F8 posts the record. For a new article the log names only the number, with no list of
        // changed fields.
        taste(w->ed_preis1, Qt::Key_F8);
        QCOMPARE(f.a()->state(), Dataset::State::Browse);
        QCOMPARE(f.letzterLog(), QStringLiteral("Artikel: 4711"));
        // change log of an edit: prices and group, formatted by the locale
        tippen(w->ed_preis1, QStringLiteral("12,5"));
        // Picker index 2 holds group 3, so the log below reads 1>3: the index and the group number
        // differ.
        waehlen(w->cb_gruppe, 2);
        klick(w->btn_uebernehmen);
        // Each changed field is logged as its name, the old value, '>' and the new value. Prices
        // get two decimals and a decimal comma, so 10 becomes 10,00.
        QCOMPARE(f.letzterLog(), QStringLiteral("Artikel: 4711 Preis1 10,00>12,50 Artikelgruppe 1>3"));
        QCOMPARE(f.ordner.wert(QStringLiteral("select Preis1 from Artikelstamm where Artikel = '4711'"))
                     .toDouble(),
                 12.5);
        // an existing article with an empty search term takes it from the number
        f.ordner.ausfuehren(QStringLiteral("update Artikelstamm set Suchbegriff = '' where Artikel = 'KM'"));
        // The direct SQL change only shows after the window closes and opens again, which reloads
        // the dataset.
        w->close();
        f.zeigen();
        QVERIFY(f.a()->locate(QStringLiteral("Artikel"), QStringLiteral("KM")));
        tippen(w->ed_artikel, QStringLiteral("KM2"));
        taste(w->ed_artikel, Qt::Key_Tab);
        QCOMPARE(w->ed_suchbegriff->text(), QStringLiteral("KM2"));
        taste(w->ed_name_ar, Qt::Key_Tab); // a search term now: the name leaves it alone
        QCOMPARE(w->ed_suchbegriff->text(), QStringLiteral("KM2"));
        // Cancelling throws away the changed number and search term.
        klick(w->btn_cancel);
        // a duplicate number is refused and the row stays in insert
        klick(w->btn_neu);
        tasten(w->ed_artikel, QStringLiteral("T100"));
        klick(w->btn_uebernehmen);
        // The number T100 already exists, so posting fails and the row stays in insert for the
        // user to correct.
        QCOMPARE(f.a()->state(), Dataset::State::Insert);
        QCOMPARE(d.shown.size(), 1); // the database's refusal
        QCOMPARE(d.shown.first().kind, Dialogs::Kind::Error);
        w->close();
        // After the close only the shipped T100 exists; the refused row was never stored.
        QCOMPARE(
            f.ordner.wert(QStringLiteral("select count(*) from Artikelstamm where Artikel = 'T100'")).toInt(),
            1);
    }

    // Formats a change log under a German default locale. Six changed prices must be cut to 150
    // characters, and an unreadable new value must be left out.
    void aenderungstext()
    {
        const QLocale vorher;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // qScopeGuard restores the old default locale when the function leaves, also when a failed
        // QCOMPARE returns early, so later tests keep their locale.
        const auto zurueck = qScopeGuard([&] { QLocale::setDefault(vorher); });
        QHash<QString, QVariant> alt, neu;
        // Old price i is 1234567.5 × i and new price i is 7654321.25 × i, so Preis6 goes from
        // 7.407.405,00 to 45.925.927,50.
        for (int i = 1; i <= 6; ++i) {
            alt.insert(QStringLiteral("Preis%1").arg(i), 1234567.5 * i);
            neu.insert(QStringLiteral("Preis%1").arg(i), 7654321.25 * i);
        }
        alt.insert(QStringLiteral("Artikelgruppe"), 1);
        neu.insert(QStringLiteral("Artikelgruppe"), QVariant()); // unreadable: left out
        const QString t = Tfrm_artikelstammdaten::Aenderungstext(QStringLiteral("X"), alt, neu);
        // Uncut, the text would be 213 characters: 10 for "Artikel: X", 33 for Preis1 and 34 for
        // each of the other five, whose new value has eight integer digits. A size of exactly 150
        // shows the text is cut.
        QCOMPARE(t.size(), 150);
        // German grouping puts dots between thousands and a comma before the two decimals.
        QVERIFY(t.startsWith(QStringLiteral("Artikel: X Preis1 1.234.567,50>7.654.321,25 Preis2 ")));
        // nothing stored yet (a new article): only the number
        QCOMPARE(Tfrm_artikelstammdaten::Aenderungstext(QStringLiteral("A1"), {}, neu),
                 QStringLiteral("Artikel: A1"));
    }

    // Copies an article and deletes the copy with a log entry. It checks that an article on an
    // issued invoice and the last group cannot be deleted, and it checks group numbering.
    void kopierenUndLoeschen()
    {
        ScopedScriptedDialogs d;
        Fenster f;
        Tfrm_artikelstammdaten *w = f.w.get();
        QVERIFY(f.a()->locate(QStringLiteral("Artikel"), QStringLiteral("HW400")));
        // One yes answer is queued for the copy question.
        d.answers << true;
        // The copy is a new row in insert carrying the values of HW400. Only the number has to
        // change, which is why focus lands on the number field.
        klick(w->nav_datensatz->knopf(QStringLiteral("nbCopy")));
        QCOMPARE(f.a()->state(), Dataset::State::Insert);
        QCOMPARE(f.a()->asString(QStringLiteral("Name_AR")), QStringLiteral("Notebook 15 Zoll"));
        QCOMPARE(f.a()->asFloat(QStringLiteral("Preis1")), 899.0);
        QCOMPARE(QApplication::focusWidget(), w->ed_artikel);
        tippen(w->ed_artikel, QStringLiteral("HW401"));
        klick(w->btn_uebernehmen);
        QCOMPARE(f.ordner.wert(QStringLiteral("select Preis1 from Artikelstamm where Artikel = 'HW401'"))
                     .toDouble(),
                 899.0);
        // delete with log
        d.clear();
        d.answers << true;
        klick(w->btn_loeschen);
        // Deleting asks exactly one question, answered yes. The log then holds the ps_2 text
        // directly followed by the number.
        QCOMPARE(d.texts(), QStringList{txt("am_1")});
        QCOMPARE(f.letzterLog(), txt("ps_2") + QStringLiteral("HW401"));
        QCOMPARE(f.ordner.wert(QStringLiteral("select count(*) from Artikelstamm where Artikel = 'HW401'"))
                     .toInt(),
                 0);
        // an article on an issued invoice stays
        QVERIFY(f.a()->locate(QStringLiteral("Artikel"), QStringLiteral("T110")));
        d.clear();
        d.answers << true;
        klick(w->btn_loeschen);
        // Only one text is recorded: the refusal comes without the delete question, so the queued
        // yes is never used and the row stays.
        QCOMPARE(d.texts(), QStringList{txt("sm_57")});
        QCOMPARE(
            f.ordner.wert(QStringLiteral("select count(*) from Artikelstamm where Artikel = 'T110'")).toInt(),
            1);
        // groups: numbering, refusal of the last one
        w->pc_seiten->setCurrentWidget(w->ts_gruppen);
        klick(w->btn_neu);
        // With five shipped groups, automatic numbering proposes 6 and puts focus on the name.
        QCOMPARE(w->tbl_gruppen->asInteger(QStringLiteral("Artikelgruppe")), 6);
        QCOMPARE(QApplication::focusWidget(), w->ed_gruppe_name);
        klick(w->btn_cancel);
        // Without automatic numbering, focus goes to the number field, which now has to be typed.
        w->cb_gruppennummer_auto->setChecked(false);
        klick(w->btn_neu);
        QCOMPARE(QApplication::focusWidget(), w->ed_gruppe_nr);
        klick(w->btn_cancel);
        // Only group 1 is left; reopening reloads the group dataset.
        f.ordner.ausfuehren(QStringLiteral("delete from Artikelgruppen where Artikelgruppe > 1"));
        w->close();
        f.zeigen();
        w->pc_seiten->setCurrentWidget(w->ts_gruppen);
        d.clear();
        // No answer is queued. The last group is refused with the sm_1 message alone, before any
        // question.
        klick(w->btn_loeschen);
        QCOMPARE(d.texts(), QStringList{txt("sm_1")});
    }

    // Checks that the rich-text toolbar is reset when the record changes and that Return inserts a
    // line break in the description.
    void beschreibungUndWerkzeugleiste()
    {
        Fenster f;
        Tfrm_artikelstammdaten *w = f.w.get();
        QToolButton *fett = w->tb_beschreibung->findChild<QToolButton *>(QStringLiteral("BoldButton"));
        QVERIFY(f.a()->locate(QStringLiteral("Artikel"), QStringLiteral("IT330")));
        QVERIFY(w->me_anschrift_firma->toPlainText().startsWith(QStringLiteral("Sicherung auf NAS")));
        QCOMPARE(w->me_anschrift_firma->lineWrapMode(), QTextEdit::NoWrap);
        // The bold button is checked by hand, and moving to another article must clear it again.
        fett->setChecked(true); // stale
        QVERIFY(f.a()->locate(QStringLiteral("Artikel"), QStringLiteral("KM")));
        QVERIFY(!fett->isChecked());
        // Enter breaks the line in the description
        QVERIFY(f.a()->locate(QStringLiteral("Artikel"), QStringLiteral("IT330")));
        w->me_anschrift_firma->setFocus();
        w->me_anschrift_firma->moveCursor(QTextCursor::End);
        // Return adds a line break at the end instead of moving focus, and the change puts the
        // record into edit.
        taste(w->me_anschrift_firma, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->me_anschrift_firma);
        QCOMPARE(f.a()->state(), Dataset::State::Edit);
        // Cancel takes the edit back.
        klick(w->btn_cancel);
    }

    // Checks how picture paths are shown, typed, chosen in the file dialog, stored and fitted into
    // the 260×160 box.
    void bilder()
    {
        ScopedScriptedDialogs d;
        Fenster f;
        Tfrm_artikelstammdaten *w = f.w.get();
        // The 520×160 picture goes inside the picture folder; the 100×400 one goes in the program
        // folder, outside it.
        f.bildSpeichern(QStringLiteral("BilderArchiv/breit.bmp"), 520, 160);
        f.bildSpeichern(QStringLiteral("hoch.jpg"), 100, 400);
        QVERIFY(f.a()->locate(QStringLiteral("Artikel"), QStringLiteral("HW400")));
        QCOMPARE(w->ed_bildpfad->text(), QStringLiteral("notebook.bmp")); // shipped, fits unscaled
        // The shipped picture fits the box and is shown at its own 220×150.
        QCOMPARE(w->img_bild->size(), QSize(220, 150));
        // typed by hand: a bare name in the picture folder
        tippen(w->ed_bildpfad, QStringLiteral("breit.bmp"));
        // 520×160 is scaled by 260/520 = 0.5 to 260×80, and the label stretches its contents.
        QCOMPARE(w->img_bild->size(), QSize(260, 80));
        QVERIFY(w->img_bild->hasScaledContents());
        // chosen in the folder: the bare name is stored
        d.files << f.ordner.pfad(QStringLiteral("BilderArchiv/breit.bmp"));
        klick(w->btn_bildpfad);
        QCOMPARE(d.shown.last().text, QStringLiteral("Bilddatei auswählen"));
        QCOMPARE(w->ed_bildpfad->text(), QStringLiteral("breit.bmp"));
        // chosen elsewhere: the full path
        d.files << f.ordner.pfad(QStringLiteral("hoch.jpg"));
        klick(w->btn_bildpfad);
        QCOMPARE(w->ed_bildpfad->text(), f.ordner.pfad(QStringLiteral("hoch.jpg")));
        // 100×400 is scaled by 160/400 = 0.4 to 40×160.
        QCOMPARE(w->img_bild->size(), QSize(40, 160));
        // The full path, not a bare name, is what reaches the database.
        klick(w->btn_uebernehmen);
        QCOMPARE(f.ordner.wert(QStringLiteral("select Bildpfad from Artikelstamm where Artikel = 'HW400'"))
                     .toString(),
                 f.ordner.pfad(QStringLiteral("hoch.jpg")));
        stamm::bild(w, QStringLiteral("artikel_bild.png"));
        // cancelling the dialog changes nothing; scrolling away empties the box
        klick(w->btn_bildpfad);
        QCOMPARE(f.a()->state(), Dataset::State::Browse);
        QVERIFY(f.a()->locate(QStringLiteral("Artikel"), QStringLiteral("KM")));
        // KM has no picture, so the box shrinks to 0×0, and no step showed an error text.
        QCOMPARE(w->img_bild->size(), QSize(0, 0));
        QVERIFY(d.texts().filter(QStringLiteral("Fehler")).isEmpty());
    }

    // Every caption of the window follows a language change and returns to German.
    void sprache()
    {
        Fenster f;
        Tfrm_artikelstammdaten *w = f.w.get();
        // Gathers sample captions of labels, a tab, a button, a checkbox and the title, then every
        // grid column header. The whole list can then be compared after each language change.
        auto beschriftungen = [w] {
            QStringList t{w->findChild<QLabel *>(QStringLiteral("l_1"))->text(),
                          w->findChild<QLabel *>(QStringLiteral("l_14"))->text(),
                          w->pc_zusatz->tabText(w->pc_zusatz->indexOf(w->ts_bild)),
                          w->findChild<QPushButton *>(QStringLiteral("btn_neu"))->text(),
                          w->findChild<QCheckBox *>(QStringLiteral("cb_bild"))->text(),
                          w->windowTitle()};
            for (int c = 0; c < w->gr_daten->model()->columnCount(); ++c)
                t << w->gr_daten->model()->headerData(c, Qt::Horizontal).toString();
            return t;
        };
        QCOMPARE(w->windowTitle(),
                 QStringLiteral("ARTIKELSTAMMDATEN")); // designed, until a language is loaded
        // Language 0 gives the German captions and 1 the English ones, as the comparisons below
        // show.
        SpracheLaden(0, f.ordner.ordner());
        const QStringList deutsch = beschriftungen();
        QCOMPARE(deutsch.mid(0, 2),
                 (QStringList{QStringLiteral("Artikel Nr."), QStringLiteral("Pfad der Bilddatei")}));
        SpracheLaden(1, f.ordner.ordner());
        const QStringList englisch = beschriftungen();
        QCOMPARE(englisch.mid(0, 6),
                 (QStringList{QStringLiteral("Article no."), QStringLiteral("Path of the picture file"),
                              QStringLiteral("Article picture"), QStringLiteral("New article"),
                              QStringLiteral("Picture on invoice"), txt("lbl_artikelstammdaten")}));
        // The grid headers are translated too, so no header keeps the German "Artikel".
        QVERIFY(englisch.contains(QStringLiteral("AGR")) && englisch.contains(QStringLiteral("Article")));
        QVERIFY(!englisch.contains(QStringLiteral("Artikel")));
        stamm::bild(w, QStringLiteral("artikel_englisch.png"));
        SpracheLaden(0, f.ordner.ordner());
        // Loading German again must give back exactly the first list, header by header.
        QCOMPARE(beschriftungen(), deutsch);
    }

    // Hands an article from the window over to an invoice being captured.
    void uebergabe()
    {
        Fenster f;
        Tfrm_artikelstammdaten *w = f.w.get();
        QWidget seite;
        TTestumgebung umgebung;
        TTestausstellung ausstellung;
        TErfassung erf(&seite, umgebung, ausstellung);
        seite.resize(1200, 800);
        seite.show();
        QVERIFY(QTest::qWaitForWindowExposed(&seite));
        // Customer 1 and the head confirmation open the invoice table that the article goes into.
        tippen(erf.ed_kunde_re, QStringLiteral("1"));
        klick(erf.btn_kopfok_stammkunde_re);
        QVERIFY(erf.tbl_rechnungerfassen->isOpen());
        // The hand-over button is hidden unless made visible, as the customer test also checks.
        w->btn_uebergeben->setVisible(true);
        // Ansteuern trims the spaces and moves to H220; an unknown number leaves the current row
        // in place.
        w->Ansteuern(QStringLiteral(" H220 "));
        QCOMPARE(f.a()->asString(QStringLiteral("Artikel")), QStringLiteral("H220"));
        w->Ansteuern(QStringLiteral("gibt es nicht"));
        QCOMPARE(f.a()->asString(QStringLiteral("Artikel")), QStringLiteral("H220"));
        // Handing over hides the window and writes number and name into the open invoice line.
        // That line is left outside browse for the user to finish.
        klick(w->btn_uebergeben);
        QVERIFY(!w->isVisible());
        QCOMPARE(erf.tbl_rechnungerfassen->asString(QStringLiteral("Artikel")), QStringLiteral("H220"));
        QCOMPARE(erf.ed_artikel_re_name->text(), QStringLiteral("Holzbriketts 10 kg"));
        QVERIFY(erf.tbl_rechnungerfassen->state() != Dataset::State::Browse);
    }
};

// QTEST_MAIN builds the application and runs the private slots in declaration order.
QTEST_MAIN(TstArtikelstamm)
#include "tst_artikelstamm.moc"
