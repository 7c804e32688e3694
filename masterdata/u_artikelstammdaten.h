#pragma once
// The article window: the articles (shared by every company) and the article
// groups. One modeless window for the life of the process, shown and hidden.
//
// Opened from the main window as a plain editor (btn_uebergeben hidden), or
// from the capture ("Artikel erstellen", F5 in the article field) with
// btn_uebergeben shown and Ansteuern(number) moving it to the article typed
// there. "Artikel übergeben" hands the article to the capture
// (TErfassung::ArtikelUebernehmen) and closes the window.
#include "masterdata/u_stammfenster.h"

#include <QHash>
#include <QVariant>

class QPlainTextEdit;
class QTextEdit;
class TRichTextToolbar;

struct TEinstellungen;

class Tfrm_artikelstammdaten : public TStammfenster {
    Q_OBJECT
public:
    // The settings (VAT rates, countries) outlive the window.
    explicit Tfrm_artikelstammdaten(const TEinstellungen &einstellungen, QWidget *parent = nullptr);
    ~Tfrm_artikelstammdaten() override;

    // ---- controls --------------------------------------------------------------
    QWidget *ts_bild = nullptr, *ts_einstellungen = nullptr;

    QLineEdit *ed_artikel = nullptr, *ed_name_ar = nullptr;
    TRichTextToolbar *tb_beschreibung = nullptr;
    QTextEdit *me_anschrift_firma = nullptr; // the description Beschreibung_AR
    QComboBox *cb_einheit = nullptr, *cb_mwst = nullptr;
    QLineEdit *ed_preis1 = nullptr, *ed_preis2 = nullptr, *ed_preis3 = nullptr;
    QLineEdit *ed_bildpfad = nullptr;
    QPushButton *btn_bildpfad = nullptr;
    QLabel *img_bild = nullptr;
    QCheckBox *cb_bild = nullptr;
    QPlainTextEdit *me_einheiten = nullptr;

    // the articles, as the rest of the program calls them
    Dataset *&tbl_artikeln = tbl_daten;

    static QStringList Einheitenvorgabe();

    // ---- handlers ------------------------------------------------------------------
    Q_INVOKABLE void Ansteuern(const QString &artikel); // a failed locate is ignored
    void btn_uebergebenClick();
    void btn_bildpfadClick();
    void MwstListeFuellen();
    void BildAktualisieren();

    // Filter text for a group and search text; empty: no filter.
    static QString Filtertext(int gruppe, const QString &suchtext);
    // The log text of a post: stored and new values of prices and group.
    static QString Aenderungstext(const QString &artikel, const QHash<QString, QVariant> &alt,
                                  const QHash<QString, QVariant> &neu);

protected:
    void resizeEvent(QResizeEvent *e) override;

    QWidget *datenseiteBauen() override;
    void datengitterEinrichten() override;
    void bindenEigene() override;
    void neueZeile(Dataset &ds) override;
    QString filter(int gruppe, const QString &suchtext) const override;
    void vorOeffnen() override;
    void nachOeffnen() override;
    Dataset *picker() const override;
    void einstellungenLadenEigene(const TFensterSpeicher &s) override;
    void einstellungenSpeichernEigene(const TFensterSpeicher &s) override;

private:
    const TEinstellungen &m_einstellungen;
    void aenderungProtokollieren(Dataset &ds);

    ComboBoxBinding *m_mwstBindung = nullptr;
    ComboBoxBinding *m_einheitBindung = nullptr;
    QHash<QString, QVariant> m_gespeichert; // prices and group as stored, before an edit
};

extern Tfrm_artikelstammdaten *frm_artikelstammdaten;
