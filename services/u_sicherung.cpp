#include "services/u_sicherung.h"
#include "services/u_global.h"
#include "services/u_strings.h"
#include "data/u_dm_datenbank.h"
#include "platform/core/clock.h"
#include "platform/core/errors.h"
#include "platform/widgets/guarded.h"
#include "platform/core/safefile.h"
#include "platform/sql/pgsql.h"
#include "platform/sql/sqlutil.h"
#include <QProcess>
#include <QStandardPaths>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QSqlDatabase HauptVerbindung()
{
    return dm_datenbank ? dm_datenbank->Datenbank_Verbindung.db() : QSqlDatabase();
}

void ProtokollSchreiben(const QString &benutzer, const QString &text, const QDateTime &zeit)
{
    try {
        if (dm_datenbank && dm_datenbank->Datenbank_Verbindung.Connected())
            dm_datenbank->ProtokollZeileAnhaengen(zeit, text, benutzer.left(50));
    } catch (...) {
    }
}

void Protokollieren(const QString &text) { ProtokollSchreiben(Bearbeiter, text.left(150), Clock::now()); }

namespace {

// Copies the bytes of quelle over the empty file ziel. The kernel copies
// between the files itself (no round trip through this process; a reflink
// where the file system has them); where it cannot, large blocks are read and
// written. Throws TvxError naming the file and the system's reason.
void dateiKopieren(const QString &quelle, const QString &ziel)
{
    auto fehler = [](const QString &datei) {
        return TvxError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(datei),
                                                     QString::fromLocal8Bit(std::strerror(errno))));
    };
    const int von = ::open(QFile::encodeName(quelle).constData(), O_RDONLY | O_CLOEXEC);
    if (von < 0)
        throw fehler(quelle);
    const auto schliessenVon = qScopeGuard([von] { ::close(von); });
    const int nach = ::open(QFile::encodeName(ziel).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (nach < 0)
        throw fehler(ziel);
    const auto schliessenNach = qScopeGuard([nach] { ::close(nach); });
    struct stat st {};
    if (::fstat(von, &st) != 0)
        throw fehler(quelle);
    off_t rest = st.st_size;
    bool kernel = true;
    while (rest > 0 && kernel) {
        const ssize_t n =
            ::copy_file_range(von, nullptr, nach, nullptr, size_t(std::min<off_t>(rest, 1 << 30)), 0);
        if (n > 0) {
            rest -= n;
        } else if (n == 0) {
            break; // the file got shorter: the size check below tells
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
            kernel = false;
        } else {
            throw fehler(ziel);
        }
    }
    if (!kernel) {
        std::vector<char> puffer(size_t(4) << 20);
        while (rest > 0) {
            const ssize_t n = ::read(von, puffer.data(), puffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw fehler(quelle);
            if (n == 0)
                break;
            for (ssize_t geschrieben = 0; geschrieben < n;) {
                const ssize_t w = ::write(nach, puffer.data() + geschrieben, size_t(n - geschrieben));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w < 0)
                    throw fehler(ziel);
                geschrieben += w;
            }
            rest -= n;
        }
    }
    struct stat ende {};
    if (::fstat(nach, &ende) != 0)
        throw fehler(ziel);
    if (rest != 0 || ende.st_size != st.st_size)
        throw TvxError(QStringLiteral("%1: unvollständige Kopie").arg(QDir::toNativeSeparators(ziel)));
}

} // namespace

namespace {

// The server's books as a pg_dump archive (custom format: pg_restore reads
// it, table by table if need be). The password goes to pg_dump through its
// environment, never its command line. Throws TvxError with pg_dump's text.
void serverSichern(const TDatenbankVerbindung &v, const QString &ziel)
{
    QString programm = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    if (programm.isEmpty())
        programm = QStandardPaths::findExecutable(QStringLiteral("pg_dump"),
                                                  {QStringLiteral("/usr/lib/postgresql/15/bin")});
    if (programm.isEmpty())
        throw TvxError(QStringLiteral("pg_dump ist nicht installiert (Paket postgresql-client-15)."));
    const PgZugang z = v.ServerZugang();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), v.ServerKennwort());
    p.setProcessEnvironment(env);
    p.start(programm,
            {QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--host"),
             z.host, QStringLiteral("--port"), QString::number(z.port), QStringLiteral("--username"),
             z.benutzer, QStringLiteral("--file"), ziel, QStringLiteral("--dbname"), z.datenbank});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw TvxError(
            QStringLiteral("pg_dump: %1").arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
}

// The copy grows under a temporary name and takes the final one only when
// complete and on the disk: a half copy never looks like a backup.
void ueberTempSichern(const QString &ziel, const std::function<void(const QString &)> &schreiben)
{
    const QString temp = SafeFile::createTemp(ziel);
    try {
        schreiben(temp);
        SafeFile::commit(temp, ziel);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
}

} // namespace

bool SicherungErstellen(const QString &ordner, const QDateTime &zeit)
{
    QString dir = ordner.trimmed().isEmpty() ? Programmordner() + QStringLiteral("Sicherungen") : ordner;
    dir = QDir::fromNativeSeparators(dir);
    const QString ziel = dir + QLatin1Char('/') + QStringLiteral("Torvanex")
                         + zeit.toString(QStringLiteral("ddMMyyyyHHmm")) + QStringLiteral(".mdb");
    const QString quelle = Programmordner() + QStringLiteral("TORVANEXDB.mdb");
    if (!QFileInfo(dir).isDir() || QFileInfo::exists(ziel))
        return false;
    QSqlDatabase db = HauptVerbindung();
    if (dm_datenbank && dm_datenbank->Datenbank_Verbindung.IstServer()) {
        // a consistent snapshot of the server while the others keep working
        try {
            ueberTempSichern(
                ziel, [](const QString &temp) { serverSichern(dm_datenbank->Datenbank_Verbindung, temp); });
            return true;
        } catch (...) {
            return false;
        }
    }
    try {
        // A write lock keeps every other writer out while the bytes are copied;
        // our own connection must not be inside a transaction, or the file could
        // hold pages that are not committed.
        std::unique_ptr<TransactionGuard> sperre;
        if (db.isOpen()) {
            if (inTransaction(db))
                return false;
            sperre = std::make_unique<TransactionGuard>(db);
        }
        ueberTempSichern(ziel, [&quelle](const QString &temp) { dateiKopieren(quelle, temp); });
        return true;
    } catch (...) {
        return false;
    }
}

void SicherungMitProtokoll(const QString &ordner)
{
    if (!SicherungErstellen(ordner, Clock::now()))
        Protokollieren(txt("ps_9").left(150));
}

void OrdnerLeeren(const QString &ordner, const QString &maske)
{
    // the mask "*.*" of the original platform means every file
    const QString m = maske == QLatin1String("*.*") ? QStringLiteral("*") : maske;
    QDir dir(QDir::fromNativeSeparators(ordner));
    if (!dir.exists())
        return;
    const QFileInfoList files = dir.entryInfoList({m}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &fi : files) {
        QFile f(fi.absoluteFilePath());
        if (!f.remove()) {
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            f.remove();
        }
    }
}

QString Wochentagsordner(const QDate &tag)
{
    static const char *namen[] = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                                  "Freitag", "Samstag",  "Sonntag"};
    return QString::fromLatin1(namen[qBound(1, tag.dayOfWeek(), 7) - 1]);
}

void Tagessicherung()
{
    try {
        const QString ordner = Programmordner() + QStringLiteral("Sicherungen/")
                               + Wochentagsordner(Clock::today()) + QLatin1Char('/');
        OrdnerLeeren(ordner, QStringLiteral("*.*"));
        SicherungMitProtokoll(ordner);
    } catch (...) {
        Protokollieren((txt("ps_16") + currentExceptionText()).left(150));
    }
}

void ProtokollBereinigen()
{
    try {
        if (dm_datenbank && dm_datenbank->Datenbank_Verbindung.Connected())
            dm_datenbank->ProtokollLoeschen(QDateTime(Clock::today().addDays(-3650), QTime(0, 0)));
    } catch (...) {
    }
}
