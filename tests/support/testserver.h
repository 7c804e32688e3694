#pragma once
// A database of its own on the PostgreSQL test server that tools/setup.sh
// starts (TVX_PG_HOST, TVX_PG_PORT, TVX_PG_BENUTZER, TVX_PG_PASSWORT,
// TVX_PG_DATENBANK). Created empty (with citext) in the constructor, dropped in
// the destructor. Tests skip only when TVX_PG_HOST is absent: the set-up's test
// run always sets it.
//
//   if (!TestServer::vorhanden()) QSKIP("...");
//   TestServer s;
//   QSqlDatabase db = s.oeffnen("meine");      // a connection on it
//   s.ausDatei(p.hauptDatei());                // schema + the file's rows

#include "platform/sql/pgsql.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TestServer {
public:
    static bool vorhanden();
    static QString passwort();
    static PgZugang verwaltung(); // the set-up's own database

    TestServer();
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    PgZugang zugang() const;
    // "host=… port=… dbname=… user=…" for tvx-datenbank
    QString angabe() const;
    // A connection on the test database under this name (removed by the destructor).
    QSqlDatabase oeffnen(const QString &name);
    // Creates the main schema and copies the rows of a main file into it.
    void ausDatei(const QString &datei, const QString &kennwort = {});

private:
    QString m_datenbank;
    QStringList m_verbindungen;
};
