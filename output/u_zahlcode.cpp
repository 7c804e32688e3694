/*
 * Works out and encodes the payment code printed on an invoice. Ermitteln checks the total, the
 * currency, the IBAN and the addresses, then chooses a Swiss QR-bill, a GiroCode or none. It fills
 * the chosen record and lists the labels of any missing details. The records' nutzdaten methods
 * join their fields into the code's text, one field per line. The helpers clean IBANs, compute
 * check digits (modulo 10 recursive, modulo 97), split street lines, format amounts and map text
 * to the QR-bill character set. The only state is the function-local statics: the country set and
 * the compiled patterns.
 */
#include "output/u_zahlcode.h"

#include "output/u_ecodes.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace Zahlcode {

namespace {

// countries of the SEPA scheme (EU, EEA, and the others that joined it)
const QSet<QString> &sepaLaender()
{
    // Built once on first use; IbanImSepaRaum looks up an IBAN's first two letters here.
    static const QSet<QString> s{
        QStringLiteral("AT"), QStringLiteral("BE"), QStringLiteral("BG"), QStringLiteral("CY"),
        QStringLiteral("CZ"), QStringLiteral("DE"), QStringLiteral("DK"), QStringLiteral("EE"),
        QStringLiteral("ES"), QStringLiteral("FI"), QStringLiteral("FR"), QStringLiteral("GR"),
        QStringLiteral("HR"), QStringLiteral("HU"), QStringLiteral("IE"), QStringLiteral("IT"),
        QStringLiteral("LT"), QStringLiteral("LU"), QStringLiteral("LV"), QStringLiteral("MT"),
        QStringLiteral("NL"), QStringLiteral("PL"), QStringLiteral("PT"), QStringLiteral("RO"),
        QStringLiteral("SE"), QStringLiteral("SI"), QStringLiteral("SK"), QStringLiteral("IS"),
        QStringLiteral("LI"), QStringLiteral("NO"), QStringLiteral("CH"), QStringLiteral("GB"),
        QStringLiteral("MC"), QStringLiteral("SM"), QStringLiteral("VA"), QStringLiteral("AD"),
        QStringLiteral("GI")};
    return s;
}

bool erlaubt(char32_t c)
{
    // Allows printable ASCII, the range 0xA0 to 0x17F, the four code points 0x218 to 0x21B and the
    // euro sign; QrZeichen maps everything else.
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x17F) || (c >= 0x218 && c <= 0x21B) || c == 0x20AC;
}

// one line of a code: no line breaks inside, cut to the field's length
QString feld(const QString &t, int laenge)
{
    QString s = t;
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(u'\n', u' ');
    s.replace(u'\r', u' ');
    s.replace(u'\t', u' ');
    // simplified() trims and collapses runs of blanks before the cut, so the length counts the
    // cleaned text.
    return s.simplified().left(laenge);
}

// QrZeichen keeps CR and LF, so the mapping runs first and feld then turns those breaks into
// blanks.
QString qrFeld(const QString &t, int laenge) { return feld(QrZeichen(t), laenge); }

// remainder modulo 97 of an alphanumeric text read as digits (letters A=10 ... Z=35)
int mod97(const QString &t)
{
    int rest = 0;
    for (const QChar c : t) {
        const int v = c.isDigit() ? c.digitValue() : c.toUpper().unicode() - 'A' + 10;
        // A digit adds one decimal place and a letter adds two, its value being 10 to 35. "RF00"
        // runs 27 → 2715 % 97 = 96 → 960 % 97 = 87 → 870 % 97 = 94.
        rest = v >= 10 ? (rest * 100 + v) % 97 : (rest * 10 + v) % 97;
    }
    return rest;
}

QString gruppiert(const QString &t, int n, bool vonRechts)
{
    QStringList teile;
    if (vonRechts) {
        int ende = int(t.size());
        // Chunks are taken from the end, so only the first group is short: "1234567" with n = 3
        // gives "1 234 567".
        while (ende > 0) {
            const int anfang = std::max(0, ende - n);
            teile.prepend(t.mid(anfang, ende - anfang));
            ende = anfang;
        }
    } else {
        for (int i = 0; i < t.size(); i += n)
            teile << t.mid(i, n);
    }
    return teile.join(QLatin1Char(' '));
}

QString land(const QString &text)
{
    const QString t = text.trimmed();
    // An empty country stays empty so that Ermitteln reports it as missing.
    return t.isEmpty() ? QString() : EInvoice::Laendercode(t);
}

} // namespace

QString Waehrung(const QString &text)
{
    QString k = text.trimmed().toUpper();
    // "SFr." becomes "SFR" and "Fr." becomes "FR" before the comparison.
    if (k.endsWith(QLatin1Char('.')))
        k.chop(1);
    if (k == QStringLiteral("€") || k == QLatin1String("EUR"))
        return QStringLiteral("EUR");
    if (k == QLatin1String("CHF") || k == QLatin1String("FR") || k == QLatin1String("SFR"))
        return QStringLiteral("CHF");
    return {};
}

QString IbanOhneLeerzeichen(const QString &iban)
{
    QString s;
    for (const QChar c : iban)
        if (!c.isSpace())
            s += c.toUpper();
    return s;
}

QString IbanGruppiert(const QString &iban) { return gruppiert(IbanOhneLeerzeichen(iban), 4, false); }

bool IstSchweizerIban(const QString &iban)
{
    const QString s = IbanOhneLeerzeichen(iban);
    // Both CH and LI IBANs are 21 characters long; the checksum test is left to
    // EInvoice::IbanGueltig.
    return (s.startsWith(QLatin1String("CH")) || s.startsWith(QLatin1String("LI"))) && s.size() == 21
           && EInvoice::IbanGueltig(s);
}

bool IstQrIban(const QString &iban)
{
    if (!IstSchweizerIban(iban))
        return false;
    bool ok = false;
    // Characters 5 to 9 hold the institution id: "CH44 31999 …" yields "31999", which is inside
    // the range.
    const int iid = IbanOhneLeerzeichen(iban).mid(4, 5).toInt(&ok);
    return ok && iid >= 30000 && iid <= 31999;
}

bool IbanImSepaRaum(const QString &iban)
{
    const QString s = IbanOhneLeerzeichen(iban);
    return EInvoice::IbanGueltig(s) && sepaLaender().contains(s.left(2));
}

int Mod10Rekursiv(const QString &ziffern)
{
    static const int tabelle[10] = {0, 9, 4, 6, 8, 2, 7, 1, 3, 5};
    int uebertrag = 0;
    for (const QChar c : ziffern)
        uebertrag = tabelle[(uebertrag + c.digitValue()) % 10];
    return (10 - uebertrag) % 10;
}

QString QrReferenz(int periode, int rechnung_nr)
{
    // the period and the number identify the invoice of the company
    const QString basis = (QString::number(periode) + QString::number(rechnung_nr).rightJustified(10, u'0'))
                              .rightJustified(26, u'0');
    return basis + QString::number(Mod10Rekursiv(basis));
}

QString GlaeubigerReferenz(int periode, int rechnung_nr)
{
    const QString basis = QString::number(periode) + QString::number(rechnung_nr).rightJustified(6, u'0');
    // The check digits are 98 minus the remainder of basis + "RF00". Period 5 with number 12 gives
    // basis "5000012", remainder 86 and "RF125000012".
    const int pruef = 98 - mod97(basis + QStringLiteral("RF00"));
    return QStringLiteral("RF") + QString::number(pruef).rightJustified(2, u'0') + basis;
}

bool GlaeubigerReferenzGueltig(const QString &ref)
{
    static const QRegularExpression form(QStringLiteral("^RF[0-9]{2}[A-Z0-9]{1,21}$"));
    // Moving "RF" and the check digits to the end must leave remainder 1. For "RF125000012" the
    // remainder is 86 + 12 = 98, which is 1 modulo 97.
    return form.match(ref).hasMatch() && mod97(ref.mid(4) + ref.left(4)) == 1;
}

QString ReferenzGruppiert(const QString &ref)
{
    // The RF prefix separates creditor references from the purely numeric QR references.
    return ref.startsWith(QLatin1String("RF")) ? gruppiert(ref, 4, false) : gruppiert(ref, 5, true);
}

void StrasseTeilen(const QString &zeile, QString &strasse, QString &hausnummer)
{
    static const QRegularExpression hinten(
        QStringLiteral(R"(^(.*?\S)\s*,?\s+(\d+\s?[A-Za-z]?(?:\s?[-/]\s?\d+\s?[A-Za-z]?)?)$)"));
    static const QRegularExpression vorne(QStringLiteral(R"(^(\d+\s?[A-Za-z]?)\s*,?\s+(\D.*)$)"));
    const QString z = zeile.simplified();
    strasse = z;
    hausnummer.clear();
    // A number at the end is tried first; a leading number counts only when text without digits
    // follows it.
    if (const auto m = hinten.match(z); m.hasMatch()) {
        strasse = m.captured(1);
        hausnummer = m.captured(2);
    } else if (const auto v = vorne.match(z); v.hasMatch()) {
        strasse = v.captured(2);
        hausnummer = v.captured(1);
    }
}

// Rounds to cents before formatting: 1234.5 gives "1234.50".
QString BetragText(double betrag) { return QString::number(std::round(betrag * 100) / 100, 'f', 2); }

QString BetragGedruckt(double betrag)
{
    const QString t = BetragText(betrag);
    const qsizetype punkt = t.indexOf(u'.');
    // Only the integer part is grouped, from the right, and the decimals are appended unchanged.
    return gruppiert(t.left(punkt), 3, true) + t.mid(punkt);
}

QString QrZeichen(const QString &text)
{
    QString out;
    for (const char32_t c : text.toUcs4()) {
        if (erlaubt(c) || c == u'\n' || c == u'\r') {
            out += QString::fromUcs4(&c, 1);
            continue;
        }
        const QString zerlegt = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
        const char32_t basis = zerlegt.isEmpty() ? 0 : zerlegt.toUcs4().first();
        // The first code point of the canonical decomposition serves as the base letter: U+01CE
        // decomposes to "a" plus a caron and becomes "a"; anything without an allowed base becomes
        // ".".
        out += basis && erlaubt(basis) ? QString::fromUcs4(&basis, 1) : QStringLiteral(".");
    }
    return out;
}

QString QrRechnung::nutzdaten() const
{
    const auto adresse = [](const Adresse &a) {
        // Address type S followed by six fields; the country is already a two-letter code and is
        // left as is.
        return QStringList{QStringLiteral("S"),
                           qrFeld(a.name, 70),
                           qrFeld(a.strasse, 70),
                           qrFeld(a.hausnummer, 16),
                           qrFeld(a.plz, 16),
                           qrFeld(a.ort, 35),
                           a.land};
    };
    QStringList z{QStringLiteral("SPC"), QStringLiteral("0200"), QStringLiteral("1"),
                  IbanOhneLeerzeichen(iban)};
    z << adresse(glaeubiger);
    for (int i = 0; i < 7; ++i) // ultimate creditor: reserved, empty
        z << QString();
    z << BetragText(betrag) << waehrung;
    z << adresse(schuldner);
    z << referenzart << referenz << qrFeld(mitteilung, 140) << QStringLiteral("EPD");
    return z.join(QLatin1Char('\n'));
}

QString GiroCode::nutzdaten() const
{
    // Uses feld, not qrFeld, so text keeps its characters. Blanks are removed from the BIC and it
    // is upper-cased like an IBAN. The two empty lines leave the purpose and the structured
    // reference unused.
    QStringList z{QStringLiteral("BCD"),
                  QStringLiteral("002"),
                  QStringLiteral("1"),
                  QStringLiteral("SCT"),
                  IbanOhneLeerzeichen(bic),
                  feld(name, 70),
                  IbanOhneLeerzeichen(iban),
                  QStringLiteral("EUR") + BetragText(betrag),
                  QString(),
                  QString(),
                  feld(verwendungszweck, 140)};
    return z.join(QLatin1Char('\n'));
}

Ergebnis Ermitteln(const Eingabe &e)
{
    Ergebnis r;
    // Rounded to cents first. The negated comparison also rejects NaN, as well as zero and
    // negative totals.
    const double betrag = std::round(e.gesamt * 100) / 100;
    // a credit note or a cancellation is not paid by the customer
    if (e.storno || !(betrag >= 0.01) || betrag > 999999999.99)
        return r;
    if (!e.zahlschein && !e.giroImmer)
        return r;
    const QString waehrung = Waehrung(e.waehrungText);
    // An unknown currency is reported only when a code was actually asked for.
    if (waehrung.isEmpty()) {
        r.waehrungUnbekannt = true;
        return r;
    }
    const QString iban = IbanOhneLeerzeichen(e.iban);
    // A Swiss or Liechtenstein account with a slip request always yields a QR-bill, in CHF or EUR.
    if (e.zahlschein && IstSchweizerIban(iban)) {
        QrRechnung &q = r.qr;
        q.iban = iban;
        q.betrag = betrag;
        q.waehrung = waehrung;
        q.mitteilung = e.mitteilung;
        q.glaeubiger.name = e.firmaName.simplified();
        StrasseTeilen(e.firmaStrasse, q.glaeubiger.strasse, q.glaeubiger.hausnummer);
        q.glaeubiger.plz = e.firmaPlz.simplified();
        q.glaeubiger.ort = e.firmaOrt.simplified();
        q.glaeubiger.land = land(e.firmaLand);
        q.schuldner.name = e.kundeName.simplified();
        StrasseTeilen(e.kundeStrasse, q.schuldner.strasse, q.schuldner.hausnummer);
        q.schuldner.plz = e.kundePlz.simplified();
        q.schuldner.ort = e.kundeOrt.simplified();
        // a customer without a country lives in the company's country
        q.schuldner.land = e.kundeLand.trimmed().isEmpty() ? q.glaeubiger.land : land(e.kundeLand);
        // A QR-IBAN needs the numeric QR reference; any other Swiss IBAN gets a creditor
        // reference.
        if (IstQrIban(iban)) {
            q.referenzart = QStringLiteral("QRR");
            q.referenz = QrReferenz(e.periode, e.rechnung_nr);
        } else {
            q.referenzart = QStringLiteral("SCOR");
            q.referenz = GlaeubigerReferenz(e.periode, e.rechnung_nr);
        }
        const struct {
            const QString &wert;
            const char *label;
        } pflicht[] = {{q.glaeubiger.name, "zt_12"}, {q.glaeubiger.plz, "zt_13"}, {q.glaeubiger.ort, "zt_14"},
                       {q.glaeubiger.land, "zt_15"}, {q.schuldner.name, "zt_16"}, {q.schuldner.plz, "zt_17"},
                       {q.schuldner.ort, "zt_18"},   {q.schuldner.land, "zt_19"}};
        // Each empty field adds its label. The record stays filled, but art stays Keiner while
        // anything is missing.
        for (const auto &p : pflicht)
            if (p.wert.trimmed().isEmpty())
                r.fehlt << QLatin1String(p.label);
        if (r.fehlt.isEmpty())
            r.art = Art::QrRechnung;
        return r;
    }
    // Here the account is not Swiss, or only giroImmer asked for a code. A CHF invoice without a
    // slip request ends silently.
    if (waehrung != QLatin1String("EUR")) {
        if (e.zahlschein) // a CHF slip needs a Swiss account
            r.fehlt << QStringLiteral("zt_20");
        return r;
    }
    if (!IbanImSepaRaum(iban)) {
        r.fehlt << QStringLiteral("zt_20");
        return r;
    }
    if (e.firmaName.trimmed().isEmpty()) {
        r.fehlt << QStringLiteral("zt_12");
        return r;
    }
    r.art = Art::GiroCode;
    // The BIC may be empty. The name is cleaned and cut only in nutzdaten.
    r.giro.bic = e.bic;
    r.giro.name = e.firmaName;
    r.giro.iban = iban;
    r.giro.betrag = betrag;
    r.giro.verwendungszweck = e.mitteilung;
    return r;
}

} // namespace Zahlcode
