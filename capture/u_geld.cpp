/*
 * Rounds money by scaling to long double, rounding to the nearest whole number and dividing back,
 * and builds line amounts and invoice totals on it. Rappenrunden(2.625): 2.625 * 20 = 52.5, a tie,
 * rint gives 52, and 52 / 20 = 2.60.
 */
#include "capture/u_geld.h"

#include "services/u_einstellungen.h"
#include "platform/core/errors.h"

#include <cmath>

static_assert(sizeof(long double) > sizeof(double), "extended precision is required for the rounding rules");

namespace {
// rintl uses the current rounding mode, which the program never changes from
// round-to-nearest-even.
double runden(double x, long double faktor)
{
    const long double produkt = static_cast<long double>(x) * faktor;
    const long double ganz = std::rint(produkt);
    return static_cast<double>(ganz / faktor);
}

double satz(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? 0.0 : strToFloat(t);
}
} // namespace

double CentRunden(double x) { return runden(x, 100.0L); }

double Rappenrunden(double x) { return runden(x, 20.0L); }

TMwstDaten MwstSaetzeLaden(const TEinstellungen &einstellungen)
{
    TMwstDaten d;
    d.MWST_A = satz(einstellungen.mwstA);
    d.MWST_B = satz(einstellungen.mwstB);
    d.MWST_C = satz(einstellungen.mwstC);
    d.MWST_D = satz(einstellungen.mwstD);
    return d;
}

double Positionsbetrag(double preis, double menge, double rabatt)
{
    long double t = static_cast<long double>(preis) * static_cast<long double>(menge);
    t = t * (100.0L - static_cast<long double>(rabatt));
    t = t / 100.0L;
    return CentRunden(static_cast<double>(t));
}

double Zeilenbetrag(double preis, double menge, double rabatt)
{
    return CentRunden((100 - rabatt) * (preis * menge) / 100);
}

void RechnungssummenAbschliessen(TRechnungssummen &s, bool mwstFaehig, bool rappenMwst, bool rappenGesamt)
{
    // Cleared first, so a customer without VAT shows zero VAT and no amount from an earlier call
    // stays.
    s.mwst = {0, 0, 0, 0};
    if (!mwstFaehig) {
        s.gesamt = rappenGesamt ? Rappenrunden(s.netto) : s.netto;
        return;
    }
    double gesamt = 0;
    for (size_t c = 0; c < 4; ++c) {
        // Rates are in per cent: class 100.00 at 7.7 gives 7.70, which Rappenrunden keeps, being
        // 154 steps of 0.05.
        double mwst = CentRunden(s.klasse[c] * (s.satz[c] / 100));
        if (rappenMwst)
            mwst = Rappenrunden(mwst);
        s.mwst[c] = mwst;
    }
    // The VAT total is built from the class sums and their VAT, not from netto.
    for (size_t c = 0; c < 4; ++c) {
        gesamt += s.klasse[c];
        gesamt += s.mwst[c];
    }
    s.gesamt = rappenGesamt ? Rappenrunden(gesamt) : gesamt;
}
