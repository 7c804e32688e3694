#pragma once
// Scripted dialogs for a test's scope. A question the test queued no answer for
// fails the test: the silent "No" it would get used to hide a dialog the test
// did not expect, or an expected one that never came.
#include "platform/widgets/dialogs.h"

#include <QtTest>

class ScopedScriptedDialogs : public ScriptedDialogs {
public:
    ScopedScriptedDialogs() { Dialogs::install(this); }
    ~ScopedScriptedDialogs() override { Dialogs::install(nullptr); }

    bool question(const QString &text) override
    {
        if (answers.isEmpty()) {
            const QByteArray meldung = "a question nobody queued an answer for: " + text.toUtf8();
            // benchmarks script dialogs too, outside any test function
            if (QTest::currentTestFunction())
                QTest::qFail(meldung.constData(), __FILE__, __LINE__);
            else
                qWarning("%s", meldung.constData());
        }
        return ScriptedDialogs::question(text);
    }
};
