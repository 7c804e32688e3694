#pragma once
// The password of the main database. A program folder from before keeps the
// shipped password; a business sets its own at the first start of an installed
// program or later on the settings tab. The capture file follows the main
// file's password. Passwords never reach a message, the log or a command line.
#include <QString>

class TDatenbankVerbindung;

namespace Kennwort {

constexpr int Mindestlaenge = 10;

// The password of this session's main database; the shipped one until another is set.
QString aktuell();
void setAktuell(const QString &kennwort);

// true when the file opens with kennwort; it is only read (one key derivation).
bool passt(const QString &datei, const QString &kennwort);

// Gives both open files the new password, the main file first. Each file
// re-keys in one transaction; when the capture file fails, the main file gets
// its old password back, so both always share one. With the main database on
// a server only the capture file is re-keyed. Throws EDatabaseError.
void aendern(TDatenbankVerbindung &haupt, TDatenbankVerbindung &lokal, const QString &neu);

// Overwrites the characters of a text that held a password and empties it.
// Copies Qt made on the way are out of reach; this keeps the long-lived ones out of memory.
void wischen(QString &s);

} // namespace Kennwort
