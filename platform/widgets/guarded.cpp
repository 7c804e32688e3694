/*
 * guarded runs a handler body and shows the text of any escaping exception in Dialogs' error box;
 * currentExceptionText finds that text by rethrowing the exception. EAbort ends the action
 * silently.
 */
#include "platform/widgets/guarded.h"
#include "platform/widgets/dialogs.h"
#include "platform/core/errors.h"
#include <exception>

QString currentExceptionText()
{
    try {
        throw;
    } catch (const TvxError &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return TvxError("pf_52", QStringLiteral("Unbekannter Fehler")).text();
    }
}

void guarded(const std::function<void()> &body)
{
    try {
        body();
    } catch (const EAbort &) {
    } catch (...) {
        Dialogs::instance().error(currentExceptionText());
    }
}
