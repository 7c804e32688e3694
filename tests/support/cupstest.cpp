/*
 * Gives tests access to the CUPS scheduler and its TVX_PDF queue through the command-line tools
 * and IPP. werkzeug runs a tool under the C locale so the other helpers can match English text;
 * bereit, geraet and warumNicht read lpstat answers, ausgabe builds the path cups-pdf is expected
 * to write, and auftragsAttribute queries one job directly over IPP.
 */
#include "tests/support/cupstest.h"

#include <QProcess>

#include <cups/cups.h>

namespace CupsTest {

QString werkzeug(const QString &programm, const QStringList &argumente, int *exitCode, bool mitFehlern)
{
    QProcess p;
    if (mitFehlern)
        p.setProcessChannelMode(QProcess::MergedChannels);
    // the tools answer in the user's language; the checks read English
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(programm, argumente);
    // A hanging tool holds the test up for at most a minute.
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool bereit()
{
    // Both answers must match: the scheduler says it is running, and the queue name appears on
    // standard output, which error output does not reach here.
    return werkzeug(QStringLiteral("lpstat"), {QStringLiteral("-r")}).contains(QLatin1String("is running"))
           && werkzeug(QStringLiteral("lpstat"), {QStringLiteral("-p"), QStringLiteral("TVX_PDF")})
                  .contains(QLatin1String("TVX_PDF"));
}

bool verlangt() { return qEnvironmentVariableIsSet("TVX_CUPS_REQUIRED") || qEnvironmentVariableIsSet("CI"); }

QString ausgabeOrdner()
{
    // without the variable: the folder the machine-wide set-up of earlier versions used
    const QString ordner = qEnvironmentVariable("TVX_CUPS_PDF_OUT");
    return ordner.isEmpty() ? QStringLiteral("/var/spool/cups-pdf/TVX") : ordner;
}

QString ausgabe(int auftrag, const QString &titel)
{
    // For example, auftrag 12 and titel "Rechnung" give <folder>/job_12-Rechnung.pdf.
    return ausgabeOrdner() + QStringLiteral("/job_%1-%2.pdf").arg(auftrag).arg(titel);
}

QString geraet()
{
    // "device for TVX_PDF: cups-pdf:/tvx20631"
    const QString zeile =
        werkzeug(QStringLiteral("lpstat"), {QStringLiteral("-v"), QStringLiteral("TVX_PDF")});
    // Everything after the first ": " is the device, so the example line gives
    // "cups-pdf:/tvx20631"; a line without it gives an empty string.
    const int i = zeile.indexOf(QLatin1String(": "));
    return i < 0 ? QString() : zeile.mid(i + 2).trimmed();
}

QString warumNicht()
{
    const QString server = qEnvironmentVariable("CUPS_SERVER");
    return QStringLiteral("no CUPS scheduler with TVX_PDF at %1: %2")
        .arg(server.isEmpty() ? QStringLiteral("the default server") : server,
             werkzeug(QStringLiteral("lpstat"), {QStringLiteral("-r")}, nullptr, true).trimmed());
}

QMap<QString, QString> auftragsAttribute(int id)
{
    QMap<QString, QString> out;
    http_t *http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http)
        return out;
    ipp_t *req = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = QByteArrayLiteral("ipp://localhost/jobs/") + QByteArray::number(id);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    ipp_t *resp = cupsDoRequest(http, req, "/");
    // A failed request leaves resp null, so the loop never runs.
    for (ipp_attribute_t *a = resp ? ippFirstAttribute(resp) : nullptr; a; a = ippNextAttribute(resp)) {
        if (!ippGetName(a))
            continue;
        const int tag = ippGetValueTag(a);
        // Only the first value is kept: integers and enums as decimal text, other tags as strings;
        // a repeated name keeps its last value.
        out.insert(QString::fromUtf8(ippGetName(a)), tag == IPP_TAG_INTEGER || tag == IPP_TAG_ENUM
                                                         ? QString::number(ippGetInteger(a, 0))
                                                         : QString::fromUtf8(ippGetString(a, 0, nullptr)));
    }
    ippDelete(resp);
    httpClose(http);
    return out;
}

} // namespace CupsTest
