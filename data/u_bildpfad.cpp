/*
 * Resolves article picture references to files, and turns a chosen file back into a reference,
 * relative to the picture folder BilderArchiv of the program folder.
 */
#include "data/u_bildpfad.h"

#include <QFileInfo>

QString Bilderordner(const QString &programmordner)
{
    return programmordner + QStringLiteral("BilderArchiv/");
}

QString BildpfadAufloesen(const QString &referenz, const QString &bilderordner)
{
    QString pfad = referenz;
    if (pfad.startsWith(QLatin1Char('"')))
        pfad.remove(0, 1);
    if (pfad.endsWith(QLatin1Char('"')))
        pfad.chop(1);
    if (pfad.trimmed().isEmpty())
        return {};
    if (QFileInfo(pfad).isFile())
        return pfad;
    // A relative reference is tried first against the working directory, then here: 'apfel.png'
    // with '/prog/BilderArchiv/' gives '/prog/BilderArchiv/apfel.png'.
    const QString imOrdner = bilderordner + pfad;
    if (QFileInfo(imOrdner).isFile())
        return imOrdner;
    return {};
}

QString BildpfadFuerDatei(const QString &datei, const QString &bilderordner)
{
    const QFileInfo fi(datei);
    const QString ordner = fi.absolutePath();
    QString ohne = bilderordner;
    while (ohne.endsWith(QLatin1Char('/')))
        ohne.chop(1);
    if (ordner == bilderordner || ordner == ohne)
        return fi.fileName();
    return fi.absoluteFilePath();
}
