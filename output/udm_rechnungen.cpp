#include "output/udm_rechnungen.h"
#include "output/u_pdfmail.h"

#include "services/u_global.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "data/u_dm_datenbank.h"
#include "output/u_vorschau.h"
#include "platform/core/safefile.h"
#include "platform/print/print.h"
#include "platform/report/document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

Tdm_rechnungen *dm_rechnungen = nullptr;

Tdm_rechnungen::Tdm_rechnungen(QObject *parent)
    : QObject(parent), rp_rechnung(bericht.rp_rechnung), qry_rechnung(bericht.qry_rechnung)
{
    dm_rechnungen = this;
    setObjectName(QStringLiteral("dm_rechnungen"));
    Sprache::registerReport(0, {[this](const QString &datei) { bericht.layoutLaden(datei); },
                                [this](const QString &label, const QString &caption) {
                                    bericht.beschriftungSetzen(label, caption);
                                }});
}

Tdm_rechnungen::~Tdm_rechnungen()
{
    Sprache::unregisterReport(0);
    if (dm_rechnungen == this)
        dm_rechnungen = nullptr;
}

Print::PrintJob Tdm_rechnungen::druckauftrag(const QString &drucker, const QString &papier,
                                             const QString &zufuhr, int kopien) const
{
    Print::PrintJob job;
    job.printer = drucker;
    job.paper = papier;
    job.bin = zufuhr;
    job.copies = kopien;
    job.title = rp_rechnung.documentName;
    return job;
}

int Tdm_rechnungen::druckerAusgeben(const QString &drucker, const QString &papier, const QString &zufuhr,
                                    int kopien)
{
    return rp_rechnung.print(druckauftrag(drucker, papier, zufuhr, kopien));
}

TZustellung::~TZustellung()
{
    for (const Datei &d : std::as_const(m_dateien))
        if (!d.erledigt)
            QFile::remove(d.temp);
    if (!m_druckPdf.isEmpty())
        QFile::remove(m_druckPdf);
}

void TZustellung::dateiVormerken(const QString &temp, const QString &ziel) { m_dateien.append({temp, ziel}); }

void TZustellung::druckVormerken(const QString &pdf, const Print::PrintJob &job)
{
    m_druckPdf = pdf;
    m_druck = job;
}

QStringList TZustellung::aktuelleDateien() const
{
    QStringList l;
    for (const Datei &d : m_dateien)
        l << (d.erledigt ? d.ziel : d.temp);
    return l;
}

QStringList TZustellung::zielDateien() const
{
    QStringList l;
    for (const Datei &d : m_dateien)
        l << d.ziel;
    return l;
}

int TZustellung::ausfuehren()
{
    // files first: they are quick and local, and a mail needs its attachment
    for (Datei &d : m_dateien) {
        if (d.erledigt)
            continue;
        // an e-invoice may have been embedded since the rendering: check again
        SafeFile::checkPdf(d.temp);
        SafeFile::commit(d.temp, d.ziel);
        d.erledigt = true;
    }
    int auftrag = 0;
    if (m_druck && !m_gedruckt) {
        auftrag = Print::printPdf(m_druckPdf, *m_druck);
        m_gedruckt = true;
        QFile::remove(m_druckPdf);
        m_druckPdf.clear();
    }
    return auftrag;
}

void Tdm_rechnungen::bildschirmAusgeben()
{
    const std::shared_ptr<const rpt::ReportDocument> doc = rp_rechnung.generate();
    if (frm_vorschau) {
        frm_vorschau->anzeigen(doc);
    } else {
        Tfrm_vorschau fenster(qobject_cast<QWidget *>(parent()));
        fenster.anzeigen(doc);
    }
}

void Tdm_rechnungen::pdfAusgeben(const QString &datei)
{
    // a PDF is one document, whatever the copies of the print settings say
    rpt::PdfOptions o;
    o.title = rp_rechnung.documentName;
    rp_rechnung.exportPdf(datei, o);
}

TRechnungsausgabe TRechnungsausgabe::Druckeinstellungen(const TEinstellungen &einstellungen)
{
    TRechnungsausgabe a;
    a.drucker = einstellungen.drucker;
    a.papier = einstellungen.papier;
    a.zufuhr = einstellungen.zufuhr;
    a.kopien = einstellungen.anzahl > 0 ? einstellungen.anzahl : 1;
    a.einstellungen = einstellungen;
    return a;
}

TAusgabeErgebnis RechnungAusgeben(int firma, int periode_re, int rechnung_nr, const TRechnungsausgabe &a)
{
    if (!dm_rechnungen)
        throw TvxError(QStringLiteral("Rechnungsmodul fehlt"));
    Tdm_rechnungen &dm = *dm_rechnungen;
    TAusgabeErgebnis ergebnis;

    // the PDF folder must exist before anything is produced
    QString pdfOrdner;
    if (a.pdf) {
        pdfOrdner = OhneAnfuehrungszeichen(a.pdfOrdner);
        if (pdfOrdner.trimmed().isEmpty() || !QFileInfo(pdfOrdner).isDir())
            throw ETestException(txt("ex_3"));
    }
    dm.bericht.einstellungen = a.einstellungen;
    // 3-4; 10: the query is closed on every way out
    struct Schliessen {
        TRechnungsbericht &b;
        ~Schliessen() { b.schliessen(); }
    } schliessen{dm.bericht};
    if (dm.bericht.oeffnen(firma, periode_re, rechnung_nr) == 0)
        return ergebnis;
    // the document name is also the print job's title
    dm.rp_rechnung.documentName = txt("sk_17") + QString::number(rechnung_nr);
    // page x of y needs a second pass
    dm.rp_rechnung.twoPass = false;
    if (ZweiDurchlaeufe)
        dm.rp_rechnung.twoPass = true;
    // printer or screen. The print job is rendered into a file of its own
    // and spooled by the delivery, after the printer was found to be there.
    auto zustellung = std::make_shared<TZustellung>();
    if (a.drucken) {
        if (a.bildschirm) {
            dm.bildschirmAusgeben();
        } else {
            Print::checkPrinter(a.drucker);
            const Print::PrintJob job = dm.druckauftrag(a.drucker, a.papier, a.zufuhr, a.kopien);
            const QString pdf = SafeFile::createTemp(QDir::tempPath() + QStringLiteral("/druck.pdf"));
            zustellung->druckVormerken(pdf, job);
            dm.pdfAusgeben(pdf);
        }
        ergebnis.erzeugt = true;
    }
    // filing, then the PDF for the e-mail; each writes one copy, first under
    // a temporary name beside its target
    auto vormerken = [&](const QString &ziel) {
        const QString temp = SafeFile::createTemp(ziel);
        zustellung->dateiVormerken(temp, ziel);
        dm.pdfAusgeben(temp);
        ergebnis.erzeugt = true;
    };
    if (a.pdf)
        vormerken(PdfDateiname(pdfOrdner, periode_re, rechnung_nr, a.suffixW));
    if (a.email)
        vormerken(EmailPdfDateiname(rechnung_nr, a.einstellungen.sprache));
    if (!a.zurueckhalten)
        ergebnis.druckauftrag = zustellung->ausfuehren();
    ergebnis.pdfDateien = zustellung->aktuelleDateien();
    ergebnis.zustellung = std::move(zustellung);
    return ergebnis;
}
