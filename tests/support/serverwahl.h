#pragma once
// For harnesses that start the main window as main() does: in a run with the
// main database on the test server (TestProgrammordner::aufServer()), the
// settings name that database and the start-up's password question is
// answered with the test server's password, as a user would type it. In a
// file run nothing changes. Call after clearing the settings, before the
// window exists.
#include "app/u_kennwortdialog.h"
#include "data/u_datenbankwahl.h"
#include "tests/support/testprogrammordner.h"
#include "tests/support/testserver.h"

#include <QSettings>

// The settings name database z on a server, as the database choice saves it.
inline void serverWahlSpeichern(const PgZugang &z, QSettings &st)
{
    TDatenbankWahl w;
    w.art = TDatenbankWahl::Art::Server;
    w.host = z.host;
    w.port = z.port;
    w.datenbank = z.datenbank;
    w.benutzer = z.benutzer;
    w.speichern(st);
}

inline void serverWahlEintragen(const TestProgrammordner &p, QSettings &st)
{
    if (!TestProgrammordner::aufServer())
        return;
    serverWahlSpeichern(p.serverZugang(), st);
    KennwortAbfrage = [](int) { return TestServer::passwort(); };
}
