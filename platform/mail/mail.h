#pragma once
// Hands a prepared message to the user's mail program, which shows its compose
// window so the user can check and send it. The hand-over runs
//     <command> --subject S --body B --attach F [recipient]
// with command "xdg-email" unless replaced (tests put a recording script there).
#include "platform/core/errors.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace Mail {

struct Nachricht {
    QString empfaenger; // empty: the compose window opens without one
    QString betreff;
    QString text;
    QStringList anhaenge; // full paths
};

// Why a hand-over failed. Callers show their own repository text chosen by art,
// with code (the command's exit status) or the refused address; the error's own
// text is keyed like every error of this layer.
struct EUebergabe : TvxError {
    enum class Art { NichtGestartet, Fehlercode, Empfaenger };
    EUebergabe(Art a, int c, const char *key, const QString &german, const QStringList &args)
        : TvxError(key, german, args), art(a), code(c)
    {
    }
    Art art;
    int code; // exit status for Fehlercode
};

void setBefehl(const QString &programm); // empty: back to "xdg-email"
QString befehl();

// A single plain address (local@domain) that no mail command can take for an
// option or for more than one recipient or header.
bool adresseGueltig(const QString &adresse);

// The arguments of the hand-over, in the order the command receives them.
QStringList argumente(const Nachricht &n);

// How long the hand-over waits for the command to answer before it leaves it to
// run on its own (a mail program may keep its command open until its window closes).
void setWartezeitMs(int ms);

// Starts the command and returns once it has finished or has run for the
// waiting time, so the window never waits for the mail program to close.
// Throws EUebergabe when the command cannot be started, ends with an error
// within the waiting time, or the recipient (without a "smtp:" prefix) is no
// valid address. A failure after the waiting time goes to the late-failure
// handler.
void uebergeben(const Nachricht &n);
void setSpaeterFehler(std::function<void(const EUebergabe &)> handler);

} // namespace Mail
