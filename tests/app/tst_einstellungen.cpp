// The settings record: a settings file as the program has always written it
// loads into the record, every key survives a round trip, the controls of a
// form stay bound to it, and the capture issues an invoice with nothing but
// the record, no main window.
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "capture/u_ausstellen.h"
#include "capture/u_erfassung.h"
#include "capture/u_rechnungsnummer.h"
#include "data/u_dm_datenbank.h"
#include "einvoice/u_erechnung.h"
#include "output/u_pdfmail.h"
#include "output/u_ausstellungsausgabe.h"
#include "output/u_vorschauanzeigen.h"
#include "output/udm_rechnungen.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/radiogroup.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/erfassungsumgebung.h"
#include "tests/support/testprogrammordner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every key with a value other than its default, in the form the settings tab
// has always stored: texts trimmed, check boxes 1/0, memo lines counted.
const char kAlteDatei[] = R"([Tfrm_main]
ed_markergruen_Text=Paid
ed_markerrot1_Text=Reminder 1
ed_markerrot2_Text=Reminder 2
ed_markerrot3_Text=Reminder 3
ed_markerrot_Text=Lost
ed_markergelb_Text=Other 1
ed_markerblau_Text=Other 2
ed_markerneutral_Text=None
cb_drucker_re_Text=TVX_PDF
cb_papier_re_Text=Letter
cb_zufuhr_re_Text=Tray 2
ed_anzahl_re_Value=3
ed_pdf_ablage_faktura_Text="/srv/Rechnungen PDF"
ed_subject_re_Text=Ihre Rechnung
ed_mwst_a_Text=19
ed_mwst_b_Text=7
ed_mwst_c_Text=5
ed_mwst_d_Text=2
cb_bildeinszueins_Checked=1
ed_periode_re_Text=20240101
rg_sprache_ItemIndex=1
cb_layout_re_Text=DIN 5008
ed_gutschrifttext_re_Text=Credit note no.
cb_rappenrundung_Checked=1
cb_girocode_Checked=1
cb_erechnung_Checked=0
ed_bearbeiter_re_Text=Huber
cb_firmenkopf_re_Checked=0
cb_gsmtpvoranstellen_Checked=1
cb_schluesselbund_Checked=1
cb_ersterstart_Checked=0
ed_waehrung_Text=CHF
Left=10
Width=900

[Tfrm_main.me_body_re_Lines]
Count=2
Item0=Guten Tag
Item1=anbei die Rechnung

[Tfrm_main.re_kopftextvorschlag_re_Lines]
Count=1
Item0=Danke

[Tfrm_main.re_fusstextvorschlag_re_Lines]
Count=2
Item0=Zahlbar in 30 Tagen
Item1=

[Tfrm_main.re_fusstext_re_Lines]
Count=1
Item0=Fuss

[Tfrm_main.me_laender_Lines]
Count=2
Item0=Schweiz
Item1=Liechtenstein
)";

// The record that kAlteDatei must load into, field by field. Every field that
// persistierteEinstellungen() lists must be set here to a value other than its default, or the
// default check in alteDateiWirdGelesen fails for that key. The file's Left and Width keys have no
// field: they belong to the window, not the record.
TEinstellungen alteDateiErwartet()
{
    TEinstellungen e;
    e.markergruen = QStringLiteral("Paid");
    e.markerrot1 = QStringLiteral("Reminder 1");
    e.markerrot2 = QStringLiteral("Reminder 2");
    e.markerrot3 = QStringLiteral("Reminder 3");
    e.markerrot = QStringLiteral("Lost");
    e.markergelb = QStringLiteral("Other 1");
    e.markerblau = QStringLiteral("Other 2");
    e.markerneutral = QStringLiteral("None");
    e.drucker = QStringLiteral("TVX_PDF");
    e.papier = QStringLiteral("Letter");
    e.zufuhr = QStringLiteral("Tray 2");
    e.anzahl = 3;
    // In the file the path is quoted because it holds a space; INI reading by QSettings drops the
    // quotes, so the record sees the bare path.
    e.pdfAblage = QStringLiteral("/srv/Rechnungen PDF");
    e.betreff = QStringLiteral("Ihre Rechnung");
    e.mailtext = {QStringLiteral("Guten Tag"), QStringLiteral("anbei die Rechnung")};
    e.kopftextvorschlag = {QStringLiteral("Danke")};
    // The file's Item1 line is empty. It still counts as a line (Count=2), so the list keeps a
    // trailing empty string rather than ending after one entry.
    e.fusstextvorschlag = {QStringLiteral("Zahlbar in 30 Tagen"), QString()};
    e.fusstext = {QStringLiteral("Fuss")};
    e.mwstA = QStringLiteral("19");
    e.mwstB = QStringLiteral("7");
    e.mwstC = QStringLiteral("5");
    e.mwstD = QStringLiteral("2");
    e.bildEinsZuEins = true;
    e.periode = QStringLiteral("20240101");
    e.sprache = 1;
    e.layout = QStringLiteral("DIN 5008");
    e.gutschrifttext = QStringLiteral("Credit note no.");
    e.laender = {QStringLiteral("Schweiz"), QStringLiteral("Liechtenstein")};
    e.rappenrundung = true;
    e.girocode = true;
    e.erechnung = false;
    e.bearbeiter = QStringLiteral("Huber");
    e.firmenkopf = false;
    e.smtpVoranstellen = true;
    e.schluesselbund = true;
    e.ersterStart = false;
    e.waehrung = QStringLiteral("CHF");
    return e;
}

// Names the widget and hands back the same pointer with its own type, so a control is created and
// named in one expression. The names match the key prefixes in the store, e.g. ed_subject_re reads
// and writes Tfrm_main/ed_subject_re_Text.
template <class W> W *benannt(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

class TstEinstellungen : public QObject {
    Q_OBJECT
private slots:
    // QStandardPaths test mode sends standard locations to test folders, so nothing in the user's
    // real locations is read or changed.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void alteDateiWirdGelesen()
    {
        // The old file is written byte for byte and then opened as INI. Loading therefore has to
        // cope with the exact text the program has always produced, not with what QSettings would
        // write itself.
        QTemporaryDir tmp;
        const QString pfad = tmp.filePath(QStringLiteral("torvanex.conf"));
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kAlteDatei);
        f.close();
        QSettings st(pfad, QSettings::IniFormat);
        TEinstellungen e;
        e.laden(st);
        const TEinstellungen erwartet = alteDateiErwartet();
        // setting by setting, so a failure names it
        for (const EinstellungDef &d : persistierteEinstellungen()) {
            bool gleich = false, vorgabe = false;
            // d.feld is a variant of pointers to members of TEinstellungen, one alternative per
            // value type. The generic lambda reads that member from the loaded record, the
            // expected record and a fresh default record, whatever its type.
            std::visit(
                [&](auto feld) {
                    gleich = e.*feld == erwartet.*feld;
                    vorgabe = e.*feld == TEinstellungen().*feld;
                },
                d.feld);
            QVERIFY2(gleich, qPrintable(d.key()));
            // each value in the file differs from its default, so none was left unread
            QVERIFY2(!vorgabe, qPrintable(d.key()));
        }
        // After the key-by-key checks, the whole-record comparison also catches any difference
        // operator== sees in fields the loop does not visit.
        QVERIFY(e == erwartet);
    }

    // What the record writes reads back the same, under the same keys as ever,
    // and keys the record does not own (the window placement) stay.
    void rundreise()
    {
        // The inner scope destroys the writing QSettings, which flushes it to disk before a second
        // QSettings reads the same path.
        QTemporaryDir tmp;
        const QString pfad = tmp.filePath(QStringLiteral("r.conf"));
        {
            QSettings st(pfad, QSettings::IniFormat);
            // Written before speichern so the test can show that saving leaves keys the record
            // does not own untouched.
            st.setValue(QStringLiteral("Tfrm_main/Left"), 10);
            TEinstellungen e = alteDateiErwartet();
            // Leading and trailing spaces, umlauts and the INI-significant comma, semicolon and
            // equals sign. All must come back, with only the spaces trimmed.
            e.betreff = QStringLiteral("  Umlaute äöü, Komma; und = Zeichen  ");
            // An empty middle line checks that blank memo lines are stored and counted: Count
            // becomes 3, not 2.
            e.mailtext = {QStringLiteral("eins"), QString(), QStringLiteral("drei")};
            e.speichern(st);
        }
        QSettings st(pfad, QSettings::IniFormat);
        TEinstellungen e;
        e.laden(st);
        TEinstellungen erwartet = alteDateiErwartet();
        erwartet.betreff = QStringLiteral("Umlaute äöü, Komma; und = Zeichen"); // trimmed as always
        erwartet.mailtext = {QStringLiteral("eins"), QString(), QStringLiteral("drei")};
        QVERIFY(e == erwartet);
        // Compared as strings, because the old format stores check boxes as "1"/"0" and numbers as
        // plain text, not as QSettings' own typed form.
        QCOMPARE(st.value(QStringLiteral("Tfrm_main/cb_rappenrundung_Checked")).toString(),
                 QStringLiteral("1"));
        QCOMPARE(st.value(QStringLiteral("Tfrm_main/ed_anzahl_re_Value")).toString(), QStringLiteral("3"));
        QCOMPARE(st.value(QStringLiteral("Tfrm_main/rg_sprache_ItemIndex")).toString(), QStringLiteral("1"));
        QCOMPARE(st.value(QStringLiteral("Tfrm_main.me_body_re_Lines/Count")).toString(),
                 QStringLiteral("3"));
        QCOMPARE(st.value(QStringLiteral("Tfrm_main/Left")).toInt(), 10);

        // a fresh record over an empty store keeps the shipped defaults
        QSettings leer(tmp.filePath(QStringLiteral("leer.conf")), QSettings::IniFormat);
        // Every key is absent from the empty store, so each field must keep its built-in default
        // instead of turning empty or zero.
        TEinstellungen vorgabe;
        vorgabe.laden(leer);
        QVERIFY(vorgabe == TEinstellungen());
    }

    // A form's controls and the record move together, both ways; a control
    // created after the first binding is bound on the next display.
    void steuerelementeGebunden()
    {
        QTemporaryDir tmp;
        // Sends user-scope native settings into the temporary directory, so the organisation store
        // written below and read by restore stays inside the test.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path());
        QWidget form;
        auto *betreff = benannt(new QLineEdit(&form), "ed_subject_re");
        auto *rappen = benannt(new QCheckBox(&form), "cb_rappenrundung");
        auto *anzahl = benannt(new QSpinBox(&form), "ed_anzahl_re");
        // The maximum of 99 is what later clamps the record's value of 500.
        anzahl->setRange(1, 99);
        auto *laender = benannt(new QPlainTextEdit(&form), "me_laender");
        auto *drucker = benannt(new QComboBox(&form), "cb_drucker_re");
        drucker->addItems({QStringLiteral("Default"), QStringLiteral("TVX_PDF")});
        auto *sprache = benannt(new TRadioGroup(QString(), &form), "rg_sprache");
        sprache->setItems({QStringLiteral("Deutsch"), QStringLiteral("English")});
        {
            // Written and flushed in its own scope before restore reads the same organisation
            // store.
            QSettings st(FormStorage::organisation(), FormStorage::organisation());
            // Stored with surrounding spaces; restore must trim them, both in the control and in
            // the record.
            st.setValue(QStringLiteral("Tfrm_main/ed_subject_re_Text"), QStringLiteral(" Gespeichert "));
            st.setValue(QStringLiteral("Tfrm_main/cb_drucker_re_Text"), QStringLiteral("TVX_PDF"));
            st.setValue(QStringLiteral("Tfrm_main/rg_sprache_ItemIndex"), QStringLiteral("1"));
        }
        TEinstellungen e;
        FormStorage speicher(&form, e);
        // restore fills the controls and the record from the store. me_laender has no key there,
        // so its control shows the record's default lines, as the check of laender confirms.
        speicher.restore();
        QCOMPARE(betreff->text(), QStringLiteral("Gespeichert"));
        QCOMPARE(drucker->currentText(), QStringLiteral("TVX_PDF"));
        QCOMPARE(sprache->itemIndex(), 1);
        QCOMPARE(laender->toPlainText().split(QLatin1Char('\n')), TEinstellungen().laender);
        QCOMPARE(e.betreff, QStringLiteral("Gespeichert"));

        // the user edits: the record follows at once
        betreff->setText(QStringLiteral("Neu"));
        rappen->setChecked(true);
        anzahl->setValue(4);
        laender->setPlainText(QStringLiteral("A\nB"));
        // Index 0 is "Default", so the record's printer becomes that item's text.
        drucker->setCurrentIndex(0);
        sprache->setItemIndex(0);
        QCOMPARE(e.betreff, QStringLiteral("Neu"));
        QVERIFY(e.rappenrundung);
        QCOMPARE(e.anzahl, 4);
        QCOMPARE(e.laender, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(e.drucker, QStringLiteral("Default"));
        QCOMPARE(e.sprache, 0);

        // code changes the record: the controls show it, a late control included;
        // a value a control cannot hold reads back as the control shows it
        auto *legende = benannt(new QLineEdit(&form), "ed_markergruen");
        e.markergruen = QStringLiteral("Bezahlt!");
        // A printer name that is not among the combo's items still has to appear as its current
        // text.
        e.drucker = QStringLiteral("Neuer Drucker");
        // 500 is above the spin box's maximum of 99. The control shows 99, and the record is set
        // back to 99 so that it agrees with what is shown.
        e.anzahl = 500;
        speicher.anzeigen();
        QCOMPARE(legende->text(), QStringLiteral("Bezahlt!"));
        QCOMPARE(drucker->currentText(), QStringLiteral("Neuer Drucker"));
        QCOMPARE(anzahl->value(), 99);
        QCOMPARE(e.anzahl, 99);
        // Typing into the late control now updates the record, which proves anzeigen bound it and
        // did not just copy the value once.
        legende->setText(QStringLiteral("Paid"));
        QCOMPARE(e.markergruen, QStringLiteral("Paid"));

        speicher.save();
        QSettings st(FormStorage::organisation(), FormStorage::organisation());
        QCOMPARE(st.value(QStringLiteral("Tfrm_main/ed_markergruen_Text")).toString(),
                 QStringLiteral("Paid"));
        QCOMPARE(st.value(QStringLiteral("Tfrm_main/cb_rappenrundung_Checked")).toString(),
                 QStringLiteral("1"));
        // The memo holds "A\nB", stored as two counted lines.
        QCOMPARE(st.value(QStringLiteral("Tfrm_main.me_laender_Lines/Count")).toString(),
                 QStringLiteral("2"));
    }

    // The capture tab on a bare page, the settings in a record of its own: an
    // invoice issued by "Email " is computed with the record's VAT rate and
    // Swiss rounding, named in the record's language and mailed with its texts.
    void ausstellenOhneHauptfenster()
    {
        // A fixed German locale makes number entry and formatting independent of the machine
        // running the test.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TestProgrammordner ordner(TestProgrammordner::Daten::Testdaten,
                                  TestProgrammordner::Modul::NichtOeffnen);
        // txt() reads from this repository while the test runs; the pointer is cleared at the end,
        // before strings goes out of scope.
        Tfrm_strings strings;
        frm_strings = &strings;
        setProgrammordner(ordner.ordner());
        Sprache::setProgramFolder(ordner.ordner());
        // Records every dialog instead of showing it; the test requires that none appeared.
        ScopedScriptedDialogs dialoge;
        Tdm_datenbank dm;
        dm.VerbindungenOeffnen(ordner.ordner());
        Tdm_rechnungen rechnungen;
        rechnungen.bericht.layoutLaden(ordner.pfad(QStringLiteral("Reports/Rechnung.rtm")));
        // Globals the capture reads directly, set here because no main window sets them.
        AktuelleFirma = 1;
        MwStKuerzel = QStringLiteral("MwSt");
        ZweiDurchlaeufe = true;
        // Price 10.12 and VAT code 1 on both article and customer. The line is then taxed at the
        // record's mwstA, 10 %, which is what the expected total 11.10 requires.
        execSql(dm.Datenbank_Verbindung.db(),
                QStringLiteral("update Artikelstamm set Preis1 = 10.12, MWST = 1 where Artikel = 'IT300'"));
        execSql(dm.Datenbank_Verbindung.db(),
                QStringLiteral("update Kundenstamm set MWST = 1 where Kunde = 1"));

        // The test environment's record stands in for the main window's settings. Only the fields
        // the checks below depend on differ from their defaults.
        TTestumgebung umgebung;
        umgebung.werte.mwstA = QStringLiteral("10");
        umgebung.werte.rappenrundung = true;
        // Language 1 makes the document name start with "InvoiceNr_", as checked below.
        umgebung.werte.sprache = 1;
        umgebung.werte.betreff = QStringLiteral("Ihre Rechnung");
        umgebung.werte.mailtext = {QStringLiteral("Guten Tag"), QStringLiteral("anbei")};
        QWidget seite;
        seite.resize(1200, 800);
        // the real document into the e-mail folder; the hand-over is recorded
        struct Ausstellung : TRechnungsausstellung {
            using TRechnungsausstellung::TRechnungsausstellung;
            QString betreff, text;
            QStringList dateien;
            void rechnungMailen(int, int, const QString &b, const QStringList &d, const QString &t) override
            {
                betreff = b;
                dateien = d;
                text = t;
            }
        };
        EInvoice::Ausgabe erechnungen;
        Ausstellung ausstellung(erechnungen);
        // References taken now, so the captured values can be read after the click without going
        // through ausstellung each time.
        const QString &betreff = ausstellung.betreff, &text = ausstellung.text;
        const QStringList &dateien = ausstellung.dateien;
        // Parented to the page, yet deleted explicitly at the end, while the repository and
        // program folders are still set.
        auto *e = new TErfassung(&seite, umgebung, ausstellung);
        seite.show();
        // Focus checks and clicks need a shown, exposed window.
        QVERIFY(QTest::qWaitForWindowExposed(&seite));
        e->PickerAufbauen();

        // Taken before the invoice is issued; it is the number the test expects the invoice to
        // get, and it is used in the query and the file name below.
        const int nummer = RechnungsnummerErmitteln(1, 20120101);
        QTest::keyClicks(e->ed_kunde_re, QStringLiteral("1"));
        QTest::mouseClick(e->btn_kopfok_stammkunde_re, Qt::LeftButton);
        QVERIFY(e->pnl_details_re->isEnabled());
        // Focus moves asynchronously after the header is confirmed, so the check waits for it.
        QTRY_VERIFY(e->ed_artikel_re->hasFocus());
        QTest::keyClicks(e->ed_artikel_re, QStringLiteral("IT300"));
        QTest::keyClick(e->ed_artikel_re, Qt::Key_Tab);
        QTRY_VERIFY(e->ed_menge_re->hasFocus());
        // Selecting first makes the typed "1" replace any prefilled quantity instead of being
        // appended to it.
        e->ed_menge_re->selectAll();
        QTest::keyClicks(e->ed_menge_re, QStringLiteral("1"));
        QTest::keyClick(e->ed_menge_re, Qt::Key_Tab);
        QTest::mouseClick(e->btn_rechnung_mailen, Qt::LeftButton);
        // Lets queued work from the click run before the results are checked.
        QApplication::processEvents();

        // Joins the texts of any dialog that appeared into the failure message.
        QVERIFY2(dialoge.texts().isEmpty(), qPrintable(dialoge.texts().join('|')));
        // 10.12 + 10 % VAT 1.01 -> 1.00 in Rappen; 11.12 -> 11.10
        QCOMPARE(TestProgrammordner::wert(dm.Datenbank_Verbindung.db(),
                                          QStringLiteral("select max(Rechnungsbetrag) from Artikelpositionen "
                                                         "where Periode_re = 20120101 and Rechnung_nr = :n"),
                                          {{QStringLiteral("n"), nummer}})
                     .toDouble(),
                 11.10);
        QCOMPARE(betreff, QStringLiteral("Ihre Rechnung"));
        // The record's two mail lines are joined with CRLF.
        QCOMPARE(text, QStringLiteral("Guten Tag\r\nanbei"));
        QCOMPARE(dateien.size(), 1);
        QVERIFY2(dateien.first().endsWith(QStringLiteral("/InvoiceNr_%1.pdf").arg(nummer)),
                 qPrintable(dateien.first()));

        delete e;
        frm_strings = nullptr;
        Sprache::setProgramFolder({});
        setProgrammordner({});
    }
};

QTEST_MAIN(TstEinstellungen)
#include "tst_einstellungen.moc"
