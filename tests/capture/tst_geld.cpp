/*
 * Checks the money helpers of the capture code: rounding to cents and to five cents, line amounts
 * with discount, reading VAT rates from settings text, and finding the next invoice number. Each
 * *_data slot fills a table of inputs and expected values that Qt Test feeds row by row into the
 * slot of the same name. initTestCase sets the German locale first, and the VAT parsing rows rely
 * on it for decimal commas. The invoice-number case builds a program folder with sample rows and
 * changes them between calls.
 */
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "capture/u_geld.h"
#include "capture/u_rechnungsnummer.h"
#include "platform/core/errors.h"
#include "tests/support/testprogrammordner.h"

#include <QLocale>
#include <QtTest>

class TestGeld : public QObject {
    Q_OBJECT
private slots:
    // Must run before any rate test: with German as the default locale the comma is the decimal
    // separator and the dot a group separator, and both mwstSaetze and mwstSatzKeineZahl depend on
    // that.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void centRunden_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("erwartet");
        // exact binary ties go to the even cent; decimal "ties" are not ties
        QTest::newRow("0.125 tie down") << 0.125 << 0.12;
        QTest::newRow("0.375 tie up") << 0.375 << 0.38;
        QTest::newRow("-0.125") << -0.125 << -0.12;
        QTest::newRow("33.75 stays") << 33.75 << 33.75;
        QTest::newRow("10.024") << 10.024 << 10.02;
        // 2.345 and 2.675 have no exact binary form; the stored double lies just above or just
        // below the decimal half, so the result follows the stored value, not the written digits.
        QTest::newRow("2.345 stored above the tie") << 2.345 << 2.35;
        QTest::newRow("2.675 stored below the tie") << 2.675 << 2.67;
        QTest::newRow("1.005 stored below the tie") << 1.005 << 1.00;
        // The VAT rows compute the tax the way a caller would, price times rate over 100, so the
        // product's binary error is part of the input: 10.01 at 20% is about 2.002 and rounds to
        // 2.00.
        QTest::newRow("VAT 100 at 20%") << 100.0 * (20.0 / 100) << 20.00;
        QTest::newRow("VAT 10.01 at 20%") << 10.01 * (20.0 / 100) << 2.00;
        QTest::newRow("VAT 10.12 at 20%") << 10.12 * (20.0 / 100) << 2.02;
        QTest::newRow("0") << 0.0 << 0.0;
    }
    void centRunden()
    {
        QFETCH(double, x);
        QFETCH(double, erwartet);
        QCOMPARE(CentRunden(x), erwartet);
    }

    void rappenrunden_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("erwartet");
        QTest::newRow("1.02") << 1.02 << 1.00;
        QTest::newRow("1.03") << 1.03 << 1.05;
        // Five-cent rounding: 1.125 is 22.5 steps of 0.05 and ends at 1.10, while 1.375 is 27.5
        // steps and ends at 1.40, which fits ties going to the even step.
        QTest::newRow("1.125 tie") << 1.125 << 1.10;
        QTest::newRow("1.375 tie") << 1.375 << 1.40;
        // These rows chain the helpers as an invoice would: cents first, then five cents; 10.12
        // net plus 2.00 VAT gives 12.12, which goes to 12.10.
        QTest::newRow("10.02 after cents") << CentRunden(10.024) << 10.00;
        QTest::newRow("VAT 2.02") << CentRunden(10.12 * 0.2) << 2.00;
        QTest::newRow("total 12.12") << 10.12 + 2.00 << 12.10;
    }
    void rappenrunden()
    {
        QFETCH(double, x);
        QFETCH(double, erwartet);
        QCOMPARE(Rappenrunden(x), erwartet);
    }

    void positionsbetrag_data()
    {
        QTest::addColumn<double>("preis");
        QTest::addColumn<double>("menge");
        QTest::addColumn<double>("rabatt");
        QTest::addColumn<double>("erwartet");
        // Worked case: 12.50 times 3 is 37.50, and 10% off gives 33.75. Negative quantities and
        // discounts above 100 are not rejected: 10 at 150% off gives -5.00.
        QTest::newRow("12.50 x 3 - 10%") << 12.50 << 3.0 << 10.0 << 33.75;
        // The amount is rounded to cents after multiplying: 0.125 times 3 is 0.375 and goes to
        // 0.38, while a single 0.125 is a tie and goes to 0.12.
        QTest::newRow("0.125 x 3") << 0.125 << 3.0 << 0.0 << 0.38;
        QTest::newRow("0.125 x 1 tie") << 0.125 << 1.0 << 0.0 << 0.12;
        QTest::newRow("negative quantity") << 10.0 << -2.0 << 0.0 << -20.0;
        QTest::newRow("discount above 100") << 10.0 << 1.0 << 150.0 << -5.0;
        QTest::newRow("zero quantity") << 99.99 << 0.0 << 5.0 << 0.0;
    }
    void positionsbetrag()
    {
        QFETCH(double, preis);
        QFETCH(double, menge);
        QFETCH(double, rabatt);
        QFETCH(double, erwartet);
        QCOMPARE(Positionsbetrag(preis, menge, rabatt), erwartet);
    }

    void mwstSaetze_data()
    {
        QTest::addColumn<QStringList>("texte");
        QTest::addColumn<QList<double>>("saetze");
        QTest::newRow("defaults") << QStringList{"20", "10", "13", "0"} << QList<double>{20, 10, 13, 0};
        // Empty or blank rate text reads as 0 instead of raising an error; blanks around a value
        // are trimmed before the decimal comma is parsed.
        QTest::newRow("all empty") << QStringList{"", " ", "", ""} << QList<double>{0, 0, 0, 0};
        QTest::newRow("decimal comma, blanks")
            << QStringList{" 7,7 ", "2,5", "", "0"} << QList<double>{7.7, 2.5, 0, 0};
    }
    void mwstSaetze()
    {
        QFETCH(QStringList, texte);
        QFETCH(QList<double>, saetze);
        TEinstellungen e;
        e.mwstA = texte[0];
        e.mwstB = texte[1];
        e.mwstC = texte[2];
        e.mwstD = texte[3];
        const TMwstDaten d = MwstSaetzeLaden(e);
        QCOMPARE(d.MWST_A, saetze[0]);
        QCOMPARE(d.MWST_B, saetze[1]);
        QCOMPARE(d.MWST_C, saetze[2]);
        QCOMPARE(d.MWST_D, saetze[3]);
    }

    void mwstSatzKeineZahl()
    {
        TEinstellungen einstellungen;
        einstellungen.mwstA = QStringLiteral("7.7"); // the German group separator, not a decimal point
        try {
            MwstSaetzeLaden(einstellungen);
            QFAIL("no conversion error");
        } catch (const EConvertError &e) {
            // The conversion error quotes the offending text so the bad setting can be found.
            QVERIFY(e.text().contains("7.7"));
        }
    }

    void rechnungsnummer()
    {
        TestProgrammordner p; // invoices 1-10 of period 20120101, 7 cancels 4
        // The next number is one above the highest stored for that first argument and period; a
        // period or first argument without rows starts at 1.
        QCOMPARE(RechnungsnummerErmitteln(1, 20120101), 11);
        QCOMPARE(RechnungsnummerErmitteln(1, 20990101), 1);
        QCOMPARE(RechnungsnummerErmitteln(2, 20120101), 1);
        // the highest number comes round again once its rows are gone
        p.ausfuehren("delete from Artikelpositionen where Rechnung_nr = 10 and Periode_re = 20120101");
        // With number 10 removed the highest left is 9, so 10 comes back: the number is derived
        // from the stored rows each time.
        QCOMPARE(RechnungsnummerErmitteln(1, 20120101), 10);
        // any Status counts, a cancellation included
        p.ausfuehren("update Artikelpositionen set Status = 52, Rechnung_nr = 30 where Rechnung_nr = 9");
        // Row 9 now carries number 30 with status 52 and still counts, so the result is 31.
        QCOMPARE(RechnungsnummerErmitteln(1, 20120101), 31);
    }
};

QTEST_GUILESS_MAIN(TestGeld)
#include "tst_geld.moc"
