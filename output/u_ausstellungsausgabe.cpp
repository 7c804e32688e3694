#include "output/u_ausstellungsausgabe.h"

#include "services/u_einstellungen.h"
#include "output/u_pdfmail.h"
#include "output/udm_rechnungen.h"

TAusstellung AusstellungMitRechnungAusgeben()
{
    TAusstellung ausstellung;
    ausstellung.rechnungAusgeben = [](const TEinstellungen &einstellungen, int firma, int periode, int nummer,
                                      bool email) {
        TRechnungsausgabe a = TRechnungsausgabe::Druckeinstellungen(einstellungen);
        a.suffixW = true;
        a.drucken = !email;
        a.email = email;
        a.zurueckhalten = true;
        const TAusgabeErgebnis r = RechnungAusgeben(firma, periode, nummer, a);
        // a missing e-invoice is no reason to roll the invoice back: the plain PDF goes out
        if (email)
            ERechnungEinbettenWennGewaehlt(einstellungen, r.pdfDateien, firma, periode, nummer,
                                           TPdfZweck::Email);
        TAusgabeFolge folge;
        folge.erzeugt = r.erzeugt;
        if (r.zustellung)
            folge.zustellen = [z = r.zustellung] {
                z->ausfuehren();
                return z->zielDateien();
            };
        return folge;
    };
    ausstellung.mailPruefen = [](int firma, int kunde) { MailEmpfaengerPruefen(firma, kunde); };
    return ausstellung;
}
