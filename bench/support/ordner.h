#pragma once
// Files for the benchmarks' program folders.
#include <QString>

namespace bench {

// Copies a folder with all it holds into `to` (created where missing);
// existing files are left as they are.
void ordnerKopieren(const QString &from, const QString &to);

} // namespace bench
