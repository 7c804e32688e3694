// Issuing killed at random moments (kill -9): whatever state the program dies
// in, no document has gone out or been filed for an invoice that is not
// stored, and no invoice number has gone out twice. The worker issues by
// e-mail through a stand-in for xdg-email that keeps a copy of every attachment
// it is handed. TVX_KILL_TRIALS sets the number of kills (a few by default).
#include "data/datenbankanlage.h"
#include "platform/core/safefile.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/testprogrammordner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Period that all invoice numbers are counted in: the first expected new number and every later
// check read only rows of this period.
constexpr int kPeriode = 20120101;

// Extracts the text of a PDF by running pdftotext with "-" as output, which writes to stdout. It
// waits up to 30 s and returns the empty string when the tool exits with a non-zero code, so a
// check on the text then fails.
QString pdfText(const QString &datei)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {datei, QStringLiteral("-")});
    p.waitForFinished(30000);
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

// Takes the invoice number from a PDF file name: the last digit run before ".pdf" and an optional
// "_w". It may follow a RechnungNr_ or InvoiceNr_ prefix, or a leading digit run plus any text.
// "RechnungNr_1234_w.pdf" gives 1234, and "5_1234.pdf" gives 1234 too. A name that fits neither
// form gives -1, which callers reject with n > 0.
int nummerAusName(const QString &name)
{
    static const QRegularExpression re(
        QStringLiteral("^(?:RechnungNr_|InvoiceNr_|\\d+.*?)(\\d+)(?:_w)?\\.pdf$"));
    const auto m = re.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class TestKillversuche : public QObject {
    Q_OBJECT
private slots:
    // Starts the worker TVX_KILL_TRIALS times (5 if unset or not positive), each time on the same
    // program folder, and kills it after a random delay. Then it checks what the database holds,
    // what reached the mail program and what lies in the output folders.
    void nichtsVerlorenNichtsDoppelt()
    {
        const int versuche = qEnvironmentVariableIntValue("TVX_KILL_TRIALS") > 0
                                 ? qEnvironmentVariableIntValue("TVX_KILL_TRIALS")
                                 : 5;
        // The seed is printed, so setting TVX_KILL_SEED to it repeats the same sequence of kill
        // delays.
        const quint32 saat = qEnvironmentVariableIsSet("TVX_KILL_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("TVX_KILL_SEED"))
                                 : QRandomGenerator::global()->generate();
        qInfo("%d kills, seed %u", versuche, saat);
        QRandomGenerator zufall(saat);

        TestProgrammordner p(TestProgrammordner::Daten::Testdaten, TestProgrammordner::Modul::NichtOeffnen);
        int ersteNummer = 0;
        {
            QSqlDatabase db =
                openSqlCipher(QStringLiteral("vorbereiten"), p.hauptDatei(), Datenbank::Passwort);
            // Gives customer 1, the customer the worker invoices, an address that the e-mail
            // issuing sends to.
            execSql(db,
                    QStringLiteral("update Kundenstamm set EMail1 = 'kunde@example.org' where Kunde = 1"));
            // One past the highest number already stored in the period: every row from here on
            // comes from the worker. If the period is empty, max() is NULL, toInt() gives 0, and
            // counting starts at 1.
            ersteNummer =
                TestProgrammordner::wert(db, QStringLiteral("select max(Rechnung_nr) from Artikelpositionen "
                                                            "where Periode_re = %1")
                                                 .arg(kPeriode))
                    .toInt()
                + 1;
            db.close();
        }
        // removeDatabase needs the connection closed and its QSqlDatabase object gone, hence the
        // inner scope above.
        QSqlDatabase::removeDatabase(QStringLiteral("vorbereiten"));

        QTemporaryDir werkstatt;
        const QString gesendet = werkstatt.filePath(QStringLiteral("gesendet"));
        const QString liste = werkstatt.filePath(QStringLiteral("liste"));
        const QString home = werkstatt.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(gesendet) && QDir().mkpath(home));
        // records each attachment by name and content, before the worker can
        // remove it again
        const QString skript = werkstatt.filePath(QStringLiteral("xdg-email"));
        {
            QFile f(skript);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("#!/bin/sh\n"
                                   "while [ $# -gt 0 ]; do\n"
                                   "  if [ \"$1\" = --attach ]; then\n"
                                   "    h=$(sha256sum \"$2\" | cut -d' ' -f1)\n"
                                   "    cp \"$2\" '%1'/\"$h.pdf\"\n"
                                   "    printf '%s %s\\n' \"$(basename \"$2\")\" \"$h\" >> '%2'\n"
                                   "    shift\n"
                                   "  fi\n"
                                   "  shift\n"
                                   "done\n")
                        .arg(gesendet, liste)
                        .toUtf8());
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }

        // The worker writes its settings, such as the first-start flag, into a fresh home and XDG
        // folders under the temporary directory.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        int ausgestellt = 0;
        for (int i = 0; i < versuche; ++i) {
            QProcess arbeiter;
            arbeiter.setProcessEnvironment(env);
            arbeiter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            arbeiter.start(QStringLiteral(TVX_KILLARBEITER), {p.ordner(), skript});
            QVERIFY(arbeiter.waitForStarted());
            // instrumented builds start and issue several times slower
            const int ms =
                (1500 + int(zufall.bounded(3500))) * qMax(1, qEnvironmentVariableIntValue("TVX_TIME_FACTOR"));
            // The worker only leaves its loop on an error (exit codes 2 to 6), so finishing before
            // the kill fails the trial.
            QVERIFY2(
                !arbeiter.waitForFinished(ms),
                qPrintable(QStringLiteral("worker ended by itself, status %1").arg(arbeiter.exitCode())));
            // On Unix kill sends SIGKILL: the worker gets no chance to finish a write or clean up,
            // and that is the state the checks below must hold in.
            arbeiter.kill();
            arbeiter.waitForFinished(10000);
            // The worker flushes stdout after every "issued" line, so each run it reported is
            // still in the pipe after the kill.
            ausgestellt +=
                QString::fromUtf8(arbeiter.readAllStandardOutput()).count(QStringLiteral("issued"));
        }

        // what the database holds: every new invoice complete, with its one position
        QSet<int> gespeichert;
        {
            QSqlDatabase db = openSqlCipher(QStringLiteral("pruefen"), p.hauptDatei(), Datenbank::Passwort);
            // A kill in the middle of a write must still leave SQLite's integrity check reporting
            // "ok".
            QCOMPARE(TestProgrammordner::wert(db, QStringLiteral("pragma integrity_check")).toString(),
                     QStringLiteral("ok"));
            {
                QSqlQuery q(db);
                // One row per worker-made number with its position count. Each must have exactly
                // one position, the single item the worker enters.
                QVERIFY(
                    q.exec(QStringLiteral(
                               "select Rechnung_nr, count(*) from Artikelpositionen where Periode_re = %1 "
                               "and Rechnung_nr >= %2 group by Rechnung_nr")
                               .arg(kPeriode)
                               .arg(ersteNummer)));
                while (q.next()) {
                    QCOMPARE(q.value(1).toInt(), 1);
                    gespeichert << q.value(0).toInt();
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pruefen"));
        // invoice numbers have no gaps
        for (int n = ersteNummer; n < ersteNummer + gespeichert.size(); ++n)
            QVERIFY2(gespeichert.contains(n), qPrintable(QString::number(n)));

        // what went out: only stored invoices, each once, each a complete PDF of its own number
        QFile l(liste);
        QMap<int, QString> ausgegangen;
        // Without a liste file, nothing was handed to the mail program; the loop is skipped and
        // the final check on ausgegangen fails.
        if (l.open(QIODevice::ReadOnly)) {
            for (const QByteArray &zeile : l.readAll().split('\n')) {
                if (zeile.isEmpty())
                    continue;
                // Split on a single blank: a name containing a blank would give more than two
                // parts and fail the size check.
                const QStringList t = QString::fromUtf8(zeile).split(QLatin1Char(' '));
                QCOMPARE(t.size(), 2);
                const int n = nummerAusName(t[0]);
                QVERIFY2(n > 0, qPrintable(t[0]));
                QVERIFY2(gespeichert.contains(n), qPrintable(QStringLiteral("sent, not stored: %1").arg(n)));
                // Keyed by number rather than file name, so the same invoice sent under two
                // different names still counts as sent twice.
                QVERIFY2(!ausgegangen.contains(n), qPrintable(QStringLiteral("sent twice: %1").arg(n)));
                ausgegangen[n] = t[1];
                // The copy is found by its hash, so the content checked is what the mail program
                // received, even if the worker later removed or replaced the original.
                const QString kopie = gesendet + QLatin1Char('/') + t[1] + QStringLiteral(".pdf");
                SafeFile::checkPdf(kopie);
                const QString text = pdfText(kopie);
                // The text must contain its own number, which catches another invoice's content
                // under this name.
                QVERIFY2(text.contains(QString::number(n)), qPrintable(t[0]));
            }
        }
        // what lies in the folders under a final name: only stored invoices
        for (const QString &sub : {QStringLiteral("EMAILS"), QStringLiteral("Rechnungen_PDF")}) {
            const QDir d(p.pfad(sub));
            for (const QString &f : d.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
                const int n = nummerAusName(f);
                // Lists only *.pdf, so files under other names are not checked. A PDF whose name
                // gives no number yields -1 and fails like an unstored number.
                QVERIFY2(n > 0 && gespeichert.contains(n), qPrintable(sub + QLatin1Char('/') + f));
                // invoices hold customer data: owner-only
                QCOMPARE(QFileInfo(d.filePath(f)).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                         QFile::Permissions());
            }
        }
        qInfo("%d kills: %d invoices stored, %d handed to the mail program, %d issuing runs reported",
              versuche, int(gespeichert.size()), int(ausgegangen.size()), ausgestellt);
        // the trial proves nothing unless invoices were actually issued and sent
        QVERIFY(!gespeichert.isEmpty());
        // An empty list would make every check on sent attachments pass without looking at
        // anything.
        QVERIFY(!ausgegangen.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestKillversuche)
#include "tst_killversuche.moc"
