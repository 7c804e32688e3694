/*
 * Keeps the program's message repository: a built-in table of German captions keyed by short
 * labels, a lookup hash built from it once, and a Tfrm_strings object whose own caption map starts
 * as a copy of that hash and can then be overwritten label by label. Callers read texts through
 * txt(), which goes to the object that the global frm_strings points to when it is set, and
 * otherwise to the built-in German table. The constructor also installs a text lookup into
 * TvxError, so errors raised by key are worded through the same repository. The set of labels is
 * fixed by the table: setText only changes labels that already exist, and reset() brings every
 * caption back to German.
 */
#include "services/u_strings.h"
#include "platform/core/errors.h"

#include <QDebug>

#include <iterator>

// Starts as null and is not set by the constructor. While it stays null, txt() and the TvxError
// lookup both answer from the built-in German table. Once it is set, they answer from that
// object's current captions.
Tfrm_strings *frm_strings = nullptr;

namespace {

// One row of the built-in table: a label and its German caption. The label is also the key that
// lookups and reset() work with.
struct Vorgabe {
    // The label is decoded with QString::fromLatin1, so it must stay plain ASCII to match the
    // QString keys callers pass. It must also be unique in the table: the hash keeps only the last
    // text of a repeated label, while defaultLabels() would list it twice.
    const char *label;
    const char *text; // UTF-8
};

// Built-in German captions, in the order of the repository's pages: constants,
// messages, log texts, questions, exception texts, window titles, grid titles,
// report labels. Several end in a blank on purpose: a value follows them.
const Vorgabe kVorgaben[] = {
    {"sko_1", "MwSt"},
    {"sk_2", "Kopftext erstellen"},
    {"sk_3", "K O P F T E X T    Ü B E R G E B E N"},
    {"sk_4", "Abschlusstext erstellen'"},
    {"sk_5", "F U S S T E X T    Ü B E R G E B E N"},
    {"sk_6", "Alle Gruppen"},
    {"sk_7", "neue Gruppe"},
    {"sk_8", "Übernehmen"},
    {"sk_9", "Gruppe löschen"},
    {"sk_10", "Abbrechen"},
    {"sk_11", "neuer Artikel"},
    {"sk_12", "Artikel löschen"},
    {"sk_13", "neuer Kunde"},
    {"sk_14", "Kunde löschen"},
    {"sk_15", "Storno von Rechnung Nr. "},
    {"sk_16", "Rechnung Nr. "},
    {"sk_17", "RechnungNr_"},
    {"sk_18", "_RechnungNr_"},
    {"sk_19", "MwSt"},
    {"sk_20", "Position löschen"},
    {"sm_1", "mindestens eine Artikelgruppe muß verbleiben!"},
    {"sm_2", "Sie müssen zuerst den Artikelnamen vergeben!"},
    {"sm_3", "Twain (Kamerasoftware) ist nicht installiert."},
    {"sm_4", "mindestens eine Kundengruppe muß verbleiben!"},
    {"sm_5", "Kundentabelle nicht offen!"},
    {"sm_6", "Kundentabelle ist leer!"},
    {"sm_7", "Verbindung zur Datenbank fehlgeschlagen!"},
    {"sm_8", "Verbindung zur lokalen Datenbank fehlgeschlagen!"},
    {"sm_9", "Während der Erfassung kann der Kunde nicht geändert werden!"},
    {"sm_10", "Neuerfassung anklicken um eine neue Erfassung mit anderen Kunden zu beginnen."},
    {"sm_11", "Artikel kann nicht übergeben werden!"},
    {"sm_12", "Zuerst Kopfdaten OK Knopf anklicken."},
    {"sm_17", "Firma existiert nicht!"},
    {"sm_18", "gültigen Kunden eingeben!"},
    {"sm_19", "Es wurde keine Rechnungsnummernperiode gefunden!"},
    {"sm_20", "Keine gültige Kundeneingabe!"},
    {"sm_21", "eingegebener Kunde wurde nicht gefunden"},
    {"sm_22", "Befehl ausgeführt!"},
    {"sm_23", "Artikel im Artikelstamm nicht vorhanden!"},
    {"sm_24", "Tabelle für Artikelpositionen nicht geöffnet!"},
    {"sm_25", "keine Artikelpositionen zu speichern!"},
    {"sm_26", "keine gültigen Artikelpositionen zu speichern!"},
    {"sm_27", "Erfassungsdaten wurden gelöscht"},
    {"sm_28", "Statistiken wurden gelöscht"},
    {"sm_29", "Kunden wurden gelöscht"},
    {"sm_30", "Artikeln wurden gelöscht"},
    {"sm_31", "Lieferanten wurden gelöscht"},
    {"sm_32", "Nummernkreise wurden neu angelegt"},
    {"sm_33", "Datenbank wurde für Neuanfang initialisiert"},
    {"sm_34", "Firma nicht gefunden!"},
    {"sm_35", "überprüfen sie die Firmeneingabe."},
    {"sm_36", "Periode muß Zahl sein!"},
    {"sm_37", "MWST existiert nicht!Überprüfen Sie in den Firmenstammdaten ob eine MWST hinterlegt ist die "
              "für dieses Valutadatum greift!"},
    {"sm_38", "Transaktion wurde zurückgesetzt!Fehler "},
    {"sm_39", "Tabelle für Artikelpositionen nicht geöffnet!"},
    {"sm_40", "keine Artikelpositionen zu speichern!"},
    {"sm_41", "keine gültigen Artikelpositionen zu speichern!"},
    {"sm_42", "Firma nicht gefunden!Überprüfen sie die Firmeneingabe."},
    {"sm_43", "Periode muß Zahl sein!"},
    {"sm_44", "MWST existiert nicht!Überprüfen Sie in den Firmenstammdaten ob eine MWST hinterlegt ist die "
              "für dieses Valutadatum greift!"},
    {"sm_45", "Fehler Rechnungspeicherung: "},
    {"sm_46", "PDF wurde im Ordner abgelegt "},
    {"sm_47", "Stornogenerierung abgeschlossen."},
    {"sm_48", "Sämtliche Erfassungsdaten wirklich löschen?"},
    {"sm_49", "Sämtliche Statsitiken wirklich löschen?"},
    {"sm_50", "Sämtliche Kunden wirklich löschen?"},
    {"sm_51", "Sämtliche Artikel wirklich löschen?"},
    {"sm_52", "Sämtliche Lieferanten wirklich löschen?"},
    {"sm_53", "Sämtliche Nummerkreise wirklich löschen?"},
    {"sm_54", "Sämtliche oben angeführte Daten wirklich löschen?"},
    {"sm_55", "Position kann nicht abgespeichert werde!Artikel existiert nicht."},
    {"sm_56", "Der Kunde hat bereits Rechnungen und kann nicht gelöscht werden. Nehmen Sie stattdessen das "
              "Häkchen bei „Sichtbar“ weg, dann erscheint er in keiner Auswahlliste mehr."},
    {"sm_57", "Der Artikel steht auf ausgestellten Rechnungen und kann nicht gelöscht werden. Nehmen Sie "
              "stattdessen das Häkchen bei „Sichtbar“ weg, dann erscheint er in keiner Auswahlliste mehr."},
    {"ps_1", "Artikelgruppe wurde gelöscht "},
    {"ps_2", "Artikel wurde gelöscht "},
    {"ps_3", "Erfassungsdaten wurden gelöscht"},
    {"ps_4", "Statistiken wurden gelöscht"},
    {"ps_5", "Kunden wurden gelöscht"},
    {"ps_6", "Artikeln wurden gelöscht"},
    {"ps_7", "Lieferanten wurden gelöscht"},
    {"ps_8", "Nummernkreise wurden neu angelegt"},
    {"ps_9", "Sicherungskopie konnte nicht erstellt werden!"},
    {"ps_10", "Kundengruppe wurde gelöscht "},
    {"ps_11", "Kunde wurde gelöscht "},
    {"ps_12", "Emailpfad für PDFs zuordnen "},
    {"ps_13", "Fehler Rechnungspeicherung: "},
    {"ps_14", "Fehler Rechnungsstorno: "},
    {"ps_15", "Datenbank wurde entleert"},
    {"ps_16", "Fehler autom. Sicherung: "},
    {"am_1", "Artikel wirklich löschen?"},
    {"am_2", "Artikelgruppe wirklich löschen?"},
    {"am_3", "Kunde wirklich löschen ?"},
    {"am_4", "Kundengruppe wirklich löschen ?"},
    {"am_5", "Storno-Generierung starten?"},
    {"am_6", "Wirklich alle Daten wie Artikel,Bons usw. löschen?"},
    {"am_7", "Diese Position wirklich löschen?"},
    {"ex_1", "Kundendaten für PDF nicht gefunden!"},
    {"ex_2", "Rechnung PDF nicht gefunden!"},
    {"ex_3", "Pfad für PDF Ablage nicht gefunden!"},
    {"ex_4", "Rechnungsnummer ermitteln gescheitert!"},
    {"ex_5", "Artikel nicht vorhanden!Transaktion wird abgebrochen  "},
    {"ex_6", "Rechnungsnummer ermitteln gescheitert!"},
    {"ex_7", "keine Daten für Rechnung gefunden"},
    {"ex_8", "Rechnungsnummer ermitteln gescheitert!"},
    {"gr_artikeln_re_artikel", "Artikel"},
    {"gr_artikeln_re_name", "Name"},
    {"gr_kunden_re_kunde", "Kunde"},
    {"gr_kunden_re_name", "Name"},
    {"gr_artikelpositionen_re_artikel", "Artikel"},
    {"gr_artikelpositionen_re_bezeichnung", "Bezeichnung"},
    {"gr_artikelpositionen_re_menge", "Menge"},
    {"gr_artikelpositionen_re_eh", "EH"},
    {"gr_artikelpositionen_re_preis", "Preis"},
    {"gr_artikelpositionen_re_rabatt", "Rabatt"},
    {"gr_artikelpositionen_re_gesamt", "Gesamt"},
    {"gr_artikelpositionen_re_text", "Text"},
    {"gr_rechnungen_datum", "Datum"},
    {"gr_rechnungen_rechnungsnummer", "Rech.Nr."},
    {"gr_rechnungen_kunde", "Kunde"},
    {"gr_rechnungen_kundenname", "Kundenname"},
    {"gr_rechnungen_rechnungsbetrag", "Re.betrag"},
    {"gr_rechnungen_hinweis", "Hinweis"},
    {"gr_artikeln_artikelgruppe", "AGR"},
    {"gr_artikeln_artikel", "Artikel"},
    {"gr_artikeln_name", "Name"},
    {"gr_gruppen_artikelgruppe", "Artikelgruppe"},
    {"gr_gruppen_name", "Name"},
    {"gr_gruppenk_kundengruppe", "Kundengruppe"},
    {"gr_gruppenk_name", "Name"},
    {"gr_kunden_kundengruppe", "KGR"},
    {"gr_kunden_kundennummer", "Kunde Nr."},
    {"gr_kunden_name1", "Kundenname 1"},
    {"gr_kunden_name2", "Kundenname 2"},
    {"gr_kunden_plz", "PLZ"},
    {"gr_kunden_ort", "Ort"},
    {"gr_kunden_strassehausnummer", "Strasse_Hnr"},
    {"gr_kunden_telefon", "Telefon Firma"},
    {"gr_kunden_email", "EMail"},
    {"gr_rechnungenk_datum", "Datum"},
    {"gr_rechnungenk_rechnungsnummer", "Rech.Nr."},
    {"gr_rechnungenk_rechnungsbetrag", "Re.betrag"},
    {"gr_rechnungenk_hinweis", "Hinweis"},
    {"lbl_main", "TORVANEX"},
    {"lbl_texteerfassen", "Texte erfassen"},
    {"lbl_artikelstammdaten", "Artikelstammdaten"},
    {"lbl_kundenstammdaten", "Kundenstammdaten"},
    {"lbl_datenbankinitialisieren", "Datenbank leeren"},
    {"rlbl_artikel", "Artikel NR"},
    {"rlbl_artikelname", "Artikelbezeichnung"},
    {"rlbl_bearbeiter2_re", "Bearbeiter:"},
    {"rlbl_betrag", "Betrag"},
    {"rlbl_datum", "Datum:"},
    {"rlbl_einheit", "EH"},
    {"rlbl_email", "Email:"},
    {"rlbl_gesamtbetrag", "Gesamtbetrag"},
    {"rlbl_kunde", "Kunden Nr.:"},
    {"rlbl_kundendaten", "Kundendaten"},
    {"rlbl_lzr", "Leistungszeitraum:"},
    {"rlbl_menge", "Menge"},
    {"rlbl_mwst", "MWST"},
    {"rlbl_mwst_a", "MWST A"},
    {"rlbl_mwst_b", "MWST B"},
    {"rlbl_mwst_c", "MWST C"},
    {"rlbl_mwst_d", "MWST D"},
    {"rlbl_netto", "Netto "},
    {"rlbl_netto_a", "Netto"},
    {"rlbl_netto_b", "Netto"},
    {"rlbl_netto_c", "Netto"},
    {"rlbl_netto_d", "Netto"},
    {"rlbl_preis", "Preis"},
    {"rlbl_rabatt", "Rabatt"},
    {"rlbl_rechnungsdatum", "Rechnungsdatum:"},
    {"rlbl_rechnungsnummer", "Rechnung Nr."},
    {"rlbl_seite", "Seite"},
    {"rlbl_leistungsdatum", "Leistungsdatum:"},
    {"rlbl_uebertrag_kopf", "Übertrag"},
    {"rlbl_uebertrag_fuss", "Übertrag"},
    {"rlbl_seite_folge", "Seite %1 von %2"},
    {"rlbl_seite_fuss", "Seite %1 von %2"},
    {"rlbl_telefon", "Telefon:"},
    {"rlbl_uid", "Kunden UID:"},
    // documents after the commit: what did not go out, and why
    {"zu_1", "Rechnung Nr. %1 wurde gespeichert, aber nicht gedruckt: %2"},
    {"zu_8", "Sie kann in der Übersicht erneut gedruckt werden."},
    {"zu_2", "Rechnung Nr. %1 wurde gespeichert, aber nicht gemailt: %2"},
    {"zu_9", "Sie kann in der Übersicht erneut gemailt werden."},
    {"zu_3", "Das E-Mail-Programm konnte nicht gestartet werden (%1)."},
    {"zu_4", "Das E-Mail-Programm meldete einen Fehler (Code %1)."},
    {"zu_5", "Auf diesem Rechner ist kein E-Mail-Programm eingerichtet."},
    {"zu_6", "Die E-Mail-Adresse des Kunden ist ungültig: %1"},
    {"zu_7", "Die PDF-Datei liegt unter %1."},
    {"zu_10", "Es wurde nichts gelöscht: %1"},
    {"kw_1", "Kennwort der Datenbank"},
    {"kw_2", "Die Datenbank ist mit einem eigenen Kennwort geschützt. Bitte geben Sie es ein."},
    {"kw_3", "Das Kennwort ist falsch."},
    {"kw_4", "Neues Kennwort (mindestens %1 Zeichen)"},
    {"kw_5", "Kennwort wiederholen"},
    {"kw_6", "Das Kennwort muss mindestens %1 Zeichen haben."},
    {"kw_7", "Die beiden Kennwörter stimmen nicht überein."},
    {"kw_8", "Kennwort im Schlüsselbund speichern"},
    {"kw_9", "Bisheriges Kennwort"},
    {"kw_10", "Das Kennwort der Datenbank wurde geändert."},
    {"kw_11", "Das Kennwort konnte nicht geändert werden, es gilt weiter das bisherige: %1"},
    {"kw_12", "Wählen Sie ein neues Kennwort für die Datenbank. Sicherungen öffnen weiter mit dem Kennwort, "
              "das bei ihrer Erstellung galt."},
    {"kw_13", "Das Kennwort konnte nicht im Schlüsselbund gespeichert werden (%1); es wird bei jedem Start "
              "abgefragt."},
    {"kw_14", "Abbrechen"},
    {"kw_20", "TORVANEX einrichten"},
    {"kw_21", "Willkommen! Für eine gültige Rechnung braucht TORVANEX die Angaben Ihres Unternehmens, und "
              "ein Kennwort schützt Ihre Datenbank."},
    {"kw_22", "Firmenname"},
    {"kw_23", "Straße und Hausnummer"},
    {"kw_24", "PLZ"},
    {"kw_25", "Ort"},
    {"kw_26", "Land"},
    {"kw_27", "UID-Nummer"},
    {"kw_28", "Steuernummer"},
    {"kw_29", "IBAN"},
    {"kw_30", "BIC"},
    {"kw_31", "Bitte füllen Sie aus: %1"},
    {"kw_32", "Bitte geben Sie die UID-Nummer oder die Steuernummer an."},
    {"kw_33", "Die IBAN ist ungültig."},
    {"kw_34", "Die Datenbank konnte nicht angelegt werden: %1"},
    {"kw_35", "Kennwort"},
    {"kw_36", "Ihr Unternehmen"},
    {"kw_58", "Verbindung hergestellt: %1"},
    {"kw_59", "Verbindung fehlgeschlagen: %1"},
    {"kw_60", "Kennwort für den Datenbankserver %1"},
    {"kw_61", "Ein anderer Arbeitsplatz hat diesen Datensatz inzwischen geändert. Ihre Eingaben bleiben "
              "stehen; bitte prüfen Sie die Werte und speichern Sie erneut."},
    // e-invoice output: what became of the PDF, and the XRechnung file
    {"eu_1", "Die PDF-Datei wurde ohne E-Rechnungsdaten (ZUGFeRD/Factur-X) abgelegt."},
    {"eu_2", "Die PDF-Datei wird ohne E-Rechnungsdaten (ZUGFeRD/Factur-X) an die E-Mail angehängt."},
    {"eu_3", "E-Rechnung nicht erstellt: "},
    {"eu_4", "XRechnung wurde gespeichert: "},
    {"eu_5", "Es wurde keine XRechnung geschrieben."},
    // e-invoice data: what is missing, texts of the document
    {"ei_1", "Keine E-Rechnung erstellt. Es fehlen diese Angaben:"},
    {"ei_2", "Name der Firma"},
    {"ei_3", "Straße der Firma"},
    {"ei_4", "PLZ der Firma"},
    {"ei_5", "Ort der Firma"},
    {"ei_6", "Land der Firma (ein Land der Länderliste)"},
    {"ei_7", "UID-Nummer der Firma"},
    {"ei_8", "Ansprechpartner der Firma"},
    {"ei_9", "Telefon der Firma"},
    {"ei_10", "E-Mail der Firma"},
    {"ei_11", "Gültige IBAN der Firma"},
    {"ei_12", "Name des Kunden"},
    {"ei_13", "Straße des Kunden"},
    {"ei_14", "PLZ des Kunden"},
    {"ei_15", "Ort des Kunden"},
    {"ei_16", "Land des Kunden (ein Land der Länderliste)"},
    {"ei_17", "UID-Nummer des Kunden (innergemeinschaftliche Lieferung)"},
    {"ei_18", "Käuferreferenz des Kunden (Leitweg-ID)"},
    {"ei_19", "MwSt-Klasse 1 bis 4 des Artikels "},
    {"ei_20", "Rechnung ohne MwSt für die innergemeinschaftliche Lieferung"},
    {"ei_21", "Steuerfrei"},
    {"ei_22", "Innergemeinschaftliche Lieferung, Steuerschuld geht auf den Leistungsempfänger über"},
    {"ei_23", "Zahlbar ohne Abzug bis "},
    {"ei_24", "Zahlbar sofort ohne Abzug"},
    {"ei_25", "Die E-Rechnung entspricht nicht dem XML-Schema und wurde nicht geschrieben:"},
    {"ei_26", "Rechnung nicht gefunden!"},
    {"ei_27", "Rabatt"},
    {"ei_28", "E-Rechnung konnte nicht geschrieben werden: "},
    {"ei_29", "PDF/A-Rechnung konnte nicht erstellt werden: "},
    {"ei_30", "Rechnungsdatum"},
    {"ei_31", "Währung als ISO-Code (z. B. EUR) in den Einstellungen"},
    // the interface: conversion errors of number and date fields (%1 = the text)
    {"ui_1", "'%1' ist kein gültiger Integerwert"},
    {"ui_2", "'%1' ist kein gültiger Gleitkommawert"},
    {"ui_3", "'%1' ist kein gültiges Datum"},
    // the capture's running totals and the status line after issuing
    {"ui_4", "Netto"},
    {"ui_5", "Gesamt"},
    {"ui_6", "Rechnung Nr. %1 gedruckt"},
    {"ui_7", "Rechnung Nr. %1 gemailt"},
    {"ui_8", "PDF-Datei abgelegt: %1"},
    // payment codes: the Swiss QR-bill's headings, the GiroCode caption, what is missing
    {"zt_1", "Empfangsschein"},
    {"zt_2", "Zahlteil"},
    {"zt_3", "Konto / Zahlbar an"},
    {"zt_4", "Referenz"},
    {"zt_5", "Zusätzliche Informationen"},
    {"zt_6", "Zahlbar durch"},
    {"zt_7", "Währung"},
    {"zt_8", "Betrag"},
    {"zt_9", "Annahmestelle"},
    {"zt_10", "Zahlen mit Code"},
    {"zt_11", "Rechnung Nr. %1 wurde ohne Zahlschein gedruckt. Es fehlen diese Angaben:"},
    {"zt_12", "Name der Firma"},
    {"zt_13", "PLZ der Firma"},
    {"zt_14", "Ort der Firma"},
    {"zt_15", "Land der Firma (ein Land der Länderliste)"},
    {"zt_16", "Name des Kunden"},
    {"zt_17", "PLZ des Kunden"},
    {"zt_18", "Ort des Kunden"},
    {"zt_19", "Land des Kunden (ein Land der Länderliste)"},
    {"zt_20",
     "Gültige IBAN der Firma (für CHF aus der Schweiz oder Liechtenstein, für EUR aus dem SEPA-Raum)"},
    {"zt_21", "Keine Zahlcodes auf Rechnungen: die Währung %1 ist weder EUR noch CHF."},
    // errors of the platform layer (data sets, reports, printing, mail, files)
    {"pf_1", "%1: Die Datenmenge ist geschlossen"},
    {"pf_2", "Die Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus"},
    {"pf_3", "Die Datenmenge hat weder eine SQL-Anweisung noch eine Tabelle"},
    {"pf_4", "Die Datenbankverbindung ist nicht geöffnet"},
    {"pf_5", "Feld '%1' nicht gefunden"},
    {"pf_6", "Feldindex %1 außerhalb des Bereichs"},
    {"pf_7", "'%1' liegt außerhalb des gültigen Bereichs für Feld '%2'"},
    {"pf_8", "Die Datenmenge kann nicht bearbeitet werden: keine Schlüsselfelder oder Tabelle bekannt"},
    {"pf_9", "Der Wert für das Feld '%1' ist zu lang: %2 Zeichen, erlaubt sind höchstens %3."},
    {"pf_10", "Der zu ändernde Datensatz wurde nicht gefunden; er wurde inzwischen geändert oder gelöscht."},
    {"pf_11", "Der zu ändernde Datensatz ist über die Schlüsselfelder nicht eindeutig (%1 Treffer)."},
    {"pf_12", "Der zu löschende Datensatz wurde nicht gefunden; er wurde inzwischen geändert oder gelöscht."},
    {"pf_13", "Der zu löschende Datensatz ist über die Schlüsselfelder nicht eindeutig (%1 Treffer)."},
    {"pf_14", "Die Datenmenge ist leer; es gibt keinen Datensatz zum Löschen"},
    {"pf_15", "Sortierung \"%1\": Feld '%2' nicht gefunden"},
    {"pf_16", "Suchen: %1 Felder, aber %2 Werte"},
    {"pf_17", "Datensatz nicht gefunden (ungültiges Lesezeichen)"},
    {"pf_18", "Ungültiger Filter \"%1\": %2 an Position %3"},
    {"pf_19", "Filter: Feld '%1' nicht gefunden"},
    {"pf_20", "Die verschlüsselte Kopie von %1 ist fehlerhaft."},
    {"pf_21", "Berichtslayout %1: %2: %3"},
    {"pf_22", "Berichtslayout %1 ist kein gültiges JSON: %2 (Zeichen %3)"},
    {"pf_23", "Berichtslayout %1 ist kein gültiges JSON-Objekt"},
    {"pf_24", "Berichtslayout %1: unbekanntes Format %2"},
    {"pf_25", "Berichtslayout nicht gefunden: %1"},
    {"pf_26", "Berichtslayout nicht lesbar: %1 (%2)"},
    {"pf_27", "Berichtslayout nicht schreibbar: %1 (%2)"},
    {"pf_28", "PDF-Datei kann nicht geschrieben werden: %1"},
    {"pf_29", "Bereich %1 liegt nicht im Band %2"},
    {"pf_30", "Berichtselement ohne Namen"},
    {"pf_31", "Berichtselement doppelt: %1"},
    {"pf_32", "Gruppenbänder entstehen mit addGroup: %1"},
    {"pf_33", "Band gibt es schon: %1"},
    {"pf_34", "Band doppelt: %1"},
    {"pf_35", "Gruppe doppelt: %1"},
    {"pf_36", "Berichtselement nicht gefunden: %1"},
    {"pf_37", "Berichtsbereich nicht gefunden: %1"},
    {"pf_38", "Berichtsband nicht gefunden: %1"},
    {"pf_39", "Berichtsgruppe nicht gefunden: %1"},
    {"pf_40", "Band doppelt: %1 / %2"},
    {"pf_41", "Der Bericht wird bereits erzeugt"},
    {"pf_42", "Temporärer Ordner für den Druck nicht anlegbar: %1"},
    {"pf_43", "QR-Code nicht erzeugbar (%1 Bytes): %2"},
    {"pf_44", "Das E-Mail-Programm meldete einen Fehler (%1)."},
    {"pf_45", "Ungültige E-Mail-Adresse: %1"},
    {"pf_46", "Das E-Mail-Programm konnte nicht gestartet werden (%1)."},
    {"pf_47", "CUPS ist nicht erreichbar (%1): %2"},
    {"pf_48", "Es ist kein Standarddrucker eingerichtet (%1)"},
    {"pf_49", "Der Drucker „%1“ ist nicht eingerichtet"},
    {"pf_50", "Druckdatei nicht gefunden: %1"},
    {"pf_51", "Der Drucker „%1“ hat den Auftrag abgelehnt: %2"},
    {"pf_52", "Unbekannter Fehler"},
    {"pf_53", "%1: PDF unvollständig (%2 Bytes)"},
    {"pf_54", "%1: PDF unvollständig (%2 Bytes, kein Dateiende)"},
    {"pf_55", "%1: nur %2 von %3 Bytes geschrieben"},
    // the database driver's messages, and the details of filter and layout errors
    {"pf_100", "Der PostgreSQL-Treiber von Qt (QPSQL) ist nicht installiert."},
    {"pf_101", "Der Datenbankserver %1:%2 (Datenbank %3) ist nicht erreichbar: %4"},
    {"pf_102", "Interner Fehler: Nummernsperre außerhalb einer Transaktion."},
    {"pf_103", "%1: die Datenbank wird gerade von einem anderen Programm benutzt"},
    {"pf_104", "Die Anweisung ist nicht vorbereitet"},
    {"pf_105", "Die Datenbank ist nicht geöffnet"},
    {"pf_106", "Die Anweisung kann nicht vorbereitet werden"},
    {"pf_107", "Nur eine Anweisung je Abfrage erlaubt"},
    {"pf_108", "Die Anweisung ist gescheitert"},
    {"pf_109", "Anzahl der Parameter stimmt nicht (%1 statt %2)"},
    {"pf_110", "Parameter kann nicht gebunden werden"},
    {"pf_111", "Lesen der Ergebniszeile gescheitert"},
    {"pf_112", "Die Datenbank %1 kann nicht geöffnet werden: %2"},
    {"pf_113", "kein Dateiname angegeben"},
    {"pf_114", "die Datei ist nicht vorhanden"},
    {"pf_115", "das ist keine Datei"},
    {"pf_116", "die Datei ist leer, also keine Datenbank"},
    {"pf_117", "die Datei ist schreibgeschützt oder nicht lesbar"},
    {"pf_118", "der Ordner %1 ist schreibgeschützt"},
    {"pf_119", "die Datei kann nur gelesen werden"},
    {"pf_120", "falsches Kennwort, oder die Datei ist keine Datenbank"},
    {"pf_121", "Transaktion kann nicht begonnen werden"},
    {"pf_122", "Transaktion kann nicht abgeschlossen werden"},
    {"pf_123", "Transaktion kann nicht zurückgesetzt werden"},
    {"pf_124", "Das Kennwort kann nicht geändert werden"},
    {"pf_130", "Zeichenkette ohne schließendes Anführungszeichen"},
    {"pf_131", "Datum ohne schließendes #"},
    {"pf_132", "ungültiges Datum"},
    {"pf_133", "Feldname ohne schließende Klammer"},
    {"pf_134", "ungültige Zahl"},
    {"pf_135", "unerwartetes Zeichen '%1'"},
    {"pf_136", "unerwartetes \"%1\""},
    {"pf_137", "der Filter ist zu tief verschachtelt (höchstens %1 Ebenen)"},
    {"pf_138", "fehlende schließende Klammer"},
    {"pf_139", "NULL erwartet"},
    {"pf_140", "LIKE erwartet"},
    {"pf_141", "Vergleich unvollständig"},
    {"pf_142", "Vergleichsoperator erwartet statt \"%1\""},
    {"pf_143", "Zahl erwartet"},
    {"pf_144", "Feldname oder Wert erwartet statt \"%1\""},
    {"pf_145", "Feldname oder Wert fehlt"},
    {"pf_150", "\"%1\" muss eine Zahl sein"},
    {"pf_151", "\"%1\" muss true oder false sein"},
    {"pf_152", "\"%1\" muss ein Text sein"},
    {"pf_153", "\"%1\": keine Farbe: %2"},
    {"pf_154", "\"shiftRelativeTo\": unbekannt: %1"},
    {"pf_155", "\"pages\": all, first, later, notLast, last oder none, nicht %1"},
    {"pf_156", "ein Bereich wechselt das Band nicht (%1)"},
    {"pf_157", "unbekanntes Band: %1"},
    {"pf_158", "unbekannter Bereich: %1"},
    {"pf_159", "\"font\" muss ein Objekt sein"},
    {"pf_160", "Schriftgröße muss größer als 0 sein"},
    {"pf_161", "\"alignment\": left, center, right oder justify, nicht %1"},
    {"pf_162", "\"systemVar\": unbekannt: %1"},
    {"pf_163", "\"pictureMode\": unbekannt: %1"},
    {"pf_164", "muss ein Objekt sein"},
    {"pf_165", "\"kind\": unbekannt: %1"},
    {"pf_166", "ein neues Element braucht ein bekanntes Band"},
    {"pf_167", "der Name ist schon vergeben"},
    {"pf_168", "muss ein Text sein"},
};

// Builds the label-to-caption hash on the first call and returns the same object on every later
// call. Every German lookup, and every reset() of a repository, reads from this one map.
const QHash<QString, QString> &vorgabenNachLabel()
{
    // A function-local static is initialised exactly once, and C++11 makes that first
    // initialisation thread-safe. The lambda fills a local hash so that the static can be const
    // from the start.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        // Goes through the table in order. QHash::insert replaces the value of a key already
        // present, so for a repeated label the later row wins.
        for (const Vorgabe &v : kVorgaben)
            m.insert(QString::fromLatin1(v.label), QString::fromUtf8(v.text));
        return m;
    }();
    return map;
}

} // namespace

// Fills the repository with the German captions before anything can read it. It then makes
// TvxError resolve its message keys through whatever repository frm_strings points to at the time
// a message is shown.
Tfrm_strings::Tfrm_strings(QObject *parent) : QObject(parent)
{
    // The object is named "frm_strings" so that it can be found by that objectName, like the other
    // windows whose components are looked up by name.
    setObjectName(QStringLiteral("frm_strings"));
    // Runs before the text lookup is installed, so every label already has its German caption when
    // the first error text is asked for.
    reset();
    // the layers below the repository raise errors by key; they are read in
    // whatever language is loaded when they are shown
    TvxError::setTextLookup([](const QString &label) {
        // The lambda captures nothing and reads the global at call time, so it does not depend on
        // which instance installed it. A known label gives its current, possibly translated,
        // caption. An unknown label gives an empty QString. Checking hasLabel first avoids
        // text()'s warning and its fallback of returning the label itself.
        if (frm_strings)
            return frm_strings->hasLabel(label) ? frm_strings->text(label) : QString();
        // With no repository set, the German default is used. An unknown label again gives an
        // empty QString, without a warning.
        return Tfrm_strings::germanDefault(label);
    });
}

// Returns the caption currently stored for the label: German after reset(), or whatever setText
// last put there. An unknown label logs a warning and comes back unchanged, so the screen shows
// the key rather than nothing. For example, text("sm_999") returns "sm_999".
QString Tfrm_strings::text(const QString &label) const
{
    // constFind reads the map without detaching it from the shared static data. This lets a
    // repository that has never been changed keep sharing storage with the built-in table.
    const auto it = m_captions.constFind(label);
    if (it != m_captions.constEnd())
        return it.value();
    qWarning("message repository: unknown label %s", qPrintable(label));
    return label;
}

// Overwrites the caption of a label that already exists. An unknown label is refused with a
// warning, so input such as a language file can never add labels. An empty caption is accepted and
// stored as empty, which is not the same as the German default.
void Tfrm_strings::setText(const QString &label, const QString &caption)
{
    // Looking up with the non-const find detaches m_captions from the static map on the first
    // write. Because of this, the built-in defaults stay untouched and reset() can bring them
    // back.
    auto it = m_captions.find(label);
    if (it == m_captions.end()) {
        qWarning("message repository: refusing unknown label %s", qPrintable(label));
        return;
    }
    // Writing through the iterator replaces the value without a second hash lookup.
    it.value() = caption;
}

// Is true for exactly the labels of the built-in table, because reset() copies all of them and
// setText never adds one. It does not say whether the caption has been translated.
bool Tfrm_strings::hasLabel(const QString &label) const { return m_captions.contains(label); }

// Returns the labels in table order, not the unordered hash order, whatever captions are loaded.
// The first one is "sko_1".
QStringList Tfrm_strings::labels() const { return defaultLabels(); }

// A static function that needs no instance. An unknown label gives an empty QString with no
// warning, unlike text() and txt(), which return the label itself.
QString Tfrm_strings::germanDefault(const QString &label) { return vorgabenNachLabel().value(label); }

// Builds a new list on every call by walking the table in its declared order. The order of the
// repository's pages is kept.
QStringList Tfrm_strings::defaultLabels()
{
    QStringList l;
    // std::size gives the number of rows of the array at compile time. The cast to int matches
    // QStringList::reserve, so the list is allocated once.
    l.reserve(int(std::size(kVorgaben)));
    for (const Vorgabe &v : kVorgaben)
        l << QString::fromLatin1(v.label);
    return l;
}

// Replaces every caption, including any a language load has set, with the German defaults. Thanks
// to Qt's implicit sharing, the assignment only shares the static map's data until the next
// setText copies it.
void Tfrm_strings::reset() { m_captions = vorgabenNachLabel(); }

// Once frm_strings is set, returns the same as text(), that is the captions of the language last
// loaded. Before that, it returns the built-in German text. For example, txt("sk_16") gives
// "Rechnung Nr. " before any repository exists. In both cases an unknown label logs a warning and
// is returned as it was.
QString txt(const QString &label)
{
    if (frm_strings)
        return frm_strings->text(label);
    // Binding a reference to the static map avoids copying the hash on each call. The map is built
    // here if nothing has asked for it yet.
    const auto &m = vorgabenNachLabel();
    const auto it = m.constFind(label);
    if (it != m.constEnd())
        return it.value();
    qWarning("message repository: unknown label %s", qPrintable(label));
    return label;
}

// An overload for string literals such as txt("sm_5"). The literal is decoded as Latin-1, the same
// way as the table's labels, so plain ASCII labels match exactly.
QString txt(const char *label) { return txt(QString::fromLatin1(label)); }
