/*
 * Holds the process-wide settings and works out the folders the program reads and writes.
 * Programmordner falls back to the executable's folder until setProgrammordner or
 * ProgrammordnerEinrichten stores one. Every stored folder has forward slashes and a trailing
 * slash, so callers can append relative names directly. Ressource prefers a file under the program
 * folder and otherwise uses the resources folder. ProgrammordnerEinrichten has to run before the
 * first folder lookup for the installed layout to take effect.
 */
#include "services/u_global.h"

#include <QFile>
#include <QStandardPaths>
#include <QFileInfo>
#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QRandomGenerator>

int AktuelleFirma = 1;
QString Bearbeiter;
QString Waehrung;
QColor Fokusfarbe(0x00, 0xFF, 0xFF);
bool SmtpVoranstellen = false;
QString SessionKennung;
bool ZweiDurchlaeufe = true;

namespace {
// Empty means unset; Programmordner then derives the folder afresh on each call.
QString g_folder;

// Appends exactly one slash when none is present, e.g. "/opt/app" becomes "/opt/app/" and
// "/opt/app/" stays as it is.
QString withSeparator(QString f)
{
    f = QDir::fromNativeSeparators(f);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

} // namespace

QString Programmordner()
{
    if (g_folder.isEmpty())
        return withSeparator(QCoreApplication::applicationDirPath());
    return g_folder;
}

void setProgrammordner(const QString &folder)
{
    // An empty argument resets to the executable's folder rather than storing an empty prefix.
    g_folder = folder.isEmpty() ? QString() : withSeparator(folder);
}

namespace {
QString g_ressourcen;
}

QString Ressourcenordner() { return g_ressourcen; }

void setRessourcenordner(const QString &folder)
{
    g_ressourcen = folder.isEmpty() ? QString() : withSeparator(folder);
}

QString Ressource(const QString &relativ)
{
    const QString eigen = Programmordner() + relativ;
    // With no resources folder the program-folder path is returned even when the file does not
    // exist there.
    if (g_ressourcen.isEmpty() || QFileInfo::exists(eigen))
        return eigen;
    return g_ressourcen + relativ;
}

bool ProgrammordnerEinrichten()
{
    const QString bei = withSeparator(QCoreApplication::applicationDirPath());
    // cleanPath resolves the "..", e.g. "/usr/bin/" gives "/usr/share/torvanex/".
    const QString geteilt = withSeparator(QDir::cleanPath(bei + QStringLiteral("../share/torvanex")));
    // Sprache.ini beside the executable marks a self-contained folder. Without Sprache.ini in the
    // shared folder there is no installation to use. Either case keeps the default folders.
    if (QFileInfo::exists(bei + QStringLiteral("Sprache.ini"))
        || !QFileInfo::exists(geteilt + QStringLiteral("Sprache.ini")))
        return false;
    QString daten = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (daten.isEmpty())
        daten = QDir::homePath() + QStringLiteral("/.local/share");
    const QString ordner = withSeparator(daten + QStringLiteral("/torvanex"));
    QDir().mkpath(ordner);
    // the databases, documents and backups hold customer data
    QFile::setPermissions(ordner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const char *sub : {"EMAILS", "Rechnungen_PDF", "BilderArchiv", "Sicherungen"}) {
        const QString d = ordner + QLatin1String(sub);
        if (QDir().mkpath(d))
            QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    setProgrammordner(ordner);
    setRessourcenordner(geteilt);
    return true;
}

QString NeueSessionKennung()
{
    // The clock is mixed with the system generator, so the seed does not depend on the time alone.
    QRandomGenerator rng(quint32(QDateTime::currentMSecsSinceEpoch())
                         ^ quint32(QRandomGenerator::system()->generate()));
    QString s;
    s.reserve(15);
    for (int i = 0; i < 15; ++i)
        s += QChar(u'0' + rng.bounded(10));
    return s;
}
