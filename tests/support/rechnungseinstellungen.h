#pragma once
// The process-wide values an invoice document reads besides its settings record
// (whose defaults are those of the shipped program: Austrian VAT rates, no
// Swiss rounding, letterhead printed), for tests that render invoices without
// a main window.
#include "services/u_global.h"
#include "services/u_sprache.h"

#include <QString>

inline void RechnungseinstellungenSetzen()
{
    MwStKuerzel = QStringLiteral("MwSt");
    Waehrung = QStringLiteral("€");
    ZweiDurchlaeufe = true;
}
