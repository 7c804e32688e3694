/*
 * Copies a directory tree recursively; QFile::copy does not overwrite, so files already in the
 * target stay, and hidden entries are skipped because the filter lacks QDir::Hidden.
 */
#include "bench/support/ordner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bench {

void ordnerKopieren(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString ziel = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir())
            ordnerKopieren(fi.absoluteFilePath(), ziel);
        else
            QFile::copy(fi.absoluteFilePath(), ziel);
    }
}

} // namespace bench
