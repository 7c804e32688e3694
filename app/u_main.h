#pragma once
#include <QMainWindow>

#include "services/u_einstellungen.h"

#include <memory>

class QCheckBox;
class QBoxLayout;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
struct TDatenbankWahl;
class QSpinBox;
class QTabWidget;
class QTimer;
class QWidget;
class TRadioGroup;
class TRichTextToolbar;
class Dataset;
class QTextEdit;
class FormStorage;
class ComboBoxBinding;

// What the main window asks of the parts other folders build into its tabs.
// verdrahten() creates the window together with them, so every call has a receiver.
class THauptfensterTeile {
public:
    virtual ~THauptfensterTeile() = default;
    virtual void ersterStartSprache() = 0; // the user's language, into rg_sprache
    virtual void pickerAufbauen() = 0;     // the databases are open: fill the capture's pickers
    virtual void erfassungGezeigt() = 0;   // reopen qry_kunden and qry_artikeln
    virtual void uebersichtGezeigt() = 0;  // open the overview
};

// The main window: five tabs, the footer bar, the start-up and shut-down
// sequences, the keyboard rules and the persisted settings.
class Tfrm_main : public QMainWindow {
    Q_OBJECT
public:
    // teile: the capture and overview built into the tabs, alive as long as the window
    explicit Tfrm_main(THauptfensterTeile &teile, QWidget *parent = nullptr);
    ~Tfrm_main() override;

    // Footer and tabs
    QLabel *le_14 = nullptr;
    QLabel *le_15 = nullptr;
    QLabel *lbl_status = nullptr; // what the last action did, for a few seconds
    QPushButton *btn_hilfe = nullptr;
    QPushButton *btn_close = nullptr;
    QTabWidget *pc_main = nullptr;
    QWidget *ts_erfassung = nullptr;
    QWidget *ts_uebersicht = nullptr;
    QWidget *ts_artikel = nullptr;
    QWidget *ts_einstellungen = nullptr;
    QWidget *ts_druck = nullptr;

    // "Artikel && Kunden"
    QPushButton *btn_artikel = nullptr;
    QPushButton *btn_kunden = nullptr;
    QPushButton *btn_datenbankleeren = nullptr;
    QFrame *pnl_sql = nullptr;

    // "Einstellungen"
    QComboBox *cb_drucker_re = nullptr;
    QComboBox *cb_papier_re = nullptr;
    QComboBox *cb_zufuhr_re = nullptr;
    QSpinBox *ed_anzahl_re = nullptr;
    QComboBox *cb_layout_re = nullptr; // invoice layout: the standard one or DIN 5008 for window envelopes
    QComboBox *ed_waehrung = nullptr;
    TRadioGroup *rg_sprache = nullptr;
    QLineEdit *ed_mwst_a = nullptr;
    QLineEdit *ed_mwst_b = nullptr;
    QLineEdit *ed_mwst_c = nullptr;
    QLineEdit *ed_mwst_d = nullptr;
    QPlainTextEdit *me_laender = nullptr;
    QCheckBox *cb_rappenrundung = nullptr;
    QCheckBox *cb_girocode = nullptr; // EPC QR code on every EUR invoice, not only for payment-slip customers
    QLineEdit *ed_pdf_ablage_faktura = nullptr;
    QPushButton *btn_pdf_ablage_faktura = nullptr;
    QPushButton *btn_kennwortaendern = nullptr;
    QCheckBox *cb_schluesselbund = nullptr;
    // where the main database lives (read at start-up, in effect at the next start)
    QRadioButton *rb_datenbank_datei = nullptr;
    QRadioButton *rb_datenbank_server = nullptr;
    QLineEdit *ed_db_host = nullptr;
    QSpinBox *ed_db_port = nullptr;
    QLineEdit *ed_db_name = nullptr;
    QLineEdit *ed_db_benutzer = nullptr;
    QPushButton *btn_verbindungtesten = nullptr;
    QLabel *lbl_verbindung = nullptr;
    QLineEdit *ed_subject_re = nullptr;
    QPlainTextEdit *me_body_re = nullptr;
    QCheckBox *cb_gsmtpvoranstellen = nullptr;
    QCheckBox *cb_erechnung = nullptr; // embed the e-invoice in PDF files

    // "Druckbild": the company record and the persisted texts
    QLabel *lbl_absender = nullptr;
    QTextEdit *me_anschrift_firma = nullptr;
    TRichTextToolbar *FormatBar = nullptr;
    QLineEdit *DBEdit3 = nullptr;
    QLineEdit *ed_file = nullptr;
    QPlainTextEdit *ed_fuss1_d = nullptr, *ed_fuss2_d = nullptr, *ed_fuss3_d = nullptr, *ed_fuss4_d = nullptr;
    Dataset *tbl_firmen = nullptr;
    QPlainTextEdit *re_kopftextvorschlag_re = nullptr;
    QPlainTextEdit *re_fusstextvorschlag_re = nullptr;
    QLineEdit *ed_gutschrifttext_re = nullptr;
    QCheckBox *cb_bildeinszueins = nullptr;
    QLineEdit *ed_bearbeiter_re = nullptr;
    QCheckBox *cb_firmenkopf_re = nullptr;
    // "E-Rechnung": the company data electronic invoices require, bound to Firmenstamm
    QGroupBox *gb_erechnung = nullptr;
    QLineEdit *ed_strasse_fi = nullptr, *ed_plz_fi = nullptr, *ed_ort_fi = nullptr;
    QComboBox *cb_land_fi = nullptr;
    QLineEdit *ed_ustidnr_fi = nullptr, *ed_steuernummer_fi = nullptr, *ed_kontakt_fi = nullptr,
              *ed_telefon_fi = nullptr, *ed_email_fi = nullptr, *ed_iban_fi = nullptr, *ed_bic_fi = nullptr;

    // Controls of the capture and overview tabs, set by the wiring once those
    // tabs exist (null before); the settings among them are bound at start-up.
    QLineEdit *ed_markergruen = nullptr, *ed_markerrot1 = nullptr, *ed_markerrot2 = nullptr,
              *ed_markerrot3 = nullptr, *ed_markerrot = nullptr, *ed_markergelb = nullptr,
              *ed_markerblau = nullptr, *ed_markerneutral = nullptr;
    QLineEdit *ed_periode_re = nullptr;
    QPlainTextEdit *re_fusstext_re = nullptr;
    QDateEdit *ed_datum_re = nullptr;

    // The settings record, kept in step with the controls of the settings tabs.
    const TEinstellungen &einstellungen() const { return m_einstellungen; }
    // Changes the record in code and shows the result in the controls.
    template <class F> void einstellungenAendern(F &&aendern)
    {
        aendern(m_einstellungen);
        einstellungenAnzeigen();
    }
    void einstellungenAnzeigen();

    // Keyboard: a multi-line field in which Enter breaks the line
    static bool istMehrzeiligesFeld(const QString &name);
    bool keyPreview() const { return m_keyPreview; }

    // Shows a text in the footer's status line for some seconds.
    void Statusmeldung(const QString &text, int millisekunden = 8000);

    void FormShow();  // the start-up sequence
    void FormClose(); // the shut-down sequence
    void pc_mainChange();
    void btn_hilfeClick();
    void cb_drucker_reChange();
    void rg_spracheClick(int index);
    void FormStorage1RestorePlacement();
    void ed_fileButtonClick();
    void tbl_firmenOeffnen();
    static void tbl_firmenBeforeClose(Dataset &d);
    void ErsterStartVorgaben(int sprache);
    QString HilfeDatei() const;

    bool startupFailed() const { return m_startupFailed; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void buildFooter(QWidget *central);
    void buildArtikelTab();
    void buildEinstellungenTab();
    // the database choice as the settings tab shows it
    TDatenbankWahl datenbankWahlAusFenster() const;
    void VerbindungTesten(); // "Verbindung testen": asks the password, tries the server
    void buildDruckTab();
    void fillPrinterLists();

    void buildERechnungGruppe(QBoxLayout *ziel);

    THauptfensterTeile &m_teile;
    TEinstellungen m_einstellungen;
    FormStorage *m_storage = nullptr;
    ComboBoxBinding *m_landFiBindung = nullptr;
    bool m_shown = false;
    bool m_closed = false;
    bool m_keyPreview = true;
    bool m_startupFailed = false;
    bool m_druckerFuellen = false;
    QTimer *m_statusUhr = nullptr;
};

extern Tfrm_main *frm_main;

class TErfassung;
class TErfassungsumgebung;
class TAusstellung;
class TERechnungen;
class TRechnungsanzeige;

// The first start's language choice, made before anything is shown in a language.
class TSprachwahl {
public:
    virtual ~TSprachwahl() = default;
    virtual void ersterStart(Tfrm_main &m) = 0; // sets m.rg_sprache to the choice
};

// What verdrahten connects the windows to in place of the program's own parts: a
// test passes its doubles; an unset member stays the program's.
struct TVerdrahtung {
    TErfassungsumgebung *umgebung = nullptr; // settings, text dialogs, master-data windows
    TAusstellung *ausstellung = nullptr;     // issuing's document, mail and preview
    TERechnungen *erechnungen = nullptr;     // Factur-X and XRechnung
    TSprachwahl *sprachwahl = nullptr;       // frm_land
};

// The main window with the parts built into it.
struct THauptfenster {
    std::unique_ptr<Tfrm_main> main;
    TErfassung *erfassung = nullptr; // the capture tab, owned by main
    // the customer window's "Rechnung Vorschau", owned by main
    TRechnungsanzeige *rechnungsanzeige = nullptr;
};
// Creates the main window with the capture and overview tabs and connects its
// buttons; main() and the tests on the main window build it this way.
THauptfenster verdrahten(const TVerdrahtung &ersatz = {});
