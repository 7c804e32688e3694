#pragma once
#include <array>
// Money arithmetic shared by the capture, the invoice documents and the article
// window. Amounts are doubles; rounding works in x87 extended precision with the
// processor's default rounding (ties to even), on the binary value of the
// argument: 2.345 is not a tie, 0.125 is.

// x rounded to hundredths: 0.125 -> 0.12, 0.375 -> 0.38, -0.125 -> -0.12.
double CentRunden(double x);
// x rounded to multiples of 0.05 (Swiss "Rappen"): 1.125 -> 1.10, 1.375 -> 1.40.
double Rappenrunden(double x);

// The four VAT rates A to D in per cent.
struct TMwstDaten {
    double MWST_A = 0;
    double MWST_B = 0;
    double MWST_C = 0;
    double MWST_D = 0;
};

struct TEinstellungen;

// The rates of the settings (VAT A to D): a blank text gives
// 0; any other text is converted with the locale's decimal separator and throws
// EConvertError (naming the text) when it is no number. Callers let it pass: a
// bad rate must stop a save before anything is written.
TMwstDaten MwstSaetzeLaden(const TEinstellungen &einstellungen);

// The net line amount of a capture row:
// CentRunden((preis * menge) * (100 - rabatt) / 100), evaluated left to right in
// extended precision and narrowed to a double before the cent rounding.
double Positionsbetrag(double preis, double menge, double rabatt);

// The net amount of an invoice line as the document prints it:
// CentRunden((100 - rabatt) * (preis * menge) / 100) in double precision.
double Zeilenbetrag(double preis, double menge, double rabatt);

// The totals block of an invoice.
struct TRechnungssummen {
    double netto = 0;               // sum of the line amounts
    std::array<double, 4> klasse{}; // net sums of the classes A to D
    std::array<double, 4> mwst{};   // VAT amounts of A to D
    std::array<double, 4> satz{};   // rates of A to D in percent
    double gesamt = 0;              // total
};

// Completes the totals from netto, the class sums and the rates, as the
// document does: a customer who pays VAT gets each class's VAT in cents (to
// 0.05 with rappenMwst) and the sum of classes and VAT as total; one who does
// not pays the net sum. The total goes to 0.05 with rappenGesamt.
void RechnungssummenAbschliessen(TRechnungssummen &s, bool mwstFaehig, bool rappenMwst, bool rappenGesamt);
