#pragma once
// The tests' view of the CUPS scheduler with the cups-pdf printer TVX_PDF.
// Which scheduler is the environment's choice (CUPS_SERVER, set by
// tools/start-cups.sh); the tests never start or change one themselves.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace CupsTest {

// A CUPS or poppler tool's standard output, read in English; with mitFehlern
// its error output is appended (for the failure text).
QString werkzeug(const QString &programm, const QStringList &argumente, int *exitCode = nullptr,
                 bool mitFehlern = false);
// The scheduler answers and has TVX_PDF.
bool bereit();
// The set-up promised a scheduler (tools/setup.sh test, CI): a missing one is a failure, not a skip.
bool verlangt();
// Where cups-pdf writes job_<id>-<title>.pdf.
QString ausgabeOrdner();
QString ausgabe(int auftrag, const QString &titel);
// TVX_PDF's device, for further test queues that write to the same folder.
QString geraet();
// Every attribute of a job as text (first value), through IPP Get-Job-Attributes.
QMap<QString, QString> auftragsAttribute(int id);
QString warumNicht();

} // namespace CupsTest

#define TVX_CUPS_VORAUSSETZEN()                                                                              \
    do {                                                                                                     \
        if (!CupsTest::bereit()) {                                                                           \
            if (CupsTest::verlangt())                                                                        \
                QFAIL(qPrintable(CupsTest::warumNicht()));                                                   \
            QSKIP("no CUPS scheduler with TVX_PDF here: eval \"$(bash tools/start-cups.sh start)\" first");  \
        }                                                                                                    \
    } while (false)
