// The backup at shut-down on the large database: SicherungErstellen (write lock,
// kernel copy into a temporary name, flush, rename) against the least the file
// system must do, in the same round: the same bytes copied by the kernel into a
// new file and flushed to the disk. Also the plain QFile::copy for reference.
// Wall and processor time; ratios per round, median and range.
//
//   bench_sicherung [program folder with TORVANEXDB.mdb] [--runden N]
#include "services/u_global.h"
#include "services/u_sicherung.h"
#include "bench/data/grossedatenbank.h"
#include "bench/support/messung.h"
#include "data/u_dm_datenbank.h"
#include "platform/core/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace bench;

// The physical limit: the kernel copies the bytes into a new file, flushed.
void barKopieren(const QString &von, const QString &nach)
{
    const int a = ::open(QFile::encodeName(von).constData(), O_RDONLY);
    const int b = ::open(QFile::encodeName(nach).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    struct stat st {};
    ::fstat(a, &st);
    off_t rest = st.st_size;
    while (rest > 0) {
        const ssize_t n = ::copy_file_range(a, nullptr, b, nullptr, size_t(rest), 0);
        if (n <= 0)
            throw TvxError(QStringLiteral("copy_file_range failed"));
        rest -= n;
    }
    ::fsync(b);
    ::close(a);
    ::close(b);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString ordner;
    int runden = 3;
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == QLatin1String("--runden") && i + 1 < a.size())
            runden = qMax(1, a[++i].toInt());
        else
            ordner = a[i];
    }
    QTemporaryDir erzeugt;
    if (ordner.isEmpty())
        ordner = erzeugt.path();
    try {
        if (!QFile::exists(QDir(ordner).filePath(QStringLiteral("TORVANEXDB.mdb")))) {
            std::printf("generating the large database in %s ...\n", qPrintable(ordner));
            std::fflush(stdout);
            GrosseDatenbankErzeugen(ordner);
        }
        setProgrammordner(ordner);
        Tdm_datenbank dm;
        dm.VerbindungenOeffnen(ordner);
        const QString quelle = QDir(ordner).filePath(QStringLiteral("TORVANEXDB.mdb"));
        std::printf("database file: %.0f MB; %d rounds\n", QFileInfo(quelle).size() / 1e6, runden);
        QTemporaryDir ziel(QDir(ordner).filePath(QStringLiteral("bench-XXXXXX")));
        Reihe reihe;
        std::vector<double> qw;
        for (int r = 0; r < runden; ++r) {
            const QDateTime zeit(QDate(2030, 1, 1), QTime(0, 0).addSecs(60 * r));
            bool ok = false;
            const Zeit p = messen([&] { ok = SicherungErstellen(ziel.path(), zeit); });
            if (!ok)
                throw TvxError(QStringLiteral("backup failed"));
            const Zeit b = messen([&] { barKopieren(quelle, ziel.filePath(QStringLiteral("bar.mdb"))); });
            const Zeit q =
                messen([&] { QFile::copy(quelle, ziel.filePath(QStringLiteral("qfile%1.mdb").arg(r))); });
            reihe.add(p, b);
            qw.push_back(q.wand);
            std::printf("round %d: backup wall %.0f ms cpu %.0f ms | bare wall %.0f ms cpu %.0f ms | "
                        "QFile::copy wall %.0f ms cpu %.0f ms\n",
                        r + 1, p.wand, p.cpu, b.wand, b.cpu, q.wand, q.cpu);
            QDir(ziel.path()).removeRecursively();
            QDir().mkpath(ziel.path());
        }
        std::printf("QFile::copy (no flush) %.0f ms\n", median(qw));
        bericht("backup against the bare kernel copy + flush", reihe, 0, "bare");
        return 0;
    } catch (const TvxError &x) {
        std::fprintf(stderr, "error: %s\n", qPrintable(x.text()));
        return 1;
    }
}
