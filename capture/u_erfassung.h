#pragma once
// The capture tab "Erfassung": invoice header (customer, date, header and closing
// texts), the position panel over the local capture table, the position grid,
// the footer, and the customer and article pickers on the left.
//
// TErfassung builds its controls under the tab page it is given, with the
// component names the language files use (section "Main"), and carries the
// tab's event handlers as methods. What it needs from the rest of the program
// (the settings, the text dialogs, the master-data windows) comes in as a
// TErfassungsumgebung, the document and mail hand-over of issuing and the
// preview as a TAusstellung, both when it is created. The application's wiring
// (verdrahten) makes it under the main window's tab and has the main window call
// PickerAufbauen once the databases are open and PickerOeffnen on each visit.
//
// Hand-overs from the master-data windows (they call these; `erfassung` is the
// one instance):
//   - customer window "Kunde übergeben":  erfassung->KundeUebernehmen(kunde, name)
//     (returns false and says why while a capture is running: the customer of a
//     capture cannot change);
//   - article window "Artikel übergeben": erfassung->ArtikelUebernehmen(artikel, name)
//     (focus to the article field, row into edit, number and name written; the
//     article field's exit resolves it).
// The windows are opened through the environment's kundenfensterZeigen /
// artikelfensterZeigen, which receive the trimmed number to move to (possibly
// empty); a failed move is the window's to ignore.
//
// The issuing code ("Drucken", "Email ") works on tbl_rechnungerfassen and calls
// ErfassungBeenden, KopfFreigeben and the public controls.

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "capture/u_geld.h"
#include "platform/dataset/datagrid.h"

class Dataset;
struct TEinstellungen;
class TAusstellung;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

// A data grid whose column titles the language loader can set by column.
class TTitelGrid : public DataGrid {
    Q_OBJECT
public:
    using DataGrid::DataGrid;
    Q_INVOKABLE void setColumnTitle(int column, const QString &title);
};

// What the capture tab uses of the rest of the program. The application
// implements it over its windows; a test implements it over its own stand-ins.
class TErfassungsumgebung {
public:
    virtual ~TErfassungsumgebung() = default;
    virtual const TEinstellungen &einstellungen() const = 0;
    // Header text dialog, modal, with the caption, the transfer button's caption
    // and the lines to edit; the transferred lines, nothing when closed without.
    virtual std::optional<QStringList> kopftextBearbeiten(const QString &caption, const QString &uebergabe,
                                                          const QStringList &zeilen) = 0;
    // Text entry dialog on the current position's rich text (field name given).
    virtual void zusatztextBearbeiten(Dataset *positionen, const QString &feld) = 0;
    // Customer / article window in hand-over mode, moved to the given number.
    virtual void kundenfensterZeigen(const QString &kunde) = 0;
    virtual void artikelfensterZeigen(const QString &artikel) = 0;
};

class TErfassung : public QObject {
    Q_OBJECT
public:
    // Builds the tab's controls under the page. Environment and issuing outlive the tab.
    TErfassung(QWidget *ts_erfassung, TErfassungsumgebung &umgebung, TAusstellung &ausstellung);
    ~TErfassung() override;

    QWidget *seite() const { return m_seite; }

    // ---- header ------------------------------------------------------------
    QFrame *pnl_kopf_re = nullptr;
    QLabel *le_1 = nullptr;
    QLineEdit *ed_kunde_re = nullptr;
    QLabel *ed_kunde_re_name = nullptr;
    QPushButton *btn_neuerkunde = nullptr;
    QPushButton *btn_kopfok_stammkunde_re = nullptr;
    QDateEdit *ed_datum_re = nullptr;
    QPlainTextEdit *re_kopftext_re = nullptr; // hidden
    QPlainTextEdit *re_fusstext_re = nullptr; // hidden
    QLineEdit *ed_periode_re = nullptr;       // hidden

    // ---- position panel ------------------------------------------------------
    QFrame *pnl_details_re = nullptr;
    QLabel *le_2 = nullptr, *le_3 = nullptr, *le_4 = nullptr, *le_5 = nullptr, *le_6 = nullptr,
           *le_7 = nullptr, *le_8 = nullptr, *le_9 = nullptr;
    QLineEdit *ed_artikel_re = nullptr;
    QLineEdit *ed_artikel_re_name = nullptr;
    QLineEdit *ed_menge_re = nullptr;
    QLineEdit *DBEdit1 = nullptr; // unit
    QComboBox *ed_einzelpreis_re = nullptr;
    QLineEdit *ed_rabatt_re = nullptr;
    QLineEdit *DBEdit2 = nullptr; // line amount, read-only
    QLineEdit *ed_text_re = nullptr;
    QLabel *DBText1 = nullptr; // Info
    QPushButton *btn_neueposition = nullptr;
    QPushButton *btn_zusatz_re = nullptr;
    QPushButton *btn_artikelstamm_re = nullptr;
    TTitelGrid *gr_artikelpositionen_re = nullptr;
    // Running totals of the positions, computed as the document computes them.
    QLabel *lbl_summen_re = nullptr;

    // ---- footer ----------------------------------------------------------------
    QFrame *pnl_fuss_re = nullptr;
    QPushButton *btn_rechnungdrucken = nullptr;
    QPushButton *btn_rechnung_mailen = nullptr;
    QPushButton *btn_re_vorschau = nullptr;
    QPushButton *btn_cancel_re = nullptr;
    QPushButton *btn_kopftext_re = nullptr;
    QPushButton *btn_fusstext_re = nullptr;
    QPushButton *btn_position_loeschen = nullptr;
    QProgressBar *pb_re = nullptr;

    // ---- pickers -----------------------------------------------------------------
    QFrame *pnl_picker_re = nullptr;
    QFrame *pnl_trenner_re = nullptr; // the navy separator
    QLabel *le_10 = nullptr, *le_11 = nullptr, *le_12 = nullptr, *le_13 = nullptr;
    QComboBox *ed_kundengruppe_re = nullptr;
    QLineEdit *ed_kundensuche_re = nullptr;
    TTitelGrid *gr_kunden_re = nullptr;
    QComboBox *ed_artikelgruppe_re = nullptr;
    QLineEdit *ed_artikelsuche_re = nullptr;
    TTitelGrid *gr_artikeln_re = nullptr;

    // ---- data ------------------------------------------------------------------------
    // The capture table (local Artikelpositionen); ds_positionen in the windows'
    // terms: the position panel and grid are bound to it.
    Dataset *tbl_rechnungerfassen = nullptr;
    Dataset *mt_kundengruppen = nullptr;
    Dataset *qry_kunden = nullptr;
    Dataset *mt_artikelgruppen = nullptr;
    Dataset *qry_artikeln = nullptr;

    static const QString SQL_qry_rechnungerfassen_loeschen;
    static const QString SQL_qry_kunden;
    static const QString SQL_qry_artikeln;

    const TEinstellungen &einstellungen() const { return m_umgebung.einstellungen(); }

signals:
    // The stored invoice's document reached the printer or the mail program.
    void zugestellt(int rechnung_nr, bool email);

public:
    // ---- header (handlers) -------------------------------------------------------------
    void btn_kopfok_stammkunde_reClick();
    void ed_kunde_reEnter();
    void ed_kunde_reExit();
    void ed_kunde_reChange();
    void btn_neuerkundeClick();
    void btn_kopftext_reClick();
    void btn_fusstext_reClick();
    void btn_cancel_reClick();

    void KopfFreigeben();
    void KopfSperren();
    void ErfassungBeenden();
    bool imKopfmodus() const;

    // ---- capture table events ------------------------------------------------------------
    void tbl_rechnungerfassenNewRecord(Dataset &ds);
    void tbl_rechnungerfassenBeforePost(Dataset &ds);
    void tbl_rechnungerfassenAfterScroll(Dataset &ds);

    // ---- positions (handlers) -------------------------------------------------------------
    void ed_artikel_reEnter();
    void ed_artikel_reExit();
    void ed_artikel_reKeyDown(int key);
    void ed_menge_reEnter();
    void ed_menge_reExit();
    void ed_einzelpreis_reExit();
    void ed_rabatt_reExit();
    void btn_neuepositionClick();
    void btn_zusatz_reClick();
    void btn_artikelstamm_reClick();
    // Deletes the current position after asking (the grid's Delete key too).
    void PositionLoeschen();

    double PositionsbetragBerechnen() const;
    // The totals of the stored positions as the document will print them
    // (line amounts, VAT classes of the articles, the customer's VAT duty,
    // Swiss rounding) and the line below the grid that shows them.
    TRechnungssummen Summen() const;
    void SummenZeigen();
    void PreisauswahlFuellen(const QString &artikel);
    void TabfolgeEinschraenken();
    void TabfolgeErweitern();

    // ---- pickers ------------------------------------------------------------------------
    void PickerAufbauen(); // at start-up, once the databases are open
    void PickerOeffnen();  // visit of the tab: close and reopen both picker queries
    void ed_kundengruppe_reCloseUp();
    void ed_artikelgruppe_reCloseUp();
    void ed_kundensuche_reChange();
    void ed_artikelsuche_reChange();
    void gr_kunden_reDblClick();
    void gr_artikeln_reDblClick();

    // ---- hand-overs ----------------------------------------------------------------------
    bool KundeUebernehmen(const QString &kunde, const QString &name);
    void ArtikelUebernehmen(const QString &artikel, const QString &name);

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void bauen();
    void bauenKopf(QWidget *parent);
    void bauenDetails(QWidget *parent);
    void bauenFuss(QWidget *parent);
    void bauenPicker(QWidget *parent);
    void binden();
    void verbinden();
    void verbindenPicker();
    void beobachten(QWidget *w);
    void betreten(QWidget *feld);
    void verlassen(QWidget *feld);
    QWidget *feldVon(QObject *obj) const;
    void fokusAuf(QWidget *w);
    bool bearbeitet() const;
    void mengenregel();
    void betragBuchen();
    void kopftextBearbeiten(const char *caption, const char *uebergabe, QPlainTextEdit *ziel);
    void gruppeGewaehlt(QComboBox *combo, Dataset *gruppen, Dataset *picker, const char *von, const char *bis,
                        const char *nummernfeld);
    void gruppenFuellen(QComboBox *combo, Dataset *gruppen, const char *nummer, const char *name);
    void sucheSetzen(Dataset *picker, const QString &text);
    void gruppenAbfrageAufbauen(QComboBox *combo, Dataset *gruppen, const char *tabelle, const char *nummer,
                                const char *name);

    QWidget *m_seite = nullptr;
    TErfassungsumgebung &m_umgebung;
    TAusstellung &m_ausstellung;
    bool m_mwstFaehig = true;   // the captured customer pays VAT
    QSet<QWidget *> m_betreten; // fields whose enter handler ran
};

// The capture tab of the main window (nullptr before it is built).
extern TErfassung *erfassung;
