/*
 * Reads and writes the database choice in group Datenbank of the program's settings. The settings
 * are keyed by an organisation and application name that are both the executable's base name.
 * laden normalises what it reads, so its result has a non-empty host and a port in 1..65535.
 * speichern writes the values back unchanged.
 */
#include "data/u_datenbankwahl.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace {

// the program's settings file, as the form storage names it
QString organisation()
{
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // Fallback for an executable without a base name.
    return base.isEmpty() ? QStringLiteral("torvanex") : base;
}

} // namespace

QString TDatenbankWahl::beschreibung() const
{
    return QStringLiteral("%1@%2:%3/%4").arg(benutzer, host, QString::number(port), datenbank);
}

TDatenbankWahl TDatenbankWahl::laden(QSettings &s)
{
    TDatenbankWahl w;
    s.beginGroup(QStringLiteral("Datenbank"));
    // Only 'PostgreSQL', in any case, selects the server; anything else, a missing value included,
    // means the local file.
    w.art =
        s.value(QStringLiteral("Art")).toString().compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)
                == 0
            ? Art::Server
            : Art::LokaleDatei;
    w.host = s.value(QStringLiteral("Host"), w.host).toString().trimmed();
    bool ok = false;
    const int port = s.value(QStringLiteral("Port"), w.port).toInt(&ok);
    // A non-numeric port, or one outside 1..65535 such as 70000, becomes 5432.
    w.port = ok && port >= 1 && port <= 65535 ? port : 5432;
    w.datenbank = s.value(QStringLiteral("Datenbankname"), w.datenbank).toString().trimmed();
    w.benutzer = s.value(QStringLiteral("Benutzer")).toString().trimmed();
    s.endGroup();
    // A host that is blank after trimming becomes localhost.
    if (w.host.isEmpty())
        w.host = QStringLiteral("localhost");
    return w;
}

TDatenbankWahl TDatenbankWahl::laden()
{
    QSettings s(organisation(), organisation());
    return laden(s);
}

void TDatenbankWahl::speichern(QSettings &s) const
{
    s.beginGroup(QStringLiteral("Datenbank"));
    s.setValue(QStringLiteral("Art"), istServer() ? QStringLiteral("PostgreSQL") : QStringLiteral("Datei"));
    s.setValue(QStringLiteral("Host"), host);
    s.setValue(QStringLiteral("Port"), port);
    s.setValue(QStringLiteral("Datenbankname"), datenbank);
    s.setValue(QStringLiteral("Benutzer"), benutzer);
    s.endGroup();
}

void TDatenbankWahl::speichern() const
{
    QSettings s(organisation(), organisation());
    speichern(s);
}
