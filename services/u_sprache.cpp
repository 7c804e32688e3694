/*
 * Applies the interface language from an INI file to the registered windows. Static tables list
 * each section's keys; one section belongs to each window. A key name splits at its last
 * underscore into a component object name and a property. applySection looks each key up in the
 * file and sets the caption, label or item list of the component it finds. SpracheLaden loads one
 * file and walks every section, then sets window titles, grid column titles, Qt's own texts, and
 * the registered reports' layouts and labels. SpracheFensterNachladen repeats the per-window part
 * for a window registered after that load.
 */
#include "services/u_sprache.h"
#include "services/u_global.h"

#include <map>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QTranslator>
#include <QMetaObject>
#include <QMetaProperty>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariantMap>
#include <QWidget>

#include "services/u_global.h"
#include "services/u_strings.h"
#include "platform/ini/inifile.h"

// Keeps this default until a load replaces it with the repository text sko_1.
QString MwStKuerzel = QStringLiteral("MwSt");

namespace {

// One translatable key: the INI key, its built-in German text and a note on where it appears,
// which keys() passes on as the role.
struct Schluessel {
    const char *key;
    const char *german; // UTF-8
    const char *role;
};

// The keys of every window, with the caption each component shows in German.
// The windows name their components exactly so; the shipped language files hold
// exactly these keys.
const Schluessel kMain[] = {
    {"ts_erfassung_Caption", "Erfassung", "tab page: invoice capture"},
    {"ts_uebersicht_Caption", "Übersicht", "tab page: invoice overview"},
    {"ts_einstellungen_Caption", "Einstellungen", "tab page: settings"},
    {"ts_druck_Caption", "Druckbild", "tab page: company record and letterhead"},
    {"ts_artikel_Caption", "Artikel && Kunden", "tab page: master data buttons"},
    {"le_1_Caption", "Kunde Nr.", "capture: label of the customer number ed_kunde_re"},
    {"le_10_Caption", "KGR", "customer picker: label of the group choice ed_kundengruppe_re"},
    {"le_11_Caption", "SB", "customer picker: label of the search field ed_kundensuche_re"},
    {"le_12_Caption", "AGR", "article picker: label of the group choice ed_artikelgruppe_re"},
    {"le_13_Caption", "SB", "article picker: label of the search field ed_artikelsuche_re"},
    {"le_14_Caption", "TORVANEX Fakturierung", "footer bar: product name"},
    {"le_15_Caption", "Support: siehe Hilfe", "footer bar: support contact"},
    {"le_2_Caption", "Artikel", "position panel: heading of ed_artikel_re"},
    {"le_3_Caption", "Bezeichnung", "position panel: heading of ed_artikel_re_name"},
    {"le_4_Caption", "Menge", "position panel: heading of ed_menge_re"},
    {"le_5_Caption", "EH", "position panel: heading of DBEdit1 (unit)"},
    {"le_6_Caption", "Einzelpreis", "position panel: heading of ed_einzelpreis_re"},
    {"le_7_Caption", "Rabatt", "position panel: heading of ed_rabatt_re"},
    {"le_8_Caption", "Gesamt", "position panel: heading of DBEdit2 (line amount)"},
    {"le_9_Caption", "Text", "position panel: heading of ed_text_re"},
    {"btn_neuerkunde_Caption", "neuer Kunde", "capture header button"},
    {"btn_kopfok_stammkunde_re_Caption", "Rechnung erfassen", "capture header button"},
    {"btn_artikelstamm_re_Caption", "Artikel erstellen", "position panel button"},
    {"btn_neueposition_Caption", "+ Position", "position panel button"},
    {"btn_re_vorschau_Caption", "Vorschau", "capture footer button"},
    {"btn_rechnung_drucken_Caption", "Rechnung drucken", "overview button"},
    {"btn_rechnung_mailen_Caption", "Email ", "capture footer button"},
    {"btn_rechnung_vorschau_Caption", "Rechnung Vorschau", "overview button"},
    {"btn_rechnungdrucken_Caption", "Drucken", "capture footer button"},
    {"btn_storno_Caption", "Storno erzeugen", "overview button"},
    {"btn_cancel_re_Caption", "Abbruch", "capture footer button"},
    {"btn_kopftext_re_Caption", "Kopftext", "capture footer button"},
    {"btn_fusstext_re_Caption", "Abschlusstext", "capture footer button"},
    {"btn_hilfe_Caption", "Hilfe", "footer bar button"},
    {"btn_close_Caption", "Schliessen", "footer bar button"},
    {"btn_email_re_Caption", "Rechnung mailen", "overview button"},
    {"btn_pdf_re_Caption", "PDF erzeugen", "overview button"},
    {"rg_anzeige_re_Caption", "Rechnungen anzeigen", "overview display choice (radio group title)"},
    {"rg_anzeige_re_Items", "Alle Rechnungen\njünger als 6 Monate", "overview display choice items (list)"},
    {"btn_artikel_Caption", "neue Artikel anlegen", "master data tab button"},
    {"btn_kunden_Caption", "Kundendaten ändern oder anlegen", "master data tab button"},
    {"btn_datenbankleeren_Caption", "Datenbank leeren für Neubeginn", "master data tab button"},
    {"btn_kennwortaendern_Caption", "Datenbank-Kennwort ändern", "settings button: new database password"},
    {"cb_schluesselbund_Caption", "Kennwort im Schlüsselbund speichern",
     "settings check box: password kept in the keyring"},
    {"ls_40_LabelCaption", "Datenbank", "settings: header of the database panel"},
    {"rb_datenbank_datei_Caption", "Lokale Datei", "settings: main database in the local file"},
    {"rb_datenbank_server_Caption", "PostgreSQL-Server", "settings: main database on a server"},
    {"btn_verbindungtesten_Caption", "Verbindung testen", "settings button: try the server"},
    {"ls_41_LabelCaption", "Datenbank für mehrere Arbeitsplätze",
     "settings: header of the database location panel"},
    {"ls_42_Caption", "Server", "settings: label of ed_db_host"},
    {"ls_43_Caption", "Port", "settings: label of ed_db_port"},
    {"ls_44_Caption", "Datenbankname", "settings: label of ed_db_name"},
    {"ls_45_Caption", "Benutzer", "settings: label of ed_db_benutzer"},
    {"ls_47_Caption", "Die Wahl gilt ab dem nächsten Start.", "settings: hint under the database location"},
    {"cb_rappenrundung_Caption", "Rappenrundung für Schweiz", "settings check box"},
    {"cb_girocode_Caption", "GiroCode auf Rechnungen drucken", "settings check box"},
    {"ls_1_LabelCaption", "Drucker Einstellungen Rechnung", "settings: header of the printer panel"},
    {"ls_10_Caption", "MwSt A", "settings: label of ed_mwst_a"},
    {"ls_11_Caption", "MwSt B", "settings: label of ed_mwst_b"},
    {"ls_12_Caption", "MwSt C", "settings: label of ed_mwst_c"},
    {"ls_13_Caption", "MwSt D", "settings: label of ed_mwst_d"},
    {"ls_14_Caption", "Achtung die Felder nicht leeren.", "settings: hint under the VAT rates"},
    {"ls_15_Caption", "Es muß eine Zahl drinnenstehen.", "settings: second hint under the VAT rates"},
    {"ls_16_Caption", "Länder für Auswahl bei Kunden", "settings: label of me_laender"},
    {"ls_17_LabelCaption", "Ablageort für Rechnungen als PDF", "settings: header of the PDF panel"},
    {"ls_18_Caption", "Ablageort für PDF", "settings: label of ed_pdf_ablage_faktura"},
    {"ls_19_LabelCaption", "Email Einstellungen", "settings: header of the e-mail panel"},
    {"ls_2_Caption", "Drucker ", "settings: label of cb_drucker_re"},
    {"ls_20_Caption", "Betreff - Text", "settings: label of ed_subject_re"},
    {"ls_21_Caption", "Body - Text", "settings: label of me_body_re"},
    {"ls_3_Caption", "Papier ", "settings: label of cb_papier_re"},
    {"ls_4_Caption", "Papierzufuhr ", "settings: label of cb_zufuhr_re"},
    {"ls_5_Caption", "Anzahl Drucke ", "settings: label of ed_anzahl_re"},
    {"ls_6_LabelCaption", "Mehrwertsteuern usw.", "settings: header of the VAT panel"},
    {"ls_7_Caption", "Währungskürzel", "settings: label of ed_waehrung"},
    {"ls_8_Caption", "nur Buchstaben keine Punkte oder Beistriche eingeben!",
     "settings: hint beside ed_waehrung"},
    {"ls_9_Caption", "Sprache", "settings: label of the language choice rg_sprache"},
    {"ls_22_Caption", "Rechnungslayout", "settings: label of the invoice layout choice cb_layout_re"},
    {"cb_bildeinszueins_Caption", "Bild ungestreckt anzeigen", "letterhead tab check box"},
    {"lbl_absender_Caption", "Absenderadresse", "letterhead tab: label of me_anschrift_firma"},
    {"ld_1_Caption", "Gutschrift Nr. Text", "letterhead tab: label of ed_gutschrifttext_re"},
    {"la_1_Caption", "Stammdaten und Datenbank", "master data tab: heading"},
    {"la_2_Caption", "Artikel und Artikelgruppen anlegen und ändern",
     "master data tab: text beside btn_artikel"},
    {"la_3_Caption", "Kunden und Kundengruppen anlegen und ändern",
     "master data tab: text beside btn_kunden"},
    {"la_4_Caption", "Testdaten entfernen und mit eigenen Daten beginnen",
     "master data tab: text beside btn_datenbankleeren"},
    {"cb_erechnung_Caption", "E-Rechnung (ZUGFeRD/Factur-X) in PDF-Dateien einbetten",
     "settings check box: e-invoice in PDF files"},
    {"btn_xrechnung_re_Caption", "XRechnung", "overview button"},
    {"gb_erechnung_Caption", "E-Rechnung", "letterhead tab: group of the company's e-invoice data"},
    {"lbl_strasse_fi_Caption", "Straße", "letterhead tab: label of Strasse_FI"},
    {"lbl_plzort_fi_Caption", "PLZ / Ort", "letterhead tab: label of PLZ_FI and Ort_FI"},
    {"lbl_land_fi_Caption", "Land", "letterhead tab: label of Land_FI"},
    {"lbl_ustidnr_fi_Caption", "USt-IdNr.", "letterhead tab: label of UStIdNr_FI"},
    {"lbl_steuernummer_fi_Caption", "Steuernummer", "letterhead tab: label of Steuernummer_FI"},
    {"lbl_kontakt_fi_Caption", "Ansprechpartner", "letterhead tab: label of Kontakt_FI"},
    {"lbl_telefon_fi_Caption", "Telefon", "letterhead tab: label of Telefon_FI"},
    {"lbl_email_fi_Caption", "E-Mail", "letterhead tab: label of EMAIL1"},
    {"lbl_iban_fi_Caption", "IBAN", "letterhead tab: label of IBAN_FI"},
    {"lbl_bic_fi_Caption", "BIC", "letterhead tab: label of BIC_FI"},
    {"lbl_firmenname_Caption", "Firmenname", "letterhead tab: label of DBEdit3 (Name_FI)"},
    {"lbl_logo_Caption", "Logo", "letterhead tab: label of ed_file (LogoPfad)"},
    {"lbl_fusszeilen_Caption", "Fußzeilen der Rechnung",
     "letterhead tab: heading of ed_fuss1_d to ed_fuss4_d"},
    {"lbl_kopftextvorschlag_Caption", "Kopftext", "letterhead tab: heading of re_kopftextvorschlag_re"},
    {"lbl_fusstextvorschlag_Caption", "Abschlusstext", "letterhead tab: heading of re_fusstextvorschlag_re"},
};

// Keys such as l_1_Caption resolve to component l_1 and property Caption within the Artikelstamm
// window only.
const Schluessel kArtikelstamm[] = {
    {"l_1_Caption", "Artikel Nr.", "article tab: label of the Artikel field"},
    {"l_2_Caption", "Name", "article tab: label of Name_AR"},
    {"l_3_Caption", "Beschreibung", "article tab: label of Beschreibung_AR"},
    {"l_4_Caption", "Artikelgruppe", "article tab: label of the group combo"},
    {"l_5_Caption", "Mark.", "article tab: label of Markierung"},
    {"l_6_Caption", "Suchbegriff", "article tab: label of Suchbegriff"},
    {"l_7_Caption", "Anlage", "article tab: label of Anlagedatum"},
    {"l_8_Caption", "geänd.", "article tab: label of Benutzerdatum"},
    {"l_9_Caption", "Preis 1", "article tab: label of Preis1"},
    {"l_10_Caption", "Preis 2", "article tab: label of Preis2"},
    {"l_11_Caption", "Preis 3", "article tab: label of Preis3"},
    {"l_12_Caption", "Einheit", "article tab: label of Einheit"},
    {"l_13_Caption", "MWST", "article tab: label of MWST"},
    {"l_14_Caption", "Pfad der Bilddatei", "picture page: label of Bildpfad"},
    {"l_15_Caption", "Einheiten zum Auswählen hier hinterlegen", "Vortrag page: label of the unit list"},
    {"l_16_Caption", "Artikelgruppe Nr.", "groups tab: label of Artikelgruppe"},
    {"l_17_Caption", "Name", "groups tab: label of Name_AG"},
    {"l_18_Caption", "Suchbegriff eingeben", "search panel: label of the search edit"},
    {"l_19_Caption", "Artikelgruppe wählen", "search panel: label of the group picker"},
    {"l_20_Caption", "Artikelgruppe Nr. automatisch vergeben",
     "groups tab: label of the auto-number check box"},
    {"ts_artikelgruppen_Caption", "Artikelgruppen", "tab page: article groups"},
    {"ts_artikeln_Caption", "Artikeldaten", "tab page: article"},
    {"ts_bild_Caption", "Artikelbild", "side page: picture"},
    {"ts_sonstiges_Caption", "Sonstiges", "side page: free fields"},
    {"ts_einstellungen_Caption", "Vortrag", "side page: unit list"},
    {"btn_alle_Caption", "Alle", "search panel button"},
    {"btn_cancel_Caption", "Abbrechen", "record button bar"},
    {"btn_close_Caption", "Schliessen", "closing button bar"},
    {"btn_loeschen_Caption", "Artikel löschen", "record button bar"},
    {"btn_neu_Caption", "neuer Artikel", "record button bar"},
    {"btn_uebergeben_Caption", "Artikel übergeben", "closing button bar (hand-over)"},
    {"btn_uebernehmen_Caption", "Übernehmen", "record button bar"},
    {"Falle_Caption", "Alle", "letter bar: button 27"},
    {"cb_sichtbar_Caption", "Sichtbar", "article tab check box"},
    {"cb_bild_Caption", "Bild auf Rechnung", "picture page check box"},
};

// Names such as cb_sichtbar or l_1 also occur in Artikelstamm. They do not clash because each
// section searches only its own registered window.
const Schluessel kKundenstamm[] = {
    {"cb_mwst_Caption", "MWST", "additional page check box"},
    {"cb_sichtbar_Caption", "Sichtbar", "customer tab check box"},
    {"l_1_Caption", "Kunde Nr.", "customer tab: label of Kunde"},
    {"l_2_Caption", "Kundenname 1", "customer tab: label of Name_KU"},
    {"l_3_Caption", "Kundenname 2", "customer tab: label of Zusatzname_KU"},
    {"l_4_Caption", "Straße/Haus Nr.", "customer tab: label of Strasse_Hnr"},
    {"l_5_Caption", "Land-PLZ/Ort", "customer tab: label of Land, PLZ, Ort"},
    {"l_6_Caption", "Kundengruppe", "customer tab: label of the group combo"},
    {"l_7_Caption", "Suchbegriff", "customer tab: label of Suchbegriff"},
    {"l_8_Caption", "Markierung", "customer tab: label of Markierung"},
    {"l_9_Caption", "Telefon", "customer tab: label of TelefonPrivat"},
    {"l_10_Caption", "Telefon 2", "customer tab: label of TelefonFirma"},
    {"l_11_Caption", "Mobil", "customer tab: label of MobilTelefon"},
    {"l_12_Caption", "Fax", "customer tab: label of FaxNummer"},
    {"l_13_Caption", "EMail ", "customer tab: label of EMail1"},
    {"l_14_Caption", "Homepage", "customer tab: label of Homepage"},
    {"l_15_Caption", "Steuer Nr.", "additional page: label of Steuernummer"},
    {"l_16_Caption", "UID Nr.", "additional page: label of UIDNummer"},
    {"l_17_Caption", "Anmerkung", "additional page: label of Anmerkung"},
    {"l_18_Caption", "Anlagedatum", "other page: label of Anlagedatum"},
    {"l_19_Caption", "Änderungsdatum", "other page: label of Benutzerdatum"},
    {"l_20_Caption", "Kundengruppe Nr.", "groups tab: label of Kundengruppe"},
    {"l_21_Caption", "Name", "groups tab: label of Name_KG"},
    {"l_22_Caption", "Suchbegriff eingeben", "search panel: label of the search edit"},
    {"l_23_Caption", "Kundengr. wählen", "search panel: label of the group picker"},
    {"l_24_Caption", "Kundengruppenummer automatisch vergeben",
     "groups tab: label of the auto-number check box"},
    {"ts_artikelpositionen_Caption", "Rechnungen", "invoices tab: inner page with the invoice grid"},
    {"ts_kunden_Caption", "Kundendaten", "tab page: customer"},
    {"ts_kundengruppen_Caption", "Kundengruppen", "tab page: customer groups"},
    {"ts_rechnungen_Caption", "Rechnungen", "tab page: the customer's invoices"},
    {"ts_sonstiges_Caption", "Sonstiges", "side page: free fields and dates"},
    {"ts_zusaetzliches_Caption", "Zusätzliches", "side page: VAT, tax numbers, remark"},
    {"btn_allekunden_Caption", "Alle", "search panel button"},
    {"btn_cancel_Caption", "Abbrechen", "record button bar"},
    {"btn_close_Caption", "Schliessen", "closing button bar"},
    {"btn_loeschen_Caption", "Kunde löschen", "record button bar"},
    {"btn_neu_Caption", "neuer Kunde", "record button bar"},
    {"btn_rechnung_vorschau_Caption", "Rechnung Vorschau", "invoices tab button"},
    {"btn_uebergeben_Caption", "Kunde übergeben", "closing button bar (hand-over)"},
    {"btn_uebernehmen_Caption", "Übernehmen", "record button bar"},
    {"Falle_Caption", "Alle", "letter bar: button 27"},
    {"l_25_Caption", "Käuferreferenz / Leitweg-ID", "additional page: label of Kaeuferreferenz"},
};

// Kopftexte and Texterfassen share key names. They stay apart because each section is applied to
// its own window.
const Schluessel kKopftexte[] = {
    {"btn_uebergeben_Caption", "K O P F T E X T    Ü B E R G E B E N",
     "transfer button (the caller sets it each time)"},
    {"btn_close_Caption", "Schliessen", "close button"},
};

const Schluessel kTexterfassen[] = {
    {"btn_uebergeben_Caption", "T E X T    Ü B E R G E B E N", "transfer button"},
    {"btn_close_Caption", "Schliessen", "close button"},
};

// Keys of the database initialisation window; step labels and the warning lines are separate
// labels.
const Schluessel kDatenbankinitialisieren[] = {
    {"btn_artikel_Caption", "2 Artikel löschen", "step 2 button"},
    {"btn_erfassungen_Caption", "1 Rechnungen löschen", "step 1 button"},
    {"btn_initialisieren_Caption", "Alle Daten löschen", "runs all steps"},
    {"btn_schliessen_Caption", "Schliessen", "close button"},
    {"l1_Caption", "Rechnungen", "label of step 1"},
    {"l4_Caption", "Artikel und Artikelgruppen", "label of step 2"},
    {"l7_Caption", "Achtung: Wenn sie die Initialisierung starten werden", "warning, first line"},
    {"l8_Caption", "alle oben angeführten Daten von 1-2 gelöscht!", "warning, second line"},
    {"l9_Caption", "Nachdem sie die Daten hier gelöscht haben können sie ihre Daten erfassen.", "hint"},
    {"lbl_head_LabelCaption", "Hier können sie die Datenbank für einen Neuanfang initialisieren.",
     "header panel"},
};

// A section name with its key table and key count; a null table marks the repository section,
// whose keys are built from the repository's labels.
struct Abschnitt {
    const char *name;
    const Schluessel *keys;
    int count;
};

// Takes the array by reference, so N is deduced from the table itself and the count cannot drift
// from it.
template <int N> constexpr Abschnitt abschnitt(const char *name, const Schluessel (&k)[N])
{
    return {name, k, N};
}

// Load order. Strings (the repository) comes first and has no table here: its
// keys are the repository's labels.
const Abschnitt kAbschnitte[] = {
    {"Strings", nullptr, 0},
    abschnitt("Main", kMain),
    abschnitt("Texterfassen", kTexterfassen),
    abschnitt("Kopftexte", kKopftexte),
    abschnitt("Kundenstamm", kKundenstamm),
    abschnitt("Datenbankinitialisieren", kDatenbankinitialisieren),
    abschnitt("Artikelstamm", kArtikelstamm),
};

// Case-insensitive linear search; the first matching name wins, and null means an unknown section.
const Abschnitt *findAbschnitt(const QString &section)
{
    for (const Abschnitt &a : kAbschnitte)
        if (section.compare(QLatin1String(a.name), Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

// Which repository label gives the title of which column of which grid, in which section's window.
struct Spaltentitel {
    const char *section;
    const char *grid;
    int column;
    const char *label;
};

// By grid: article picker, customer picker, position grid, overview, article
// grid, article group grid, customer group grid, customer grid, customer
// invoice grid. The marker columns (0) keep their "M".
const Spaltentitel kSpaltentitel[] = {
    {"Main", "gr_artikeln_re", 0, "gr_artikeln_re_artikel"},
    {"Main", "gr_artikeln_re", 1, "gr_artikeln_re_name"},
    {"Main", "gr_kunden_re", 0, "gr_kunden_re_kunde"},
    {"Main", "gr_kunden_re", 1, "gr_kunden_re_name"},
    {"Main", "gr_artikelpositionen_re", 0, "gr_artikelpositionen_re_artikel"},
    {"Main", "gr_artikelpositionen_re", 1, "gr_artikelpositionen_re_bezeichnung"},
    {"Main", "gr_artikelpositionen_re", 2, "gr_artikelpositionen_re_menge"},
    {"Main", "gr_artikelpositionen_re", 3, "gr_artikelpositionen_re_eh"},
    {"Main", "gr_artikelpositionen_re", 4, "gr_artikelpositionen_re_preis"},
    {"Main", "gr_artikelpositionen_re", 5, "gr_artikelpositionen_re_rabatt"},
    {"Main", "gr_artikelpositionen_re", 6, "gr_artikelpositionen_re_gesamt"},
    {"Main", "gr_artikelpositionen_re", 7, "gr_artikelpositionen_re_text"},
    {"Main", "gr_rechnungen", 1, "gr_rechnungen_datum"},
    {"Main", "gr_rechnungen", 2, "gr_rechnungen_rechnungsnummer"},
    {"Main", "gr_rechnungen", 3, "gr_rechnungen_kunde"},
    {"Main", "gr_rechnungen", 4, "gr_rechnungen_kundenname"},
    {"Main", "gr_rechnungen", 5, "gr_rechnungen_rechnungsbetrag"},
    {"Main", "gr_rechnungen", 6, "gr_rechnungen_hinweis"},
    {"Artikelstamm", "gr_artikeln", 1, "gr_artikeln_artikelgruppe"},
    {"Artikelstamm", "gr_artikeln", 2, "gr_artikeln_artikel"},
    {"Artikelstamm", "gr_artikeln", 3, "gr_artikeln_name"},
    {"Artikelstamm", "gr_gruppen", 0, "gr_gruppen_artikelgruppe"},
    {"Artikelstamm", "gr_gruppen", 1, "gr_gruppen_name"},
    {"Kundenstamm", "gr_gruppen", 0, "gr_gruppenk_kundengruppe"},
    {"Kundenstamm", "gr_gruppen", 1, "gr_gruppenk_name"},
    {"Kundenstamm", "gr_kunden", 1, "gr_kunden_kundengruppe"},
    {"Kundenstamm", "gr_kunden", 2, "gr_kunden_kundennummer"},
    {"Kundenstamm", "gr_kunden", 3, "gr_kunden_name1"},
    {"Kundenstamm", "gr_kunden", 4, "gr_kunden_name2"},
    {"Kundenstamm", "gr_kunden", 5, "gr_kunden_plz"},
    {"Kundenstamm", "gr_kunden", 6, "gr_kunden_ort"},
    {"Kundenstamm", "gr_kunden", 7, "gr_kunden_strassehausnummer"},
    {"Kundenstamm", "gr_kunden", 8, "gr_kunden_telefon"},
    {"Kundenstamm", "gr_kunden", 9, "gr_kunden_email"},
    {"Kundenstamm", "gr_rechnungen", 1, "gr_rechnungenk_datum"},
    {"Kundenstamm", "gr_rechnungen", 2, "gr_rechnungenk_rechnungsnummer"},
    {"Kundenstamm", "gr_rechnungen", 3, "gr_rechnungenk_rechnungsbetrag"},
    {"Kundenstamm", "gr_rechnungen", 4, "gr_rechnungenk_hinweis"},
};

// Window titles set after the sections; the main window keeps its own title.
const struct {
    // The section whose registered window receives the title, and the repository label whose text
    // becomes the title.
    const char *section;
    const char *label;
} kFenstertitel[] = {
    {"Artikelstamm", "lbl_artikelstammdaten"},
    {"Kundenstamm", "lbl_kundenstammdaten"},
    {"Datenbankinitialisieren", "lbl_datenbankinitialisieren"},
    {"Texterfassen", "lbl_texteerfassen"},
};

// Indexed by language index: 0 Sprache.ini, 1 Englisch.ini, 2 France.ini, 3 Spanish.ini, 4
// Selftrans.ini.
const char *const kDateien[] = {"Sprache.ini", "Englisch.ini", "France.ini", "Spanish.ini", "Selftrans.ini"};

// A dynamic property in which each grid keeps its column titles, keyed by column number as text.
// applyColumnTitles can then reapply them after the grid gets a model.
const QString kTitlesProperty = QStringLiteral("tvxColumnTitles");

// Windows are keyed by case-folded section name. Their QPointers turn null when a window is
// destroyed, so lookups give null rather than a dangling pointer. Reports sit in a std::map, so
// iteration runs in ascending order number.
struct Registry {
    QHash<QString, QPointer<QObject>> windows; // folded section name
    std::map<int, Sprache::Report> reports;
    QString folder;
    QPointer<QTranslator> qtTexte; // Qt's own texts in the interface language
};

Registry &registry()
{
    // Function-local static: built on first use and shared by the whole process.
    static Registry r;
    return r;
}

// Folding makes "Main", "main" and "MAIN" the same registry key.
QString foldedSection(const QString &s) { return s.toCaseFolded(); }

// Breadth-first over the window's descendants, the shallowest match first. Child
// windows (a dialog parented to this window) have their own section and are not
// searched, so their components cannot shadow this window's.
template <class Pred> QObject *findInWindow(QObject *window, Pred pred)
{
    // Each pass checks one whole depth level before descending. If a window has a direct child
    // btn_x and a panel holding another btn_x, the direct child is found first.
    QList<QObject *> level{window};
    while (!level.isEmpty()) {
        QList<QObject *> next;
        for (QObject *o : std::as_const(level)) {
            if (pred(o))
                return o;
            for (QObject *c : o->children()) {
                auto *w = qobject_cast<QWidget *>(c);
                // Non-widget children such as layouts or actions are searched too; only widgets
                // that are windows of their own are skipped.
                if (!w || !w->isWindow())
                    next << c;
            }
        }
        level = std::move(next);
    }
    return nullptr;
}

// Exact, case-sensitive match on objectName, in the window and its non-window descendants.
QObject *findComponent(QObject *window, const QString &name)
{
    return findInWindow(window, [&name](QObject *o) { return o->objectName() == name; });
}

// The tab widget that shows w as one of its pages, if any.
QTabWidget *tabWidgetOf(QWidget *w)
{
    // A QTabWidget keeps its pages in an internal QStackedWidget, so a page's parent is that stack
    // and the stack's parent the tab widget. indexOf confirms that w is really one of its pages.
    QWidget *stack = w->parentWidget();
    if (!stack || !qobject_cast<QStackedWidget *>(stack))
        return nullptr;
    auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget());
    return tabs && tabs->indexOf(w) >= 0 ? tabs : nullptr;
}

// Only declared, writable Qt properties count. A plain setProperty on an undeclared name would
// create a dynamic property instead, and this check avoids that.
bool setWritableProperty(QObject *o, const char *name, const QVariant &v)
{
    const QMetaObject *mo = o->metaObject();
    const int i = mo->indexOfProperty(name);
    if (i < 0 || !mo->property(i).isWritable())
        return false;
    return o->setProperty(name, v);
}

// The specific widget types are tried first. A tab page gets its tab's text rather than a window
// title. Anything else uses a writable "caption" property if its class declares one, and otherwise
// stays unchanged.
void setCaption(QObject *o, const QString &text)
{
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        b->setText(text);
    else if (auto *l = qobject_cast<QLabel *>(o))
        l->setText(text);
    else if (auto *g = qobject_cast<QGroupBox *>(o))
        g->setTitle(text);
    else if (auto *a = qobject_cast<QAction *>(o))
        a->setText(text);
    else if (auto *w = qobject_cast<QWidget *>(o)) {
        if (QTabWidget *tabs = tabWidgetOf(w))
            tabs->setTabText(tabs->indexOf(w), text);
        else if (w->isWindow())
            w->setWindowTitle(text);
        else
            setWritableProperty(o, "caption", text);
    } else {
        setWritableProperty(o, "caption", text);
    }
}

// Tries four targets in order and stops at the first that applies. First a QLabel named
// <name>_label anywhere in the window, then the component's labelCaption property, then a label
// whose buddy is the component, and last the component itself as a label or group box. For
// ls_40_LabelCaption it first looks for ls_40_label.
void setLabelCaption(QObject *window, QObject *component, const QString &name, const QString &text)
{
    const QString labelName = name + QStringLiteral("_label");
    if (auto *l = qobject_cast<QLabel *>(findInWindow(window, [&labelName](QObject *o) {
            return o->objectName() == labelName && qobject_cast<QLabel *>(o);
        }))) {
        l->setText(text);
        return;
    }
    // Reached with a null component when no object has the key's name; then nothing below applies
    // either.
    if (component && setWritableProperty(component, "labelCaption", text))
        return;
    if (auto *w = qobject_cast<QWidget *>(component)) {
        if (auto *l = qobject_cast<QLabel *>(findInWindow(window, [w](QObject *o) {
                auto *label = qobject_cast<QLabel *>(o);
                return label && label->buddy() == w;
            }))) {
            l->setText(text);
            return;
        }
    }
    if (auto *l = qobject_cast<QLabel *>(component))
        l->setText(text);
    else if (auto *g = qobject_cast<QGroupBox *>(component))
        g->setTitle(text);
}

// A declared items property takes precedence over the combo box and list widget handling.
void setItems(QObject *o, const QStringList &items)
{
    if (setWritableProperty(o, "items", items))
        return;
    if (auto *c = qobject_cast<QComboBox *>(o)) {
        const int old = c->currentIndex();
        c->clear();
        c->addItems(items);
        // The old selection index survives if the new list is long enough. With old index 5 and
        // three new items the selection is cleared to -1.
        c->setCurrentIndex(old < items.size() ? old : -1);
    } else if (auto *l = qobject_cast<QListWidget *>(o)) {
        const int old = l->currentRow();
        l->clear();
        l->addItems(items);
        l->setCurrentRow(old < items.size() ? old : -1);
    }
}

// Only LabelCaption goes through setLabelCaption, which can succeed without a component of that
// name; every other property needs the component itself.
void applyKey(QObject *window, const Sprache::Key &k, const QString &value)
{
    QObject *c = findComponent(window, k.component);
    if (k.property == QLatin1String("LabelCaption"))
        setLabelCaption(window, c, k.component, value);
    else if (c)
        setCaption(c, value);
}

void applyList(QObject *window, const Sprache::Key &k, const QStringList &items)
{
    if (QObject *c = findComponent(window, k.component))
        setItems(c, items);
}

// Splits at the last underscore, so "btn_rechnung_drucken_Caption" gives component
// "btn_rechnung_drucken" and property "Caption"; every table key has at least one underscore.
Sprache::Key makeKey(const QString &section, const Schluessel &s)
{
    Sprache::Key k;
    k.section = section;
    k.key = QString::fromLatin1(s.key);
    k.german = QString::fromUtf8(s.german);
    k.role = QString::fromUtf8(s.role);
    const qsizetype us = k.key.lastIndexOf(u'_');
    k.component = k.key.left(us);
    k.property = k.key.mid(us + 1);
    return k;
}

// Stores the title on the grid first. It then calls a setColumnTitle(int,QString) slot or
// invokable if the grid's class declares one, and otherwise sets the header of the view's model. A
// grid with neither keeps the title only in the property.
void setColumnTitle(QObject *grid, int column, const QString &title)
{
    QVariantMap titles = grid->property(kTitlesProperty.toLatin1().constData()).toMap();
    titles.insert(QString::number(column), title);
    grid->setProperty(kTitlesProperty.toLatin1().constData(), titles);

    // The method is checked first, so a grid without it falls through to the model header.
    if (grid->metaObject()->indexOfMethod("setColumnTitle(int,QString)") >= 0
        && QMetaObject::invokeMethod(grid, "setColumnTitle", Q_ARG(int, column), Q_ARG(QString, title)))
        return;
    if (auto *view = qobject_cast<QAbstractItemView *>(grid))
        if (QAbstractItemModel *m = view->model())
            m->setHeaderData(column, Qt::Horizontal, title, Qt::DisplayRole);
}

} // namespace

namespace Sprache {

// Names in load order, Strings first; SpracheLaden walks them in this order.
QStringList sectionNames()
{
    QStringList l;
    for (const Abschnitt &a : kAbschnitte)
        l << QString::fromLatin1(a.name);
    return l;
}

// Unknown sections give an empty list. For Strings each repository label becomes a key
// <label>_Caption, with component the label itself and its German default.
QList<Key> keys(const QString &section)
{
    QList<Key> out;
    const Abschnitt *a = findAbschnitt(section);
    if (!a)
        return out;
    const QString name = QString::fromLatin1(a->name);
    if (!a->keys) {
        for (const QString &label : Tfrm_strings::defaultLabels()) {
            Key k;
            k.section = name;
            k.key = label + QStringLiteral("_Caption");
            k.component = label;
            k.property = QStringLiteral("Caption");
            k.german = Tfrm_strings::germanDefault(label);
            k.role = QStringLiteral("message repository label");
            out << k;
        }
        return out;
    }
    for (int i = 0; i < a->count; ++i)
        out << makeKey(name, a->keys[i]);
    return out;
}

// Case-insensitive on the key; empty when the section or key is unknown. Each call rebuilds the
// whole key list.
QString germanCaption(const QString &section, const QString &key)
{
    for (const Key &k : keys(section))
        if (k.key.compare(key, Qt::CaseInsensitive) == 0)
            return k.german;
    return {};
}

QStringList germanAnzeigeItems()
{
    // The German item list is stored as one text with newline separators, which gives two items
    // here.
    return germanCaption(QStringLiteral("Main"), QStringLiteral("rg_anzeige_re_Items")).split(u'\n');
}

// The index goes through quint8, so any value off the table falls back to Sprache.ini: 3 gives
// Spanish.ini, 7 gives Sprache.ini, and -1 becomes 255 and gives Sprache.ini too.
QString fileName(int index)
{
    const quint8 b = quint8(index);
    return QString::fromLatin1(b < std::size(kDateien) ? kDateien[b] : kDateien[0]);
}

void setProgramFolder(const QString &folder) { registry().folder = folder; }

// Falls back to the executable's folder. Callers join names with QDir::filePath, so a trailing
// slash does not matter.
QString programFolder()
{
    return registry().folder.isEmpty() ? QCoreApplication::applicationDirPath() : registry().folder;
}

void registerWindow(const QString &section, QObject *window)
{
    // A second window registered under the same section replaces the first.
    registry().windows.insert(foldedSection(section), window);
}

void unregisterWindow(QObject *window)
{
    // Removes every section entry that points at this window, not only the first.
    auto &w = registry().windows;
    for (auto it = w.begin(); it != w.end();)
        it = it.value() == window ? w.erase(it) : std::next(it);
}

// Null for an unregistered section and for a window that has since been destroyed.
QObject *window(const QString &section) { return registry().windows.value(foldedSection(section)).data(); }

// A second report with the same order replaces the first; the order fixes the sequence in which
// SpracheLaden serves the reports.
void registerReport(int order, const Report &report) { registry().reports[order] = report; }

void unregisterReport(int order) { registry().reports.erase(order); }

// The rlbl_ labels of the repository, in the repository's own order.
QStringList reportLabels()
{
    QStringList l;
    for (const QString &label : Tfrm_strings::defaultLabels())
        if (label.startsWith(QLatin1String("rlbl_")))
            l << label;
    return l;
}

QList<GridTitle> gridTitles()
{
    QList<GridTitle> l;
    for (const Spaltentitel &s : kSpaltentitel)
        l << GridTitle{QString::fromLatin1(s.section), QString::fromLatin1(s.grid), s.column,
                       QString::fromLatin1(s.label)};
    return l;
}

// Reapplies the titles stored by setColumnTitle to the grid's current model; keys that do not
// parse as numbers are skipped, and nothing happens without a model.
void applyColumnTitles(QAbstractItemView *grid)
{
    if (!grid || !grid->model())
        return;
    const QVariantMap titles = grid->property(kTitlesProperty.toLatin1().constData()).toMap();
    for (auto it = titles.constBegin(); it != titles.constEnd(); ++it) {
        bool ok = false;
        const int column = it.key().toInt(&ok);
        if (ok)
            grid->model()->setHeaderData(column, Qt::Horizontal, it.value().toString(), Qt::DisplayRole);
    }
}

bool applySection(const QString &section, QObject *window, const IniFile &ini)
{
    if (!window)
        return false;
    // A negative FormVersion opts the whole section out of the file; a missing one reads as 0 and
    // the section is applied.
    if (ini.readInteger(section, QStringLiteral("FormVersion"), 0) < 0)
        return false;
    const bool repository = section.compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0;
    // The repository window sets its texts by label through setText. If the object is not a
    // Tfrm_strings, its keys fall back to component lookup.
    auto *strings = repository ? qobject_cast<Tfrm_strings *>(window) : nullptr;
    for (const Key &k : keys(section)) {
        try {
            // Item lists live in a sub-section <section>.<key>, e.g. Main.rg_anzeige_re_Items; an
            // absent list leaves the current items as they are.
            if (k.property == QLatin1String("Items")) {
                if (const auto items = ini.readStringList(section + u'.' + k.key))
                    applyList(window, k, *items);
                continue;
            }
            const auto v = ini.value(section, k.key);
            // A key missing from the file keeps whatever the component shows now, so a partial
            // file changes only what it names.
            if (!v)
                continue;
            if (strings)
                strings->setText(k.component, *v);
            else
                applyKey(window, k, *v);
        } catch (...) {
            // a value that cannot be applied is skipped; the next one is tried
        }
    }
    // True means the section was walked, even if no key was found or applied.
    return true;
}

// Sets every key to its built-in German text, with items split at newlines. Unlike applySection it
// reads no file, ignores FormVersion and catches nothing.
void applyGermanCaptions(const QString &section, QObject *window)
{
    if (!window)
        return;
    for (const Key &k : keys(section)) {
        if (k.property == QLatin1String("Items"))
            applyList(window, k, k.german.split(u'\n'));
        else if (auto *strings = qobject_cast<Tfrm_strings *>(window))
            strings->setText(k.component, k.german);
        else
            applyKey(window, k, k.german);
    }
}

// The installed Qt translator and the recorded load are left as they are.
void clearRegistry()
{
    registry().windows.clear();
    registry().reports.clear();
}

} // namespace Sprache

namespace Sprache {

// Like fileName, the index goes through quint8; 0 and every unlisted value mean German.
QLocale::Language qtLanguage(int index)
{
    switch (quint8(index)) {
    case 1:
        return QLocale::English;
    case 2:
        return QLocale::French;
    case 3:
        return QLocale::Spanish;
    case 4:
        return QLocale::AnyLanguage; // the user's own file: Qt's texts stay as Qt brings them
    default:
        return QLocale::German;
    }
}

// Replaces the previously installed Qt translator with one for the index's language. English needs
// no catalogue, and index 4 keeps Qt's built-in texts. Returns true only when a catalogue was
// loaded and installed.
bool qtTexteLaden(int index)
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    Registry &r = registry();
    if (r.qtTexte) {
        QCoreApplication::removeTranslator(r.qtTexte);
        // The old translator is removed before deletion. A failed load then leaves Qt's built-in
        // texts, not the previous language.
        delete r.qtTexte;
    }
    const QLocale::Language sprache = qtLanguage(index);
    bool geladen = false;
    if (sprache != QLocale::English && sprache != QLocale::AnyLanguage) {
        auto *t = new QTranslator(app);
        // "qt" bundles the catalogues of the Qt modules (qtbase: buttons, menus, dialogs)
        geladen = t->load(QLocale(sprache), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (geladen) {
            QCoreApplication::installTranslator(t);
            r.qtTexte = t;
        } else {
            delete t;
        }
    }
    // month and day names of the date fields' calendars; their digits keep the
    // fixed display format, so numbers and dates are still read as before
    if (sprache != QLocale::AnyLanguage) {
        // Only the language changes. The territory of the default locale is kept, so switching to
        // French while that territory is Germany gives French names with the Germany territory.
        const QLocale ort(sprache, QLocale().territory());
        // Only date fields of windows registered now change; windows registered later keep their
        // locale until the next load.
        for (const QPointer<QObject> &w : std::as_const(r.windows)) {
            if (!w)
                continue;
            for (QDateEdit *d : w->findChildren<QDateEdit *>())
                d->setLocale(ort);
            for (QCalendarWidget *c : w->findChildren<QCalendarWidget *>())
                c->setLocale(ort);
        }
    }
    return geladen;
}

} // namespace Sprache

// Loads from the folder set by setProgramFolder, or from the executable's folder when none is set.
void SpracheLaden(int index) { SpracheLaden(index, Sprache::programFolder()); }

namespace {

// The language last loaded, for windows built after the load.
struct GeladeneSprache {
    // False until the first SpracheLaden; index and ordner then record the file that load used.
    bool geladen = false;
    int index = 0;
    QString ordner;
};
// Function-local static shared by SpracheLaden and SpracheFensterNachladen.
GeladeneSprache &geladeneSprache()
{
    static GeladeneSprache g;
    return g;
}

// The user's own file in the program folder wins over an installed one.
QString spracheDatei(const QString &programFolder, const QString &relativ)
{
    // Resources folder paths end with a slash, so plain appending works. With program folder
    // /opt/x and Englisch.ini, /opt/x/Englisch.ini is used if it exists or no resources folder is
    // set. Otherwise <resources>Englisch.ini is used, whether or not that exists.
    const QString eigen = QDir(programFolder).filePath(relativ);
    return QFileInfo::exists(eigen) || Ressourcenordner().isEmpty() ? eigen : Ressourcenordner() + relativ;
}

// Captions, title and grid titles of one window.
void fensterTexte(const QString &section, QObject *w, const IniFile &ini)
{
    // The same steps SpracheLaden takes for all windows, limited to one section: captions, then
    // the title, then grid headers, all read through txt after the repository was filled.
    Sprache::applySection(section, w, ini);
    for (const auto &t : kFenstertitel)
        if (section.compare(QLatin1String(t.section), Qt::CaseInsensitive) == 0)
            if (auto *f = qobject_cast<QWidget *>(w))
                f->setWindowTitle(txt(t.label));
    for (const Spaltentitel &s : kSpaltentitel)
        if (section.compare(QLatin1String(s.section), Qt::CaseInsensitive) == 0)
            if (QObject *grid = findComponent(w, QLatin1String(s.grid)))
                setColumnTitle(grid, s.column, txt(s.label));
}

} // namespace

void SpracheFensterNachladen(const QString &section)
{
    // before the first load every window shows its built-in German captions
    const GeladeneSprache &g = geladeneSprache();
    QObject *w = Sprache::window(section);
    // Nothing happens before the first load or for a section without a live registered window.
    if (!g.geladen || !w)
        return;
    // The file is read anew from the folder and index of the last load; the repository is not
    // reloaded.
    fensterTexte(section, w, IniFile::load(spracheDatei(g.ordner, Sprache::fileName(g.index))));
}

void SpracheLaden(int index, const QString &programFolder, const QString &rechnungslayout)
{
    auto datei = [&](const QString &relativ) { return spracheDatei(programFolder, relativ); };
    // The load is recorded before anything is applied, so a later SpracheFensterNachladen uses
    // this index even if a report callback throws below.
    const IniFile ini = IniFile::load(datei(Sprache::fileName(index)));
    geladeneSprache() = {true, index, programFolder};

    // the sections, window by window
    for (const QString &section : Sprache::sectionNames()) {
        // Strings goes to frm_strings instead of the registry; with frm_strings null, applySection
        // returns at once.
        QObject *w = section == QLatin1String("Strings") ? static_cast<QObject *>(frm_strings)
                                                         : Sprache::window(section);
        // The repository section comes first, so titles, grid headers and report labels below
        // already read the new texts through txt.
        Sprache::applySection(section, w, ini);
    }

    // window titles
    for (const auto &t : kFenstertitel)
        if (auto *w = qobject_cast<QWidget *>(Sprache::window(QLatin1String(t.section))))
            w->setWindowTitle(txt(t.label));

    // grid titles
    for (const Spaltentitel &s : kSpaltentitel) {
        QObject *w = Sprache::window(QLatin1String(s.section));
        if (!w)
            continue;
        if (QObject *grid = findComponent(w, QLatin1String(s.grid)))
            setColumnTitle(grid, s.column, txt(s.label));
    }

    // texts the logic uses outside any window
    MwStKuerzel = txt("sko_1");
    // Qt's own texts follow the same index; whether a catalogue was found is not checked here.
    Sprache::qtTexteLaden(index);

    // the layout file replaces the built-in layout of both reports; an error
    // ends the load here
    const QString layout = datei(QStringLiteral("Reports/Rechnung.rtm"));
    // Copied, so a callback that registers or unregisters a report cannot invalidate the loops.
    const auto reports = registry().reports; // a callback may re-register
    // Each report with a layout callback gets the standard layout, in ascending order number.
    for (const auto &[order, r] : reports)
        if (r.loadLayout)
            r.loadLayout(layout);
    // the layout for window envelopes goes over the standard one
    if (rechnungslayout.trimmed() == QLatin1String("DIN 5008"))
        for (const auto &[order, r] : reports)
            if (r.loadLayout)
                r.loadLayout(datei(QStringLiteral("Reports/Rechnung_DIN5008.rtm")));

    // report labels, invoice report first, then the preview
    const QStringList labels = Sprache::reportLabels();
    // Every rlbl_ label goes to every report with a label callback, lowest order first, each label
    // in its own try.
    for (const auto &[order, r] : reports) {
        if (!r.setLabel)
            continue;
        for (const QString &label : labels) {
            try {
                r.setLabel(label, txt(label));
            } catch (...) {
                // one label that cannot be set does not stop the others
            }
        }
    }
}
