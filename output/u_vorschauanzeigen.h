#pragma once
// The preview of the invoice under capture ("Vorschau"): the captured positions
// are written into ArtikelpositionenVorschau under this process's session id,
// shown through the twin report and removed again, inside one transaction that
// is committed only after they are gone. No invoice number is used up.
#include "capture/u_ausstellen.h"

#include <QString>

class TErfassung;
struct TEinstellungen;

// Opens the twin report on the session's rows and shows it modally; false when
// there are no rows (nothing shown).
// The document and the preview's print button follow the settings.
bool VorschauAnzeigen(const TEinstellungen &einstellungen, int firma, int periode_re, int rechnung_nr,
                      const QString &session);

// Deletes this session's preview rows (Status -1).
void VorschauLoeschen();
extern const QString SQL_qry_ArtikelpositionenVorschau_BenutzerSession_Loeschen;

// The handler of btn_re_vorschau.
void btn_re_vorschauClick(TErfassung &e);
