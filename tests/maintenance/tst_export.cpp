/*
 * Checks the export routines and their dialog by exporting small and large in-memory results to
 * every format and reading the files back. Beispiel supplies a three-row result with awkward
 * values and, through texte(), the texts each text-like format must show; grosseQuelle generates
 * any number of rows. Readers for CSV, RTF, XLSX (via the unzip tool), XML, HTML and PDF (via
 * pdftotext and pdfinfo) turn the output back into rows for comparison with those texts. The files
 * go into a QTemporaryDir owned by the test object. The dialog tests also use a program folder and
 * the settings store, which they reset first.
 */
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "maintenance/u_export.h"
#include "maintenance/u_exportformate.h"
#include "tests/support/scripteddialogs.h"
#include "platform/core/errors.h"
#include "platform/ini/inifile.h"
#include "tests/support/testprogrammordner.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// A small result with the awkward values: umlauts and the euro sign, a
// separator, a quote and a line break inside a text, zero, negative and large
// numbers, midnight and a time of day, a boolean and NULL.
struct Beispiel {
    // Column titles, in the same order as the values in each row.
    QStringList titel{"Nr", "Name", "Betrag", "Datum", "Bezahlt", "Hinweis"};
    // Each row holds one value per title. The third row's eight-digit number sets the width of the
    // fixed-width Nr column, and the midnight datetimes are shown as a date only.
    QList<QVariantList> zeilen{
        {1, QStringLiteral("Müller; \"Sohn\""), 1234567.5, QDateTime(QDate(2024, 6, 14), QTime(10, 30)), true,
         QVariant()},
        {2, QStringLiteral("Zeile 1\r\nZeile 2 €"), 0.0, QDateTime(QDate(2024, 6, 1), QTime(0, 0)), false,
         QStringLiteral("x")},
        {20120101, QStringLiteral("Ärger & <Tags>"), -0.125, QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
         false, QString()},
    };
    ExportQuelle quelle() const
    {
        ExportQuelle q;
        q.titel = titel;
        q.zeilen = int(zeilen.size());
        // The lambda captures this, so the returned source reads from this Beispiel and must not
        // outlive it.
        q.wert = [this](int z, int s) { return zeilen[z][s]; };
        return q;
    }
    // the texts every text-like format must show
    static QList<QStringList> texte()
    {
        // Doubles are grouped with '.' and use ',' as decimal point (1234567.5 -> "1.234.567,5"),
        // and integers stay ungrouped. A midnight datetime shows no time, booleans become
        // Wahr/Falsch, and both NULL and an empty string become "".
        return {{"1", "Müller; \"Sohn\"", "1.234.567,5", "14.06.2024 10:30:00", "Wahr", ""},
                {"2", "Zeile 1\r\nZeile 2 €", "0", "01.06.2024", "Falsch", "x"},
                {"20120101", "Ärger & <Tags>", "-0,125", "30.12.1899", "Falsch", ""}};
    }
};

ExportQuelle grosseQuelle(int zeilen)
{
    ExportQuelle q;
    q.titel = QStringList{"ID", "Text", "Preis"};
    q.zeilen = zeilen;
    // Row z gives ID z+1, "Position z+1" and price (z+1)*1.25, so the last of 300 rows has ID 300
    // and price 375.
    q.wert = [](int z, int s) -> QVariant {
        switch (s) {
        case 0:
            return z + 1;
        case 1:
            return QStringLiteral("Position %1").arg(z + 1);
        default:
            return (z + 1) * 1.25;
        }
    };
    return q;
}

QByteArray lesen(const QString &datei)
{
    QFile f(datei);
    // An unreadable file yields an empty array, which no expected content equals.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Splits a CSV/text export back into records and fields (quotes doubled inside).
QList<QStringList> csvLesen(const QString &text, const QString &trenner, const QString &satzende)
{
    // Tracks whether the scan is inside quotes, where separators and line ends count as field
    // text. For example, the input a;"b""c" followed by CR LF, split on ";", gives one record with
    // the fields a and b"c.
    QList<QStringList> out;
    QStringList satz;
    QString feld;
    bool inQuote = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuote) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                feld += '"';
                ++i;
            } else if (c == '"') {
                inQuote = false;
            } else {
                feld += c;
            }
        } else if (c == '"') {
            inQuote = true;
        } else if (text.mid(i, trenner.size()) == trenner) {
            satz << feld;
            feld.clear();
            i += int(trenner.size()) - 1;
        } else if (text.mid(i, satzende.size()) == satzende) {
            satz << feld;
            out << satz;
            satz.clear();
            feld.clear();
            i += int(satzende.size()) - 1;
        } else {
            feld += c;
        }
    }
    return out;
}

// Reads the cells of an RTF table: rows end with \row, cells with \cell.
QList<QStringList> rtfTabelle(const QByteArray &rtf)
{
    QList<QStringList> zeilen;
    QStringList zeile;
    QString zelle;
    QByteArray roh;
    // Plain bytes collect in roh and are decoded as Windows-1252 only on flush. Every control word
    // that adds text or ends a cell flushes first, so the characters keep their order.
    auto flush = [&] {
        zelle += decodeCp1252(roh);
        roh.clear();
    };
    for (int i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\') {
            const char n = i + 1 < rtf.size() ? rtf[i + 1] : 0;
            // An escaped backslash or brace is literal text.
            if (n == '\\' || n == '{' || n == '}') {
                roh += n;
                ++i;
                continue;
            }
            // \'hh is one byte in hex, so \'fc adds the byte 0xFC; the whole four-character escape
            // is then skipped.
            if (n == '\'') {
                roh += char(rtf.mid(i + 2, 2).toInt(nullptr, 16));
                i += 3;
                continue;
            }
            // Otherwise this is a control word: letters, then an optional signed number, then one
            // delimiting space, which is swallowed.
            int k = i + 1;
            while (k < rtf.size() && std::isalpha(uchar(rtf[k])))
                ++k;
            const QByteArray wort = rtf.mid(i + 1, k - i - 1);
            int m = k;
            if (m < rtf.size() && (rtf[m] == '-' || std::isdigit(uchar(rtf[m])))) {
                ++m;
                while (m < rtf.size() && std::isdigit(uchar(rtf[m])))
                    ++m;
            }
            const int zahl = rtf.mid(k, m - k).toInt();
            if (m < rtf.size() && rtf[m] == ' ')
                ++m;
            i = m - 1;
            if (wort == "u") {
                flush();
                zelle += QChar(ushort(qint16(zahl)));
                if (i + 1 < rtf.size() && rtf[i + 1] == '?')
                    ++i;
            } else if (wort == "line") {
                flush();
                zelle += "\r\n";
            } else if (wort == "cell") {
                flush();
                zeile << zelle;
                zelle.clear();
            } else if (wort == "row") {
                zeilen << zeile;
                zeile.clear();
            } else if (wort == "trowd") {
                zelle.clear();
                roh.clear();
            }
        } else if (c == '{' || c == '}' || c == '\n' || c == '\r') {
        } else {
            roh += c;
        }
    }
    return zeilen;
}

// Cells of the first worksheet of an .xlsx, read from its XML: "A1" -> (type, value).
QMap<QString, QPair<QString, QString>> xlsxZellen(const QString &datei, QByteArray *styles = nullptr)
{
    QProcess unzip;
    // unzip -p writes the archive member to standard output; a missing tool or member yields empty
    // XML and therefore no cells.
    unzip.start("unzip", {"-p", datei, "xl/worksheets/sheet1.xml"});
    unzip.waitForFinished(30000);
    const QByteArray xml = unzip.readAllStandardOutput();
    if (styles) {
        QProcess u2;
        u2.start("unzip", {"-p", datei, "xl/styles.xml"});
        u2.waitForFinished(30000);
        *styles = u2.readAllStandardOutput();
    }
    QMap<QString, QPair<QString, QString>> out;
    QXmlStreamReader r(xml);
    QString ref, typ, wert;
    while (!r.atEnd()) {
        r.readNext();
        // Values are taken from <v> or an inline <t> directly, so a string cell's text is seen
        // only when written inline; a shared-string cell would read back as its index.
        if (r.isStartElement() && r.name() == u"c") {
            ref = r.attributes().value("r").toString();
            typ = r.attributes().value("t").toString();
            wert.clear();
        } else if (r.isStartElement() && (r.name() == u"v" || r.name() == u"t")) {
            wert += r.readElementText();
        } else if (r.isEndElement() && r.name() == u"c") {
            out[ref] = qMakePair(typ, wert.replace("_x000D_", "\r")); // the format's escape of CR
        }
    }
    return out;
}

QString pdfText(const QString &datei)
{
    QProcess p;
    // -layout keeps columns roughly in place and "-" sends the text to standard output; pages are
    // separated by form feeds.
    p.start("pdftotext", {"-layout", datei, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestExport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString pfad(const QString &n) const { return m_dir.filePath(n); }

private slots:
    void valueFormats_data()
    {
        QTest::addColumn<QVariant>("wert");
        QTest::addColumn<bool>("betrag");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped") << QVariant(1234567.5) << false << "1.234.567,5";
        // 0.1+0.2 shows all significant digits rather than a rounded 0,3, and 1e-7 is written out
        // without an exponent.
        QTest::newRow("all digits") << QVariant(0.1 + 0.2) << false << "0,30000000000000004";
        QTest::newRow("zero") << QVariant(0.0) << false << "0";
        QTest::newRow("negative") << QVariant(-1000.0) << false << "-1.000";
        QTest::newRow("no exponent") << QVariant(1e-7) << false << "0,0000001";
        QTest::newRow("integer plain") << QVariant(20120101) << false << "20120101";
        // Amounts get two decimals and the currency sign, and -0.004 rounds to 0,00 without a
        // minus. An integer marked as an amount is left unformatted.
        QTest::newRow("amount") << QVariant(1234.5) << true << "1.234,50 €";
        QTest::newRow("negative amount") << QVariant(-0.004) << true << "0,00 €";
        QTest::newRow("amount int stays") << QVariant(7) << true << "7";
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 3, 1), QTime(17, 5, 9))) << false
                                   << "01.03.2024 17:05:09";
        // A midnight datetime drops its time part.
        QTest::newRow("midnight") << QVariant(QDateTime(QDate(2024, 3, 1), QTime(0, 0))) << false
                                  << "01.03.2024";
        QTest::newRow("true") << QVariant(true) << false << "Wahr";
        QTest::newRow("false") << QVariant(false) << false << "Falsch";
        QTest::newRow("null") << QVariant() << false << "";
    }
    void valueFormats()
    {
        QFETCH(QVariant, wert);
        QFETCH(bool, betrag);
        QFETCH(QString, text);
        ExportZahlenformate f;
        f.alsBetrag = betrag;
        QCOMPARE(exportText(wert, f), text);
    }

    // The default: text, CR LF, no title line, not fixed width, Windows-1252.
    void defaultTextFile()
    {
        Beispiel b;
        ExportEinstellungen e;
        e.datei = pfad("Export.TXT");
        // Default ExportEinstellungen: only the target file is set.
        const ExportErgebnis r = exportieren(b.quelle(), e);
        QCOMPARE(r.zeilen, 3);
        QVERIFY(r.verlustfrei);
        const QByteArray roh = lesen(e.datei);
        // Byte 0xFC is ü and 0x80 is € in Windows-1252, which shows the file is not UTF-8.
        QVERIFY(roh.contains("M\xfcller"));    // ü in Windows-1252
        QVERIFY(roh.contains("Zeile 2 \x80")); // €
        QVERIFY(roh.endsWith("\r\n"));
        QCOMPARE(csvLesen(decodeCp1252(roh), "\t", "\r\n"), Beispiel::texte());
        // The file is created without read or write permission for other users.
        QCOMPARE(QFile(e.datei).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    void textVariants_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("trenner");
        QTest::addColumn<bool>("titel");
        QTest::addColumn<bool>("ansi");
        QTest::newRow("CSV ; with titles") << int(ExportFormat::Csv) << ";" << true << true;
        QTest::newRow("text UTF-8 comma") << int(ExportFormat::Text) << "," << false << false;
    }
    void textVariants()
    {
        QFETCH(int, format);
        QFETCH(QString, trenner);
        QFETCH(bool, titel);
        QFETCH(bool, ansi);
        Beispiel b;
        ExportEinstellungen e;
        e.format = ExportFormat(format);
        e.trenner = trenner;
        e.titelzeile = titel;
        e.ansi = ansi;
        e.datei = pfad("variante.csv");
        exportieren(b.quelle(), e);
        const QByteArray roh = lesen(e.datei);
        // The ansi flag decides the decoding: Windows-1252 for the CSV row, UTF-8 for the text
        // row.
        const QString text = ansi ? decodeCp1252(roh) : QString::fromUtf8(roh);
        QList<QStringList> erwartet = Beispiel::texte();
        if (titel)
            erwartet.prepend(b.titel);
        QCOMPARE(csvLesen(text, trenner, "\r\n"), erwartet);
    }

    void fixedWidthText()
    {
        Beispiel b;
        ExportEinstellungen e;
        e.festeBreite = true;
        e.titelzeile = true;
        e.trenner = " ";
        e.datei = pfad("fest.txt");
        exportieren(b.quelle(), e);
        const QStringList zeilen = decodeCp1252(lesen(e.datei)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(zeilen.size(), 4); // the line break inside the text became a blank
        // Every line has the same length, the title line included, so each column is padded to one
        // common width.
        for (const QString &z : zeilen)
            QCOMPARE(z.size(), zeilen[0].size());
        QVERIFY(zeilen[2].contains("Zeile 1 Zeile 2 €"));
        // The widest Nr is 20120101, eight characters, so 1 gets seven leading blanks followed by
        // the separator blank.
        QVERIFY(zeilen[1].startsWith("       1 ")); // numbers right-aligned under "Nr"
    }

    void charactersOutsideWindows1252AreReported()
    {
        ExportQuelle q;
        q.titel = {"T"};
        q.zeilen = 1;
        // Ł and ź have no Windows-1252 byte, so the default ANSI export reports loss. The UTF-8
        // export keeps them and writes just the value and CR LF, with no title line.
        q.wert = [](int, int) { return QStringLiteral("Łódź"); };
        ExportEinstellungen e;
        e.datei = pfad("polnisch.txt");
        QVERIFY(!exportieren(q, e).verlustfrei);
        e.ansi = false;
        QVERIFY(exportieren(q, e).verlustfrei);
        QCOMPARE(QString::fromUtf8(lesen(e.datei)), QStringLiteral("Łódź\r\n"));
    }

    void htmlFile()
    {
        Beispiel b;
        ExportEinstellungen e;
        e.format = ExportFormat::Html;
        e.datei = pfad("export.html");
        exportieren(b.quelle(), e);
        QTextDocument doc;
        // QTextDocument parses the HTML and the first table frame is taken; it must have the title
        // row plus three data rows over six columns.
        doc.setHtml(QString::fromUtf8(lesen(e.datei)));
        QTextTable *t = nullptr;
        for (QTextFrame *f : doc.rootFrame()->childFrames())
            if ((t = qobject_cast<QTextTable *>(f)))
                break;
        QVERIFY(t);
        QCOMPARE(t->rows(), 4);
        QCOMPARE(t->columns(), 6);
        auto zelle = [&](int r, int c) {
            const QTextTableCell z = t->cellAt(r, c);
            QTextCursor cur(z.firstCursorPosition());
            cur.setPosition(z.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            // A line break inside a cell reads back as U+2028, which is mapped to CR LF to match
            // texte().
            return cur.selectedText().replace(QChar::LineSeparator, "\r\n");
        };
        for (int c = 0; c < 6; ++c)
            QCOMPARE(zelle(0, c), b.titel[c]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 6; ++c)
                QCOMPARE(zelle(r + 1, c), Beispiel::texte()[r][c]);
    }

    void xmlFile()
    {
        Beispiel b;
        ExportEinstellungen e;
        e.format = ExportFormat::Xml;
        e.datei = pfad("export.xml");
        exportieren(b.quelle(), e);
        QXmlStreamReader r(lesen(e.datei));
        QStringList felder;
        QList<QStringList> saetze;
        while (!r.atEnd()) {
            r.readNext();
            // Feld elements before the first Datensatz declare the fields. Those inside a record
            // carry values, and their Name must repeat the title at their position.
            if (r.isStartElement() && r.name() == u"Datensatz")
                saetze << QStringList();
            else if (r.isStartElement() && r.name() == u"Feld" && saetze.isEmpty())
                felder << r.attributes().value("Name").toString();
            else if (r.isStartElement() && r.name() == u"Feld") {
                QCOMPARE(r.attributes().value("Name").toString(), b.titel[saetze.last().size()]);
                saetze.last() << r.readElementText();
            }
        }
        QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
        QCOMPARE(felder, b.titel);
        QList<QStringList> erwartet = Beispiel::texte();
        erwartet[1][1] = "Zeile 1\nZeile 2 €"; // XML readers normalise line ends
        QCOMPARE(saetze, erwartet);
    }

    void xlsxFile()
    {
        Beispiel b;
        ExportEinstellungen e;
        e.format = ExportFormat::Xlsx;
        e.datei = pfad("export.xlsx");
        QVERIFY(exportieren(b.quelle(), e).verlustfrei);
        QByteArray styles;
        const auto c = xlsxZellen(e.datei, &styles);
        QCOMPARE(c.value("A1").second, QStringLiteral("Nr"));
        QCOMPARE(c.value("F1").second, QStringLiteral("Hinweis"));
        // An empty type attribute marks a numeric cell; strings and booleans carry a type.
        QCOMPARE(c.value("A2"), qMakePair(QString(), QStringLiteral("1"))); // a number
        QCOMPARE(c.value("A4").second, QStringLiteral("20120101"));
        QCOMPARE(c.value("B2").second, QStringLiteral("Müller; \"Sohn\""));
        QCOMPARE(c.value("B3").second, QStringLiteral("Zeile 1\r\nZeile 2 €"));
        QCOMPARE(c.value("C2").second.toDouble(), 1234567.5);
        QCOMPARE(c.value("C3"), qMakePair(QString(), QStringLiteral("0"))); // zero is written
        QCOMPARE(c.value("C4").second.toDouble(), -0.125);
        // The fraction .4375 is 10.5 hours divided by 24, the time of day within a serial date
        // number.
        QCOMPARE(c.value("D2").second.toDouble(), 45457.4375);        // 14.06.2024 10:30
        QCOMPARE(c.value("D3").second.toDouble(), 45444.0);           // 01.06.2024
        QCOMPARE(c.value("D4").second, QStringLiteral("30.12.1899")); // before Excel's dates
        QCOMPARE(c.value("E2"), qMakePair(QStringLiteral("b"), QStringLiteral("1")));
        QCOMPARE(c.value("E3"), qMakePair(QStringLiteral("b"), QStringLiteral("0")));
        QVERIFY(!c.contains("F2")); // NULL stays empty
        // Dates and date-times each get their own number format in the styles part.
        QVERIFY(styles.contains("formatCode=\"dd.mm.yyyy\""));
        QVERIFY(styles.contains("formatCode=\"dd.mm.yyyy hh:mm:ss\""));
    }

    void rtfFile()
    {
        Beispiel b;
        ExportEinstellungen e;
        e.format = ExportFormat::Rtf;
        e.datei = pfad("export.rtf");
        exportieren(b.quelle(), e);
        const QByteArray rtf = lesen(e.datei);
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
        // Checks brace balance: the count of { must equal the count of } minus the escaped \}
        // sequences.
        QCOMPARE(rtf.count('{'), rtf.count('}') - rtf.count("\\}"));
        QList<QStringList> erwartet = Beispiel::texte();
        erwartet.prepend(b.titel);
        QCOMPARE(rtfTabelle(rtf), erwartet);
    }

    void pdfFileOverSeveralPages()
    {
        Beispiel b;
        ExportEinstellungen e;
        e.format = ExportFormat::Pdf;
        e.datei = pfad("export.pdf");
        exportieren(b.quelle(), e);
        const QString text = pdfText(e.datei);
        // The pdftotext output must contain the titles, the values in their export form and the
        // page footer.
        for (const char *s : {"Nr", "Hinweis", "Müller; \"Sohn\"", "1.234.567,5", "14.06.2024 10:30:00",
                              "Wahr", "-0,125", "30.12.1899", "Seite 1"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + " in\n" + text));

        e.datei = pfad("gross.pdf");
        exportieren(grosseQuelle(300), e);
        const QString gross = pdfText(e.datei);
        // "Position 1 " with its trailing blank does not match Position 10 and beyond. 300 rows
        // must reach a third page, and the last price is 300 * 1.25.
        QVERIFY(gross.contains("Position 1 ") && gross.contains("Position 300"));
        QVERIFY(gross.contains("Seite 3"));
        QVERIFY(gross.contains("375")); // 300 * 1.25
        if (qEnvironmentVariableIsSet("TVX_SCREENSHOTS"))
            QFile::copy(e.datei, qEnvironmentVariable("TVX_SCREENSHOTS") + "/export.pdf");

        // a result wider than the page: landscape, the further columns on pages of their own
        ExportQuelle breit;
        for (int s = 0; s < 40; ++s)
            breit.titel << QStringLiteral("Spalte%1").arg(s + 1);
        breit.zeilen = 5;
        breit.wert = [](int z, int s) { return QStringLiteral("Wert %1-%2").arg(z + 1).arg(s + 1); };
        e.datei = pfad("breit.pdf");
        exportieren(breit, e);
        QProcess info;
        info.start("pdfinfo", {e.datei});
        info.waitForFinished(30000);
        const QString angaben = QString::fromUtf8(info.readAllStandardOutput());
        // 841–842 by 595 points is an A4 page in landscape.
        QVERIFY2(angaben.contains(QRegularExpression("Page size:\\s+84[12](\\.\\d+)? x 595")),
                 qPrintable(angaben));
        // Form feeds in the pdftotext output separate the pages.
        const QStringList seiten = pdfText(e.datei).split('\f', Qt::SkipEmptyParts);
        QVERIFY(seiten.size() >= 2);
        // "Spalte1 " with a blank does not match Spalte10 to Spalte19. The first page shows only
        // the leading columns, and the last page holds column 40 down to the fifth row's value.
        QVERIFY(seiten[0].contains("Spalte1 ") && !seiten[0].contains("Spalte40"));
        QVERIFY(seiten.last().contains("Spalte40") && seiten.last().contains("Wert 5-40"));
    }

    void clipboard()
    {
        Beispiel b;
        ExportEinstellungen e;
        e.format = ExportFormat::Zwischenablage;
        e.titelzeile = true;
        e.trenner = ";"; // the clipboard always separates by tabs
        QCOMPARE(exportieren(b.quelle(), e).zeilen, 3);
        QList<QStringList> erwartet = Beispiel::texte();
        erwartet.prepend(b.titel);
        // The clipboard text uses tabs despite the ";" set above, and it includes the title line.
        QCOMPARE(csvLesen(QGuiApplication::clipboard()->text(), "\t", "\r\n"), erwartet);
    }

    // Targets that cannot be written: a clear message naming the file, and an
    // existing target is left as it was.
    void unwritableTargets_data()
    {
        QTest::addColumn<QString>("datei");
        QTest::addColumn<QString>("grund");
        QTest::addColumn<int>("format");
        // Each row names a text the thrown TvxError must contain: for a missing folder, for a
        // folder in place of a file, the full path on a read-only file system, or for an empty
        // name.
        QTest::newRow("missing folder")
            << pfad("fehlt/Export.TXT") << "existiert nicht" << int(ExportFormat::Text);
        QTest::newRow("folder of the name") << m_dir.path() << "Ordner" << int(ExportFormat::Text);
        QTest::newRow("read-only file system") << "/proc/Export.TXT"
                                               << "/proc/Export.TXT" << int(ExportFormat::Text);
        QTest::newRow("xlsx read-only") << "/proc/Export.xlsx"
                                        << "/proc/Export.xlsx" << int(ExportFormat::Xlsx);
        QTest::newRow("no name") << ""
                                 << "keine Zieldatei" << int(ExportFormat::Pdf);
    }
    void unwritableTargets()
    {
        QFETCH(QString, datei);
        QFETCH(QString, grund);
        QFETCH(int, format);
        Beispiel b;
        ExportEinstellungen e;
        e.format = ExportFormat(format);
        e.datei = datei;
        try {
            exportieren(b.quelle(), e);
            // Reaching this line means no exception was thrown.
            QFAIL("no error");
        } catch (const TvxError &ex) {
            QVERIFY2(ex.text().contains(grund), qPrintable(ex.text()));
        }
    }

    void cancelledExportKeepsTheTarget()
    {
        ExportEinstellungen e;
        e.datei = pfad("bleibt.TXT");
        {
            QFile f(e.datei);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The target already exists with this content, which every cancelled export must leave
            // untouched.
            f.write("alt");
        }
        for (ExportFormat fmt : {ExportFormat::Text, ExportFormat::Xlsx, ExportFormat::Pdf}) {
            e.format = fmt;
            int aufrufe = 0;
            // The callback returns false on its third call, cancelling each format part-way
            // through the 5000 rows.
            const ExportErgebnis r = exportieren(grosseQuelle(5000), e, [&](int) { return ++aufrufe < 3; });
            QVERIFY(r.abgebrochen);
            QCOMPARE(lesen(e.datei), QByteArray("alt"));
        }
        // Only the original file matches, hidden files included, so the three cancelled runs leave
        // no temporary file behind.
        QCOMPARE(QDir(m_dir.path()).entryList({"*bleibt*"}, QDir::Files | QDir::Hidden).size(), 1);
    }

    void hundredThousandRowsReportProgress()
    {
        ExportEinstellungen e;
        e.datei = pfad("gross.TXT");
        QList<int> stand;
        const ExportErgebnis r = exportieren(grosseQuelle(100000), e, [&](int n) {
            stand << n;
            return true;
        });
        QCOMPARE(r.zeilen, 100000);
        // At least 400 reports for 100000 rows means at most 250 rows between reports. The
        // reported values never decrease and end at the full count.
        QVERIFY(stand.size() >= 100000 / 250);
        QVERIFY(std::is_sorted(stand.begin(), stand.end()));
        QCOMPARE(stand.last(), 100000);
        const QByteArray roh = lesen(e.datei);
        QCOMPARE(roh.count("\r\n"), 100000);
        // In the last row, ID 100000 is an integer and stays ungrouped, while the price 100000 *
        // 1.25 = 125000 is a double and is grouped as 125.000.
        QVERIFY(roh.endsWith("100000\tPosition 100000\t125.000\r\n"));
    }

    // ---- the dialog -------------------------------------------------------------

    void dialogDefaultsExportAndSavedSettings()
    {
        TestProgrammordner p(TestProgrammordner::Daten::Leer, TestProgrammordner::Modul::NichtOeffnen);
        setProgrammordner(p.ordner());
        // Removing the saved settings group makes the dialog start from its defaults.
        QSettings(FormStorage::organisation(), FormStorage::organisation())
            .remove(Tfrm_export::einstellungsGruppe());
        Beispiel b;
        ScopedScriptedDialogs d;
        {
            Tfrm_export f(b.quelle());
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            QCOMPARE(f.lb_format->currentItem()->text(), QStringLiteral("Text"));
            // The default target is Export.TXT in the program folder's Sicherungen subfolder.
            QCOMPARE(QDir::fromNativeSeparators(f.ed_datei->text()), p.pfad("Sicherungen/Export.TXT"));
            QVERIFY(!f.cb_titelzeile->isChecked());
            QVERIFY(!f.cb_festebreite->isChecked());
            QCOMPARE(f.cb_trenner->currentData().toString(), QStringLiteral("\t"));
            QVERIFY(f.cb_zeichensatz->currentData().toBool());
            QCOMPARE(f.ed_datumsformat->text(), QStringLiteral("dd.MM.yyyy"));
            QCOMPARE(f.ed_tausender->text(), QStringLiteral("."));
            QCOMPARE(f.ed_dezimal->text(), QStringLiteral(","));
            QCOMPARE(f.ed_waehrung->text(), QStringLiteral("€"));
            QCOMPARE(f.ed_wahr->text() + "/" + f.ed_falsch->text(), QStringLiteral("Wahr/Falsch"));
            if (qEnvironmentVariableIsSet("TVX_SCREENSHOTS"))
                f.grab().save(qEnvironmentVariable("TVX_SCREENSHOTS") + "/exportdialog.png");
            QTest::mouseClick(f.btn_exportieren, Qt::LeftButton);
            QCOMPARE(f.result(), int(QDialog::Accepted));
            // After a click on Exportieren the dialog is accepted with the progress bar at its
            // maximum.
            QCOMPARE(f.pb_export->value(), f.pb_export->maximum());
        }
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.shown[0].kind, Dialogs::Kind::Info);
        // One Info notice names the row count and the file.
        QVERIFY(d.lastText().contains("3 Datensätze") && d.lastText().contains("Export.TXT"));
        QCOMPARE(csvLesen(decodeCp1252(lesen(p.pfad("Sicherungen/Export.TXT"))), "\t", "\r\n"),
                 Beispiel::texte());

        // switching to CSV takes its file ending and separator; the choice is kept
        {
            Tfrm_export f(b.quelle());
            // Row 1 of the format list switches to CSV: the file ending changes, the separator
            // becomes ; and the title line is turned on.
            f.lb_format->setCurrentRow(1);
            QCOMPARE(QDir::fromNativeSeparators(f.ed_datei->text()), p.pfad("Sicherungen/Export.csv"));
            QCOMPARE(f.cb_trenner->currentData().toString(), QStringLiteral(";"));
            QVERIFY(f.cb_titelzeile->isChecked());
            QVERIFY(f.btn_exportierenClick());
        }
        {
            Tfrm_export f(b.quelle());
            // A new dialog reads the saved format and file back.
            QCOMPARE(f.einstellungen().format, ExportFormat::Csv);
            QCOMPARE(QDir::fromNativeSeparators(f.ed_datei->text()), p.pfad("Sicherungen/Export.csv"));
            // an existing file is overwritten only on Yes
            d.clear();
            // The CSV file now exists; No to the overwrite question makes btn_exportierenClick
            // return false after that one question.
            d.answers = {false};
            QVERIFY(!f.btn_exportierenClick());
            QCOMPARE(d.texts().size(), 1);
            QCOMPARE(d.shown[0].kind, Dialogs::Kind::Question);
        }
        QSettings st(FormStorage::organisation(), FormStorage::organisation());
        // The chosen format is stored as "CSV" under this settings key.
        QCOMPARE(st.value("Export Artikeljournal/Format").toString(), QStringLiteral("CSV"));
        setProgrammordner(QString());
    }

    void dialogUnwritableTargetKeepsTheDialog()
    {
        Beispiel b;
        ScopedScriptedDialogs d;
        Tfrm_export f(b.quelle());
        // Text format with a target on a read-only file system.
        f.lb_format->setCurrentRow(0);
        f.ed_datei->setText("/proc/Export.TXT");
        f.show();
        QTest::mouseClick(f.btn_exportieren, Qt::LeftButton);
        // After the error the dialog stays open, its controls are enabled again and the entered
        // file name is unchanged.
        QVERIFY(f.isVisible());
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.shown[0].kind, Dialogs::Kind::Error);
        QVERIFY(d.lastText().contains("/proc/Export.TXT"));
        QVERIFY(f.btn_exportieren->isEnabled() && f.lb_format->isEnabled());
        QCOMPARE(f.ed_datei->text(), QStringLiteral("/proc/Export.TXT"));
    }

    // The window stays alive during a long export: the cancel button is served
    // while it runs, and nothing is written.
    void dialogCancelDuringLongExport()
    {
        ScopedScriptedDialogs d;
        Tfrm_export f(grosseQuelle(100000));
        f.ed_datei->setText(pfad("abgebrochen.TXT"));
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        bool gesperrt = false;
        // btn_exportierenClick keeps serving events while it runs, so this zero timer fires
        // mid-export. It records that the dialog reports running, has its controls disabled and
        // shows a wait cursor, then clicks Abbrechen.
        QTimer::singleShot(0, &f, [&] {
            gesperrt = f.laeuft() && !f.btn_exportieren->isEnabled() && !f.lb_format->isEnabled()
                       && QGuiApplication::overrideCursor()
                       && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            QTest::mouseClick(f.btn_abbrechen, Qt::LeftButton);
        });
        // Cancelling makes the call return false and writes no file. It also shows a message
        // containing abgebrochen and restores the controls and the cursor.
        QVERIFY(!f.btn_exportierenClick());
        QVERIFY(gesperrt);
        QVERIFY(!QFile::exists(pfad("abgebrochen.TXT")));
        QVERIFY(d.lastText().contains("abgebrochen"));
        QVERIFY(f.isVisible() && f.btn_exportieren->isEnabled());
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

QTEST_MAIN(TestExport)
#include "tst_export.moc"
