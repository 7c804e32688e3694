/*
 * Reads, stores and removes one password per account under a fixed service name in the system key
 * store through QtKeychain. Each call starts a job and waits in a local event loop until the job
 * reports. Callers therefore get the result synchronously, while other events are still processed
 * during the wait.
 */
#include "services/u_schluesselbund.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

const QString kDienst = QStringLiteral("TORVANEX");

// the jobs report asynchronously; the callers need the answer before they go on
void warten(QKeychain::Job &job)
{
    QEventLoop schleife;
    QObject::connect(&job, &QKeychain::Job::finished, &schleife, &QEventLoop::quit);
    // Auto-delete is switched off because the job lives on the caller's stack.
    job.setAutoDelete(false);
    job.start();
    schleife.exec();
}

} // namespace

namespace Schluesselbund {

QString lesen(const QString &konto)
{
    QKeychain::ReadPasswordJob job(kDienst);
    // With the insecure fallback off, a missing key store is an error rather than a plain-file
    // substitute.
    job.setInsecureFallback(false);
    job.setKey(konto);
    warten(job);
    return job.error() == QKeychain::NoError ? job.textData() : QString();
}

bool speichern(const QString &konto, const QString &kennwort, QString *fehler)
{
    QKeychain::WritePasswordJob job(kDienst);
    job.setInsecureFallback(false);
    job.setKey(konto);
    job.setTextData(kennwort);
    warten(job);
    if (job.error() == QKeychain::NoError)
        return true;
    if (fehler)
        *fehler = job.errorString();
    return false;
}

void entfernen(const QString &konto)
{
    QKeychain::DeletePasswordJob job(kDienst);
    job.setInsecureFallback(false);
    job.setKey(konto);
    warten(job);
}

} // namespace Schluesselbund
