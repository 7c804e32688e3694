#pragma once
// Where the main database lives: the local file (default) or a PostgreSQL
// server shared by several workstations. Read before any window exists; the
// choice takes effect at the next start. The server password is never kept
// here: it comes from the start-up dialog or the desktop's key store.

#include "platform/sql/pgsql.h"

#include <QString>

class QSettings;

struct TDatenbankWahl {
    enum class Art { LokaleDatei, Server };
    Art art = Art::LokaleDatei;
    QString host = QStringLiteral("localhost");
    int port = 5432;
    QString datenbank = QStringLiteral("torvanex");
    QString benutzer;

    bool istServer() const { return art == Art::Server; }
    PgZugang zugang() const { return {host, port, datenbank, benutzer}; }
    // "benutzer@host:port/datenbank", for messages and the key store entry
    QString beschreibung() const;

    // Group "Datenbank" of the program's settings; missing or unusable values
    // read as the defaults (a port outside 1..65535 as 5432).
    static TDatenbankWahl laden(QSettings &s);
    static TDatenbankWahl laden(); // the program's own settings
    void speichern(QSettings &s) const;
    void speichern() const;
};
