// Printing against a real CUPS scheduler with the cups-pdf printer TVX_PDF
// (tools/start-cups.sh; cups-pdf writes job_<id>-<title>.pdf into CupsTest::ausgabeOrdner()).
#include "../report/pdfwords.h"
#include "../report/samplereport.h"

#include "platform/core/errors.h"
#include "platform/print/print.h"
#include "platform/report/report.h"
#include "tests/support/cupstest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cups/cups.h>

namespace {

// toInt() yields 0 when the job-state attribute is missing, so QTRY_COMPARE keeps polling.
int jobState(int id) { return CupsTest::auftragsAttribute(id).value(QStringLiteral("job-state")).toInt(); }

// Page 1 of a PDF as a grey image at 40 dpi.
QImage raster(const QString &pdfFile, const QString &dir)
{
    // Hashing the path gives each PDF its own output name in the shared directory; pdftoppm with
    // -gray and -singlefile writes base.pgm for page 1 only.
    const QString base = dir + QStringLiteral("/r") + QString::number(qHash(pdfFile));
    CupsTest::werkzeug(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("40"),
                        QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                        QStringLiteral("-singlefile"), pdfFile, base});
    // If pdftoppm failed, the image is null and difference() reports 255.
    return QImage(base + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

// Mean grey difference of two equally sized pages, 0..255.
double difference(const QImage &a, const QImage &b)
{
    // A null first image or any size mismatch counts as the greatest possible difference, so the
    // comparison fails.
    if (a.isNull() || a.size() != b.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    // For example, two 100×100 pages that differ by 10 grey levels at every pixel give 100000 /
    // 10000 = 10.
    return sum / (a.width() * a.height());
}

// Counts pixels darker than mid-grey (value below 128), which shows whether a page has content at
// all.
int darkPixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private:
    // Every PDF and image the tests write goes here, and it is removed with the test object.
    QTemporaryDir m_dir;

    // Exports the sample report with 5 rows; src lives on the stack, so it must outlive exportPdf,
    // which it does inside this function.
    QString samplePdf(const QString &name)
    {
        rpt::Report r;
        sample::build(r);
        rpt::ListDataSource src(sample::rows(5));
        r.setDataSource(&src);
        const QString f = m_dir.filePath(name);
        r.exportPdf(f);
        return f;
    }

private slots:
    void initTestCase()
    {
        // Applies to every test in the class, including the report exports.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QVERIFY(m_dir.isValid());
        TVX_CUPS_VORAUSSETZEN();
    }

    void listsWithCups()
    {
        const QStringList printers = Print::printerNames();
        // "Default" comes first and exactly once, and the scheduler's default queue is TVX_PDF.
        QCOMPARE(printers.value(0), QStringLiteral("Default"));
        QVERIFY2(printers.contains(QStringLiteral("TVX_PDF")), qPrintable(printers.join(QLatin1Char(','))));
        QCOMPARE(printers.count(QStringLiteral("Default")), 1);
        QCOMPARE(Print::defaultPrinter(), QStringLiteral("TVX_PDF"));

        const QStringList paper = Print::paperNames(QStringLiteral("TVX_PDF"));
        QCOMPARE(paper.value(0), QStringLiteral("Default"));
        QVERIFY(paper.contains(QStringLiteral("A4")));
        QVERIFY(paper.contains(QStringLiteral("Letter")));
        // "Default" resolves to the default queue, so its paper list equals TVX_PDF's.
        QCOMPARE(Print::paperNames(QStringLiteral("Default")), paper);
        // cups-pdf has no paper bins
        QCOMPARE(Print::binNames(QStringLiteral("TVX_PDF")), QStringList{QStringLiteral("Default")});
        // An unknown printer gives only the "Default" entry, not an error.
        QCOMPARE(Print::paperNames(QStringLiteral("GibtEsNicht")), QStringList{QStringLiteral("Default")});
    }

    // The report engine's print path: PDF rendered, handed to CUPS with title, copies and paper.
    void printReport()
    {
        rpt::Report r;
        sample::build(r);
        rpt::ListDataSource src(sample::rows(5));
        r.setDataSource(&src);
        // documentName becomes the CUPS job-name, as checked below.
        r.documentName = QStringLiteral("RechnungNr_4711");
        Print::PrintJob job;
        job.printer = QStringLiteral("TVX_PDF");
        job.paper = QStringLiteral("A4");
        job.copies = 2;
        const int id = r.print(job);
        QVERIFY(id > 0);
        // Polls for up to 60 s until CUPS reports the job as completed.
        QTRY_COMPARE_WITH_TIMEOUT(jobState(id), int(IPP_JSTATE_COMPLETED), 60000);

        const auto attrs = CupsTest::auftragsAttribute(id);
        QCOMPARE(attrs.value(QStringLiteral("job-name")), QStringLiteral("RechnungNr_4711"));
        QCOMPARE(attrs.value(QStringLiteral("copies")), QStringLiteral("2"));
        QVERIFY2(attrs.value(QStringLiteral("media")).contains(QLatin1String("a4"), Qt::CaseInsensitive),
                 qPrintable(attrs.value(QStringLiteral("media"))));
        QVERIFY(attrs.value(QStringLiteral("job-printer-uri")).endsWith(QLatin1String("/TVX_PDF")));
        // The trailing space stops job 12 from matching a listed job 123.
        QVERIFY(
            CupsTest::werkzeug(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("completed"),
                                                          QStringLiteral("-o"), QStringLiteral("TVX_PDF")})
                .contains(QStringLiteral("TVX_PDF-%1 ").arg(id)));

        const QString out = CupsTest::ausgabe(id, QStringLiteral("RechnungNr_4711"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 30000);
        // cups-pdf re-renders through Ghostscript, which drops the text layer,
        // so the arrived page is compared with the report's own PDF as a picture
        QCOMPARE(pdf::pageCount(out), 1);
        QVERIFY(pdf::info(out).contains(QLatin1String("A4")));
        const QString mine = m_dir.filePath(QStringLiteral("mine.pdf"));
        r.exportPdf(mine);
        const QImage sent = raster(mine, m_dir.path()), arrived = raster(out, m_dir.path());
        // A blank page would match a blank arrival, so the sent page must first be shown to have
        // real content.
        QVERIFY(darkPixels(sent) > 500);
        const double diff = difference(sent, arrived);
        qInfo("page difference sent/arrived: %.2f of 255", diff);
        // 6 of 255 leaves room for rendering differences between the two PDFs.
        QVERIFY2(diff < 6, qPrintable(QString::number(diff)));
        // and a different page would not pass that comparison
        r.element(QStringLiteral("lbl_firma")).visible = false;
        r.band(QStringLiteral("det")).visible = false;
        r.exportPdf(mine);
        QVERIFY(difference(raster(mine, m_dir.path()), arrived) > diff + 1);
        // Later runs would otherwise find an old file under the same name.
        QFile::remove(out);
    }

    void printToDefault()
    {
        Print::PrintJob job; // printer "Default", paper and bin "Default"
        job.title = QStringLiteral("RechnungNr_4712");
        QCOMPARE(job.printer, QStringLiteral("Default"));
        const int id = Print::printPdf(samplePdf(QStringLiteral("default.pdf")), job);
        QTRY_COMPARE_WITH_TIMEOUT(jobState(id), int(IPP_JSTATE_COMPLETED), 60000);
        const auto attrs = CupsTest::auftragsAttribute(id);
        QVERIFY(attrs.value(QStringLiteral("job-printer-uri")).endsWith(QLatin1String("/TVX_PDF")));
        // A default job asks for one copy.
        QCOMPARE(attrs.value(QStringLiteral("copies")), QStringLiteral("1"));
        QFile::remove(CupsTest::ausgabe(id, QStringLiteral("RechnungNr_4712")));
    }

    // A queue whose PPD has paper bins: the list shows them, a job takes the chosen one.
    void bins()
    {
        QFile base(QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"));
        if (!base.open(QIODevice::ReadOnly))
            QSKIP("cups-pdf PPD not installed");
        const QString ppd = m_dir.filePath(QStringLiteral("bins.ppd"));
        QFile f(ppd);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(base.readAll());
        // Adds an InputSlot option with the slots Upper, Lower and Manual to a copy of the PPD,
        // with Upper as the default.
        f.write("*OpenUI *InputSlot/Paper Source: PickOne\n*OrderDependency: 20 AnySetup *InputSlot\n"
                "*DefaultInputSlot: Upper\n*InputSlot Upper/Oberes Fach: \"\"\n*InputSlot Lower/Unteres "
                "Fach: \"\"\n"
                "*InputSlot Manual/Manuelle Zufuhr: \"\"\n*CloseUI: *InputSlot\n");
        f.close();
        int rc = 0;
        const QString log = CupsTest::werkzeug(
            QStringLiteral("lpadmin"),
            {QStringLiteral("-p"), QStringLiteral("TVX_BINS"), QStringLiteral("-E"), QStringLiteral("-v"),
             CupsTest::geraet(), QStringLiteral("-P"), ppd, QStringLiteral("-o"),
             QStringLiteral("Label-default=1"), QStringLiteral("-o"), QStringLiteral("TitlePref-default=1")},
            &rc, true);
        // Without admin rights on the scheduler, the test is skipped rather than failed.
        if (rc != 0)
            QSKIP(qPrintable(QStringLiteral("cannot add a test queue: ") + log));
        // The guard removes the queue on every exit, including a failed QVERIFY, which returns
        // early.
        auto cleanup = qScopeGuard([] {
            CupsTest::werkzeug(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("TVX_BINS")});
        });

        QVERIFY(Print::printerNames().contains(QStringLiteral("TVX_BINS")));
        // The bin list is "Default" followed by the PPD's option keys in file order, not their
        // labels such as "Oberes Fach".
        QCOMPARE(Print::binNames(QStringLiteral("TVX_BINS")),
                 (QStringList{QStringLiteral("Default"), QStringLiteral("Upper"), QStringLiteral("Lower"),
                              QStringLiteral("Manual")}));
        Print::PrintJob job;
        job.printer = QStringLiteral("TVX_BINS");
        job.bin = QStringLiteral("Lower");
        job.paper = QStringLiteral("Letter");
        job.title = QStringLiteral("RechnungNr_4713");
        const int id = Print::printPdf(samplePdf(QStringLiteral("bins.pdf")), job);
        QTRY_COMPARE_WITH_TIMEOUT(jobState(id), int(IPP_JSTATE_COMPLETED), 60000);
        const auto attrs = CupsTest::auftragsAttribute(id);
        // The chosen bin reaches the job as its InputSlot attribute.
        QCOMPARE(attrs.value(QStringLiteral("InputSlot")), QStringLiteral("Lower"));
        QVERIFY(attrs.value(QStringLiteral("media")).contains(QLatin1String("letter"), Qt::CaseInsensitive));
        QFile::remove(CupsTest::ausgabe(id, QStringLiteral("RechnungNr_4713")));
    }

    void errors()
    {
        const QString file = samplePdf(QStringLiteral("err.pdf"));
        Print::PrintJob job;
        job.printer = QStringLiteral("GibtEsNicht");
        try {
            Print::printPdf(file, job);
            QFAIL("no error for an unknown printer");
        } catch (const TvxError &e) {
            QVERIFY(!e.text().isEmpty());
            // says which printer, not CUPS's bare "No such file or directory"
            QVERIFY2(e.text().contains(QStringLiteral("GibtEsNicht")), qPrintable(e.text()));
        }
        // A missing PDF also throws, even with the default printer.
        QVERIFY_THROWS_EXCEPTION(
            TvxError, Print::printPdf(m_dir.filePath(QStringLiteral("fehlt.pdf")), Print::PrintJob{}));
    }

    // No scheduler reachable: every list holds just "Default", at once; printing fails with CUPS's message.
    void noCups()
    {
        // The previous value and whether it was set at all are both saved, so the guard can
        // restore the exact earlier state.
        const QByteArray old = qgetenv("CUPS_SERVER");
        const bool had = qEnvironmentVariableIsSet("CUPS_SERVER");
        qputenv("CUPS_SERVER", "127.0.0.1:1");
        // cupsSetServer(nullptr) makes libcups read the server from the environment again, now
        // pointing at port 1.
        cupsSetServer(nullptr);
        auto restore = qScopeGuard([&] {
            if (had)
                qputenv("CUPS_SERVER", old);
            else
                qunsetenv("CUPS_SERVER");
            // Resetting again after restoring the variable puts later tests back on the real
            // scheduler.
            cupsSetServer(nullptr);
        });
        const QString file = samplePdf(QStringLiteral("nocups.pdf"));
        QElapsedTimer t;
        t.start();
        const QStringList just{QStringLiteral("Default")};
        QCOMPARE(Print::printerNames(), just);
        QCOMPARE(Print::paperNames(QStringLiteral("Default")), just);
        QCOMPARE(Print::binNames(QStringLiteral("TVX_PDF")), just);
        // With no scheduler, the default printer is an empty string.
        QCOMPARE(Print::defaultPrinter(), QString());
        try {
            Print::printPdf(file, Print::PrintJob{});
            QFAIL("printing without CUPS succeeded");
        } catch (const TvxError &e) {
            QVERIFY2(e.text().startsWith(QLatin1String("CUPS ist nicht erreichbar (127.0.0.1)")),
                     qPrintable(e.text()));
        }
        // a guard against hanging, not a speed measurement
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    }
};

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
