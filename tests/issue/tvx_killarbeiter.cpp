// Worker of the kill trials: the whole program on a given program folder,
// issuing one invoice after the other by e-mail through the capture tab until
// it is killed. Each issued invoice has one position (H200 x 1) for customer 1.
//   tvx_killarbeiter <program folder> <mail program>
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "app/u_main.h"
#include "app/u_programm.h"
#include "capture/u_erfassung.h"
#include "platform/widgets/dialogs.h"
#include "platform/mail/mail.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <cstdio>
#include <functional>

namespace {

bool warten(const std::function<bool()> &bedingung, int ms = 10000)
{
    // instrumented builds run several times slower
    QDeadlineTimer frist(ms * qMax(1, qEnvironmentVariableIntValue("TVX_TIME_FACTOR")));
    while (!bedingung()) {
        if (frist.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void klick(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    QApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tvx_killarbeiter <program folder> <mail program>\n");
        return 2;
    }
    const QString ordner = QString::fromLocal8Bit(argv[1]);
    setProgrammordner(ordner.endsWith(QLatin1Char('/')) ? ordner : ordner + QLatin1Char('/'));
    {
        QSettings st(FormStorage::organisation(), FormStorage::organisation());
        st.setValue(QStringLiteral("Tfrm_main/cb_ersterstart_Checked"), QStringLiteral("0"));
    }
    // a message box would stop the run: every text shown goes to stderr instead
    ScriptedDialogs dialoge;
    Dialogs::install(&dialoge);

    TProgrammfenster fenster;
    fenster.main->show();
    if (!warten([&] { return fenster.main->isVisible(); }) || fenster.main->startupFailed()) {
        std::fprintf(stderr, "start-up failed\n");
        return 3;
    }
    Mail::setBefehl(QString::fromLocal8Bit(argv[2]));
    TErfassung *e = erfassung;
    for (int n = 1;; ++n) {
        QLineEdit *kunde = e->ed_kunde_re;
        if (!warten([&] { return kunde->isEnabled(); }))
            return 4;
        kunde->setFocus();
        kunde->selectAll();
        QTest::keyClicks(kunde, QStringLiteral("1"));
        klick(e->btn_kopfok_stammkunde_re);
        if (!warten([&] { return e->ed_artikel_re->hasFocus(); }))
            return 5;
        QTest::keyClicks(e->ed_artikel_re, QStringLiteral("H200"));
        QTest::keyClick(e->ed_artikel_re, Qt::Key_Tab);
        if (!warten([&] { return e->ed_menge_re->hasFocus(); }))
            return 6;
        e->ed_menge_re->selectAll();
        QTest::keyClicks(e->ed_menge_re, QStringLiteral("1"));
        QTest::keyClick(e->ed_menge_re, Qt::Key_Tab);
        QApplication::processEvents();
        klick(e->btn_rechnung_mailen);
        for (const auto &r : std::as_const(dialoge.shown))
            std::fprintf(stderr, "shown: %s\n", qPrintable(r.text));
        dialoge.clear();
        std::printf("issued %d\n", n);
        std::fflush(stdout);
    }
}
