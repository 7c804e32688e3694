#pragma once
// The program as main() builds it, on a program folder with the shipped test
// data: settings cleared (first-start dialog off), the main window shown and
// active. Tests derive their own fixture from it; a failed start-up is a
// failed check, so callers test QTest::currentTestFailed() after constructing.
#include "services/u_sprache.h"
#include "app/u_main.h"
#include "app/u_programm.h"
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "tests/support/serverwahl.h"
#include "tests/support/testprogrammordner.h"

#include <QMap>
#include <QSettings>
#include <QVariant>
#include <QtTest>

#include <memory>

struct TestHauptfenster {
    TestProgrammordner ordner{TestProgrammordner::Daten::Testdaten, TestProgrammordner::Modul::NichtOeffnen};
    std::unique_ptr<TProgrammfenster> fenster;
    Tfrm_main *m = nullptr;

    // einstellungen: QSettings keys written before the window reads them
    explicit TestHauptfenster(const QMap<QString, QVariant> &einstellungen = {})
    {
        setProgrammordner(ordner.ordner());
        QSettings st(FormStorage::organisation(), FormStorage::organisation());
        st.clear();
        st.setValue(QStringLiteral("Tfrm_main/cb_ersterstart_Checked"), QStringLiteral("0"));
        serverWahlEintragen(ordner, st);
        for (auto it = einstellungen.begin(); it != einstellungen.end(); ++it)
            st.setValue(it.key(), it.value());
        st.sync();
        fenster = std::make_unique<TProgrammfenster>();
        m = fenster->main.get();
        m->show();
        QVERIFY(QTest::qWaitForWindowExposed(m));
        m->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m));
        QVERIFY(!m->startupFailed());
    }
    ~TestHauptfenster()
    {
        fenster.reset();
        Sprache::clearRegistry();
        setProgrammordner(QString());
    }
    TestHauptfenster(const TestHauptfenster &) = delete;
    TestHauptfenster &operator=(const TestHauptfenster &) = delete;
};
