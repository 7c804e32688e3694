#include "output/u_ausstellungsausgabe.h"

#include "services/u_einstellungen.h"
#include "output/u_pdfmail.h"
#include "output/u_vorschauanzeigen.h"
#include "output/udm_rechnungen.h"

TAusgabeFolge TRechnungsausstellung::rechnungAusgeben(const TEinstellungen &einstellungen, int firma,
                                                      int periode, int nummer, bool email)
{
    TRechnungsausgabe a = TRechnungsausgabe::Druckeinstellungen(einstellungen);
    a.suffixW = true;
    a.drucken = !email;
    a.email = email;
    a.zurueckhalten = true;
    const TAusgabeErgebnis r = RechnungAusgeben(firma, periode, nummer, a);
    // a missing e-invoice is no reason to roll the invoice back: the plain PDF goes out
    if (email)
        ERechnungEinbettenWennGewaehlt(einstellungen, m_erechnungen, r.pdfDateien, firma, periode, nummer,
                                       TPdfZweck::Email);
    TAusgabeFolge folge;
    folge.erzeugt = r.erzeugt;
    if (r.zustellung)
        folge.zustellen = [z = r.zustellung] {
            z->ausfuehren();
            return z->zielDateien();
        };
    return folge;
}

void TRechnungsausstellung::emailOrdnerLeeren() { EmailOrdnerLeeren(fl_emailpdfs()); }

void TRechnungsausstellung::mailPruefen(int firma, int kunde) { MailEmpfaengerPruefen(firma, kunde); }

// The mail goes out with the invoice PDF of the e-mail folder, which the document
// run has just filled; the delivered file list names the same file.
void TRechnungsausstellung::rechnungMailen(int firma, int kunde, const QString &betreff, const QStringList &,
                                           const QString &text)
{
    RechnungMailen(firma, kunde, betreff, fl_emailpdfs(), text);
}

void TRechnungsausstellung::vorschauZeigen(TErfassung &e) { btn_re_vorschauClick(e); }
