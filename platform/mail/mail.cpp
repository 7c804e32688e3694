/*
 * Hands a message to an external mail command. uebergeben checks the recipient with
 * adresseGueltig, starts befehl() with the arguments from argumente and waits at most
 * g_wartezeitMs for the command. The command, the waiting time and the late-failure handler are
 * process-wide settings held in function statics and a global, so a setter takes effect from the
 * next hand-over on.
 */
#include "platform/mail/mail.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace Mail {
namespace {
QString &befehlRef()
{
    static QString b;
    return b;
}
int g_wartezeitMs = 2000;
std::function<void(const EUebergabe &)> &spaeterRef()
{
    static std::function<void(const EUebergabe &)> h;
    return h;
}

EUebergabe fehlercode(int code)
{
    return EUebergabe(EUebergabe::Art::Fehlercode, code, "pf_44",
                      QStringLiteral("Das E-Mail-Programm meldete einen Fehler (%1)."),
                      {QString::number(code)});
}
} // namespace

void setBefehl(const QString &programm) { befehlRef() = programm; }

QString befehl() { return befehlRef().isEmpty() ? QStringLiteral("xdg-email") : befehlRef(); }

void setWartezeitMs(int ms) { g_wartezeitMs = ms; }

void setSpaeterFehler(std::function<void(const EUebergabe &)> handler) { spaeterRef() = std::move(handler); }

bool adresseGueltig(const QString &adresse)
{
    // deliberately narrower than the mail standard: no quoting, comments, lists,
    // '?' or '&' (a mailto header), no leading '-' (an option)
    static const QRegularExpression muster(QStringLiteral(
        "^[\\p{L}\\p{N}_%+'][\\p{L}\\p{N}._%+'-]*@[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?"
        "(?:\\.[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?)+$"));
    return adresse.size() <= 254 && muster.match(adresse).hasMatch()
           && !adresse.contains(QLatin1String(".."));
}

QStringList argumente(const Nachricht &n)
{
    QStringList a{QStringLiteral("--subject"), n.betreff, QStringLiteral("--body"), n.text};
    for (const QString &f : n.anhaenge)
        a << QStringLiteral("--attach") << f;
    // The recipient goes last and as given, including any smtp: prefix; uebergeben strips that
    // prefix only for its check.
    if (!n.empfaenger.isEmpty())
        a << n.empfaenger;
    return a;
}

void uebergeben(const Nachricht &n)
{
    if (!n.empfaenger.isEmpty()) {
        QString adresse = n.empfaenger;
        if (adresse.startsWith(QLatin1String("smtp:"), Qt::CaseInsensitive))
            adresse = adresse.mid(5);
        if (!adresseGueltig(adresse))
            throw EUebergabe(EUebergabe::Art::Empfaenger, 0, "pf_45",
                             QStringLiteral("Ungültige E-Mail-Adresse: %1"), {adresse});
    }
    // owned by the application, so a mail program that outlives the waiting
    // time is neither killed nor leaked
    auto *p = new QProcess(QCoreApplication::instance());
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardInputFile(QProcess::nullDevice());
    p->start(befehl(), argumente(n));
    // A command not started within ten seconds is deleted here and reported as NichtGestartet.
    if (!p->waitForStarted(10000)) {
        delete p;
        throw EUebergabe(EUebergabe::Art::NichtGestartet, 0, "pf_46",
                         QStringLiteral("Das E-Mail-Programm konnte nicht gestartet werden (%1)."),
                         {befehl()});
    }
    QEventLoop warten;
    QTimer uhr;
    uhr.setSingleShot(true);
    QObject::connect(&uhr, &QTimer::timeout, &warten, &QEventLoop::quit);
    QObject::connect(p, &QProcess::finished, &warten, &QEventLoop::quit);
    uhr.start(g_wartezeitMs);
    // The loop ends on whichever comes first, the timer or finished. If the command has already
    // ended, there is nothing to wait for.
    if (p->state() != QProcess::NotRunning)
        warten.exec(QEventLoop::ExcludeUserInputEvents);
    if (p->state() == QProcess::NotRunning) {
        // A crash or a non-zero exit within the waiting time is thrown; the exit code is read
        // before the process is deleted.
        const bool fehler = p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0;
        const int code = p->exitCode();
        delete p;
        if (fehler)
            throw fehlercode(code);
        return;
    }
    // The command is still running after the waiting time, so it stays with the application and
    // deletes itself when it ends. A failure is reported only if a late handler is set.
    QObject::connect(p, &QProcess::finished, p, [p](int code, QProcess::ExitStatus status) {
        p->deleteLater();
        if ((status != QProcess::NormalExit || code != 0) && spaeterRef())
            spaeterRef()(fehlercode(code));
    });
}

} // namespace Mail
