#include "data/u_kennwort.h"
#include "data/datenbankanlage.h"
#include "data/u_dm_datenbank.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlcipherdriver.h"
#include "platform/sql/sqlutil.h"

#include <QFileInfo>
#include <QSqlError>

namespace {
QString g_kennwort;
bool g_gesetzt = false;

void umschluesseln(TDatenbankVerbindung &v, const QString &neu)
{
    auto *drv = qobject_cast<SqlCipherDriver *>(v.db().driver());
    if (!drv || !v.Connected())
        throw EDatabaseError(QStringLiteral("Die Datenbank ist nicht geöffnet."));
    if (!drv->rekey(neu))
        throw EDatabaseError(sqlErrorText(drv->lastError()), drv->lastError().nativeErrorCode());
    // SQLCipher reports success even when another program's lock kept it from
    // writing: only a fresh opening with the new key shows that it happened
    if (!Kennwort::passt(v.db().databaseName(), neu))
        throw EDatabaseError(
            QStringLiteral("Die Datei %1 wurde nicht umgeschlüsselt: die Datenbank wird gerade von "
                           "einem anderen Programm benutzt.")
                .arg(v.db().databaseName()));
}
} // namespace

namespace Kennwort {

QString aktuell() { return g_gesetzt ? g_kennwort : Datenbank::Passwort; }

void setAktuell(const QString &kennwort)
{
    wischen(g_kennwort);
    g_kennwort = kennwort;
    g_gesetzt = true;
}

bool passt(const QString &datei, const QString &kennwort)
{
    if (!QFileInfo(datei).isFile())
        return false;
    const QString name = QStringLiteral("tvx_kennwortprobe");
    bool ok = true;
    try {
        openSqlCipher(name, datei, kennwort).close();
    } catch (const EDatabaseError &) {
        ok = false;
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void aendern(TDatenbankVerbindung &haupt, TDatenbankVerbindung &lokal, const QString &neu)
{
    if (neu.size() < Mindestlaenge)
        throw EDatabaseError(QStringLiteral("Das Kennwort ist zu kurz."));
    const QString alt = aktuell();
    // books on a server: its password is the server's business; the
    // workstation's password protects the capture file alone
    if (haupt.IstServer()) {
        umschluesseln(lokal, neu);
        setAktuell(neu);
        return;
    }
    umschluesseln(haupt, neu);
    try {
        umschluesseln(lokal, neu);
    } catch (...) {
        try {
            umschluesseln(haupt, alt);
        } catch (...) {
            // the main file keeps the new one; the capture file is re-keyed on the next opening
            setAktuell(neu);
        }
        throw;
    }
    setAktuell(neu);
}

void wischen(QString &s)
{
    // a text shared with a caller is the caller's to wipe
    if (s.isDetached())
        s.fill(QChar(0));
    s.clear();
}

} // namespace Kennwort
