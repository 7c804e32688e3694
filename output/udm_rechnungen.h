#pragma once
// The invoice data module: the document of one stored invoice and the output
// routine that prints it, shows it on screen or writes it as a PDF.
#include "output/u_rechnungsbericht.h"

#include "platform/print/print.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class Tdm_rechnungen : public QObject {
    Q_OBJECT
public:
    // Sets dm_rechnungen and registers the report with the language loader.
    explicit Tdm_rechnungen(QObject *parent = nullptr);
    ~Tdm_rechnungen() override;

    TRechnungsbericht bericht; // positions of Artikelpositionen, with write-back
    rpt::Report &rp_rechnung;
    Dataset &qry_rechnung;

    // Devices; each runs the report on the opened qry_rechnung.
    // Printer: the job goes to CUPS with the document name as title; returns the job id.
    int druckerAusgeben(const QString &drucker, const QString &papier, const QString &zufuhr, int kopien);
    // The print job of druckerAusgeben, rendered into pdf but not yet sent.
    Print::PrintJob druckauftrag(const QString &drucker, const QString &papier, const QString &zufuhr,
                                 int kopien) const;
    // Screen: the preview window, maximised at 100 %; returns when it is closed.
    void bildschirmAusgeben();
    // PDF file: always one copy, into the given file (TvxError when it cannot be written).
    void pdfAusgeben(const QString &datei);
};

extern Tdm_rechnungen *dm_rechnungen;

// What RechnungAusgeben is asked to produce. Printer, paper, bin and copies are
// taken from the settings by Druckeinstellungen(), and nowhere else.
struct TRechnungsausgabe {
    QString drucker;
    QString papier;
    QString zufuhr;
    int kopien = 1;
    bool pdf = false;     // file the PDF into pdfOrdner (the folder must exist)
    QString pdfOrdner;    // may be enclosed in double quotes
    bool suffixW = false; // filed name ends in "_w.pdf"
    bool drucken = false; // print, or with bildschirm show on screen
    bool bildschirm = false;
    bool email = false; // PDF into the e-mail folder
    // Render and check everything, but leave the printing and the files under
    // their final names to TAusgabeErgebnis::zustellung: issuing sends nothing
    // out before its commit.
    bool zurueckhalten = false;
    // what the document prints with (letterhead, clerk, rates, rounding, language)
    TEinstellungen einstellungen;

    // Printer, paper, bin and copies of the settings, the settings themselves
    // for the document.
    static TRechnungsausgabe Druckeinstellungen(const TEinstellungen &einstellungen);
};

// Documents rendered and checked but not yet out of the house. ausfuehren()
// spools the print job and moves each file under its final name; whatever is
// not delivered when the object goes is removed with it, so a rolled-back
// invoice leaves no document behind.
class TZustellung {
public:
    TZustellung() = default;
    TZustellung(const TZustellung &) = delete;
    TZustellung &operator=(const TZustellung &) = delete;
    ~TZustellung();

    void dateiVormerken(const QString &temp, const QString &ziel);
    void druckVormerken(const QString &pdf, const Print::PrintJob &job);

    // The files as they lie now: temporary names until ausfuehren() ran.
    QStringList aktuelleDateien() const;
    QStringList zielDateien() const;

    // Spools and moves; returns the CUPS job id (0: nothing printed). Throws
    // TvxError; files already moved stay where they are.
    int ausfuehren();

private:
    struct Datei {
        QString temp, ziel;
        bool erledigt = false;
    };
    QList<Datei> m_dateien;
    std::optional<Print::PrintJob> m_druck;
    QString m_druckPdf;
    bool m_gedruckt = false;
};

struct TAusgabeErgebnis {
    bool erzeugt = false;                    // the invoice has rows and at least one document was produced
    int druckauftrag = 0;                    // CUPS job id of the print branch
    QStringList pdfDateien;                  // files the PDF branches wrote (temporary ones while held back)
    std::shared_ptr<TZustellung> zustellung; // what a held-back run still has to deliver
    explicit operator bool() const { return erzeugt; }
};

// Produces the document of one stored invoice. An invoice without rows (its
// customer, company or every article row is gone) produces nothing and says so
// through the result; errors (PDF folder missing: ex_3, VAT rate not a number,
// database, printing) propagate, with qry_rechnung closed.
TAusgabeErgebnis RechnungAusgeben(int firma, int periode_re, int rechnung_nr,
                                  const TRechnungsausgabe &ausgabe);
