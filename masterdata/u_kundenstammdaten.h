#pragma once
// The customer window: the customers of the current company, the customer
// groups and the issued invoices of a customer. One modeless window for the
// life of the process, shown and hidden.
//
// Opened from the main window as a plain editor (btn_uebergeben hidden), or
// from the capture with btn_uebergeben shown and Ansteuern(number) moving it to
// the customer typed there. "Kunde übergeben" hands the customer to the capture
// (TErfassung::KundeUebernehmen) and closes the window.
//
// "Rechnung Vorschau" shows the selected invoice through the TRechnungsanzeige
// given at construction: the output library builds on this one, so the
// application passes the output routine's, tests pass their own.
#include "masterdata/u_stammfenster.h"

class QFrame;
class QPlainTextEdit;

struct TEinstellungen;

// Shows an issued invoice on screen.
class TRechnungsanzeige {
public:
    virtual ~TRechnungsanzeige() = default;
    virtual void rechnungZeigen(int firma, int periode, int nummer) = 0;
};

class Tfrm_kundenstammdaten : public TStammfenster {
    Q_OBJECT
public:
    // The settings (VAT rates, countries) and the invoice display outlive the window.
    Tfrm_kundenstammdaten(const TEinstellungen &einstellungen, TRechnungsanzeige &anzeige,
                          QWidget *parent = nullptr);
    ~Tfrm_kundenstammdaten() override;

    // the issued invoices of the current customer
    Dataset *qry_rechnungen_uebersicht = nullptr;
    static const QString SQL_qry_letzte_kundennummer;
    static const QString SQL_qry_rechnungen_uebersicht;

    // ---- controls --------------------------------------------------------------
    QWidget *ts_rechnungen = nullptr;
    QWidget *ts_zusaetzliches = nullptr;
    QTabWidget *pc_rechnungen = nullptr;
    QWidget *ts_artikelpositionen = nullptr;
    DataGrid *gr_rechnungen = nullptr;

    QLineEdit *ed_kunde = nullptr, *ed_name_ku = nullptr, *ed_zusatzname_ku = nullptr,
              *ed_strasse_hnr = nullptr, *ed_plz = nullptr, *ed_ort = nullptr, *ed_telefonprivat = nullptr,
              *ed_telefonfirma = nullptr, *ed_mobiltelefon = nullptr, *ed_faxnummer = nullptr,
              *ed_email1 = nullptr, *ed_homepage = nullptr;
    QComboBox *cb_land = nullptr;
    QPushButton *btn_email = nullptr, *btn_homepage = nullptr;
    QCheckBox *cb_mwst = nullptr;
    QLineEdit *ed_steuernummer = nullptr, *ed_uidnummer = nullptr;
    QLineEdit *ed_kaeuferreferenz = nullptr; // buyer reference of e-invoices ("Leitweg-ID")
    QPlainTextEdit *me_anmerkung = nullptr;

    QPushButton *btn_rechnung_vorschau = nullptr;

    // the customers and their grid, as the rest of the program calls them
    Dataset *&tbl_kunden = tbl_daten;
    DataGrid *&gr_kunden = gr_daten;

    // ---- handlers ------------------------------------------------------------------
    Q_INVOKABLE void Ansteuern(const QString &kunde); // a failed locate is ignored
    void btn_uebergebenClick();
    void btn_emailClick();
    void btn_homepageClick();
    void btn_rechnung_vorschauClick();

    // The filter text of the search for the current group and the given text.
    static QString Filtertext(int gruppe, const QString &suchtext, int firma);

protected:
    QWidget *datenseiteBauen() override;
    void seitenErgaenzen() override;
    void datengitterEinrichten() override;
    void bindenEigene() override;
    void neueZeile(Dataset &ds) override;
    QString filter(int gruppe, const QString &suchtext) const override;
    void neueNummer() override;
    QList<Dataset *> weitereDatenmengen() const override;
    void vorOeffnen() override;
    Dataset *picker() const override;
    void andereSeiteGezeigt() override;
    void seiteVerlassen() override;

private:
    const TEinstellungen &m_einstellungen;
    TRechnungsanzeige &m_anzeige;
    QWidget *bauenRechnungenSeite();
    void rechnungenNachfuehren();

    ComboBoxBinding *m_landBindung = nullptr;
};

extern Tfrm_kundenstammdaten *frm_kundenstammdaten;
