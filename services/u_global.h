#pragma once
#include <QColor>
#include <QString>
#include <QStringList>

#include "platform/core/errors.h"

// Process-wide values set by the start-up sequence and read everywhere.
extern int AktuelleFirma;      // always 1: the pfirma of company-bound queries
extern QString Bearbeiter;     // clerk name, written as user into the log
extern QString Waehrung;       // currency abbreviation
extern QColor Fokusfarbe;      // focus colour of every entry field (clAqua)
extern bool SmtpVoranstellen;  // prefix mail recipients with "smtp:"
extern QString SessionKennung; // 15 random digits naming this process's preview rows
extern bool ZweiDurchlaeufe;   // the invoice reports run two passes

// The program's own abort; carries a repository text.
class ETestException : public TvxError {
public:
    using TvxError::TvxError;
};

// The folder of the executable, with a trailing separator. Tests may point it
// elsewhere.
QString Programmordner();
void setProgrammordner(const QString &folder);

// An installed program keeps its read-only files (language files, layout,
// help pages) in a folder of their own; empty for a program folder that holds
// everything, as the developer build does.
QString Ressourcenordner();
void setRessourcenordner(const QString &folder);
// A read-only file by its path relative to the program folder: the user's own
// copy in the program folder wins over the installed one.
QString Ressource(const QString &relativ);

// Decides where this run keeps its files. A program folder beside the
// executable (it holds the language files) is used as it is. An installed
// program (its files under ../share/torvanex) uses the user's data folder
// ($XDG_DATA_HOME/torvanex, owner-only) laid out like a program folder.
// Returns true for the installed layout.
bool ProgrammordnerEinrichten();

// A fresh key of 15 decimal digits (leading zeros possible).
QString NeueSessionKennung();
