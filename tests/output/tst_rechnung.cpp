// The invoice document, read back from its PDF, the output routine, printing
// through CUPS and the preview window.
#include "../report/pdfwords.h"

#include "services/u_global.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "data/u_dm_datenbank.h"
#include "output/u_vorschau.h"
#include "output/udm_rechnung_vorschau.h"
#include "output/udm_rechnungen.h"
#include "tests/support/scripteddialogs.h"
#include "platform/report/document.h"
#include "platform/report/viewer.h"
#include "tests/support/rechnungseinstellungen.h"
#include "platform/report/format.h"
#include "tests/support/cupstest.h"
#include "tests/support/testprogrammordner.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Qt Test suite for the invoice output: each test fills invoice and article rows into the database
// of a fresh program folder, renders the invoice through Tdm_rechnungen, and checks the result,
// mostly by reading words and their millimetre positions back from the PDF. Umgebung sets the
// global program and language folders for the lifetime of one test, so rows must be inserted after
// it is built and before pdf() or RechnungAusgeben runs. The figures in bericht.summen() are only
// meaningful after such a run. The free helpers insert rows (rechnungAnlegen, artikelAnlegen) and
// cut the word list into pages and baselines (aufSeite, zeileBei, einzig). Other tests drive the
// preview window, CUPS printing and the language load through the same objects. kPeriode equals
// the Periode_re value that rechnungAnlegen writes, so opening an invoice with it finds the
// inserted rows.
constexpr int kPeriode = 20240101;

// One position row for rechnungAnlegen; tests build it with positional braces, so the member order
// (article, quantity, price, discount, text, name, additional text) is part of its interface and
// must not be reordered.
struct Pos {
    QString artikel;
    double menge = 1;
    double preis = 0;
    double rabatt = 0;
    // text goes to the Text column, artikelName to ArtikelName and zusatz to Zusatztext1; empty
    // strings are written as they are.
    QString text = {};
    QString artikelName = {};
    QString zusatz = {};
};

// An issued invoice of the small data set; extra columns overwrite the defaults on every row.
void rechnungAnlegen(const TestProgrammordner &p, int nr, int kunde, const QList<Pos> &positionen,
                     const QVariantMap &extra = {},
                     const QString &tabelle = QStringLiteral("Artikelpositionen"))
{
    // New ids continue after the current maximum of the target table, or after 0 when it is empty,
    // so several invoices in one test never collide; with a maximum of 7, three positions get ids
    // 8, 9 and 10.
    int id =
        p.wert(QStringLiteral("select coalesce(max(ID_Artikelpositionen), 0) from %1").arg(tabelle)).toInt();
    // Remembered so the extra updates below touch only rows with a higher id, which are the rows
    // this call inserted as long as nothing else inserts in between.
    const int ersteId = id;
    // Position_X counts 1, 2, 3… in list order, which fixes the order of the printed lines.
    int x = 0;
    for (const Pos &pos : positionen) {
        QVariantMap v{{QStringLiteral("id"), ++id},
                      {QStringLiteral("nr"), nr},
                      {QStringLiteral("x"), ++x},
                      {QStringLiteral("kunde"), kunde},
                      {QStringLiteral("artikel"), pos.artikel},
                      {QStringLiteral("menge"), pos.menge},
                      {QStringLiteral("preis"), pos.preis},
                      {QStringLiteral("rabatt"), pos.rabatt},
                      {QStringLiteral("text"), pos.text},
                      {QStringLiteral("name"), pos.artikelName},
                      {QStringLiteral("zusatz"), pos.zusatz}};
        // Most columns are fixed: company 1, status 50, identification RECHNUNG, invoice and value
        // date 14.06.2024, and the same head, foot and remark texts. The table name is formatted
        // in because it cannot be bound as a parameter.
        p.ausfuehren(
            QStringLiteral(
                "INSERT INTO %1 (ID_Artikelpositionen, Firma, Periode_ls, Periode_re, Periode_au, "
                "Periode_bv, Lieferschein_nr, Rechnung_nr, Auftrag_nr, Barverkauf_nr, Position_X, "
                "Lieferdatum, Kunde, Artikel, Menge, Preis, Rabatt, Einkaufspreis, Text, Status, "
                "Identifikation, ZahlungsStatus, Rechnungsdatum, Valutadatum, Hinweis, Rechnungsbetrag, "
                "Kopftext, Fusstext, Zusatztext1, ArtikelName, BenutzerSession) "
                "VALUES (:id, 1, 0, 20240101, 0, 0, 0, :nr, 0, 0, :x, '2024-06-14 00:00:00', :kunde, "
                ":artikel, :menge, :preis, :rabatt, 0, :text, 50, 'RECHNUNG', 'Keine Zahlung', "
                "'2024-06-14 00:00:00', '2024-06-14 00:00:00', 'Lieferung KW 24', 0, "
                "'Vielen Dank für Ihren Auftrag.' || char(13, 10), 'Zahlbar binnen 14 Tagen.', "
                ":zusatz, :name, '')")
                .arg(tabelle),
            v);
    }
    // Runs after all inserts, one UPDATE per key; the key is formatted into the SQL as a column
    // name, so it must name a real column of the table.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        p.ausfuehren(
            QStringLiteral("UPDATE %1 SET %2 = :v WHERE ID_Artikelpositionen > :id").arg(tabelle, it.key()),
            {{QStringLiteral("v"), it.value()}, {QStringLiteral("id"), ersteId}});
}

// Article master row with unit Stk, group 1, Preis1 1 and visible; the VAT class comes from mwst,
// and extra keys are applied afterwards like those of rechnungAnlegen.
void artikelAnlegen(const TestProgrammordner &p, const QString &artikel, const QString &name, int mwst,
                    const QVariantMap &extra = {})
{
    p.ausfuehren(
        QStringLiteral("INSERT INTO Artikelstamm (Artikel, Name_AR, Einheit, Artikelgruppe, MWST, Preis1, "
                       "Sichtbar) VALUES (:a, :n, 'Stk', 1, :m, 1, 1)"),
        {{QStringLiteral("a"), artikel}, {QStringLiteral("n"), name}, {QStringLiteral("m"), mwst}});
    for (auto it = extra.begin(); it != extra.end(); ++it)
        p.ausfuehren(QStringLiteral("UPDATE Artikelstamm SET %1 = :v WHERE Artikel = :a").arg(it.key()),
                     {{QStringLiteral("v"), it.value()}, {QStringLiteral("a"), artikel}});
}

// Formats an amount with the same pattern string for positive and negative values; the DIN layout
// test builds its expected totals with it, so the regexes compare against text formatted the same
// way.
QString money(double v) { return rpt::formatNumber(v, QStringLiteral(",0.00;-,0.00")); }

// Keeps the words of one page; pages are numbered from 1, as the page loops in the tests assume.
QList<pdf::Word> aufSeite(const QList<pdf::Word> &w, int seite)
{
    QList<pdf::Word> out;
    for (const auto &x : w)
        if (x.page == seite)
            out << x;
    return out;
}

// The words of one printed line (same baseline within 1 mm), left to right, joined by blanks.
QString zeileBei(const QList<pdf::Word> &w, int seite, double y, double bisX = 1000)
{
    // A word belongs to the line when its y is within 1 mm of the given y and it starts left of
    // bisX; the default 1000 is beyond any A4 width, so no word is cut off unless a limit is
    // given.
    QList<pdf::Word> z;
    for (const auto &x : w)
        if (x.page == seite && std::abs(x.y - y) < 1.0 && x.x < bisX)
            z << x;
    // Extraction order is not guaranteed to be left to right, so the words are sorted by x before
    // joining; without this the compared strings could come out scrambled.
    std::sort(z.begin(), z.end(), [](const pdf::Word &a, const pdf::Word &b) { return a.x < b.x; });
    QStringList t;
    for (const auto &x : z)
        t << x.text;
    return t.join(QLatin1Char(' '));
}

// The one word with this text (fails the test otherwise).
pdf::Word einzig(const QList<pdf::Word> &w, const QString &text)
{
    // Zero hits and duplicate hits both record a failure; qFail does not leave the calling test,
    // which keeps running with a default-constructed Word.
    const auto f = pdf::find(w, text);
    if (f.size() != 1) {
        QTest::qFail(qPrintable(QStringLiteral("'%1' printed %2 times").arg(text).arg(f.size())), __FILE__,
                     __LINE__);
        return {};
    }
    return f.first();
}

// An output request with the given choices, the rest at their defaults
// (designated initializers would have to name every member for GCC 12's warnings).
template <typename F> TRechnungsausgabe ausgabe(F setzen)
{
    // Default-constructs the request and lets the lambda change only the fields it names, so a
    // call such as ausgabe([](auto &a){ a.pdf = true; }) leaves every other choice at its default.
    TRechnungsausgabe a;
    setzen(a);
    return a;
}

// Paper y of an element's top: band top + element top (header band starts at the margin).
constexpr double kOben = 6.35;

} // namespace

// Each private slot is one test, run by QTest in declaration order after initTestCase; a slot with
// a _data twin runs once per row added there and reads the row with QFETCH.
class TstRechnung : public QObject {
    Q_OBJECT

    // One program folder, data module and invoice module per test.
    struct Umgebung {
        // Constructed before dm and tmp (declaration order), so the program folder exists by the
        // time the constructor body uses its path.
        TestProgrammordner p;
        // The invoice data module; tests drive its bericht (open, close, settings, sums) and
        // rp_rechnung (layout, generate) directly.
        Tdm_rechnungen dm;
        // Receives the PDFs of this Umgebung and is removed with it.
        QTemporaryDir tmp;
        explicit Umgebung(TestProgrammordner::Daten daten = TestProgrammordner::Daten::Klein) : p(daten)
        {
            // The program folder and the language folder are process-wide settings; the destructor
            // clears both, so two Umgebung objects alive at once would share, and then clear, the
            // same folders.
            setProgrammordner(p.ordner());
            Sprache::setProgramFolder(p.ordner());
            RechnungseinstellungenSetzen();
            // Loads the layout file copied into the program folder, so tests render with the file
            // rather than only the built-in layout.
            dm.bericht.layoutLaden(p.pfad(QStringLiteral("Reports/Rechnung.rtm")));
        }
        // Resets the globals set in the constructor so a later test starts without a program
        // folder until it builds its own Umgebung.
        ~Umgebung()
        {
            setProgrammordner({});
            Sprache::setProgramFolder({});
        }
        // The PDF of one invoice as the PDF branches make it; empty when it has no rows.
        QString pdf(int nr, int periode = kPeriode)
        {
            // oeffnen gives the number of rows found; with 0 the report is closed again before
            // returning, so no query stays open and the caller gets an empty path instead of a
            // file.
            if (dm.bericht.oeffnen(1, periode, nr) == 0) {
                dm.bericht.schliessen();
                return {};
            }
            // documentName and twoPass are set before every output rather than once in the
            // constructor.
            dm.rp_rechnung.documentName = QStringLiteral("RechnungNr_%1").arg(nr);
            dm.rp_rechnung.twoPass = true;
            // The run counter in the name keeps repeated outputs of the same invoice apart: the
            // write-back test outputs invoice 11 three times and gets r11_1.pdf, r11_2.pdf and
            // r11_3.pdf.
            const QString datei = tmp.filePath(QStringLiteral("r%1_%2.pdf").arg(nr).arg(++m_lauf));
            dm.pdfAusgeben(datei);
            // Closing after the file is written leaves the query closed between calls; the next
            // pdf() opens it again.
            dm.bericht.schliessen();
            return datei;
        }
        // Output and extraction in one step; every test that reads words calls this after
        // inserting its rows.
        QList<pdf::Word> woerter(int nr) { return pdf::words(pdf(nr)); }
        // Counts pdf() calls of this Umgebung for the file names; it starts at 0, so the first
        // file ends in _1.
        int m_lauf = 0;
    };

private slots:
    // Test mode points QStandardPaths at test-specific locations, so nothing the tests write lands
    // in the user's real standard folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The shipped layout file holds the built-in layout plus the wording of the two remarks.
    void shippedLayoutFile()
    {
        // eingebaut is never loaded, so it holds only the built-in layout; geladen gets the file
        // shipped in the source tree.
        TRechnungsbericht eingebaut;
        TRechnungsbericht geladen;
        const QString datei =
            TestProgrammordner::quellordner() + QStringLiteral("/install/Reports/Rechnung.rtm");
        geladen.layoutLaden(datei);
        // The two remark texts are read before they are cleared, so they can still be checked
        // below while the JSON comparison ignores them.
        const QString gs = geladen.rp_rechnung.element(QStringLiteral("lbl_gutschrift_anmerkung")).text;
        const QString ig = geladen.rp_rechnung.element(QStringLiteral("lbl_innergemLieferung")).text;
        geladen.rp_rechnung.element(QStringLiteral("lbl_gutschrift_anmerkung")).text.clear();
        geladen.rp_rechnung.element(QStringLiteral("lbl_innergemLieferung")).text.clear();
        // Byte comparison of the layout JSON: any element that differs between file and built-in
        // layout besides the two remarks fails the test.
        const QByteArray a = eingebaut.rp_rechnung.layoutJson(), b = geladen.rp_rechnung.layoutJson();
        if (a != b) {
            // On a difference the built-in JSON is written next to the temp folder so it can be
            // compared with the shipped file by hand.
            QFile f(QDir::tempPath() + QStringLiteral("/Rechnung.eingebaut.rtm"));
            if (f.open(QIODevice::WriteOnly))
                f.write(a);
            QFAIL(qPrintable(QStringLiteral("layout file and built-in layout differ; built-in written to ")
                             + f.fileName()));
        }
        // The credit-note remark and the intra-community remark must keep their wording in the
        // shipped file.
        QVERIFY2(gs.contains(QLatin1String("gutgeschrieben")), qPrintable(gs));
        QVERIFY2(ig.contains(QLatin1String("innergemeinschaftliche Lieferung"))
                     && ig.contains(QLatin1String("Reverse")),
                 qPrintable(ig));
        // an element of the file replaces the built-in one
        QTemporaryDir d;
        // Builds a file from the built-in JSON with only rlbl_kundendaten moved to left 140, then
        // loads it, showing that a single element in a file overrides the built-in one.
        QJsonObject o = QJsonDocument::fromJson(a).object();
        QJsonObject els = o.value(QStringLiteral("elements")).toObject();
        QJsonObject kd = els.value(QStringLiteral("rlbl_kundendaten")).toObject();
        kd.insert(QStringLiteral("left"), 140.0);
        els.insert(QStringLiteral("rlbl_kundendaten"), kd);
        o.insert(QStringLiteral("elements"), els);
        QFile g(d.filePath(QStringLiteral("x.rtm")));
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(QJsonDocument(o).toJson());
        g.close();
        geladen.layoutLaden(g.fileName());
        QCOMPARE(geladen.rp_rechnung.element(QStringLiteral("rlbl_kundendaten")).left, 140.0);
        // a missing file is an error and changes nothing
        QVERIFY_THROWS_EXCEPTION(TvxError, geladen.layoutLaden(d.filePath(QStringLiteral("fehlt.rtm"))));
        // The value set by the previous load survives the failed load, so a missing file leaves
        // the loaded layout untouched.
        QCOMPARE(geladen.rp_rechnung.element(QStringLiteral("rlbl_kundendaten")).left, 140.0);
    }

    // The position lines: columns, discount cell, text-only article, name override,
    // rich texts, and positions that do not count.
    void positions()
    {
        Umgebung u;
        // X9 gets VAT class 9 and DESC class 1 with an RTF description; the class-9 article is
        // expected to print but to count in none of the sums below.
        artikelAnlegen(u.p, QStringLiteral("X9"), QStringLiteral("Ohne Klasse"), 9);
        artikelAnlegen(u.p, QStringLiteral("DESC"), QStringLiteral("Mit Beschreibung"), 1,
                       {{QStringLiteral("Beschreibung_AR"),
                         QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Beschreibungstext "
                                        "{\\b fett}\\par}")}});
        // Expected line amounts: A1 2 × 10 less 10 % = 18, B1 3 × 4 = 12, TXT 0, the second A1 1 ×
        // 5 = 5, DESC 1, X9 1000 (printed, not summed) and GIBTSNICHT, which has no article row,
        // neither printed nor summed.
        rechnungAnlegen(
            u.p, 1, 1,
            {{QStringLiteral("A1"), 2, 10.0, 10.0, QStringLiteral("Positionstext eins")},
             {QStringLiteral("B1"), 3, 4.0, 0.0},
             {QStringLiteral("TXT"), 1, 0.0, 0.0, QStringLiteral("Nur ein Hinweistext")},
             {QStringLiteral("A1"),
              1,
              5.0,
              0.0,
              {},
              QStringLiteral("Eigener Name"),
              QStringLiteral("{\\rtf1\\ansi\\f0 Zusatz {\\i kursiv}\\par}")},
             {QStringLiteral("DESC"), 1, 1.0},
             {QStringLiteral("X9"), 1, 1000.0},
             {QStringLiteral("GIBTSNICHT"), 1, 500.0, 0.0, QStringLiteral("Verwaiste Position")}});
        // Must hold words; an empty list here would mean the invoice rendered nothing.
        const auto w = u.woerter(1);
        QVERIFY(!w.isEmpty());
        // A1: 2 x 10,00 less 10 % = 18,00, every value in its column
        pdf::Word rabatt; // the other "10,00%" is the caption of class B
        // Of the two "10,00%" texts only the discount cell ends between 175 and 185 mm; the VAT
        // caption lies elsewhere.
        for (const auto &x : pdf::find(w, QStringLiteral("10,00%")))
            if (x.x2 > 175 && x.x2 < 185)
                rabatt = x;
        // The discount cell is right-aligned at about 180.4 mm, with 0.8 mm tolerance.
        QVERIFY2(std::abs(rabatt.x2 - 180.4) < 0.8, qPrintable(QString::number(rabatt.x2)));
        const QString zeileA = zeileBei(w, 1, rabatt.y);
        // The whole main line of the first A1 position: article, name, quantity with unit, price,
        // discount and line amount, in column order.
        QCOMPARE(zeileA, QStringLiteral("A1 Artikel A 2,00 Stk 10,00 10,00% 18,00"));
        // The line amount 18,00 must print exactly once and right-aligned at about 201.9 mm.
        const pdf::Word betrag = einzig(w, QStringLiteral("18,00"));
        QVERIFY(std::abs(betrag.x2 - 201.9) < 0.8);
        // Two A1 positions print, and both article numbers start at the article column, about 21.4
        // mm.
        QCOMPARE(pdf::find(w, QStringLiteral("A1")).size(), 2);
        for (const auto &a : pdf::find(w, QStringLiteral("A1")))
            QVERIFY(std::abs(a.x - 21.4) < 0.5);
        // B1: no discount leaves the cell empty
        const pdf::Word b1 = einzig(w, QStringLiteral("B1"));
        // With no discount no text lies between price and amount, so the line reads straight from
        // 4,00 to 12,00.
        QCOMPARE(zeileBei(w, 1, b1.y), QStringLiteral("B1 Artikel B 3,00 kg 4,00 12,00"));
        // position text under the main line, in the name column
        const pdf::Word pt = einzig(w, QStringLiteral("Positionstext"));
        // The position text prints 3 to 8 mm below its main line and starts at the name column,
        // about 54 mm.
        QVERIFY(pt.y > rabatt.y + 3 && pt.y < rabatt.y + 8);
        QVERIFY(std::abs(pt.x - 54.0) < 0.5);
        // the text-only article prints its text, no main line
        QVERIFY(pdf::find(w, QStringLiteral("TXT")).isEmpty());
        QVERIFY(pdf::find(w, QStringLiteral(".")).isEmpty());
        // The text-only article prints its text; the assertion below places it where a main line
        // would have stood.
        const pdf::Word nur = einzig(w, QStringLiteral("Hinweistext"));
        QVERIFY(nur.y > b1.y + 4 && nur.y < b1.y + 9); // takes the place of the hidden main line
        // the captured name wins over the article's; the additional rich text follows
        QVERIFY(!pdf::find(w, QStringLiteral("Eigener")).isEmpty());
        // "Artikel NR", "Artikel A", "Artikel B"; the fourth position prints its own name
        QCOMPARE(pdf::find(w, QStringLiteral("Artikel")).size(), 3);
        // The RTF additional text of the fourth position prints, and below its own name as the
        // next check requires.
        QVERIFY(!pdf::find(w, QStringLiteral("kursiv")).isEmpty());
        QVERIFY(einzig(w, QStringLiteral("kursiv")).y > einzig(w, QStringLiteral("Eigener")).y);
        // The article's RTF description prints for DESC.
        QVERIFY(!pdf::find(w, QStringLiteral("Beschreibungstext")).isEmpty());
        // a position without its article row is not printed and not summed; the class-9 article prints but
        // counts in no class
        QVERIFY(pdf::find(w, QStringLiteral("Verwaiste")).isEmpty());
        // The 1000 of the class-9 article prints with a thousands separator.
        QVERIFY(!pdf::find(w, QStringLiteral("1.000,00")).isEmpty());
        // Expected sums: class A 18 + 5 + 1 = 24 and class B 12, so the total is 24 × 1.2 + 12 ×
        // 1.1 = 28.8 + 13.2 = 42; X9's 1000 and the orphan's 500 are in neither.
        const TRechnungssummen &s = u.dm.bericht.summen();
        QCOMPARE(s.klasse[0], 18.0 + 5.0 + 1.0);
        QCOMPARE(s.klasse[1], 12.0);
        QCOMPARE(s.gesamt, 24.0 * 1.2 + 12.0 * 1.1);
    }

    // Each row gives the customer, the second name and postcode written to the customer row, the
    // five expected window lines from the top, and the expected customer number text.
    void addressLines_data()
    {
        QTest::addColumn<int>("kunde");
        QTest::addColumn<QString>("zusatz");
        QTest::addColumn<QString>("plz");
        QTest::addColumn<QStringList>("zeilen"); // address lines from the top of the window
        QTest::addColumn<QString>("kundennummer");
        // Without a second name the first window line stays empty and the name moves to the second
        // line.
        QTest::newRow("without second name")
            << 1 << QString() << QStringLiteral("1010")
            << QStringList{QString(), QStringLiteral("Erika Muster"), QStringLiteral("Hauptstraße 5"),
                           QStringLiteral("1010 Wien"), QStringLiteral("Austria")}
            << QStringLiteral("1");
        // The postcode with blanks around it still prints as "1010 Wien", so it is expected to be
        // trimmed.
        QTest::newRow("with second name")
            << 1 << QStringLiteral("z. Hd. Herrn Muster") << QStringLiteral(" 1010 ")
            << QStringList{QStringLiteral("Erika Muster"), QStringLiteral("z. Hd. Herrn Muster"),
                           QStringLiteral("Hauptstraße 5"), QStringLiteral("1010 Wien"),
                           QStringLiteral("Austria")}
            << QStringLiteral("1");
        // An empty postcode leaves the town alone on its line.
        QTest::newRow("no postcode") << 1 << QString() << QString()
                                     << QStringList{QString(), QStringLiteral("Erika Muster"),
                                                    QStringLiteral("Hauptstraße 5"), QStringLiteral("Wien"),
                                                    QStringLiteral("Austria")}
                                     << QStringLiteral("1");
        // Customer 0 prints a fixed one-time-customer name and nothing else, and no customer
        // number.
        QTest::newRow("one-time customer 0")
            << 0 << QString() << QString()
            << QStringList{QString(), QStringLiteral("Einmalkunde"), QString(), QString(), QString()}
            << QString();
    }

    void addressLines()
    {
        QFETCH(int, kunde);
        QFETCH(QString, zusatz);
        QFETCH(QString, plz);
        QFETCH(QStringList, zeilen);
        QFETCH(QString, kundennummer);
        Umgebung u;
        // Also stores a long e-mail address so its scaling can be checked; the UPDATE touches only
        // the row of the given customer number.
        u.p.ausfuehren(
            QStringLiteral("UPDATE Kundenstamm SET Zusatzname_KU = :z, PLZ = :p, "
                           "EMail1 = 'buchhaltung@muster-handel.at' WHERE Kunde = :k"),
            {{QStringLiteral("z"), zusatz}, {QStringLiteral("p"), plz}, {QStringLiteral("k"), kunde}});
        rechnungAnlegen(u.p, 3, kunde, {{QStringLiteral("A1"), 1, 10.0}});
        const auto w = u.woerter(3);
        // Tops of the five address lines within the header band; the paper y is kOben + top + 0.3,
        // so the first line is searched at 6.35 + 66.4 + 0.3 = 73.05 mm with 1.2 mm tolerance,
        // left of 127 mm to leave out the right-hand panel.
        const double tops[5] = {66.4, 70.4, 74.3, 78.3, 82.3};
        for (int i = 0; i < 5; ++i) {
            // Words are joined in extraction order, not sorted as in zeileBei, so a line's words
            // are expected to come out left to right.
            QString z;
            for (const auto &x : w)
                if (std::abs(x.y - (kOben + tops[i] + 0.3)) < 1.2 && x.x < 127)
                    z += (z.isEmpty() ? QString() : QStringLiteral(" ")) + x.text;
            QCOMPARE(z, zeilen[i]);
        }
        // the number beside "Kunden Nr.:", blank for customer 0
        const pdf::Word kn = einzig(w, QStringLiteral("Nr.:"));
        QString nummer;
        for (const auto &x : w)
            if (std::abs(x.y - kn.y) < 1 && x.x > 157)
                nummer += x.text;
        QCOMPARE(nummer, kundennummer);
        // a long e-mail address is set smaller and stays inside the customer-data panel
        const auto mail = pdf::find(w, QStringLiteral("buchhaltung@muster-handel.at"));
        QCOMPARE(mail.size(), 1);
        for (const auto &m : mail)
            QVERIFY2(m.x2 <= 203.5 && m.x >= 157.9, qPrintable(QString::number(m.x2)));
    }

    // The clerk name is taken from the settings; whitespace only counts as no clerk, surrounding
    // blanks on a real name do not stop it from printing.
    void clerk_data()
    {
        QTest::addColumn<QString>("bearbeiter");
        QTest::addColumn<bool>("gedruckt");
        QTest::newRow("blank") << QStringLiteral("   ") << false;
        QTest::newRow("named") << QStringLiteral("  Josef Huber ") << true;
    }

    void clerk()
    {
        QFETCH(QString, bearbeiter);
        QFETCH(bool, gedruckt);
        Umgebung u;
        // Changed on the report's settings before output, which is where the run reads it.
        u.dm.bericht.einstellungen.bearbeiter = bearbeiter;
        rechnungAnlegen(u.p, 4, 1, {{QStringLiteral("A1"), 1, 10.0}});
        const auto w = u.woerter(4);
        // Label and name print together or not at all.
        QCOMPARE(pdf::find(w, QStringLiteral("Bearbeiter:")).size(), gedruckt ? 1 : 0);
        QCOMPARE(pdf::find(w, QStringLiteral("Huber")).size(), gedruckt ? 1 : 0);
        if (gedruckt) // right-aligned at 203.4
            QVERIFY(std::abs(einzig(w, QStringLiteral("Huber")).x2 - 203.4) < 0.8);
        // The date label prints once and the date comes from the inserted invoice date.
        QCOMPARE(pdf::find(w, QStringLiteral("Datum:")).size(), 1);
        QVERIFY(!pdf::find(w, QStringLiteral("14.06.2024")).isEmpty());
    }

    // VAT classes B and D only: packed from the right, with their captions.
    void vatSlots()
    {
        // D1 is created with VAT class 4; B1 10 × 4 = 40 at 10 % gives 4,00 and D1 33,33 at 0 %
        // gives 0,00.
        Umgebung u;
        artikelAnlegen(u.p, QStringLiteral("D1"), QStringLiteral("Artikel D"), 4);
        rechnungAnlegen(u.p, 5, 1, {{QStringLiteral("B1"), 10, 4.0}, {QStringLiteral("D1"), 1, 33.33}});
        const auto w = u.woerter(5);
        const pdf::Word b = einzig(w, QStringLiteral("10,00%"));
        const pdf::Word d = einzig(w, QStringLiteral("0,00%"));
        // captions "MwSt 10,00%" in slot 0 (157.4) and "MwSt 0,00%" in slot 1 (112.2)
        QCOMPARE(zeileBei(w, 1, b.y), QStringLiteral("MwSt 0,00% 0,00 MwSt 10,00% 4,00"));
        QVERIFY(std::abs(d.y - b.y) < 0.5);
        QVERIFY(pdf::find(w, QStringLiteral("MwSt")).size() == 2);
        double mwstB = 0, mwstD = 0;
        for (const auto &x : pdf::find(w, QStringLiteral("MwSt")))
            (std::abs(x.y - b.y) < 1 && x.x > 150 ? mwstB : mwstD) = x.x;
        QVERIFY2(std::abs(mwstB - 157.4) < 0.5, qPrintable(QString::number(mwstB)));
        QVERIFY2(std::abs(mwstD - 112.2) < 0.5, qPrintable(QString::number(mwstD)));
        // net sums above them
        const QString netto = zeileBei(w, 1, b.y - 4.5);
        QCOMPARE(netto, QStringLiteral("Netto 33,33 Netto 40,00"));
        // Total 40 + 4 + 33,33 = 77,33.
        QVERIFY(!pdf::find(w, QStringLiteral("77,33")).isEmpty()); // 40 + 4 + 33.33
        QVERIFY(pdf::find(w, QStringLiteral("MWST")).isEmpty());
    }

    void noVatCustomer()
    {
        // Customer 2 is expected to be billed without VAT: net 3 × 10 + 4 = 34, no MwSt caption,
        // the net alone in slot 0 at 157.4 mm and the total equal to it.
        Umgebung u;
        rechnungAnlegen(u.p, 6, 2, {{QStringLiteral("A1"), 3, 10.0}, {QStringLiteral("B1"), 1, 4.0}});
        const auto w = u.woerter(6);
        QVERIFY(pdf::find(w, QStringLiteral("MwSt")).isEmpty());
        const pdf::Word n = einzig(w, QStringLiteral("Netto"));
        QVERIFY(std::abs(n.x - 157.4) < 0.5);
        QCOMPARE(zeileBei(w, 1, n.y), QStringLiteral("Netto 34,00"));
        const pdf::Word g = einzig(w, QStringLiteral("Gesamtbetrag"));
        QCOMPARE(zeileBei(w, 1, g.y), QStringLiteral("Gesamtbetrag € 34,00"));
        // The write-back stores zero VAT amounts and the net as the invoice total for this
        // customer.
        QCOMPARE(
            u.p.wert(QStringLiteral("select sum(MWSTABetrag_O) + sum(MWSTBBetrag_O) from Artikelpositionen "
                                    "where Rechnung_nr = 6"))
                .toDouble(),
            0.0);
        QCOMPARE(u.p.wert(QStringLiteral(
                              "select min(Rechnungsbetrag) from Artikelpositionen where Rechnung_nr = 6"))
                     .toDouble(),
                 34.0);
    }

    void totals_data()
    {
        QTest::addColumn<double>("preis");
        QTest::addColumn<bool>("rappen");
        QTest::addColumn<double>("mwst");
        QTest::addColumn<double>("gesamt");
        QTest::addColumn<QString>("gedruckt");
        QTest::newRow("100.00 at 20 %") << 100.0 << false << 20.0 << 120.0 << QStringLiteral("120,00");
        QTest::newRow("10.01: VAT rounded to cents")
            << 10.01 << false << 2.0 << 12.01 << QStringLiteral("12,01");
        QTest::newRow("Swiss rounding 10.12") << 10.12 << true << 2.0 << 12.10 << QStringLiteral("12,10");
        QTest::newRow("line 0.125 to the even cent")
            << 0.125 << false << 0.02 << 0.14 << QStringLiteral("0,14");
        QTest::newRow("line 0.375") << 0.375 << false << 0.08 << 0.46 << QStringLiteral("0,46");
    }

    void totals()
    {
        QFETCH(double, preis);
        QFETCH(bool, rappen);
        QFETCH(double, mwst);
        QFETCH(double, gesamt);
        QFETCH(QString, gedruckt);
        Umgebung u;
        // Set on the report's settings before output, as the run reads it from there.
        u.dm.bericht.einstellungen.rappenrundung = rappen;
        rechnungAnlegen(u.p, 7, 1, {{QStringLiteral("A1"), 1, preis}});
        const auto w = u.woerter(7);
        // Read after the output, which computed the sums.
        const TRechnungssummen &s = u.dm.bericht.summen();
        QCOMPARE(s.mwst[0], mwst);
        QCOMPARE(s.gesamt, gesamt);
        const pdf::Word g = einzig(w, QStringLiteral("Gesamtbetrag"));
        QCOMPARE(zeileBei(w, 1, g.y), QStringLiteral("Gesamtbetrag € ") + gedruckt);
        // The total caption starts at about 136 mm.
        QVERIFY(std::abs(g.x - 136.0) < 0.5);
        // The VAT of class A written back to the rows matches the computed one.
        QCOMPARE(
            u.p.wert(QStringLiteral("select max(MWSTABetrag_O) from Artikelpositionen where Rechnung_nr = 7"))
                .toDouble(),
            mwst);
    }

    // A long invoice: every page repeats letterhead, customer block and column captions, and counts in its
    // footer.
    void multiPage()
    {
        Umgebung u;
        QList<Pos> pos;
        // 60 positions alternating B1 and A1 with quantity 1 + i at price 1; every third carries
        // the text Zeile<i> as a marker, 20 markers in all.
        for (int i = 0; i < 60; ++i)
            pos << Pos{i % 2 ? QStringLiteral("A1") : QStringLiteral("B1"), 1.0 + i, 1.0, 0.0,
                       i % 3 == 0 ? QStringLiteral("Zeile%1").arg(i) : QString()};
        rechnungAnlegen(u.p, 8, 1, pos);
        const QString datei = u.pdf(8);
        const int seiten = pdf::pageCount(datei);
        // 60 lines must run over at least three pages, or the per-page checks below would prove
        // little.
        QVERIFY2(seiten >= 3, qPrintable(QString::number(seiten)));
        const auto w = pdf::words(datei);
        for (int s = 1; s <= seiten; ++s) {
            const auto ws = aufSeite(w, s);
            // On each page the column captions, the customer block and the title appear exactly
            // once, so they repeat per page.
            QCOMPARE(pdf::find(ws, QStringLiteral("Artikelbezeichnung")).size(), 1);
            QCOMPARE(pdf::find(ws, QStringLiteral("Kundendaten")).size(), 1);
            QCOMPARE(pdf::find(ws, QStringLiteral("Rechnung")).size(), 1);
            const pdf::Word seite = einzig(ws, QStringLiteral("Seite"));
            // The page counter ends at about 106.6 mm and sits between 284 and 287 mm from the
            // top; the total appears on the last page only.
            QVERIFY(std::abs(seite.x2 - 106.6) < 0.8);
            QCOMPARE(zeileBei(ws, s, seite.y), QStringLiteral("Seite %1").arg(s));
            QVERIFY(seite.y > 284 && seite.y < 287);
            QCOMPARE(pdf::find(ws, QStringLiteral("Gesamtbetrag")).size(), s == seiten ? 1 : 0);
        }
        // every position once, none in the footer area
        for (int i = 0; i < 60; i += 3) {
            const auto z = pdf::find(w, QStringLiteral("Zeile%1").arg(i));
            QCOMPARE(z.size(), 1);
            // Each marker prints once and above 297 − 6.35 − 37.3 = 253.35 mm, so no position runs
            // into the footer area.
            QVERIFY(z.first().y < 297 - 6.35 - 37.3);
        }
    }

    // The layout for window envelopes over the standard one: a five-line
    // foreign address inside the window of DIN 5008 form B, fold and punch
    // marks, the delivery date and payment terms, "Seite x von y", a short
    // header on the continuation pages and the carry-forward at each break.
    void dinLayout()
    {
        Umgebung u;
        // Replaces the standard layout loaded by Umgebung with the DIN 5008 file for this test
        // only.
        u.dm.bericht.layoutLaden(u.p.pfad(QStringLiteral("Reports/Rechnung_DIN5008.rtm")));
        // A foreign five-line address for customer 1 and 14 net days for the due date.
        u.p.ausfuehren(QStringLiteral(
            "UPDATE Kundenstamm SET Name_KU = 'Jean Dupont', Zusatzname_KU = 'Atelier Dupont SARL', "
            "Strasse_Hnr = '12 rue des Lilas', PLZ = '75011', Ort = 'Paris', Land = 'France', "
            "Nettotage = 14 WHERE Kunde = 1"));
        QList<Pos> pos;
        // 60 positions at 1.5 each with no texts, so each page's lines can be summed from the page
        // text.
        for (int i = 0; i < 60; ++i)
            pos << Pos{i % 2 ? QStringLiteral("A1") : QStringLiteral("B1"), 1.0 + i, 1.5, 0.0};
        rechnungAnlegen(u.p, 8, 1, pos);
        const QString datei = u.pdf(8);
        // Keeps a copy of the PDF when the variable names a folder; the test itself does not
        // depend on it.
        if (qEnvironmentVariableIsSet("TVX_KEEP_SHOTS"))
            QFile::copy(datei, qEnvironmentVariable("TVX_KEEP_SHOTS") + QStringLiteral("/din5008.pdf"));
        const int seiten = pdf::pageCount(datei);
        QVERIFY2(seiten >= 3, qPrintable(QString::number(seiten)));
        const auto w = pdf::words(datei);
        // the recipient in the lower 27.3 mm of the window (62.7 to 90 mm, 20 to 105 mm)
        for (const QString &t : {QStringLiteral("Dupont"), QStringLiteral("SARL"), QStringLiteral("Lilas"),
                                 QStringLiteral("Paris"), QStringLiteral("France")}) {
            const auto treffer = pdf::find(aufSeite(w, 1), t);
            QVERIFY2(!treffer.isEmpty(), qPrintable(t));
            for (const auto &x : treffer)
                QVERIFY2(x.x >= 20 && x.x2 <= 105 && x.y >= 62.7 && x.y2 <= 90,
                         qPrintable(
                             QStringLiteral("%1 %2,%3-%4,%5").arg(t).arg(x.x).arg(x.y).arg(x.x2).arg(x.y2)));
        }
        // the return line in the upper 17.7 mm
        const auto firma = aufSeite(w, 1);
        // Any word wholly inside x 20 to 105 mm and y 45 to 62.7 mm on page 1 counts as the return
        // line.
        bool ruecksendung = false;
        for (const auto &x : firma)
            if (x.x >= 20 && x.x2 <= 105 && x.y >= 45 && x.y2 <= 62.7)
                ruecksendung = true;
        QVERIFY(ruecksendung);
        // the return line names the sender's street and town as well
        const QString ersteSeite = pdf::layoutText(datei, 1);
        QVERIFY2(ersteSeite.contains(QStringLiteral("·")), qPrintable(ersteSeite.left(600)));
        QCOMPARE(pdf::find(aufSeite(w, 1), QStringLiteral("Leistungsdatum:")).size(), 1);
        const QString letzte = pdf::layoutText(datei, seiten);
        // Due date 14.06.2024 + 14 net days = 28.06.2024.
        QVERIFY(letzte.contains(QStringLiteral("Zahlbar ohne Abzug bis 28.06.2024")));
        // the totals stacked: net sum, one VAT line per class, the invoice total
        const TRechnungssummen &summen = u.dm.bericht.summen();
        // The net sum on the last page must match the computed net formatted by money().
        QVERIFY(QRegularExpression(
                    QStringLiteral("Summe netto\\s+%1").arg(QRegularExpression::escape(money(summen.netto))))
                    .match(letzte)
                    .hasMatch());
        // For each of the four classes that has an amount, one line "zzgl. rate % MwSt auf base"
        // followed by the VAT amount must appear; empty classes are not checked.
        for (int c = 0; c < 4; ++c)
            if (summen.klasse[size_t(c)] != 0)
                QVERIFY2(
                    QRegularExpression(QStringLiteral("zzgl\\. %1 % MwSt auf %2\\s+%3")
                                           .arg(QLocale().toString(summen.satz[size_t(c)]),
                                                QRegularExpression::escape(money(summen.klasse[size_t(c)])),
                                                QRegularExpression::escape(money(summen.mwst[size_t(c)]))))
                        .match(letzte)
                        .hasMatch(),
                    qPrintable(letzte));
        QVERIFY(letzte.contains(money(summen.gesamt)));
        // pages: "Seite x von y", the letterhead and address on the first page only
        double gedruckt = 0;
        for (int s = 1; s <= seiten; ++s) {
            const QString text = pdf::layoutText(datei, s);
            QVERIFY2(QRegularExpression(QStringLiteral("Seite\\s+%1\\s+von\\s+%2\\b").arg(s).arg(seiten))
                         .match(text)
                         .hasMatch(),
                     qPrintable(text.right(300)));
            QCOMPARE(pdf::find(aufSeite(w, s), QStringLiteral("Kundendaten")).size(), s == 1 ? 1 : 0);
            QCOMPARE(pdf::find(aufSeite(w, s), QStringLiteral("Lilas")).size(), s == 1 ? 1 : 0);
            // the carry-forward: what the pages before held, at the top; with this page's, at the foot
            const QRegularExpression uebertrag(QStringLiteral("Übertrag\\s+([-\\d.,]+)"));
            QList<double> werte;
            for (auto it = uebertrag.globalMatch(text); it.hasNext();)
                werte << QLocale().toDouble(it.next().captured(1).remove(QLatin1Char('.')));
            // The first page has only the carry-forward at its foot and the last only the one at
            // its top; every page between has both.
            QCOMPARE(werte.size(), s == 1 || s == seiten ? 1 : 2);
            // The carry-forward at a page's top equals the line amounts of all earlier pages.
            if (s > 1)
                QCOMPARE(werte.first(), gedruckt);
            // this page's line amounts: the positions printed here
            double hier = 0;
            // A position line starts with A1 or B1 and ends with its line amount; only that last
            // amount is captured.
            static const QRegularExpression zeile(QStringLiteral("^\\s*[AB]1\\b.*\\s([-\\d.]+,\\d\\d)\\s*$"),
                                                  QRegularExpression::MultilineOption);
            for (auto it = zeile.globalMatch(text); it.hasNext();)
                hier += QLocale().toDouble(it.next().captured(1).remove(QLatin1Char('.')));
            // Rounding to cents after each page keeps binary fractions from drifting, so the exact
            // QCOMPARE against printed values holds.
            gedruckt = std::round((gedruckt + hier) * 100) / 100;
            // The carry-forward at a page's foot includes this page's lines.
            if (s < seiten)
                QCOMPARE(werte.last(), gedruckt);
        }
        // Expected net: round((1 + i) × 1.5) to cents summed over i = 0..59, which is 1.5 × 1830 =
        // 2745; every page's lines together must add up to it.
        double netto = 0;
        for (int i = 0; i < 60; ++i)
            netto += std::round((1.0 + i) * 1.5 * 100) / 100;
        QCOMPARE(gedruckt, netto);
    }

    // A negative total is a credit note: caption on every page, the remark in the summary.
    void creditNote()
    {
        Umgebung u;
        QList<Pos> pos;
        // 40 positions of −1 × 10 give a net of −400, VAT −80 and a total of −480, so the invoice
        // is a credit note.
        for (int i = 0; i < 40; ++i)
            pos << Pos{QStringLiteral("A1"), -1, 10.0};
        rechnungAnlegen(u.p, 9, 1, pos);
        // Set after the rows and before the output, where the caption text is read.
        u.dm.bericht.einstellungen.gutschrifttext = QStringLiteral("Gutschrift Nr.");
        const QString datei = u.pdf(9);
        // The run sets the credit-note flag on the report.
        QVERIFY(u.dm.bericht.gutschrift);
        const int seiten = pdf::pageCount(datei);
        QVERIFY(seiten >= 2);
        const auto w = pdf::words(datei);
        for (int s = 1; s <= seiten; ++s) {
            const auto ws = aufSeite(w, s);
            const pdf::Word g = einzig(ws, QStringLiteral("Gutschrift"));
            // Limited to words left of 130 mm, each page's caption line is the credit-note text
            // followed by the number; the word Rechnung appears on no page.
            QCOMPARE(zeileBei(ws, s, g.y, 130), QStringLiteral("Gutschrift Nr. 9"));
            QVERIFY(pdf::find(ws, QStringLiteral("Rechnung")).isEmpty());
        }
        QVERIFY(!pdf::find(w, QStringLiteral("-480,00")).isEmpty());
        // The credit-note remark prints on the last page.
        QVERIFY(pdf::layoutText(datei, seiten).contains(QLatin1String("gutgeschrieben")));
        // an ordinary invoice afterwards: the flag is cleared by the next run
        rechnungAnlegen(u.p, 10, 1, {{QStringLiteral("A1"), 1, 10.0}});
        const auto w2 = u.woerter(10);
        // The next run with a positive total clears the flag and prints the ordinary caption
        // again, without the remark.
        QVERIFY(!u.dm.bericht.gutschrift);
        QCOMPARE(zeileBei(w2, 1, einzig(w2, QStringLiteral("Rechnung")).y, 130),
                 QStringLiteral("Rechnung Nr. 10"));
        QVERIFY(pdf::find(w2, QStringLiteral("gutgeschrieben")).isEmpty());
    }

    // Write-back of total, VAT amounts and due date into every row, only when something differs.
    void writeBack()
    {
        Umgebung u;
        rechnungAnlegen(u.p, 11, 1, {{QStringLiteral("A1"), 2, 10.0}, {QStringLiteral("B1"), 1, 4.0}});
        // Joins the column over the invoice's rows with "|", writing NULL for nulls, so two rows
        // give two values side by side.
        auto spalte = [&](const QString &s) {
            return u.p
                .wert(QStringLiteral("select group_concat(coalesce(%1, 'NULL'), '|') from Artikelpositionen "
                                     "where Rechnung_nr = 11")
                          .arg(s))
                .toString();
        };
        QVERIFY(!u.pdf(11).isEmpty());
        // A1 2 × 10 + B1 4 = 24 net; VAT A 4.0 and B 0.4; total 28.4, written to both rows; class
        // C gets 0.
        QCOMPARE(spalte(QStringLiteral("Rechnungsbetrag")), QStringLiteral("28.4|28.4"));
        QCOMPARE(spalte(QStringLiteral("MWSTABetrag_O")), QStringLiteral("4.0|4.0"));
        QCOMPARE(spalte(QStringLiteral("MWSTBBetrag_O")), QStringLiteral("0.4|0.4"));
        QCOMPARE(spalte(QStringLiteral("MWSTCBetrag_O")), QStringLiteral("0.0|0.0"));
        // Valutadatum + 14 days (customer 1)
        QCOMPARE(spalte(QStringLiteral("ZahlungBis")),
                 QStringLiteral("2024-06-28 00:00:00|2024-06-28 00:00:00"));
        // a later output leaves the due date alone, even with another value date
        u.p.ausfuehren(QStringLiteral("UPDATE Artikelpositionen SET Valutadatum = '2024-07-01 00:00:00', "
                                      "Rechnungsbetrag = 1 WHERE Rechnung_nr = 11"));
        u.pdf(11);
        QCOMPARE(spalte(QStringLiteral("ZahlungBis")),
                 QStringLiteral("2024-06-28 00:00:00|2024-06-28 00:00:00"));
        QCOMPARE(spalte(QStringLiteral("Rechnungsbetrag")), QStringLiteral("28.4|28.4"));
        // nothing differs: nothing is written
        u.p.ausfuehren(
            QStringLiteral("UPDATE Artikelpositionen SET MWSTABetrag_O = 999 WHERE Rechnung_nr = 11"));
        u.pdf(11);
        QCOMPARE(spalte(QStringLiteral("MWSTABetrag_O")), QStringLiteral("999.0|999.0"));
        // no payment term: no due date
        rechnungAnlegen(u.p, 12, 0, {{QStringLiteral("A1"), 1, 10.0}});
        u.pdf(12);
        QCOMPARE(u.p.wert(QStringLiteral("select count(*) from Artikelpositionen where Rechnung_nr = 12 "
                                         "and ZahlungBis is null and Rechnungsbetrag = 12"))
                     .toInt(),
                 1);
    }

    // An invoice whose customer or company row is gone produces nothing, and the caller learns it.
    void missingRows_data()
    {
        // Each row removes one kind of master data the invoice depends on: its customer, the
        // company, or every article.
        QTest::addColumn<QString>("loeschen");
        QTest::newRow("customer") << QStringLiteral("DELETE FROM Kundenstamm WHERE Kunde = 1");
        QTest::newRow("company") << QStringLiteral("DELETE FROM Firmenstamm");
        QTest::newRow("every article") << QStringLiteral("DELETE FROM Artikelstamm");
    }

    void missingRows()
    {
        QFETCH(QString, loeschen);
        Umgebung u;
        // Records dialogs raised through the scripted dialog support, so the test can check that
        // none was shown.
        ScopedScriptedDialogs dialoge;
        rechnungAnlegen(u.p, 13, 1, {{QStringLiteral("A1"), 1, 10.0}});
        u.p.ausfuehren(loeschen);
        bool gezeigt = false;
        // Fires only once the event loop runs; if a modal window were open then, it would be
        // closed and noted, so the check below shows no modal window was left open.
        QTimer::singleShot(0, [&] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                gezeigt = true;
                m->close();
            }
        });
        // Screen and printer together: the result must be false, with nothing produced, no print
        // job, no dialog, the query closed and no total written back.
        const TAusgabeErgebnis e = RechnungAusgeben(
            1, kPeriode, 13, ausgabe([](TRechnungsausgabe &a) { a.drucken = a.bildschirm = true; }));
        QVERIFY(!e);
        QVERIFY(!e.erzeugt);
        QCOMPARE(e.druckauftrag, 0);
        QCoreApplication::processEvents();
        QVERIFY(!gezeigt);
        QVERIFY(dialoge.shown.isEmpty());
        QVERIFY(!u.dm.qry_rechnung.isOpen());
        QCOMPARE(
            u.p.wert(QStringLiteral("select Rechnungsbetrag from Artikelpositionen where Rechnung_nr = 13"))
                .toDouble(),
            0.0);
    }

    void pdfFolderCheck()
    {
        Umgebung u;
        rechnungAnlegen(u.p, 14, 1, {{QStringLiteral("A1"), 1, 10.0}});
        // Set beforehand so the successful run at the end can show that the flag gets cleared.
        u.dm.bericht.gutschrift = true;
        try {
            // A missing PDF folder raises this error before anything runs, so the stored total
            // stays 0.
            RechnungAusgeben(1, kPeriode, 14, ausgabe([&](TRechnungsausgabe &a) {
                                 a.pdf = true;
                                 a.pdfOrdner = u.p.pfad(QStringLiteral("GibtEsNicht"));
                             }));
            QFAIL("no error");
        } catch (const ETestException &e) {
            QCOMPARE(e.text(), QStringLiteral("Pfad für PDF Ablage nicht gefunden!"));
        }
        // nothing has run: no write-back
        QCOMPARE(
            u.p.wert(QStringLiteral("select Rechnungsbetrag from Artikelpositionen where Rechnung_nr = 14"))
                .toDouble(),
            0.0);
        // the folder in quotes is accepted
        RechnungAusgeben(1, kPeriode, 14, ausgabe([&](TRechnungsausgabe &a) {
                             // Quotes around the folder are accepted, and after the run the query
                             // is closed and the credit-note flag reset.
                             a.pdf = true;
                             a.pdfOrdner = QLatin1Char('"') + u.p.pfad(QStringLiteral("Rechnungen_PDF"))
                                           + QLatin1Char('"');
                         }));
        QVERIFY(!u.dm.qry_rechnung.isOpen());
        QVERIFY(!u.dm.bericht.gutschrift);
    }

    // A VAT rate that is no number stops the run with the conversion error, the query closed.
    void badRate()
    {
        Umgebung u;
        rechnungAnlegen(u.p, 15, 1, {{QStringLiteral("A1"), 1, 10.0}});
        TEinstellungen e;
        // A non-numeric VAT rate for class B raises the conversion error; afterwards the query
        // must be closed, so an error does not leave it open.
        e.mwstB = QStringLiteral("zehn");
        QVERIFY_THROWS_EXCEPTION(EConvertError,
                                 RechnungAusgeben(1, kPeriode, 15, ausgabe([&](TRechnungsausgabe &a) {
                                                      a.drucken = true;
                                                      a.einstellungen = e;
                                                  })));
        QVERIFY(!u.dm.qry_rechnung.isOpen());
    }

    // The screen device: the preview window, maximised at 100 %, with the pages.
    void screenDevice()
    {
        Umgebung u;
        Tfrm_vorschau fenster;
        QList<Pos> pos;
        // 45 positions of 10 give 450 net and 540 with 20 % VAT, the total checked as written
        // back.
        for (int i = 0; i < 45; ++i)
            pos << Pos{QStringLiteral("A1"), 1, 10.0};
        rechnungAnlegen(u.p, 16, 1, pos);
        bool maximiert = false, titel = false;
        int seiten = 0, zoom = 0, seiteNachKlicks = -1;
        bool modal = false;
        // The preview is modal, so RechnungAusgeben does not return while it is shown; the timer
        // inspects the window from inside that wait, clicks last, forward and back, then closes
        // it, which ends the run.
        QTimer::singleShot(50, [&] {
            modal = QApplication::activeModalWidget() == &fenster;
            maximiert = fenster.windowState().testFlag(Qt::WindowMaximized);
            titel = fenster.windowTitle() == QLatin1String("Vorschau");
            seiten = fenster.vw_vorschau()->pageCount();
            zoom = fenster.vw_vorschau()->zoom();
            QTest::mouseClick(fenster.findChild<QPushButton *>(QStringLiteral("btn_last")), Qt::LeftButton);
            QTest::mouseClick(fenster.findChild<QPushButton *>(QStringLiteral("btn_forward")),
                              Qt::LeftButton);
            // Forward on the last page stays there, so last → forward → back ends on page count −
            // 2.
            QTest::mouseClick(fenster.findChild<QPushButton *>(QStringLiteral("btn_back")), Qt::LeftButton);
            seiteNachKlicks = fenster.vw_vorschau()->currentPage();
            fenster.close();
        });
        const TAusgabeErgebnis e = RechnungAusgeben(
            1, kPeriode, 16, ausgabe([](TRechnungsausgabe &a) { a.drucken = a.bildschirm = true; }));
        QVERIFY(e);
        // Screen output returns no print job number.
        QCOMPARE(e.druckauftrag, 0);
        QVERIFY(modal);
        QVERIFY(maximiert);
        QVERIFY(titel);
        QVERIFY(seiten >= 2);
        QCOMPARE(zoom, 100);
        QCOMPARE(seiteNachKlicks, seiten - 2);
        QVERIFY(!u.dm.qry_rechnung.isOpen());
        QCOMPARE(u.p.wert(QStringLiteral(
                              "select min(Rechnungsbetrag) from Artikelpositionen where Rechnung_nr = 16"))
                     .toDouble(),
                 540.0);
    }

    // The preview window on its own: page and zoom buttons by mouse, zoom 100 % when shown.
    void previewWindow()
    {
        Umgebung u;
        QList<Pos> pos;
        for (int i = 0; i < 80; ++i)
            pos << Pos{QStringLiteral("B1"), 1, 4.0};
        rechnungAnlegen(u.p, 17, 1, pos);
        // The document is generated directly and the report closed before the window gets it, so
        // the window works without an open query.
        u.dm.bericht.oeffnen(1, kPeriode, 17);
        auto doc = u.dm.rp_rechnung.generate();
        u.dm.bericht.schliessen();
        QVERIFY(doc->pageCount() >= 3);
        Tfrm_vorschau f;
        f.setDocument(doc);
        // Zoom 68 before showing; the check after show expects 100, so showing resets the zoom.
        f.vw_vorschau()->setZoom(68);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        rpt::ReportViewer *v = f.vw_vorschau();
        QCOMPARE(v->zoom(), 100);
        QCOMPARE(v->objectName(), QStringLiteral("vw_vorschau"));
        // Looks the button up by object name as any QAbstractButton, so page buttons and zoom
        // buttons are found by the same call regardless of their concrete class.
        auto klick = [&](const char *name) {
            QAbstractButton *b = f.findChild<QAbstractButton *>(QLatin1String(name));
            QVERIFY2(b, name);
            QTest::mouseClick(b, Qt::LeftButton);
        };
        QCOMPARE(f.findChild<QPushButton *>(QStringLiteral("btn_first"))->text(), QStringLiteral("| <"));
        QCOMPARE(f.findChild<QPushButton *>(QStringLiteral("btn_last"))->text(), QStringLiteral("> |"));
        // Back on the first page stays on page 0.
        klick("btn_back");
        QCOMPARE(v->currentPage(), 0);
        klick("btn_forward");
        klick("btn_forward");
        QCOMPARE(v->currentPage(), 2);
        klick("btn_last");
        QCOMPARE(v->currentPage(), doc->pageCount() - 1);
        // Forward on the last page stays on the last page.
        klick("btn_forward");
        QCOMPARE(v->currentPage(), doc->pageCount() - 1);
        klick("btn_first");
        QCOMPARE(v->currentPage(), 0);
        // the keyboard pages too
        QTRY_VERIFY(v->hasFocus());
        QTest::keyClick(v, Qt::Key_PageDown);
        QCOMPARE(v->currentPage(), 1);
        QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(v->currentPage(), doc->pageCount() - 1);
        QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(v->currentPage(), 0);
        const int breite100 = v->currentImage().width();
        klick("sb_140");
        QCOMPARE(v->zoom(), 140);
        // At 140 % the page image is 1.4 times its width at 100 %, within 3 pixels.
        QVERIFY(std::abs(v->currentImage().width() - breite100 * 1.4) < 3);
        klick("sb_68");
        QCOMPARE(v->zoom(), 68);
        klick("sb_100");
        QCOMPARE(v->zoom(), 100);
        // pages lie on the window colour
        const QImage bild = f.grab().toImage();
        // A pixel 5 px from the left edge at half height, outside the page, must have the window
        // colour of the palette.
        QCOMPARE(bild.pixelColor(5, bild.height() / 2), f.palette().color(QPalette::Window));
        f.close();
    }

    // Printing through a real CUPS: job title, copies and paper.
    void printing()
    {
        TVX_CUPS_VORAUSSETZEN();
        Umgebung u;
        rechnungAnlegen(u.p, 1042, 1, {{QStringLiteral("A1"), 1, 10.0}});
        TEinstellungen einstellungen;
        einstellungen.drucker = QStringLiteral("TVX_PDF");
        einstellungen.papier = QStringLiteral("A4");
        einstellungen.zufuhr = QStringLiteral("Default");
        einstellungen.anzahl = 2;
        // Druckeinstellungen takes printer and copy count from the settings, as the two checks
        // below show.
        TRechnungsausgabe aus = TRechnungsausgabe::Druckeinstellungen(einstellungen);
        QCOMPARE(aus.drucker, QStringLiteral("TVX_PDF"));
        QCOMPARE(aus.kopien, 2);
        aus.drucken = true;
        const TAusgabeErgebnis e = RechnungAusgeben(1, kPeriode, 1042, aus);
        QVERIFY(e);
        // A real print returns a positive CUPS job number, used to read back the job's attributes.
        QVERIFY(e.druckauftrag > 0);
        const auto a = CupsTest::auftragsAttribute(e.druckauftrag);
        QCOMPARE(a.value(QStringLiteral("job-name")), QStringLiteral("RechnungNr_1042"));
        QCOMPARE(a.value(QStringLiteral("copies")), QStringLiteral("2"));
        QVERIFY2(a.value(QStringLiteral("media")).contains(QLatin1String("a4"), Qt::CaseInsensitive),
                 qPrintable(a.value(QStringLiteral("media"))));
        // cups-pdf writes the document (re-rendered: its text is no longer extractable)
        const QString datei = CupsTest::ausgabe(e.druckauftrag, QStringLiteral("RechnungNr_1042"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(datei).size() > 1000, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(pdf::pageCount(datei), 1, 10000);
        QVERIFY(pdf::info(datei).contains(QLatin1String("RechnungNr_1042")));
    }

    // Language load: the layout file at every load, then the report labels from the repository.
    void languageLoad()
    {
        Umgebung u;
        Tfrm_strings strings;
        // The global is pointed at a local form for the language load and reset at the end.
        frm_strings = &strings;
        rechnungAnlegen(u.p, 18, 1, {{QStringLiteral("A1"), 1, 10.0}});
        // Language 1 yields the English report labels and language 0 the German ones again; each
        // load reads the layout file anew.
        SpracheLaden(1, u.p.ordner());
        const auto w = u.woerter(18);
        QVERIFY(!pdf::find(w, QStringLiteral("Customer")).isEmpty());
        QVERIFY(!pdf::find(w, QStringLiteral("Page")).isEmpty());
        QVERIFY(pdf::find(w, QStringLiteral("Kundendaten")).isEmpty());
        SpracheLaden(0, u.p.ordner());
        QVERIFY(!pdf::find(u.woerter(18), QStringLiteral("Kundendaten")).isEmpty());
        // without the layout file the load fails
        QVERIFY(QFile::remove(u.p.pfad(QStringLiteral("Reports/Rechnung.rtm"))));
        QVERIFY_THROWS_EXCEPTION(TvxError, SpracheLaden(0, u.p.ordner()));
        frm_strings = nullptr;
    }

    // Logo from the company record (bare name in the program folder), letterhead switch, article pictures.
    void logoAndPictures()
    {
        // Uses the bundled data set, whose invoices belong to period 20120101.
        Umgebung u(TestProgrammordner::Daten::Testdaten);
        QVERIFY(QFileInfo::exists(u.p.pfad(QStringLiteral("logo.png"))));
        // Opens, generates and closes again, so each call renders the current settings and data
        // from scratch.
        auto ops = [&](int nr) {
            u.dm.bericht.oeffnen(1, 20120101, nr);
            auto d = u.dm.rp_rechnung.generate();
            u.dm.bericht.schliessen();
            return d;
        };
        auto d = ops(2);
        const rpt::PaintOp *logo = d->pages[0].find(QStringLiteral("im_kopf"));
        QVERIFY(logo);
        // The stretched logo is 112.7 mm wide, within 0.1 mm.
        QVERIFY(std::abs(logo->rect.width() - 112.7) < 0.1); // stretched, aspect kept
        QVERIFY(d->pages[0].find(QStringLiteral("me_firmenkopf")));
        // One-to-one logo size and no letterhead: the expected width becomes 1500 / 400 × 25.4 =
        // 95.25 mm and the letterhead element disappears.
        u.dm.bericht.einstellungen.bildEinsZuEins = true;
        u.dm.bericht.einstellungen.firmenkopf = false;
        d = ops(2);
        QVERIFY(std::abs(d->pages[0].find(QStringLiteral("im_kopf"))->rect.width() - 1500 / 400.0 * 25.4)
                < 0.2);
        QVERIFY(!d->pages[0].find(QStringLiteral("me_firmenkopf")));
        // A logo name that resolves to no file drops the logo element rather than failing.
        u.p.ausfuehren(QStringLiteral("UPDATE Firmenstamm SET LogoPfad = 'fehlt.png'"));
        QVERIFY(!ops(2)->pages[0].find(QStringLiteral("im_kopf")));

        // article pictures: a bare name from BilderArchiv; a reference that leads nowhere prints nothing
        QImage bild(120, 80, QImage::Format_RGB32);
        bild.fill(Qt::darkGreen);
        QVERIFY(bild.save(u.p.pfad(QStringLiteral("BilderArchiv/brett.png"))));
        u.p.ausfuehren(
            QStringLiteral("UPDATE Artikelstamm SET Bildpfad = '\"brett.png\"', BildAufRechnung = 1 "
                           "WHERE Artikel = 'ANF'"));
        u.p.ausfuehren(
            QStringLiteral("UPDATE Artikelstamm SET Bildpfad = 'nirgends.png', BildAufRechnung = 1 "
                           "WHERE Artikel = 'H200'"));
        // Of H200, ANF and PFAND only ANF's picture prints, inside the article column: left at
        // 21.4 mm or more, width at most 29.6 mm.
        d = ops(2); // H200, ANF, PFAND
        int bilder = 0;
        for (const auto &op : d->pages[0].ops)
            if (op.name == QLatin1String("im_bild")) {
                ++bilder;
                QVERIFY(op.rect.left() >= 21.4 - 0.01);
                QVERIFY(op.rect.width() <= 29.6 + 0.01);
            }
        QCOMPARE(bilder, 1);
    }

    // The shipped invoices print the totals stored with them, credit note 7 included.
    void shippedInvoices()
    {
        Umgebung u(TestProgrammordner::Daten::Testdaten);
        // Invoices 1 to 10 of the bundled data: each rendered total must equal the stored total,
        // and the printed total must match it formatted by QLocale with two decimals.
        for (int nr = 1; nr <= 10; ++nr) {
            const double gespeichert =
                u.p.wert(QStringLiteral(
                             "select max(Rechnungsbetrag) from Artikelpositionen where Rechnung_nr = :n"),
                         {{QStringLiteral("n"), nr}})
                    .toDouble();
            const QString datei = u.pdf(nr, 20120101);
            QVERIFY(!datei.isEmpty());
            QCOMPARE(u.dm.bericht.summen().gesamt, gespeichert);
            // Only invoice 7 is a credit note, and only invoice 3 prints the reverse-charge
            // remark.
            QCOMPARE(u.dm.bericht.gutschrift, nr == 7);
            const QString text = pdf::layoutText(datei);
            const QString summe = QStringLiteral("Gesamtbetrag €\\s+")
                                  + QRegularExpression::escape(QLocale().toString(gespeichert, 'f', 2));
            QVERIFY2(text.contains(QRegularExpression(summe)), qPrintable(summe));
            // intra-community customer 11 (invoice 3): the reverse-charge remark
            QCOMPARE(text.contains(QLatin1String("Reverse")), nr == 3);
        }
    }

    // The preview twin: the session's preview rows, nothing written back, VAT at cents with Swiss rounding.
    void previewTwin()
    {
        Umgebung u;
        // A separate preview module with its own layout load and rappen rounding, next to the
        // issued-invoice module of Umgebung.
        Tdm_rechnung_vorschau twin;
        twin.bericht.layoutLaden(u.p.pfad(QStringLiteral("Reports/Rechnung.rtm")));
        twin.bericht.einstellungen.rappenrundung = true;
        u.dm.bericht.einstellungen.rappenrundung = true;
        // Two preview rows for the same invoice number in sessions 111 and 222; opening with
        // session 111 must find exactly one row.
        rechnungAnlegen(
            u.p, 1, 1, {{QStringLiteral("A1"), 1, 10.12}},
            {{QStringLiteral("Status"), -1}, {QStringLiteral("BenutzerSession"), QStringLiteral("111")}},
            QStringLiteral("ArtikelpositionenVorschau"));
        rechnungAnlegen(
            u.p, 1, 1, {{QStringLiteral("A1"), 5, 10.0}},
            {{QStringLiteral("Status"), -1}, {QStringLiteral("BenutzerSession"), QStringLiteral("222")}},
            QStringLiteral("ArtikelpositionenVorschau"));
        QCOMPARE(twin.bericht.oeffnen(1, kPeriode, 1, QStringLiteral("111")), 1);
        twin.rp_rechnung.generate();
        twin.bericht.schliessen();
        // Preview: VAT 10.12 × 20 % = 2.024 at cents 2.02, total 12.14 rounded to 12.15; and no
        // preview row gets a total written back.
        QCOMPARE(twin.bericht.summen().mwst[0], 2.02);
        QCOMPARE(twin.bericht.summen().gesamt, 12.15);
        QCOMPARE(u.p.wert(QStringLiteral(
                              "select count(*) from ArtikelpositionenVorschau where Rechnungsbetrag <> 0"))
                     .toInt(),
                 0);
        // the same position as an issued invoice: VAT 2.00, total 12.10
        rechnungAnlegen(u.p, 1, 1, {{QStringLiteral("A1"), 1, 10.12}});
        u.pdf(1);
        QCOMPARE(u.dm.bericht.summen().mwst[0], 2.0);
        QCOMPARE(u.dm.bericht.summen().gesamt, 12.1);
    }
};

// Generates main, which creates the application object and runs the slots; the moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstRechnung)
#include "tst_rechnung.moc"
