// Payment codes on the invoice: the Swiss QR-bill and the GiroCode, read back
// from the PDF (pdftoppm + zbarimg, pdftotext -bbox) and checked against the
// QR-bill guidelines, EPC069-12 and the printed total.
#include "../report/pdfwords.h"

#include "services/u_global.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "data/u_dm_datenbank.h"
#include "output/u_ecodes.h"
#include "output/u_zahlcode.h"
#include "output/udm_rechnungen.h"
#include "tests/support/scripteddialogs.h"
#include "platform/report/document.h"
#include "tests/support/rechnungseinstellungen.h"
#include "tests/support/testprogrammordner.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Zahlcode;

namespace {

// Period stored as Periode_re on every inserted position and passed to bericht.oeffnen; the
// reference checks show it reappears as digits inside the QR and RF references, e.g. "20240101" in
// QrReferenz(kPeriode, 17).
constexpr int kPeriode = 20240101;
constexpr double kDpi = 300;
// Pixels per millimetre at 300 dpi, about 11.811. Every mm-to-pixel conversion below multiplies by
// it and truncates, so 192 mm becomes pixel row 2267.
constexpr double kPxMm = kDpi / 25.4;

const QString kQrIban = QStringLiteral("CH44 3199 9123 0008 8901 2"); // institution id 31999
const QString kIban = QStringLiteral("CH93 0076 2011 6238 5295 7");   // ordinary Swiss IBAN
const QString kAtIban = QStringLiteral("AT61 1904 3002 3457 3201");

// Runs a program synchronously and waits at most 60 s. Only standard output is read, and stderr is
// ignored. The exit code and the undecoded bytes go back through the optional pointers, and the
// return value is that output decoded as UTF-8.
QString ausfuehren(const QString &programm, const QStringList &args, int *rc = nullptr,
                   QByteArray *roh = nullptr)
{
    QProcess p;
    p.start(programm, args);
    p.waitForFinished(60000);
    if (rc)
        *rc = p.exitCode();
    const QByteArray out = p.readAllStandardOutput();
    if (roh)
        *roh = out;
    return QString::fromUtf8(out);
}

// One page of a PDF as a 300 dpi picture.
QImage seitenbild(const QString &pdf, int seite, const QString &ordner)
{
    const QString stamm = ordner + QStringLiteral("/seite%1").arg(seite);
    ausfuehren(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QString::number(int(kDpi)), QStringLiteral("-f"),
                QString::number(seite), QStringLiteral("-l"), QString::number(seite),
                QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, stamm});
    return QImage(stamm + QStringLiteral(".png"));
}

// The codes zbarimg finds on a page, as text (UTF-8); empty list: none.
QStringList codes(const QString &pdf, int seite, const QString &ordner)
{
    // The picture is rendered first so zbarimg has a file to scan. It stays in the folder, and
    // tests that later measure "seite1.png" rely on this call having run for that page.
    seitenbild(pdf, seite, ordner);
    int rc = -1;
    QByteArray roh;
    // --raw drops the symbology prefix, and -Sbinary makes zbarimg print the payload bytes
    // unchanged, so they can be decoded as UTF-8 here. All output becomes one string, so the list
    // holds at most one element.
    ausfuehren(QStringLiteral("zbarimg"),
               {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"),
                ordner + QStringLiteral("/seite%1.png").arg(seite)},
               &rc, &roh);
    // zbarimg exits non-zero when it finds no symbol, which gives the empty list the tests treat
    // as "no code".
    if (rc != 0 || roh.isEmpty())
        return {};
    // Drops the newline zbarimg appends, so the last line of the payload (for example "EPD")
    // compares exactly.
    if (roh.endsWith('\n'))
        roh.chop(1);
    return {QString::fromUtf8(roh)};
}

// A pixel counts as dark when its grey value is below the midpoint 128.
bool dunkel(const QImage &img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }

// Bounding box in mm of the dark pixels inside a box given in mm.
QRectF dunkleFlaeche(const QImage &img, const QRectF &mm)
{
    // The sentinels stay in place when no pixel is dark, and x1 < 0 then yields an empty QRectF
    // whose zero width fails the size checks.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    // The scan is clipped to the image, so a box reaching past the page edge only searches the
    // part that exists.
    for (int y = int(mm.top() * kPxMm); y < int(mm.bottom() * kPxMm) && y < img.height(); ++y)
        for (int x = int(mm.left() * kPxMm); x < int(mm.right() * kPxMm) && x < img.width(); ++x)
            if (dunkel(img, x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return {};
    // The +1 makes the last dark pixel count inclusively. For example, x0 = 791 and x1 = 1333 give
    // 543 px, which is 45.97 mm.
    return QRectF(x0 / kPxMm, y0 / kPxMm, (x1 + 1 - x0) / kPxMm, (y1 + 1 - y0) / kPxMm);
}

// Middle of the dark run crossing a column (horizontal line) or a row (vertical line) in a range, in mm.
double linie(const QImage &img, bool waagrecht, double bei, double von, double bis)
{
    // waagrecht = true walks down the column at x = bei to find a horizontal line; false walks
    // along the row at y = bei. Every dark pixel in [von, bis) is collected.
    QList<int> treffer;
    for (int i = int(von * kPxMm); i < int(bis * kPxMm); ++i)
        if (waagrecht ? dunkel(img, int(bei * kPxMm), i) : dunkel(img, i, int(bei * kPxMm)))
            treffer << i;
    if (treffer.isEmpty())
        return -1;
    // Midpoint of the first and last dark pixel, so separate dark runs in the range are merged
    // into one span. For example, rows 2265 to 2268 give (2265 + 2268 + 1) / 2 = 2267 px, which is
    // 191.94 mm.
    return (treffer.first() + treffer.last() + 1) / 2.0 / kPxMm;
}

bool ibanGueltig(const QString &iban) { return EInvoice::IbanGueltig(iban); }

// "1.234,50" as printed on the invoice
double gedruckt(const QString &t)
{
    QString s = t;
    s.remove(u'.');
    s.replace(u',', u'.');
    return s.toDouble();
}

} // namespace

// Each test builds its own Umgebung, so database changes and global settings made by one test
// start fresh in the next.
class TstZahlteil : public QObject {
    Q_OBJECT

    struct Umgebung {
        // The constructor body runs after all members exist. It points the global program and
        // language folders at this copy before the layout is loaded, and the destructor clears
        // them again.
        TestProgrammordner p{TestProgrammordner::Daten::Klein};
        Tdm_rechnungen dm;
        QTemporaryDir tmp;
        ScopedScriptedDialogs dialoge;
        // Incremented for every generated file, so repeated renders of the same invoice number
        // never overwrite an earlier PDF or picture.
        int lauf = 0;
        Umgebung()
        {
            setProgrammordner(p.ordner());
            Sprache::setProgramFolder(p.ordner());
            RechnungseinstellungenSetzen();
            // GiroCode output starts switched off, and the tests that need it turn it on
            // explicitly.
            dm.bericht.einstellungen.girocode = false;
            dm.bericht.layoutLaden(p.pfad(QStringLiteral("Reports/Rechnung.rtm")));
            // TVX_BEHALTEN=1 keeps the PDFs and pictures to look at
            if (qEnvironmentVariableIsSet("TVX_BEHALTEN")) {
                // With auto-remove off, the temporary folder survives the test.
                tmp.setAutoRemove(false);
                qInfo("files in %s", qPrintable(tmp.path()));
            }
        }
        ~Umgebung()
        {
            setProgrammordner({});
            Sprache::setProgramFolder({});
        }
        // a Swiss company with its account, and customer 2 in Geneva asking for a slip
        void schweiz(const QString &iban, const QString &waehrung = QStringLiteral("CHF"))
        {
            // Sets the company's Swiss address and the given account with no BIC, and gives
            // customer 2 an address that asks for a slip (Zahlschein = 1). The qualified
            // ::Waehrung is the global currency setting, not the Zahlcode::Waehrung function
            // brought in by the using directive.
            p.ausfuehren(
                QStringLiteral("UPDATE Firmenstamm SET Name_FI = 'Holzwerk Brändli AG', "
                               "Strasse_FI = 'Bahnhofstrasse 7', PLZ_FI = '8001', Ort_FI = 'Zürich', "
                               "Land_FI = 'Schweiz', IBAN_FI = :iban, BIC_FI = NULL"),
                {{QStringLiteral("iban"), iban}});
            p.ausfuehren(QStringLiteral(
                "UPDATE Kundenstamm SET Name_KU = 'Léa Dufour', Strasse_Hnr = 'Rue du Lac 12b', "
                "PLZ = '1207', Ort = 'Genève', Land = 'Switzerland', Zahlschein = 1 "
                "WHERE Kunde = 2"));
            ::Waehrung = waehrung;
        }
        // Inserts one position per (quantity, price) pair. All rows share the invoice number,
        // period, customer, status and date, with Position_X counting from 1. The default status
        // 50 is the one used for ordinary invoices throughout these tests.
        void rechnung(int nr, int kunde, const QList<std::pair<double, double>> &positionen, int status = 50)
        {
            // IDs continue from the current maximum, so positions already in the data set or from
            // an earlier call do not collide; coalesce gives 0 on an empty table.
            int id =
                p.wert(QStringLiteral("select coalesce(max(ID_Artikelpositionen), 0) from Artikelpositionen"))
                    .toInt();
            int x = 0;
            for (const auto &[menge, preis] : positionen)
                p.ausfuehren(
                    QStringLiteral(
                        "INSERT INTO Artikelpositionen (ID_Artikelpositionen, Firma, Periode_ls, Periode_re, "
                        "Periode_au, Periode_bv, Lieferschein_nr, Rechnung_nr, Auftrag_nr, Barverkauf_nr, "
                        "Position_X, Kunde, Artikel, Menge, Preis, Rabatt, Status, Rechnungsdatum, "
                        "Valutadatum, Rechnungsbetrag, Kopftext, Fusstext, BenutzerSession) "
                        "VALUES (:id, 1, 0, :per, 0, 0, 0, :nr, 0, 0, :x, :kunde, 'A1', :menge, :preis, 0, "
                        ":status, '2024-06-14 00:00:00', '2024-06-14 00:00:00', 0, '', '', '')"),
                    {{QStringLiteral("id"), ++id},
                     {QStringLiteral("per"), kPeriode},
                     {QStringLiteral("nr"), nr},
                     {QStringLiteral("x"), ++x},
                     {QStringLiteral("kunde"), kunde},
                     {QStringLiteral("menge"), menge},
                     {QStringLiteral("preis"), preis},
                     {QStringLiteral("status"), status}});
        }
        QString pdf(int nr)
        {
            // An invoice that cannot be opened yields an empty path, which the callers check with
            // isEmpty.
            if (dm.bericht.oeffnen(1, kPeriode, nr) == 0)
                return {};
            dm.rp_rechnung.documentName = QStringLiteral("RechnungNr_%1").arg(nr);
            // The file name pairs the invoice number with the run counter, for example r17_1.pdf.
            const QString datei = tmp.filePath(QStringLiteral("r%1_%2.pdf").arg(nr).arg(++lauf));
            dm.pdfAusgeben(datei);
            // The report is closed after output, so the next pdf() or bildschirmCodes() call can
            // open it again.
            dm.bericht.schliessen();
            return datei;
        }
        // the last page as the on-screen preview paints it, decoded
        QStringList bildschirmCodes(int nr)
        {
            // Builds the same document through the preview path rather than the PDF writer. The
            // final page is rendered to a PNG and scanned with the same zbarimg options as
            // codes().
            dm.bericht.oeffnen(1, kPeriode, nr);
            const auto doc = dm.rp_rechnung.generate();
            dm.bericht.schliessen();
            const QString datei = tmp.filePath(QStringLiteral("bildschirm%1.png").arg(++lauf));
            rpt::renderPageImage(*doc, doc->pageCount() - 1, 300, 96).save(datei);
            int rc = -1;
            const QString text = ausfuehren(
                QStringLiteral("zbarimg"),
                {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), datei}, &rc);
            // Mirrors codes(): a non-zero exit gives an empty list, otherwise one element with the
            // trailing newline removed.
            return rc == 0 ? QStringList{text.chopped(text.endsWith(u'\n') ? 1 : 0)} : QStringList{};
        }
        // the printed total of the invoice (the value right of "Gesamtbetrag")
        double gesamtbetrag(const QString &datei)
        {
            // The last occurrence of "Gesamtbetrag" is taken as the label. On the same page and
            // within 1 unit vertically, the right-most word is read as the amount. NaN is returned
            // when either is missing, and that never compares equal.
            const auto w = pdf::words(datei);
            const auto kopf = pdf::find(w, QStringLiteral("Gesamtbetrag"));
            if (kopf.isEmpty())
                return qQNaN();
            const pdf::Word g = kopf.last();
            const pdf::Word *wert = nullptr;
            for (const auto &x : w)
                if (x.page == g.page && std::abs(x.y - g.y) < 1.0 && (!wert || x.x > wert->x))
                    wert = &x;
            return wert ? gedruckt(wert->text) : qQNaN();
        }
    };

    // Lines of a Swiss QR code checked against the guidelines; returns the lines.
    static QStringList qrPruefen(const QString &text)
    {
        // Accepts LF or CRLF line ends. The payload must have exactly 31 lines, indexed 0 to 30
        // below.
        const QStringList z = text.split(QRegularExpression(QStringLiteral("\r?\n")));
        // qFail only records the failure, so the function returns an empty list itself. Callers
        // stop on QVERIFY(!z.isEmpty()) before indexing.
        if (z.size() != 31) {
            QTest::qFail(qPrintable(QStringLiteral("%1 lines: %2").arg(z.size()).arg(text)), __FILE__,
                         __LINE__);
            return {};
        }
        // Permitted characters are printable ASCII, U+00A0 to U+017F, U+0218 to U+021B and the
        // euro sign. An empty line also matches because of the '*' quantifier.
        const QRegularExpression zeichen(
            QStringLiteral("^[\\x{20}-\\x{7E}\\x{A0}-\\x{17F}\\x{218}-\\x{21B}\\x{20AC}]*$"));
        for (const QString &l : z)
            if (!zeichen.match(l).hasMatch())
                QTest::qFail(qPrintable(QStringLiteral("character outside the set: ") + l), __FILE__,
                             __LINE__);
        const bool ok = z[0] == QLatin1String("SPC") && z[1] == QLatin1String("0200")
                        && z[2] == QLatin1String("1") && z[3].size() == 21 && ibanGueltig(z[3])
                        && z[4] == QLatin1String("S") && z[20] == QLatin1String("S")
                        && z[30] == QLatin1String("EPD");
        if (!ok)
            QTest::qFail(qPrintable(QStringLiteral("header or trailer: ") + text), __FILE__, __LINE__);
        // address lengths: name 70, street 70, number 16, postcode 16, town 35, country 2
        const int laenge[7] = {1, 70, 70, 16, 16, 35, 2};
        for (int basis : {4, 20})
            for (int i = 0; i < 7; ++i)
                if (z[basis + i].size() > laenge[i]
                    || (i == 6
                        && !QRegularExpression(QStringLiteral("^[A-Z]{2}$")).match(z[basis + i]).hasMatch()))
                    QTest::qFail(
                        qPrintable(QStringLiteral("address field %1: %2").arg(basis + i).arg(z[basis + i])),
                        __FILE__, __LINE__);
        for (int i = 11; i <= 17; ++i)
            if (!z[i].isEmpty())
                QTest::qFail("ultimate creditor not empty", __FILE__, __LINE__);
        if (!QRegularExpression(QStringLiteral("^\\d{1,9}\\.\\d{2}$")).match(z[18]).hasMatch())
            QTest::qFail(qPrintable(QStringLiteral("amount: ") + z[18]), __FILE__, __LINE__);
        if (z[29].size() > 140)
            QTest::qFail("message too long", __FILE__, __LINE__);
        // The lines are returned even after a recorded failure, so the caller can still report
        // field comparisons.
        return z;
    }

private slots:
    // Test mode redirects QStandardPaths to test locations, so settings written during the run
    // stay out of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The building blocks against the published examples.
    void pruefziffernUndFormate()
    {
        // QR reference example of the guidelines, and the modulo 10 recursive rule behind it
        QCOMPARE(Mod10Rekursiv(QStringLiteral("21000000000313947143000901")), 7);
        // QrReferenz gives 26 digits (8 zeros, the period, the invoice number padded to 10 digits)
        // plus the recursive modulo 10 check digit.
        const QString qrr = QrReferenz(kPeriode, 17);
        QCOMPARE(qrr.size(), 27);
        QCOMPARE(qrr,
                 QStringLiteral("00000000202401010000000017") + QString::number(Mod10Rekursiv(qrr.left(26))));
        // Grouping puts the first two digits alone, then groups of five from there on.
        QCOMPARE(ReferenzGruppiert(QStringLiteral("210000000003139471430009017")),
                 QStringLiteral("21 00000 00003 13947 14300 09017"));
        // ISO 11649 example, and ours
        QVERIFY(GlaeubigerReferenzGueltig(QStringLiteral("RF18539007547034")));
        QVERIFY(!GlaeubigerReferenzGueltig(QStringLiteral("RF19539007547034")));
        QVERIFY(GlaeubigerReferenzGueltig(GlaeubigerReferenz(kPeriode, 17)));
        // mid(4) skips "RF" and the two check digits, leaving the period followed by the invoice
        // number padded to 6 digits.
        QCOMPARE(GlaeubigerReferenz(kPeriode, 17).mid(4), QStringLiteral("20240101000017"));
        // QR-IBAN by its institution id
        QVERIFY(IstQrIban(kQrIban));
        QVERIFY(!IstQrIban(kIban));
        QVERIFY(IstSchweizerIban(kIban));
        QVERIFY(!IstSchweizerIban(QStringLiteral("CH44 3199 9123 0008 8901 3"))); // check digits wrong
        QVERIFY(IbanImSepaRaum(kAtIban));
        QVERIFY(!IbanImSepaRaum(QStringLiteral("BR1800360305000010009795493C1")));
        // currency texts
        const QList<std::pair<const char *, const char *>> waehrungen{
            {"€", "EUR"},    {"EUR", "EUR"}, {" eur ", "EUR"}, {"CHF", "CHF"}, {"Fr.", "CHF"},
            {"SFr.", "CHF"}, {"sfr", "CHF"}, {"USD", ""},      {"$", ""},      {"", ""}};
        // Symbols, abbreviations and case variants map to the ISO code, and anything not in EUR or
        // CHF maps to an empty string.
        for (const auto &[text, code] : waehrungen)
            QCOMPARE(Zahlcode::Waehrung(QString::fromUtf8(text)), QString::fromLatin1(code));
        // street and number
        const QList<std::array<const char *, 3>> strassen{{"Bahnhofstrasse 7", "Bahnhofstrasse", "7"},
                                                          {"Rue du Lac 12b", "Rue du Lac", "12b"},
                                                          {"Hauptstraße 5/3", "Hauptstraße", "5/3"},
                                                          {"12, rue de la Gare", "rue de la Gare", "12"},
                                                          {"Postfach", "Postfach", ""},
                                                          {"Weg 3 a", "Weg", "3 a"}};
        for (const auto &s : strassen) {
            QString strasse, nr;
            // StrasseTeilen fills both out parameters. Text with no house number leaves nr empty,
            // and a leading number is moved out of the street.
            StrasseTeilen(QString::fromUtf8(s[0]), strasse, nr);
            QCOMPARE(strasse, QString::fromUtf8(s[1]));
            QCOMPARE(nr, QString::fromUtf8(s[2]));
        }
        QCOMPARE(BetragText(1234.5), QStringLiteral("1234.50"));
        // BetragText keeps a plain point decimal for the QR payload, while BetragGedruckt adds
        // space-separated thousands for print.
        QCOMPARE(BetragGedruckt(1234567.05), QStringLiteral("1 234 567.05"));
        // Characters outside the QR character set become ".", while accented Latin letters and the
        // euro sign pass through.
        QCOMPARE(QrZeichen(QStringLiteral("Łódź ☃ Ærø €")), QStringLiteral("Łódź . Ærø €"));
    }

    // The three kinds of Swiss QR-bill, read back from the PDF.
    void qrRechnung_data()
    {
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("waehrung");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("referenzart");
        QTest::newRow("CHF QR-IBAN") << kQrIban << QStringLiteral("CHF") << QStringLiteral("CHF")
                                     << QStringLiteral("QRR");
        QTest::newRow("CHF IBAN") << kIban << QStringLiteral("Fr.") << QStringLiteral("CHF")
                                  << QStringLiteral("SCOR");
        QTest::newRow("EUR Swiss IBAN")
            << kIban << QStringLiteral("€") << QStringLiteral("EUR") << QStringLiteral("SCOR");
    }

    void qrRechnung()
    {
        QFETCH(QString, iban);
        QFETCH(QString, waehrung);
        QFETCH(QString, code);
        QFETCH(QString, referenzart);
        Umgebung u;
        u.schweiz(iban, waehrung);
        // Rounding to five Rappen is switched on, so the payable amount differs from the raw sum.
        u.dm.bericht.einstellungen.rappenrundung = true;
        u.rechnung(17, 2, {{3, 33.33}, {1, 0.04}});
        const QString datei = u.pdf(17);
        QVERIFY(!datei.isEmpty());
        // The short invoice and its slip must fit on one page.
        QCOMPARE(pdf::pageCount(datei), 1);
        const QStringList gefunden = codes(datei, 1, u.tmp.path());
        QCOMPARE(gefunden.size(), 1);
        const QStringList z = qrPruefen(gefunden.first());
        QVERIFY(!z.isEmpty());
        QCOMPARE(z[3], IbanOhneLeerzeichen(iban));
        QCOMPARE(z.mid(5, 6),
                 (QStringList{QStringLiteral("Holzwerk Brändli AG"), QStringLiteral("Bahnhofstrasse"),
                              QStringLiteral("7"), QStringLiteral("8001"), QStringLiteral("Zürich"),
                              QStringLiteral("CH")}));
        QCOMPARE(z.mid(21, 6), (QStringList{QStringLiteral("Léa Dufour"), QStringLiteral("Rue du Lac"),
                                            QStringLiteral("12b"), QStringLiteral("1207"),
                                            QStringLiteral("Genève"), QStringLiteral("CH")}));
        // customer 2 pays no VAT: 99.99 + 0.04 = 100.03, to five Rappen 100.05
        QCOMPARE(z[18], QStringLiteral("100.05"));
        QCOMPARE(u.gesamtbetrag(datei), 100.05);
        QCOMPARE(z[19], code);
        QCOMPARE(z[27], referenzart);
        // A QR reference must be 27 digits whose last digit is the modulo 10 check of the first
        // 26. Otherwise the reference must be a valid RF creditor reference.
        if (referenzart == QLatin1String("QRR")) {
            QVERIFY(QRegularExpression(QStringLiteral("^\\d{27}$")).match(z[28]).hasMatch());
            QCOMPARE(Mod10Rekursiv(z[28].left(26)), z[28].right(1).toInt());
        } else {
            QVERIFY(GlaeubigerReferenzGueltig(z[28]));
        }
        // The message line carries the invoice number.
        QCOMPARE(z[29], QStringLiteral("Rechnung Nr. 17"));
        QCOMPARE(u.bildschirmCodes(17), gefunden); // the preview shows the same code

        // the printed payment part: headings and amounts where the guidelines put them
        const auto w = pdf::words(datei);
        // value(0) returns a default Word when the heading is missing, so the position check fails
        // instead of indexing past the end.
        const pdf::Word empfang = pdf::find(w, QStringLiteral("Empfangsschein")).value(0);
        const pdf::Word zahlteil = pdf::find(w, QStringLiteral("Zahlteil")).value(0);
        // y is measured against 192 mm, the top of the 105 mm slip on a 297 mm page. Both headings
        // sit 5 mm below it, the receipt at x = 5 and the payment part at x = 67.
        QVERIFY2(std::abs(empfang.x - 5) < 0.5 && std::abs(empfang.y - (192 + 5)) < 1.5,
                 qPrintable(QStringLiteral("%1/%2").arg(empfang.x).arg(empfang.y)));
        QVERIFY2(std::abs(zahlteil.x - 67) < 0.5 && std::abs(zahlteil.y - (192 + 5)) < 1.5,
                 qPrintable(QStringLiteral("%1/%2").arg(zahlteil.x).arg(zahlteil.y)));
        // The amount appears twice: once on the receipt, once in the payment part.
        QCOMPARE(pdf::find(w, QStringLiteral("100.05")).size(), 2); // receipt and payment part
        QVERIFY(!pdf::find(w, QStringLiteral("Annahmestelle")).isEmpty());
        const QString text = pdf::layoutText(datei);
        QVERIFY(text.contains(QStringLiteral("Konto / Zahlbar an")));
        QVERIFY(text.contains(Zahlcode::IbanGruppiert(iban)));
        QVERIFY(text.contains(ReferenzGruppiert(z[28])));

        // measured on the rendered page
        const QImage bild(u.tmp.filePath(QStringLiteral("seite1.png")));
        QVERIFY(!bild.isNull());
        // Scanning the column at x = 58 mm between 188 and 196 mm, the horizontal perforation must
        // lie within 0.5 mm of 192.
        const double perforation = linie(bild, true, 58, 188, 196);
        QVERIFY2(std::abs(perforation - (297 - 105)) < 0.5, qPrintable(QString::number(perforation)));
        // Scanning the row at y = 260 mm between 55 and 70 mm, the vertical separator between
        // receipt and payment part must lie at 62 mm.
        const double grenze = linie(bild, false, 260, 55, 70);
        QVERIFY2(std::abs(grenze - 62) < 0.5, qPrintable(QString::number(grenze)));
        // The search box spans x 65 to 115 mm and y 207 to 257 mm. The code must be 46 mm square
        // with its corner at (67, 209).
        const QRectF qr = dunkleFlaeche(bild, {65, 192 + 15, 50, 50});
        QVERIFY2(
            std::abs(qr.width() - 46) < 0.5 && std::abs(qr.height() - 46) < 0.5
                && std::abs(qr.left() - 67) < 0.5 && std::abs(qr.top() - (192 + 17)) < 0.5,
            qPrintable(
                QStringLiteral("%1 %2 %3 %4").arg(qr.left()).arg(qr.top()).arg(qr.width()).arg(qr.height())));
        // the Swiss cross: black square of 6 mm in a white border, centred on the code
        const QRectF kreuz = dunkleFlaeche(bild, {86.6, 192 + 36.6, 6.8, 6.8});
        QVERIFY2(std::abs(kreuz.width() - 6) < 0.3 && std::abs(kreuz.center().x() - 90) < 0.3
                     && std::abs(kreuz.center().y() - (192 + 40)) < 0.3,
                 qPrintable(QStringLiteral("%1 %2").arg(kreuz.width()).arg(kreuz.center().x())));
        QVERIFY(!dunkel(bild, int(90 * kPxMm), int((192 + 40) * kPxMm))); // white cross in the middle
        // vector, no picture and no transparency: what PDF/A asks of the Factur-X file
        const QString inhalt = ausfuehren(QStringLiteral("qpdf"), {QStringLiteral("--qdf"),
                                                                   QStringLiteral("--object-streams=disable"),
                                                                   datei, QStringLiteral("-")});
        QVERIFY(inhalt.contains(QLatin1String("/Type /Page")));
        // The patterns are regular expressions: an SMask other than /None, or an opacity other
        // than 1.0, counts as transparency.
        for (const char *verboten :
             {"/Subtype /Image", "/Transparency", "/SMask (?!/None)", "/ca (?!1\\.0)", "/CA (?!1\\.0)"})
            QVERIFY2(!inhalt.contains(QRegularExpression(QLatin1String(verboten))), verboten);
        // A complete slip must not raise any message dialog.
        QVERIFY(u.dialoge.shown.isEmpty());
    }

    // A full last page: the payment part goes on a page of its own, whose footer moves above it.
    void eigeneSeite()
    {
        Umgebung u;
        u.schweiz(kQrIban);
        // find the count of positions whose totals end low on the last page without a slip
        int n = 0;
        QString ohne;
        for (int k = 14; k <= 40 && n == 0; ++k) {
            QList<std::pair<double, double>> pos;
            for (int i = 0; i < k; ++i)
                pos << std::pair{1.0, 10.0};
            // Each pass deletes every position and turns the slip off for customer 2, so each
            // render contains only the current k positions.
            u.p.ausfuehren(QStringLiteral("DELETE FROM Artikelpositionen"));
            u.p.ausfuehren(QStringLiteral("UPDATE Kundenstamm SET Zahlschein = 0 WHERE Kunde = 2"));
            u.rechnung(5, 2, pos);
            ohne = u.pdf(5);
            const auto w = pdf::words(ohne);
            const auto g = pdf::find(w, QStringLiteral("Gesamtbetrag"));
            if (pdf::pageCount(ohne) == 1 && !g.isEmpty() && g.last().y > 297 - 105 - 37.3)
                n = k;
        }
        QVERIFY(n > 0);
        // The positions of the last pass stay in the table, so the same invoice is now rendered
        // with the slip.
        u.p.ausfuehren(QStringLiteral("UPDATE Kundenstamm SET Zahlschein = 1 WHERE Kunde = 2"));
        const QString mit = u.pdf(5);
        QCOMPARE(pdf::pageCount(mit), 2);
        const auto w = pdf::words(mit);
        // The totals stay on page 1, and the slip alone moves to page 2.
        QCOMPARE(pdf::find(w, QStringLiteral("Gesamtbetrag")).last().page, 1);
        QCOMPARE(pdf::find(w, QStringLiteral("Zahlteil")).value(0).page, 2);
        // the footer of page 2 stands above the payment part, page 1 keeps its own place
        const auto seite = pdf::find(w, QStringLiteral("Seite"));
        QCOMPARE(seite.size(), 2);
        // The first "Seite" is page 1's footer at its usual place below 280 mm. The second must
        // sit within 10 mm above the slip's 192 mm edge.
        QVERIFY(seite[0].y > 280);
        QVERIFY2(seite[1].y < 192 && seite[1].y > 192 - 10, qPrintable(QString::number(seite[1].y)));
        // nothing but the letterhead and footer above the payment part on page 2
        for (const auto &x : w)
            if (x.page == 2 && x.y > 120 && x.y < 192 - 37.3)
                QFAIL(qPrintable(QStringLiteral("'%1' at %2 on the payment page").arg(x.text).arg(x.y)));
        const QStringList gefunden = codes(mit, 2, u.tmp.path());
        QCOMPARE(gefunden.size(), 1);
        // Customer 2 pays no VAT, so the amount is n × 10, for example "200.00" when n = 20.
        QCOMPARE(qrPruefen(gefunden.first()).value(18), QStringLiteral("%1.00").arg(n * 10));
        // This call overwrites seite1.png, which no later step of this test reads.
        QVERIFY(codes(mit, 1, u.tmp.path()).isEmpty());
    }

    // An address that cannot be structured: told precisely, invoice printed without a slip.
    void unvollstaendigeAdresse_data()
    {
        // Each row applies one SQL change that spoils a single field, and names the text key that
        // the message must contain for it.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("fehlt");
        QTest::newRow("customer postcode")
            << QStringLiteral("UPDATE Kundenstamm SET PLZ = '' WHERE Kunde = 2") << QStringLiteral("zt_17");
        QTest::newRow("customer country")
            << QStringLiteral("UPDATE Kundenstamm SET Land = 'Atlantis' WHERE Kunde = 2")
            << QStringLiteral("zt_19");
        QTest::newRow("company town")
            << QStringLiteral("UPDATE Firmenstamm SET Ort_FI = ' '") << QStringLiteral("zt_14");
        QTest::newRow("CHF without Swiss account")
            << QStringLiteral("UPDATE Firmenstamm SET IBAN_FI = 'AT61 1904 3002 3457 3201'")
            << QStringLiteral("zt_20");
    }

    void unvollstaendigeAdresse()
    {
        QFETCH(QString, sql);
        QFETCH(QString, fehlt);
        Umgebung u;
        u.schweiz(kQrIban);
        u.p.ausfuehren(sql);
        u.rechnung(8, 2, {{2, 50}});
        const QString datei = u.pdf(8);
        QCOMPARE(u.dialoge.shown.size(), 1); // once, though the report runs two passes
        const QString text = u.dialoge.lastText();
        // The message opens with the zt_11 text filled in with invoice number 8, and it must
        // contain the text of the key given by the row.
        QVERIFY2(text.startsWith(txt("zt_11").arg(8)) && text.contains(txt(fehlt.toLatin1().constData())),
                 qPrintable(text));
        // Exactly one "\n- " item means only the spoiled field is listed, with no follow-on
        // complaints.
        QCOMPARE(text.count(QStringLiteral("\n- ")), 1);
        QVERIFY(u.p.wert(QStringLiteral("SELECT count(*) FROM Protokoll WHERE Aufzeichnung LIKE 'Rechnung "
                                        "Nr. 8 wurde ohne Zahlschein%'"))
                    .toInt()
                == 1);
        // The invoice itself still prints its full total, 2 × 50 = 100.
        QCOMPARE(u.gesamtbetrag(datei), 100.0);
        QVERIFY(pdf::find(pdf::words(datei), QStringLiteral("Zahlteil")).isEmpty());
        QVERIFY(codes(datei, 1, u.tmp.path()).isEmpty());
    }

    // The German EUR invoice with GiroCode, and the invoices that carry no code.
    void giroCode()
    {
        Umgebung u;
        // No schweiz() call here: the company gets an Austrian account with a BIC, and customer 1
        // asks for a slip.
        u.p.ausfuehren(
            QStringLiteral("UPDATE Firmenstamm SET Land_FI = 'Austria', IBAN_FI = :i, BIC_FI = 'BKAUATWW'"),
            {{QStringLiteral("i"), kAtIban}});
        u.p.ausfuehren(QStringLiteral("UPDATE Kundenstamm SET Zahlschein = 1 WHERE Kunde = 1"));
        u.rechnung(21, 1, {{3, 12.5}, {1, 0.07}}); // 37.57 net, 20 % VAT
        const QString datei = u.pdf(21);
        const QStringList gefunden = codes(datei, 1, u.tmp.path());
        QCOMPARE(gefunden.size(), 1);
        // The GiroCode payload is split on LF only, into 11 lines.
        const QStringList z = gefunden.first().split(u'\n');
        QCOMPARE(z.size(), 11);
        // The header is service tag BCD, version 002, character set 1 and identification SCT.
        QCOMPARE(z.mid(0, 4), (QStringList{QStringLiteral("BCD"), QStringLiteral("002"), QStringLiteral("1"),
                                           QStringLiteral("SCT")}));
        QCOMPARE(z[4], QStringLiteral("BKAUATWW"));
        QCOMPARE(z[5], QStringLiteral("Testfirma GmbH"));
        QVERIFY(ibanGueltig(z[6]));
        QCOMPARE(z[6], IbanOhneLeerzeichen(kAtIban));
        // The amount line is "EUR" followed directly by the number with two decimals.
        QVERIFY(QRegularExpression(QStringLiteral("^EUR\\d{1,9}\\.\\d{2}$")).match(z[7]).hasMatch());
        QCOMPARE(z[7], QStringLiteral("EUR45.08")); // 37.57 + 7.51
        QCOMPARE(u.gesamtbetrag(datei), 45.08);
        QVERIFY(z[8].isEmpty() && z[9].isEmpty());
        QCOMPARE(z[10], QStringLiteral("Rechnung Nr. 21"));
        // The whole payload, in UTF-8 bytes, may not exceed 331.
        QVERIFY(gefunden.first().toUtf8().size() <= 331);

        // the code stands below the totals and above the footer, with its caption
        const auto w = pdf::words(datei);
        const pdf::Word gesamt = pdf::find(w, QStringLiteral("Gesamtbetrag")).last();
        // The caption "Zahlen" must start below the bottom of the totals line.
        const pdf::Word titel = pdf::find(w, QStringLiteral("Zahlen")).value(0);
        QVERIFY(titel.y > gesamt.y2);
        const QImage bild(u.tmp.filePath(QStringLiteral("seite1.png")));
        // The search starts 1.5 mm below the totals, in a 28 × 40 mm box at x = 19 mm. The code
        // found there must be 26 mm square.
        const QRectF qr = dunkleFlaeche(bild, {19, gesamt.y2 + 1.5, 28, 40});
        QVERIFY2(std::abs(qr.width() - 26) < 0.5 && std::abs(qr.height() - 26) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(qr.width()).arg(qr.height())));
        // The footer line lies at 259.75 mm, and the code must end above it.
        const double fusslinie = 297 - 6.35 - 37.3 + 6.4;
        QVERIFY(qr.bottom() < fusslinie);
        QVERIFY(pdf::find(w, QStringLiteral("Zahlteil")).isEmpty());

        // no slip asked for: no code, unless the setting asks for it on every EUR invoice
        u.p.ausfuehren(QStringLiteral("UPDATE Kundenstamm SET Zahlschein = 0 WHERE Kunde = 1"));
        // Every u.pdf call gets a new file name, and codes() renders it afresh, so each check sees
        // only that render.
        QVERIFY(codes(u.pdf(21), 1, u.tmp.path()).isEmpty());
        u.dm.bericht.einstellungen.girocode = true;
        QCOMPARE(codes(u.pdf(21), 1, u.tmp.path()).size(), 1);
        // another currency: no code, logged once for all documents
        ::Waehrung = QStringLiteral("USD");
        QVERIFY(codes(u.pdf(21), 1, u.tmp.path()).isEmpty());
        QVERIFY(codes(u.pdf(21), 1, u.tmp.path()).isEmpty());
        QCOMPARE(
            u.p.wert(QStringLiteral(
                         "SELECT count(*) FROM Protokoll WHERE Aufzeichnung LIKE 'Keine Zahlcodes%USD%'"))
                .toInt(),
            1);
        QVERIFY(u.dialoge.shown.isEmpty());
    }

    void keinCode_data()
    {
        // schweiz picks the Swiss setup with customer 2 or the Austrian account with customer 1. A
        // negative quantity makes a credit note, and status 52 marks the rows labelled as
        // cancellations.
        QTest::addColumn<bool>("schweiz");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("menge");
        QTest::newRow("credit note CHF") << true << 50 << -2.0;
        QTest::newRow("credit note EUR") << false << 50 << -2.0;
        QTest::newRow("cancellation CHF") << true << 52 << 2.0;
        QTest::newRow("cancellation EUR") << false << 52 << 2.0;
    }

    void keinCode()
    {
        QFETCH(bool, schweiz);
        QFETCH(int, status);
        QFETCH(double, menge);
        Umgebung u;
        // GiroCode and the slip request are both switched on, so only the document type can
        // suppress the code.
        u.dm.bericht.einstellungen.girocode = true;
        if (schweiz)
            u.schweiz(kQrIban);
        else
            u.p.ausfuehren(QStringLiteral("UPDATE Firmenstamm SET IBAN_FI = :i"),
                           {{QStringLiteral("i"), kAtIban}});
        // Every customer asks for a slip here, without a WHERE clause.
        u.p.ausfuehren(QStringLiteral("UPDATE Kundenstamm SET Zahlschein = 1"));
        u.rechnung(30, schweiz ? 2 : 1, {{menge, 25}}, status);
        const QString datei = u.pdf(30);
        QVERIFY(!datei.isEmpty());
        QVERIFY(codes(datei, 1, u.tmp.path()).isEmpty());
        const auto w = pdf::words(datei);
        // Neither the QR payment part heading nor the GiroCode caption may appear.
        QVERIFY(pdf::find(w, QStringLiteral("Zahlteil")).isEmpty());
        QVERIFY(pdf::find(w, QStringLiteral("Zahlen")).isEmpty());
        QVERIFY(u.dialoge.shown.isEmpty());
    }

    // The payment part speaks the interface language.
    void sprache()
    {
        Umgebung u;
        Tfrm_strings strings;
        frm_strings = &strings;
        u.schweiz(kQrIban);
        u.rechnung(40, 2, {{1, 80}});
        // The language is switched only for this one render and restored to 0 right after, so the
        // rest of the run keeps the default language.
        SpracheLaden(2, u.p.ordner()); // Français
        const QString datei = u.pdf(40);
        SpracheLaden(0, u.p.ordner());
        frm_strings = nullptr;
        const QString text = pdf::layoutText(datei);
        for (const char *t :
             {"Récépissé", "Section paiement", "Compte / Payable à", "Payable par", "Point de dépôt"})
            QVERIFY2(text.contains(QString::fromUtf8(t)), t);
        const QStringList gefunden = codes(datei, 1, u.tmp.path());
        QCOMPARE(gefunden.size(), 1);
        // The wording of the message is language-dependent, so only its ending " 40", the invoice
        // number, is checked.
        QVERIFY(qrPruefen(gefunden.first()).value(29).endsWith(QLatin1String(" 40")));
    }
};

QTEST_MAIN(TstZahlteil)
#include "tst_zahlteil.moc"
