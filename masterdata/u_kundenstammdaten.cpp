/*
 * Customer master-data window built on TStammfenster. This file supplies the kKunden description,
 * the customer page and its extra tabs, the field bindings, the defaults for new rows, the search
 * filter and the next customer number. It also adds a page listing the current customer's issued
 * invoices through qry_rechnungen_uebersicht. That query is reloaded from tbl_kunden's afterScroll
 * and when a page is shown, but only while the invoice page is current or the query is already
 * open. Leaving the page closes the query. The invoice preview passes company, period and number
 * to the injected TRechnungsanzeige.
 */
#include "masterdata/u_kundenstammdaten.h"

#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sicherung.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "capture/u_erfassung.h"
#include "data/u_dm_datenbank.h"
#include "data/u_gruppenliste.h"
#include "platform/widgets/screenfit.h"
#include "platform/core/clock.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/focuscolor.h"
#include "platform/widgets/guarded.h"
#include "platform/dataset/datagrid.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/fieldbinding.h"
#include "platform/sql/sqlutil.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

// Set by the constructor. The destructor clears it only while it still points at that instance.
Tfrm_kundenstammdaten *frm_kundenstammdaten = nullptr;

// Customer numbers are counted per company. With no customers the MAX is NULL, which neueNummer
// turns into 1.
const QString Tfrm_kundenstammdaten::SQL_qry_letzte_kundennummer =
    QStringLiteral("select MAX(Kunde) as Letzter_Kunde from Kundenstamm where Firma =:pfirma");
// One row per invoice. The grouping uses the invoice's header columns, and MAX reduces the amount,
// due-date and payment columns over its positions. Only numbered invoices (Rechnung_nr <> 0) with
// Status of at least 50 are listed, with the latest period and number first.
const QString Tfrm_kundenstammdaten::SQL_qry_rechnungen_uebersicht = QStringLiteral(
    "select Firma, Rechnungsdatum, Periode_re, Rechnung_nr, Kunde, Name_EKU, Status, ZahlungsStatus, Hinweis,"
    " FarbMarkierung, MAX(ZahlungBis) as ZahlungBis, MAX(Rechnungsbetrag) as Rechnungsbetrag,"
    " MAX(Rechnungsbetrag_Bezahlt) as Rechnungsbetrag_Bezahlt, MAX(BezahltAm) as BezahltAm\n"
    "from Artikelpositionen\n"
    "where Firma = :Firma and Kunde = :Kunde and Rechnung_nr <> 0 and Status >= 50\n"
    "group by Firma, Rechnungsdatum, Periode_re, Rechnung_nr, Kunde, Name_EKU, Status, ZahlungsStatus, "
    "Hinweis,"
    " FarbMarkierung\n"
    "order by Firma, Periode_re desc, Rechnung_nr desc");

namespace {
// Positional initialisation: entries must keep the order of TStammBeschreibung's members. The
// count statement near the end uses the same conditions as SQL_qry_rechnungen_uebersicht, so it
// counts the positions that the invoice page would list for a customer.
const TStammBeschreibung kKunden = {
    "Tfrm_kundenstammdaten",
    "frm_kundenstammdaten",
    "KUNDENSTAMMDATEN",
    "Kundenstamm",
    QSize(835, 667),
    QSize(760, 600),
    185,
    361,
    118,
    "Kundenstamm",
    "select * from Kundenstamm order by Firma, Kunde desc",
    "Kunde",
    "",
    "Kundengruppen",
    "Kundengruppe",
    "Name_KG",
    "select MAX(Kundengruppe) as Letzte_Kundengruppe from Kundengruppen",
    "select count(*) from Artikelpositionen where Firma = :Firma and Kunde = :Kunde"
    " and Rechnung_nr <> 0 and Status >= 50",
    "tbl_kunden",
    "tbl_kundengruppen",
    "mt_kundengruppen",
    "gr_kunden",
    "pc_kunden",
    {"l_22", "Suchbegriff eingeben"},
    {"l_23", "Kundengr. wählen"},
    "btn_allekunden",
    "ts_kunden",
    "Kundendaten",
    "ts_kundengruppen",
    "Kundengruppen",
    "ed_kundengruppe_nr",
    "ed_name_kg",
    {"l_20", "Kundengruppe Nr."},
    {"l_21", "Name"},
    {"l_24", "Kundengruppenummer automatisch vergeben"},
    "neuer Kunde",
    "Kunde löschen",
    "Kunde übergeben",
    "ps_11",
    "ps_10",
    "gr_gruppenk_kundengruppe",
    "gr_gruppenk_name",
    "sk_13",
    "sk_14",
    "sm_4",
    "am_4",
    "am_3",
    "sm_56",
    false,
    false,
};
} // namespace

Tfrm_kundenstammdaten::Tfrm_kundenstammdaten(const TEinstellungen &einstellungen, TRechnungsanzeige &anzeige,
                                             QWidget *parent)
    : TStammfenster(kKunden, parent), m_einstellungen(einstellungen), m_anzeige(anzeige)
{
    frm_kundenstammdaten = this;
    // Must exist before bauenRechnungenSeite runs, because that method hands it to gr_rechnungen.
    qry_rechnungen_uebersicht = new Dataset({}, this);
    qry_rechnungen_uebersicht->setObjectName(QStringLiteral("qry_rechnungen_uebersicht"));
    qry_rechnungen_uebersicht->setSql(SQL_qry_rechnungen_uebersicht);
    // Each move in the customer table refreshes the invoice list. rechnungenNachfuehren itself
    // decides whether that costs a query.
    tbl_kunden->afterScroll = [this](Dataset &) { rechnungenNachfuehren(); };

    aufbauen({QStringLiteral("me_anmerkung")});
    m_nummernfeld = ed_kunde;
    m_startfeld = m_neuFeld = ed_name_ku;
    // the copy button waits for F2
    m_tasten->tasten.insert(Qt::Key_F2, [this] { nav_datensatz->setKopierenSichtbar(true); });
    connect(btn_uebergeben, &QPushButton::clicked, this,
            [this] { guarded([this] { btn_uebergebenClick(); }); });
    connect(btn_email, &QPushButton::clicked, this, [this] { guarded([this] { btn_emailClick(); }); });
    connect(btn_homepage, &QPushButton::clicked, this, [this] { guarded([this] { btn_homepageClick(); }); });
    connect(btn_rechnung_vorschau, &QPushButton::clicked, this,
            [this] { guarded([this] { btn_rechnung_vorschauClick(); }); });
}

Tfrm_kundenstammdaten::~Tfrm_kundenstammdaten()
{
    // The check keeps a newer instance's registration from being wiped when an older one is
    // destroyed.
    if (frm_kundenstammdaten == this)
        frm_kundenstammdaten = nullptr;
}

// ---- construction ------------------------------------------------------------------

QWidget *Tfrm_kundenstammdaten::datenseiteBauen()
{
    auto *seite = benannt(new QWidget, "ts_kunden");
    QGridLayout *g = feldraster(seite, 8, 12, 5);
    ed_kunde = feld("ed_kunde", seite, clMoneyGreen);
    ed_kunde->setMaximumWidth(90);
    ed_name_ku = feld("ed_name_ku", seite, clMoneyGreen);
    ed_zusatzname_ku = feld("ed_zusatzname_ku", seite, clMoneyGreen);
    ed_strasse_hnr = feld("ed_strasse_hnr", seite);
    cb_land = benannt(new QComboBox(seite), "cb_land");
    // Editable with NoInsert, so any country text can be typed without adding it to the list
    // loaded from the settings.
    cb_land->setEditable(true);
    cb_land->setInsertPolicy(QComboBox::NoInsert);
    cb_land->setFixedWidth(88);
    ed_plz = feld("ed_plz", seite);
    ed_plz->setFixedWidth(46);
    ed_ort = feld("ed_ort", seite);
    ed_ort->setMinimumWidth(80);
    cb_gruppe = benannt(new QComboBox(seite), "cb_kundengruppe");
    cb_gruppe->setMaxVisibleItems(8);
    ed_suchbegriff = feld("ed_suchbegriff", seite, clSkyBlue);
    cb_markierung = benannt(new QComboBox(seite), "cb_markierung");
    cb_markierung->setFixedWidth(70);
    ed_telefonprivat = feld("ed_telefonprivat", seite, clInfoBk);
    ed_telefonfirma = feld("ed_telefonfirma", seite, clInfoBk);
    ed_mobiltelefon = feld("ed_mobiltelefon", seite, clInfoBk);
    ed_faxnummer = feld("ed_faxnummer", seite, clInfoBk);
    ed_email1 = feld("ed_email1", seite);
    btn_email = benannt(new QPushButton(seite), "btn_email");
    btn_email->setIcon(
        QIcon::fromTheme(QStringLiteral("mail-send"), style()->standardIcon(QStyle::SP_ArrowRight)));
    btn_email->setToolTip(QStringLiteral("mailto:"));
    btn_email->setFixedSize(26, 24);
    btn_email->setFocusPolicy(Qt::ClickFocus);
    ed_homepage = feld("ed_homepage", seite);
    btn_homepage = benannt(new QPushButton(seite), "btn_homepage");
    btn_homepage->setIcon(QIcon::fromTheme(QStringLiteral("internet-web-browser"),
                                           style()->standardIcon(QStyle::SP_DirLinkIcon)));
    btn_homepage->setFixedSize(26, 24);
    btn_homepage->setFocusPolicy(Qt::ClickFocus);
    cb_sichtbar = benannt(new QCheckBox(QStringLiteral("Sichtbar"), seite), "cb_sichtbar");

    // Left half: labels in column 0, fields in column 1, rows 0 to 7. The right half restarts at
    // row 0 in columns 2 to 4. Phone fields span columns 3 and 4, while e-mail and homepage leave
    // column 4 to their buttons.
    int r = 0;
    g->addWidget(beschriftung("l_1", "Kunde Nr.", ed_kunde, seite), r, 0);
    g->addWidget(ed_kunde, r++, 1, Qt::AlignLeft);
    g->addWidget(beschriftung("l_2", "Kundenname 1", ed_name_ku, seite), r, 0);
    g->addWidget(ed_name_ku, r++, 1);
    g->addWidget(beschriftung("l_3", "Kundenname 2", ed_zusatzname_ku, seite), r, 0);
    g->addWidget(ed_zusatzname_ku, r++, 1);
    g->addWidget(beschriftung("l_4", "Straße/Haus Nr.", ed_strasse_hnr, seite), r, 0);
    g->addWidget(ed_strasse_hnr, r++, 1);
    auto *ort = new QHBoxLayout;
    ort->setSpacing(4);
    ort->addWidget(cb_land);
    ort->addWidget(ed_plz);
    ort->addWidget(ed_ort, 1);
    g->addWidget(beschriftung("l_5", "Land-PLZ/Ort", cb_land, seite), r, 0);
    g->addLayout(ort, r++, 1);
    g->addWidget(beschriftung("l_6", "Kundengruppe", cb_gruppe, seite), r, 0);
    g->addWidget(cb_gruppe, r++, 1);
    g->addWidget(beschriftung("l_7", "Suchbegriff", ed_suchbegriff, seite), r, 0);
    g->addWidget(ed_suchbegriff, r++, 1);
    auto *mark = new QHBoxLayout;
    mark->addWidget(cb_markierung);
    mark->addStretch(1);
    mark->addWidget(cb_sichtbar);
    g->addWidget(beschriftung("l_8", "Markierung", cb_markierung, seite), r, 0);
    g->addLayout(mark, r++, 1);

    r = 0;
    g->addWidget(beschriftung("l_9", "Telefon", ed_telefonprivat, seite), r, 2);
    g->addWidget(ed_telefonprivat, r++, 3, 1, 2);
    g->addWidget(beschriftung("l_10", "Telefon 2", ed_telefonfirma, seite), r, 2);
    g->addWidget(ed_telefonfirma, r++, 3, 1, 2);
    g->addWidget(beschriftung("l_11", "Mobil", ed_mobiltelefon, seite), r, 2);
    g->addWidget(ed_mobiltelefon, r++, 3, 1, 2);
    g->addWidget(beschriftung("l_12", "Fax", ed_faxnummer, seite), r, 2);
    g->addWidget(ed_faxnummer, r++, 3, 1, 2);
    g->addWidget(beschriftung("l_13", "EMail ", ed_email1, seite), r, 2);
    g->addWidget(ed_email1, r, 3);
    g->addWidget(btn_email, r++, 4);
    g->addWidget(beschriftung("l_14", "Homepage", ed_homepage, seite), r, 2);
    g->addWidget(ed_homepage, r, 3);
    g->addWidget(btn_homepage, r++, 4);
    // The 5:2 stretch gives the name and address column most of the extra width.
    g->setColumnStretch(1, 5);
    g->setColumnStretch(3, 2);
    for (QWidget *t :
         {ed_telefonprivat, ed_telefonfirma, ed_mobiltelefon, ed_faxnummer, ed_email1, ed_homepage})
        t->setMinimumWidth(96);
    g->setColumnMinimumWidth(2, 60);
    // Row 8 lies below the last used row (7), so its stretch takes the spare height and keeps the
    // fields at the top.
    g->setRowStretch(8, 1);

    zusatzseiten(seite, 210);
    {
        auto *z = zusatzseite<QGridLayout>(ts_zusaetzliches, "ts_zusaetzliches");
        cb_mwst = benannt(new QCheckBox(QStringLiteral("MWST"), ts_zusaetzliches), "cb_mwst");
        ed_steuernummer = feld("ed_steuernummer", ts_zusaetzliches);
        ed_uidnummer = feld("ed_uidnummer", ts_zusaetzliches);
        ed_kaeuferreferenz = feld("ed_kaeuferreferenz", ts_zusaetzliches);
        ed_kaeuferreferenz->setMaxLength(100);
        me_anmerkung = benannt(new QPlainTextEdit(ts_zusaetzliches), "me_anmerkung");
        // Tab moves focus out of the memo instead of inserting a tab character.
        me_anmerkung->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        me_anmerkung->setTabChangesFocus(true);
        OhneFokusfarbe(me_anmerkung);
        z->addWidget(cb_mwst, 0, 0, 1, 2);
        z->addWidget(beschriftung("l_15", "Steuer Nr.", ed_steuernummer, ts_zusaetzliches), 1, 0);
        z->addWidget(ed_steuernummer, 1, 1);
        z->addWidget(beschriftung("l_16", "UID Nr.", ed_uidnummer, ts_zusaetzliches), 2, 0);
        z->addWidget(ed_uidnummer, 2, 1);
        // the label is longer than the page is wide: it stands above its field
        z->addWidget(
            beschriftung("l_25", "Käuferreferenz / Leitweg-ID", ed_kaeuferreferenz, ts_zusaetzliches), 3, 0,
            1, 2);
        // The field sits on its own row under its label, spanning both columns.
        z->addWidget(ed_kaeuferreferenz, 4, 0, 1, 2);
        z->addWidget(beschriftung("l_17", "Anmerkung", me_anmerkung, ts_zusaetzliches), 5, 0, 1, 2);
        z->addWidget(me_anmerkung, 6, 0, 1, 2);
        z->setRowStretch(6, 1);
    }
    {
        QGridLayout *z = sonstigesSeite(86);
        ed_anlagedatum = datumsfeld("ed_anlagedatum", ts_sonstiges);
        ed_benutzerdatum = datumsfeld("ed_benutzerdatum", ts_sonstiges);
        // The date fields use rows 5 and 6, and the stretch on row 7 keeps them at the top.
        z->addWidget(beschriftung("l_18", "Anlagedatum", ed_anlagedatum, ts_sonstiges), 5, 0);
        z->addWidget(ed_anlagedatum, 5, 1);
        z->addWidget(beschriftung("l_19", "Änderungsdatum", ed_benutzerdatum, ts_sonstiges), 6, 0);
        z->addWidget(ed_benutzerdatum, 6, 1);
        z->setRowStretch(7, 1);
    }
    pc_zusatz->addTab(ts_zusaetzliches, QStringLiteral("Zusätzliches"));
    pc_zusatz->addTab(ts_sonstiges, QStringLiteral("Sonstiges"));
    return seite;
}

void Tfrm_kundenstammdaten::seitenErgaenzen()
{
    ts_rechnungen = bauenRechnungenSeite();
    // The invoice page is one more tab in pc_seiten, which andereSeiteGezeigt and
    // rechnungenNachfuehren compare against.
    pc_seiten->addTab(ts_rechnungen, style()->standardIcon(QStyle::SP_FileIcon),
                      QStringLiteral("Rechnungen"));
}

QWidget *Tfrm_kundenstammdaten::bauenRechnungenSeite()
{
    auto *seite = benannt(new QWidget, "ts_rechnungen");
    auto *h = new QHBoxLayout(seite);
    h->setContentsMargins(8, 8, 8, 8);
    h->setSpacing(8);
    auto *knopfspalte = new QVBoxLayout;
    btn_rechnung_vorschau =
        knopf("btn_rechnung_vorschau", "Rechnung Vorschau", QStyle::SP_FileDialogContentsView, seite);
    btn_rechnung_vorschau->setMinimumSize(140, 40);
    knopfspalte->addWidget(btn_rechnung_vorschau);
    knopfspalte->addStretch(1);
    h->addLayout(knopfspalte);
    pc_rechnungen = benannt(new QTabWidget(seite), "pc_rechnungen");
    ts_artikelpositionen = benannt(new QWidget, "ts_artikelpositionen");
    auto *rv = new QVBoxLayout(ts_artikelpositionen);
    rv->setContentsMargins(2, 2, 2, 2);
    gr_rechnungen = benannt(new DataGrid(ts_artikelpositionen), "gr_rechnungen");
    rv->addWidget(gr_rechnungen);
    pc_rechnungen->addTab(ts_artikelpositionen, QStringLiteral("Rechnungen"));
    h->addWidget(pc_rechnungen, 1);
    // Each column entry gives the field, caption, display format and width. The first column,
    // FarbMarkierung, gets its own painter below.
    gr_rechnungen->setDataset(
        qry_rechnungen_uebersicht,
        {{"FarbMarkierung", "M", {}, 26},
         {"Rechnungsdatum", txt("gr_rechnungenk_datum"), "dd.mm.yyyy", 90},
         {"Rechnung_nr", txt("gr_rechnungenk_rechnungsnummer"), {}, 80},
         {"Rechnungsbetrag", txt("gr_rechnungenk_rechnungsbetrag"), ",0.00;-,0.00", 100},
         {"Hinweis", txt("gr_rechnungenk_hinweis"), {}, 250}});
    gr_rechnungen->setCellPainter(0, AufzaehlungsMaler());
    gr_rechnungen->horizontalHeader()->setStretchLastSection(true);
    gr_rechnungen->verticalHeader()->setVisible(false);
    return seite;
}

void Tfrm_kundenstammdaten::datengitterEinrichten()
{
    gr_kunden->setDataset(tbl_kunden, {{"Markierung", "M", {}, 26},
                                       {"Kundengruppe", txt("gr_kunden_kundengruppe"), {}, 40},
                                       {"Kunde", txt("gr_kunden_kundennummer"), {}, 70},
                                       {"Name_KU", txt("gr_kunden_name1"), {}, 170},
                                       {"Zusatzname_KU", txt("gr_kunden_name2"), {}, 130},
                                       {"PLZ", txt("gr_kunden_plz"), {}, 50},
                                       {"Ort", txt("gr_kunden_ort"), {}, 110},
                                       {"Strasse_Hnr", txt("gr_kunden_strassehausnummer"), {}, 140},
                                       {"TelefonPrivat", txt("gr_kunden_telefon"), {}, 100},
                                       {"EMail1", txt("gr_kunden_email"), {}, 150}});
}

void Tfrm_kundenstammdaten::bindenEigene()
{
    Dataset *k = tbl_kunden;
    new LineEditBinding(k, QStringLiteral("Kunde"), ed_kunde);
    new LineEditBinding(k, QStringLiteral("Name_KU"), ed_name_ku);
    new LineEditBinding(k, QStringLiteral("Zusatzname_KU"), ed_zusatzname_ku);
    new LineEditBinding(k, QStringLiteral("Strasse_Hnr"), ed_strasse_hnr);
    // The Land binding is kept because vorOeffnen clears and refills cb_land and must then reload
    // it.
    m_landBindung = new ComboBoxBinding(k, QStringLiteral("Land"), cb_land);
    new LineEditBinding(k, QStringLiteral("PLZ"), ed_plz);
    new LineEditBinding(k, QStringLiteral("Ort"), ed_ort);
    new LineEditBinding(k, QStringLiteral("TelefonPrivat"), ed_telefonprivat);
    new LineEditBinding(k, QStringLiteral("TelefonFirma"), ed_telefonfirma);
    new LineEditBinding(k, QStringLiteral("MobilTelefon"), ed_mobiltelefon);
    new LineEditBinding(k, QStringLiteral("FaxNummer"), ed_faxnummer);
    new LineEditBinding(k, QStringLiteral("EMail1"), ed_email1);
    new LineEditBinding(k, QStringLiteral("Homepage"), ed_homepage);
    new CheckBoxBinding(k, QStringLiteral("MWST"), cb_mwst);
    new LineEditBinding(k, QStringLiteral("Steuernummer"), ed_steuernummer);
    new LineEditBinding(k, QStringLiteral("UIDNummer"), ed_uidnummer);
    new LineEditBinding(k, QStringLiteral("Kaeuferreferenz"), ed_kaeuferreferenz);
    new MemoBinding(k, QStringLiteral("Anmerkung"), me_anmerkung);
    suchbegriffAus(ed_name_ku, QStringLiteral("Name_KU"));
}

// ---- opening and pages -------------------------------------------------------------------------

QList<Dataset *> Tfrm_kundenstammdaten::weitereDatenmengen() const { return {qry_rechnungen_uebersicht}; }

void Tfrm_kundenstammdaten::vorOeffnen()
{
    // countries from the settings; any other text may be typed
    QStringList laender = m_einstellungen.laender;
    // Only trailing blank entries are dropped; blanks in the middle stay. For example, {"AT",
    // "DE", "", " "} becomes {"AT", "DE"}.
    while (!laender.isEmpty() && laender.last().trimmed().isEmpty())
        laender.removeLast();
    cb_land->clear();
    cb_land->addItems(laender);
    // Clearing the combo loses its shown value, so the binding reloads the current record's Land
    // into the new list.
    m_landBindung->reload();
    // Each opening starts the invoice tabs on the invoice list.
    pc_rechnungen->setCurrentWidget(ts_artikelpositionen);
}

// The capture's customer query when a capture exists, otherwise none.
Dataset *Tfrm_kundenstammdaten::picker() const { return erfassung ? erfassung->qry_kunden : nullptr; }

void Tfrm_kundenstammdaten::seiteVerlassen()
{
    // Closing the query here makes rechnungenNachfuehren skip reloads while another page is shown.
    // The close runs inside Ignorieren.
    Ignorieren([this] { qry_rechnungen_uebersicht->close(); });
}

// Reloads the invoices if the page just shown is the invoice page or the query is still open.
void Tfrm_kundenstammdaten::andereSeiteGezeigt() { rechnungenNachfuehren(); }

// ---- search ------------------------------------------------------------------------------------------

QString Tfrm_kundenstammdaten::Filtertext(int gruppe, const QString &suchtext, int firma)
{
    // The result is always limited to the company. The search is a prefix match on Suchbegriff:
    // the trimmed text plus %, quoted by sqlStringLiteral. For example, all groups with no text
    // gives Firma=2, group 3 with no text gives (Kundengruppe = 3) and (Firma=2), and group 3 with
    // " Mei " adds a like condition on the quoted text "Mei%".
    const QString F = QString::number(firma);
    const QString T = suchtext.trimmed();
    const QString Q = sqlStringLiteral(T + QLatin1Char('%'));
    if (gruppe == kAlleGruppen) {
        if (T.isEmpty())
            return QStringLiteral("Firma=") + F;
        return QStringLiteral("(Suchbegriff like ") + Q + QStringLiteral(")") + QStringLiteral(" and ")
               + QStringLiteral("(") + QStringLiteral("Firma=") + F + QStringLiteral(")");
    }
    const QString G = QString::number(gruppe);
    if (T.isEmpty())
        return QStringLiteral("(Kundengruppe = ") + G + QStringLiteral(") and ") + QStringLiteral("(")
               + QStringLiteral("Firma=") + F + QStringLiteral(")");
    return QStringLiteral("(Kundengruppe = ") + G + QStringLiteral(") and ")
           + QStringLiteral("(Suchbegriff like ") + Q + QStringLiteral(")") + QStringLiteral(" and ")
           + QStringLiteral("(") + QStringLiteral("Firma=") + F + QStringLiteral(")");
}

QString Tfrm_kundenstammdaten::filter(int gruppe, const QString &suchtext) const
{
    // The search always uses the company that is current at call time.
    return Filtertext(gruppe, suchtext, AktuelleFirma);
}

// ---- records
// ------------------------------------------------------------------------------------------------

void Tfrm_kundenstammdaten::neueZeile(Dataset &ds)
{
    // Fields the dataset lacks are skipped, so the defaults can be applied to datasets without all
    // these columns.
    const auto setze = [&ds](const char *feld, const QVariant &wert) {
        if (ds.hasField(QString::fromLatin1(feld)))
            ds.setValue(QString::fromLatin1(feld), wert);
    };
    setze("Firma", AktuelleFirma);
    // The group is taken from the current row of the group table. When that table is closed or
    // empty, the new customer's group is left unset.
    if (tbl_gruppen->isOpen() && !tbl_gruppen->isEmpty())
        setze("Kundengruppe", tbl_gruppen->value(QStringLiteral("Kundengruppe")));
    setze("Kunde", -1);
    setze("Preisliste", 1);
    setze("Rabatt", 0.0);
    setze("Zahlschein", 0);
    setze("Skonto", 1);
    setze("Mahnung", 1);
    setze("MWST", 1);
    setze("InnerGemLieferung", 0);
    setze("Skontotage", 0);
    setze("Skontoprozent", 0.0);
    setze("Nettotage", 0);
    setze("Markierung", 0);
    setze("Uebersetzung", 0);
    setze("Bruttobetraganzeigen", 0);
    setze("Sichtbar", 1);
    setze("Anlagedatum", Clock::now());
    // These text fields start as empty strings rather than staying unset.
    for (const char *f :
         {"Land", "Suchbegriff", "Zusatzname_KU", "BenutzerSession", "Sonstiges1", "Sonstiges2", "Sonstiges3",
          "Sonstiges4", "Sonstiges5", "Homepage", "EMail1", "EMail2"})
        setze(f, QString());
}

void Tfrm_kundenstammdaten::neueNummer()
{
    // The next number is the company's highest plus one. For example, 1041 gives 1042.
    QSqlQuery q = prepareQuery(tbl_kunden->database(), SQL_qry_letzte_kundennummer);
    q.bindValue(QStringLiteral(":pfirma"), AktuelleFirma);
    execQuery(q);
    if (q.next())
        tbl_kunden->setValue(QStringLiteral("Kunde"), q.value(0).toInt() + 1); // NULL reads as 0
    // Ends the query and frees its result.
    q.finish();
}

// ---- hand-over and links -------------------------------------------------------------------------

void Tfrm_kundenstammdaten::Ansteuern(const QString &kunde)
{
    // Does nothing when the table is closed or the text is not an integer. " 17 " is trimmed to 17
    // and located.
    Ignorieren([&] {
        if (!tbl_kunden->isOpen())
            return;
        bool ok = false;
        const int nummer = kunde.trimmed().toInt(&ok);
        if (ok)
            tbl_kunden->locate(QStringLiteral("Kunde"), nummer);
    });
}

void Tfrm_kundenstammdaten::btn_uebergebenClick()
{
    if (!tbl_kunden->isOpen()) {
        Dialogs::instance().message(txt("sm_5"));
        return;
    }
    if (tbl_kunden->isEmpty()) {
        Dialogs::instance().message(txt("sm_6"));
        return;
    }
    // A pending edit is posted first, so the capture receives the stored number and name.
    if (bearbeitet(tbl_kunden))
        tbl_kunden->post();
    const QString kunde = tbl_kunden->asString(QStringLiteral("Kunde"));
    const QString name = tbl_kunden->asString(QStringLiteral("Name_KU"));
    // a running capture keeps its customer and says so; the window stays open then
    if (erfassung && !erfassung->KundeUebernehmen(kunde, name))
        return;
    // Focus goes back to the capture's customer field only after this window has closed.
    close();
    if (erfassung && erfassung->ed_kunde_re) {
        erfassung->ed_kunde_re->window()->activateWindow();
        erfassung->ed_kunde_re->setFocus();
    }
}

void Tfrm_kundenstammdaten::btn_emailClick()
{
    if (!tbl_kunden->isOpen() || tbl_kunden->isEmpty())
        return;
    // Nothing happens when the address is empty after trimming; otherwise a mailto URL is opened.
    const QString adresse = tbl_kunden->asString(QStringLiteral("EMail1")).trimmed();
    if (!adresse.isEmpty())
        UrlOeffnen(QUrl(QStringLiteral("mailto:") + adresse));
}

void Tfrm_kundenstammdaten::btn_homepageClick()
{
    if (!tbl_kunden->isOpen() || tbl_kunden->isEmpty())
        return;
    const QString seite = tbl_kunden->asString(QStringLiteral("Homepage")).trimmed();
    // QUrl::fromUserInput adds a web scheme when the stored text has none.
    if (!seite.isEmpty())
        UrlOeffnen(QUrl::fromUserInput(seite));
}

void Tfrm_kundenstammdaten::rechnungenNachfuehren()
{
    // Refreshes only while the invoice page is shown or the query is still open from an earlier
    // display.
    if (pc_seiten->currentWidget() != ts_rechnungen && !qry_rechnungen_uebersicht->isOpen())
        return;
    // The query is closed before its parameters change.
    qry_rechnungen_uebersicht->close();
    if (!tbl_kunden->isOpen())
        return;
    // With no customers, both parameters are null, and SQL comparisons with NULL match no rows, so
    // the list opens empty.
    const bool leer = tbl_kunden->isEmpty();
    qry_rechnungen_uebersicht->setParam(QStringLiteral("Firma"),
                                        leer ? QVariant() : tbl_kunden->value(QStringLiteral("Firma")));
    qry_rechnungen_uebersicht->setParam(QStringLiteral("Kunde"),
                                        leer ? QVariant() : tbl_kunden->value(QStringLiteral("Kunde")));
    qry_rechnungen_uebersicht->open();
}

void Tfrm_kundenstammdaten::btn_rechnung_vorschauClick()
{
    // The preview uses the invoice selected in the overview; an empty or closed list does nothing.
    Dataset *r = qry_rechnungen_uebersicht;
    if (!r->isOpen() || r->isEmpty())
        return;
    m_anzeige.rechnungZeigen(r->asInteger(QStringLiteral("Firma")),
                             r->asInteger(QStringLiteral("Periode_re")),
                             r->asInteger(QStringLiteral("Rechnung_nr")));
}
