#include "platform/core/safefile.h"

#include "platform/core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace SafeFile {
namespace {

const QString kPrefix = QStringLiteral(".tvx-");
const QString kSuffix = QStringLiteral(".tmp");

[[noreturn]] void fail(const QString &file, const QString &reason)
{
    throw TvxError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), reason));
}

QString systemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// fsync of a path; a folder is opened read-only, which Linux allows to sync.
void syncPath(const QString &path, bool folder)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        fail(path, systemReason(errno));
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // some file systems cannot sync a folder; the data itself is synced already
    if (rc != 0 && !(folder && (err == EINVAL || err == EROFS)))
        fail(path, systemReason(err));
}

} // namespace

bool isTempName(const QString &fileName)
{
    return fileName.startsWith(kPrefix) && fileName.endsWith(kSuffix);
}

QString createTemp(const QString &target)
{
    const QFileInfo fi(target);
    QTemporaryFile t(fi.absolutePath() + QLatin1Char('/') + kPrefix + QStringLiteral("XXXXXX") + kSuffix);
    t.setAutoRemove(false);
    if (!t.open())
        fail(fi.absolutePath(), t.errorString());
    t.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return QFileInfo(t.fileName()).absoluteFilePath();
}

void checkPdf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        fail(file, f.errorString());
    const qint64 size = f.size();
    if (size < 16 || f.read(5) != "%PDF-")
        throw TvxError("pf_53", QStringLiteral("%1: PDF unvollständig (%2 Bytes)"),
                       {QDir::toNativeSeparators(file), QString::number(size)});
    // the trailer ends the file; writers may put a line break or two behind it
    const qint64 tail = qMin<qint64>(size, 1024);
    f.seek(size - tail);
    if (!f.read(tail).contains("%%EOF"))
        throw TvxError("pf_54", QStringLiteral("%1: PDF unvollständig (%2 Bytes, kein Dateiende)"),
                       {QDir::toNativeSeparators(file), QString::number(size)});
}

void commit(const QString &file, const QString &target)
{
    syncPath(file, false);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    if (::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0)
        fail(target, systemReason(errno));
    syncPath(QFileInfo(target).absolutePath(), true);
}

void write(const QString &target, const QByteArray &data)
{
    const QString temp = createTemp(target);
    try {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(temp, f.errorString());
        if (f.write(data) != data.size() || !f.flush())
            fail(target, f.errorString());
        f.close();
        if (QFileInfo(temp).size() != data.size())
            throw TvxError("pf_55", QStringLiteral("%1: nur %2 von %3 Bytes geschrieben"),
                           {QDir::toNativeSeparators(target), QString::number(QFileInfo(temp).size()),
                            QString::number(data.size())});
        commit(temp, target);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
}

void removeStaleTemps(const QString &folder)
{
    const QDir d(folder);
    for (const QString &n : d.entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Hidden))
        QFile::remove(d.filePath(n));
}

} // namespace SafeFile
