#pragma once
#include <QString>

// Article pictures: where a picture reference points.
//
// A reference (Artikelstamm.Bildpfad) is a bare file name in the picture folder
// "BilderArchiv" of the program folder, or any other path. Quotes pasted around
// a path are tolerated. The article window and the invoice document resolve
// references alike, so the rule lives here and both pass in the folder.

// The picture folder of a program folder, with a trailing separator.
QString Bilderordner(const QString &programmordner);

// The file a reference names: the reference itself when a file exists there,
// else the picture folder followed by the reference; empty when neither exists
// or the reference is blank.
QString BildpfadAufloesen(const QString &referenz, const QString &bilderordner);

// The reference stored for a file the user chose: the bare file name when the
// file lies directly in the picture folder (compared exactly as text, with or
// without the trailing separator), otherwise the full path.
QString BildpfadFuerDatei(const QString &datei, const QString &bilderordner);
