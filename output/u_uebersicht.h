#pragma once
// The overview tab "Übersicht": the issued invoices of the current company, one
// line per invoice, newest first, with colour markers, preview and reprint, PDF
// filing, e-mail and cancellation.
//
// TUebersicht builds its controls under the tab page with the component names
// the language files use and carries the tab's handlers. The application's
// wiring makes it under the main window's tab and calls Oeffnen whenever the tab
// becomes active.
// The legend edits ed_markergruen … ed_markerneutral are settings: the main
// window binds them to its settings record once they exist.
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QVariant>

class Dataset;
class DataGrid;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlDatabase;
class QWidget;
class TRadioGroup;
struct TEinstellungen;
class TERechnungen;

extern const char *const SQL_qry_rechnungen_uebersicht;
extern const char *const SQL_qry_rechnung_update;

class TUebersicht : public QObject {
    Q_OBJECT
public:
    // Printing, filing and mailing follow the settings; filed and mailed PDFs carry
    // the e-invoice of `erechnungen`. Both outlive the tab.
    TUebersicht(QWidget *ts_uebersicht, const TEinstellungen &einstellungen, TERechnungen &erechnungen);
    ~TUebersicht() override;

    QWidget *seite() const { return m_seite; }

    QFrame *pnl_auswahl_re = nullptr;
    QPushButton *btn_rechnung_vorschau = nullptr;
    QPushButton *btn_rechnung_drucken = nullptr;
    QPushButton *btn_email_re = nullptr;
    QPushButton *btn_pdf_re = nullptr;
    QPushButton *btn_xrechnung_re = nullptr; // the invoice as XRechnung beside its filed PDF
    QPushButton *btn_storno = nullptr;
    // Marker pictures in value order 1..7; each carries its value as "Tag".
    QList<QLabel *> bilder;
    QFrame *Panel9 = nullptr;    // "Neutral": value 0
    QList<QLineEdit *> legenden; // in table order, ed_markerneutral last
    TRadioGroup *rg_anzeige_re = nullptr;
    DataGrid *gr_rechnungen = nullptr;
    Dataset *qry_rechnungen_uebersicht = nullptr;

    // The seven 16 x 16 bullets of the marker column, value n at n - 1.
    static const QList<QPixmap> &il_bullets();

    // Closes and opens the list for AktuelleFirma: all invoices, or those dated
    // today - 180 days or later.
    void Oeffnen();
    // Writes the marker into every row of the current line's invoice, reopens
    // the list and returns to the line. Nothing without a current line.
    // EUpdateConflict when another workstation changed the marker since the
    // list was read (the list then shows that one).
    void MarkerSetzen(int wert);
    // The marker of invoice (company, period, number) becomes wert if its rows
    // still carry gelesen; false (nothing written) otherwise, unless they
    // already carry wert.
    static bool MarkerSchreiben(const QSqlDatabase &db, const QVariantList &schluessel,
                                const QVariant &gelesen, int wert);

    void btn_rechnung_vorschauClick();
    void btn_rechnung_druckenClick();
    void btn_pdf_reClick();
    void btn_xrechnung_reClick();
    void btn_email_reClick();
    void btn_stornoClick();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    bool zeileDa() const;
    void spaltenbreitenPruefen();
    void ausgeben(bool bildschirm);

    QWidget *m_seite = nullptr;
    const TEinstellungen &m_einstellungen;
    TERechnungen &m_erechnungen;
};
