#include "services/u_global.h"
#include "app/u_main.h"
#include "app/u_programm.h"

#include <QApplication>
#include <sys/prctl.h>

int main(int argc, char **argv)
{
    // the database password lives in this process's memory: no core dumps of it
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TORVANEX"));
    QApplication::setApplicationDisplayName(QStringLiteral("TORVANEX"));
    QApplication::setDesktopFileName(QStringLiteral("org.torvanex.Torvanex"));
    ProgrammordnerEinrichten();

    TProgrammfenster fenster;
    fenster.main->show();
    return app.exec();
}
