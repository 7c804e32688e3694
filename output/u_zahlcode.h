#pragma once
// Payment codes on the invoice: the Swiss QR-bill (payment part with receipt)
// and the EPC QR code ("GiroCode") of SEPA credit transfers. Plain functions on
// plain records; the invoice report decides with Ermitteln() and draws the result.
#include <QString>
#include <QStringList>

namespace Zahlcode {

enum class Art { Keiner, QrRechnung, GiroCode };

// A structured address (type S): street and building number apart, country as
// two letters.
struct Adresse {
    QString name, strasse, hausnummer, plz, ort, land;
};

// "EUR" for "€"/"EUR", "CHF" for "CHF"/"Fr."/"SFr." (case and a trailing dot
// do not matter); empty for every other currency text.
QString Waehrung(const QString &text);

QString IbanOhneLeerzeichen(const QString &iban); // upper case, blanks removed
QString IbanGruppiert(const QString &iban);       // in groups of four
// Swiss or Liechtenstein IBAN whose institution id lies in 30000-31999.
bool IstQrIban(const QString &iban);
bool IstSchweizerIban(const QString &iban); // CH or LI, valid
bool IbanImSepaRaum(const QString &iban);   // valid, of a SEPA country

// Modulo 10 recursive check digit of a string of digits.
int Mod10Rekursiv(const QString &ziffern);
// The 27-digit QR reference and the ISO 11649 creditor reference of an invoice.
QString QrReferenz(int periode, int rechnung_nr);
QString GlaeubigerReferenz(int periode, int rechnung_nr);
bool GlaeubigerReferenzGueltig(const QString &ref);
// As printed: QR reference in blocks of five from the right ("21 00000 00003 ..."),
// creditor reference in blocks of four.
QString ReferenzGruppiert(const QString &ref);

// "Bahnhofstrasse 12a" -> "Bahnhofstrasse", "12a"; "12, rue du Lac" -> "rue du Lac", "12";
// a line without a number stays the street.
void StrasseTeilen(const QString &zeile, QString &strasse, QString &hausnummer);

QString BetragText(double betrag);     // "1234.50": the codes' amount
QString BetragGedruckt(double betrag); // "1 234.50": the payment part's amount

// The characters the QR-bill allows; anything else becomes its base letter or ".".
QString QrZeichen(const QString &text);

struct QrRechnung {
    QString iban;
    Adresse glaeubiger;
    double betrag = 0;
    QString waehrung; // CHF or EUR
    Adresse schuldner;
    QString referenzart; // QRR, SCOR or NON
    QString referenz;
    QString mitteilung;        // unstructured message
    QString nutzdaten() const; // the Swiss QR Code's text, lines joined by LF, ending with EPD
};

struct GiroCode {
    QString bic, name, iban;
    double betrag = 0;
    QString verwendungszweck;
    QString nutzdaten() const; // EPC069-12 version 002, UTF-8, SCT
};

// What the invoice knows at its totals.
struct Eingabe {
    QString waehrungText;    // the currency text of the settings
    bool zahlschein = false; // the customer asks for a payment slip
    bool giroImmer = false;  // setting: GiroCode on every EUR invoice
    bool storno = false;     // cancellation invoice
    double gesamt = 0;       // the printed total
    int periode = 0, rechnung_nr = 0;
    QString mitteilung; // "Rechnung Nr. <n>" in the interface language
    QString firmaName, firmaStrasse, firmaPlz, firmaOrt, firmaLand, iban, bic;
    QString kundeName, kundeStrasse, kundePlz, kundeOrt, kundeLand;
};

// Labels of the repository naming each missing piece (zt_12 ...).
struct Ergebnis {
    Art art = Art::Keiner;
    QrRechnung qr;
    GiroCode giro;
    QStringList fehlt;              // a code was due but these details are missing or unusable
    bool waehrungUnbekannt = false; // a code was asked for, but the currency is neither EUR nor CHF
};

Ergebnis Ermitteln(const Eingabe &e);

} // namespace Zahlcode
