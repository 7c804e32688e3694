/*
 * Builds the program's windows and data modules as one object and tears them down again. The
 * constructor registers the object in g_programm and takes the main window and its invoice preview
 * from verdrahten(). It then creates the remaining modules, several as children of the main
 * window, and publishes some through the frm_ globals. The customer and article master-data
 * windows are built only on first request. Kundenfenster and Artikelfenster go through the
 * registered object, or fall back to the frm_ globals when there is none.
 */
#include "services/u_land.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "app/u_main.h"
#include "app/u_programm.h"
#include "data/u_dm_datenbank.h"
#include "maintenance/u_datenbankinitialisieren.h"
#include "masterdata/u_artikelstammdaten.h"
#include "masterdata/u_kundenstammdaten.h"
#include "output/u_vorschau.h"
#include "output/udm_rechnung_vorschau.h"
#include "output/udm_rechnungen.h"
#include "platform/widgets/screenfit.h"
#include "richtext/u_kopftext.h"
#include "richtext/u_texteerfassen.h"

namespace {
// Null means no program object exists, so the free accessors return the globals instead.
TProgrammfenster *g_programm = nullptr;
} // namespace

TProgrammfenster::TProgrammfenster()
{
    g_programm = this;
    // the main window comes with its tabs and their parts
    THauptfenster haupt = verdrahten();
    main = std::move(haupt.main);
    // Kept for the customer window, which is built later and needs the preview.
    m_rechnungsanzeige = haupt.rechnungsanzeige;
    ScreenFit::install(main.get()); // every window opens inside the usable screen area
    strings = std::make_unique<Tfrm_strings>();
    frm_strings = strings.get();
    datenbank = std::make_unique<Tdm_datenbank>();
    rechnungVorschau = std::make_unique<Tdm_rechnung_vorschau>();
    rechnungen = std::make_unique<Tdm_rechnungen>();
    land = std::make_unique<Tfrm_land>();
    frm_land = land.get();
    vorschau = std::make_unique<Tfrm_vorschau>(main.get());
    texteerfassen = std::make_unique<Tfrm_texteerfassen>(main.get());
    frm_texteerfassen = texteerfassen.get();
    kopftext = std::make_unique<Tfrm_kopftext>(main.get());
    frm_kopftext = kopftext.get();
    initialisieren = std::make_unique<Tfrm_datenbankinitialisieren>(main.get());
}

Tfrm_kundenstammdaten *TProgrammfenster::kundenfenster()
{
    if (!kunden) {
        // Built on first use with the main window's settings record. The language texts for
        // "Kundenstamm" are then reloaded onto the new window.
        kunden = std::make_unique<Tfrm_kundenstammdaten>(main->einstellungen(), *m_rechnungsanzeige);
        SpracheFensterNachladen(QStringLiteral("Kundenstamm"));
    }
    return kunden.get();
}

Tfrm_artikelstammdaten *TProgrammfenster::artikelfenster()
{
    if (!artikel) {
        artikel = std::make_unique<Tfrm_artikelstammdaten>(main->einstellungen());
        SpracheFensterNachladen(QStringLiteral("Artikelstamm"));
    }
    return artikel.get();
}

Tfrm_kundenstammdaten *Kundenfenster()
{
    return g_programm ? g_programm->kundenfenster() : frm_kundenstammdaten;
}

Tfrm_artikelstammdaten *Artikelfenster()
{
    return g_programm ? g_programm->artikelfenster() : frm_artikelstammdaten;
}

TProgrammfenster::~TProgrammfenster()
{
    // Cleared only if it still points here, so a newer registered object stays in place.
    if (g_programm == this)
        g_programm = nullptr;
    // children of the main window go with it; the rest in reverse order
    initialisieren.reset();
    artikel.reset();
    // Each global is cleared before its object is destroyed, so none is left pointing at a freed
    // window.
    frm_kopftext = nullptr;
    kopftext.reset();
    frm_texteerfassen = nullptr;
    texteerfassen.reset();
    kunden.reset();
    vorschau.reset();
    frm_land = nullptr;
    land.reset();
    rechnungen.reset();
    rechnungVorschau.reset();
    datenbank.reset();
    frm_strings = nullptr;
    strings.reset();
    // The main window goes last, after every module created with it as parent.
    main.reset();
}
