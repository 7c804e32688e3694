#include "output/u_vorschauanzeigen.h"

#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_strings.h"
#include "capture/u_ausstellen.h"
#include "capture/u_erfassung.h"
#include "capture/u_rechnungsnummer.h"
#include "data/u_dm_datenbank.h"
#include "output/u_pdfmail.h"
#include "output/udm_rechnung_vorschau.h"
#include "output/udm_rechnungen.h"
#include "platform/core/errors.h"
#include "platform/report/document.h"
#include "platform/sql/sqlutil.h"

#include <QProgressBar>

const QString SQL_qry_ArtikelpositionenVorschau_BenutzerSession_Loeschen = QStringLiteral(
    "delete from ArtikelpositionenVorschau where Status = -1 and BenutzerSession = :pbenutzersession");

void VorschauLoeschen()
{
    execSql(dm_datenbank->Datenbank_Verbindung.db(),
            SQL_qry_ArtikelpositionenVorschau_BenutzerSession_Loeschen,
            {{QStringLiteral("pbenutzersession"), SessionKennung}});
}

bool VorschauAnzeigen(const TEinstellungen &einstellungen, int firma, int periode_re, int rechnung_nr,
                      const QString &session)
{
    if (!dm_rechnung_vorschau)
        throw TvxError(QStringLiteral("Vorschaumodul fehlt"));
    Tdm_rechnung_vorschau &dm = *dm_rechnung_vorschau;
    // the query is closed on every way out
    struct Schliessen {
        TRechnungsbericht &b;
        ~Schliessen() { b.schliessen(); }
    } schliessen{dm.bericht};
    dm.bericht.einstellungen = einstellungen;
    if (dm.bericht.oeffnen(firma, periode_re, rechnung_nr, session) == 0)
        return false;
    // the preview's print button prints as the settings say
    const TRechnungsausgabe druck = TRechnungsausgabe::Druckeinstellungen(einstellungen);
    dm.druckerName = druck.drucker;
    dm.papierName = druck.papier;
    dm.zufuhrName = druck.zufuhr;
    dm.kopien = druck.kopien;
    dm.rp_rechnung.documentName = txt("sk_17") + QString::number(rechnung_nr);
    dm.rp_rechnung.twoPass = false;
    if (ZweiDurchlaeufe)
        dm.rp_rechnung.twoPass = true;
    // shown modally; returns when the window is closed
    std::shared_ptr<const rpt::ReportDocument> doc = dm.rp_rechnung.generate();
    if (dm.anzeigen)
        dm.anzeigen(std::move(doc));
    return true;
}

void btn_re_vorschauClick(TErfassung &e)
{
    // rows an earlier failed preview may have left
    VorschauLoeschen();
    // the same checks as issuing, with the preview's texts
    int periode = 0;
    if (!ErfassungPruefen(e, kVorschauTexte, periode))
        return;
    // one transaction, so the rows never outlive the preview
    TransactionGuard transaktion(dm_datenbank->Datenbank_Verbindung.db());
    try {
        // a number for the document only; none is used up, and no numbering lock
        // is held while the preview waits for the user
        const int nummer = RechnungsnummerErmitteln(AktuelleFirma, periode, false);
        if (nummer == -1)
            throw ETestException(txt("ex_6"));
        // the captured rows under this session
        PositionenUebertragen(e, TPositionsziel::Vorschau, periode, nummer);
        // the document from those rows
        if (!VorschauAnzeigen(e.einstellungen(), AktuelleFirma, periode, nummer, SessionKennung))
            throw ETestException(txt("ex_7"));
        // the rows are gone before the commit
        VorschauLoeschen();
        e.pb_re->setValue(0);
        transaktion.commit();
    } catch (const EAbort &) {
        transaktion.rollback();
        throw;
    } catch (const TvxError &x) {
        transaktion.rollback();
        TransaktionsfehlerMelden(x.text(), "sm_45");
    } catch (const std::exception &x) {
        transaktion.rollback();
        TransaktionsfehlerMelden(QString::fromLocal8Bit(x.what()), "sm_45");
    }
}
