#pragma once
// The floors the benchmarks measure the program against: the least work the
// database and the window system must do for the same result.
#include <QStringList>

class QSqlQuery;

namespace bench {

// Reads every value of every row of an executed query; returns the rows.
int alleWerteLesen(QSqlQuery &q);

// What showing any window on the encrypted files costs at least: each file's
// key derived (a new connection reading its first page; every file has its own
// salt) and an empty main window of the program's size shown.
void schluesselUndLeeresFenster(const QStringList &dateien, const QString &passwort);

} // namespace bench
