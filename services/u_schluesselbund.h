#pragma once
// The database password in the desktop's key store (Secret Service), for a
// user who chose not to type it at every start. One entry per program folder.
#include <QString>

namespace Schluesselbund {

// The stored password, or an empty text (none stored, or no key store reachable).
QString lesen(const QString &konto);
// Stores it; false with *fehler set when no key store takes it.
bool speichern(const QString &konto, const QString &kennwort, QString *fehler);
void entfernen(const QString &konto);

} // namespace Schluesselbund
