/*
 * Runs the article master-data window on top of the generic TStammfenster base, which is
 * configured by the kArtikel description. The constructor hooks the article dataset. Before an
 * edit it snapshots the prices and the group. Before a post it compares that snapshot with the new
 * values and writes a log line. Moving to another record refreshes the rich-text toolbar and the
 * picture. Building creates the data page and the picture, miscellaneous and unit tabs, and
 * binding links fields to widgets. The search turns a group and a search term into a where text.
 * The hand-over posts the current article and passes its number and name to the capture window.
 */
#include "masterdata/u_artikelstammdaten.h"

#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sicherung.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "capture/u_erfassung.h"
#include "data/u_dm_datenbank.h"
#include "masterdata/u_bilder.h"
#include "data/u_gruppenliste.h"
#include "platform/sql/sqlutil.h"
#include "platform/widgets/screenfit.h"
#include "platform/core/clock.h"
#include "platform/widgets/dialogs.h"
#include "platform/core/errors.h"
#include "platform/widgets/focuscolor.h"
#include "platform/widgets/guarded.h"
#include "platform/dataset/datagrid.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/displayformat.h"
#include "platform/dataset/fieldbinding.h"
#include "platform/sql/sqlutil.h"
#include "richtext/richtextbinding.h"
#include "richtext/trichtexttoolbar.h"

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
#include <QSpinBox>
#include <QSqlQuery>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

// Points to the live window. The constructor sets it, and the destructor clears it only while it
// still points to that instance.
Tfrm_artikelstammdaten *frm_artikelstammdaten = nullptr;

namespace {
// These six price fields are snapshotted before an edit and compared in the log, in this order, so
// the log text lists changed prices in this order too.
const char *const kPreise[] = {"Preis1", "Preis2", "Preis3", "Preis4", "Preis5", "Preis6"};

// Aggregate initialisation fills the description by position, so the order of these entries must
// match the declaration of TStammBeschreibung.
const TStammBeschreibung kArtikel = {
    "Tfrm_artikelstammdaten",
    "frm_artikelstammdaten",
    "ARTIKELSTAMMDATEN",
    "Artikelstamm",
    QSize(816, 666),
    QSize(780, 600),
    203,
    344,
    112,
    "Artikelstamm",
    nullptr,
    "Artikel",
    "Name_AR",
    "Artikelgruppen",
    "Artikelgruppe",
    "Name_AG",
    "select MAX(Artikelgruppe) as Letzte_Artikelgruppe from Artikelgruppen",
    "select count(*) from Artikelpositionen where Artikel = :Artikel and Rechnung_nr <> 0 and Status >= 50",
    "tbl_artikeln",
    "tbl_artikelgruppen",
    "mt_artikelgruppen",
    "gr_artikeln",
    "pc_artikel",
    {"l_18", "Suchbegriff eingeben"},
    {"l_19", "Artikelgruppe wählen"},
    "btn_alle",
    "ts_artikeln",
    "Artikeldaten",
    "ts_artikelgruppen",
    "Artikelgruppen",
    "ed_artikelgruppe_nr",
    "ed_name_ag",
    {"l_16", "Artikelgruppe Nr."},
    {"l_17", "Name"},
    {"l_20", "Artikelgruppe Nr. automatisch vergeben"},
    "neuer Artikel",
    "Artikel löschen",
    "Artikel übergeben",
    "ps_2",
    "ps_1",
    "gr_gruppen_artikelgruppe",
    "gr_gruppen_name",
    "sk_11",
    "sk_12",
    "sm_1",
    "am_2",
    "am_1",
    "sm_57",
    true,
    true,
};

// A VAT rate of the settings as a number; empty or unreadable counts as 0.
double satz(const QString &text)
{
    // An empty or blank text gives 0 without parsing. For example, " 20 " is trimmed to "20" and
    // parsed.
    try {
        return text.trimmed().isEmpty() ? 0.0 : strToFloat(text.trimmed());
    } catch (...) {
        // Any exception from strToFloat, such as text that is not a number, also gives 0, so one
        // bad setting cannot stop the VAT list from being built.
        return 0.0;
    }
}
} // namespace

Tfrm_artikelstammdaten::Tfrm_artikelstammdaten(const TEinstellungen &einstellungen, QWidget *parent)
    : TStammfenster(kArtikel, parent), m_einstellungen(einstellungen)
{
    frm_artikelstammdaten = this;
    // The snapshot becomes the "old" side of the change log. Clearing it first keeps values from a
    // previously edited record out of the comparison.
    tbl_artikeln->beforeEdit = [this](Dataset &ds) {
        m_gespeichert.clear();
        for (const char *f : kPreise)
            m_gespeichert.insert(QString::fromLatin1(f), ds.value(QString::fromLatin1(f)));
        m_gespeichert.insert(QStringLiteral("Artikelgruppe"), ds.value(QStringLiteral("Artikelgruppe")));
    };
    // This runs before the post, so the dataset still holds the new values and its state still
    // tells an insert from an edit.
    tbl_artikeln->beforePost = [this](Dataset &ds) { aenderungProtokollieren(ds); };
    tbl_artikeln->afterScroll = [this](Dataset &) {
        Ignorieren([this] { tb_beschreibung->refresh(); });
        BildAktualisieren();
    };
    // the picture follows every change of the reference
    connect(tbl_artikeln, &Dataset::fieldChanged, this, [this](int index) {
        // A negative index is treated as a change of an unspecified field, so the picture is
        // reloaded as well.
        if (index < 0 || index == tbl_artikeln->fieldIndex(QStringLiteral("Bildpfad")))
            BildAktualisieren();
    });
    connect(tbl_artikeln, &Dataset::resetDone, this, [this] { BildAktualisieren(); });

    aufbauen({QStringLiteral("me_anschrift_firma"), QStringLiteral("me_einheiten")});
    // These assignments use ed_artikel, which only datenseiteBauen creates, so they rely on it
    // having run during aufbauen.
    m_nummernfeld = ed_artikel;
    m_startfeld = m_neuFeld = ed_artikel;
    nav_datensatz->setKopierenSichtbar(true);
    // Both button handlers go through guarded, so a failure in a click handler is handled there
    // instead of leaving the slot.
    connect(btn_uebergeben, &QPushButton::clicked, this,
            [this] { guarded([this] { btn_uebergebenClick(); }); });
    connect(btn_bildpfad, &QPushButton::clicked, this, [this] { guarded([this] { btn_bildpfadClick(); }); });
}

Tfrm_artikelstammdaten::~Tfrm_artikelstammdaten()
{
    // The pointer is compared first, so destroying an older window does not clear a newer one that
    // has taken over the global.
    if (frm_artikelstammdaten == this)
        frm_artikelstammdaten = nullptr;
}

QStringList Tfrm_artikelstammdaten::Einheitenvorgabe()
{
    // The trailing empty string is deliberate. Joined with '\n' it leaves a final newline, and
    // splitting that text again yields an empty entry, so the unit list offers an empty unit.
    return {QStringLiteral("stk"), QStringLiteral("kg"),
            QStringLiteral("dag"), QStringLiteral("g"),
            QStringLiteral("m"),   QStringLiteral("m²"),
            QStringLiteral("m³"),  QStringLiteral("to"),
            QStringLiteral("lfm"), QString()};
}

// ---- construction ------------------------------------------------------------------

QWidget *Tfrm_artikelstammdaten::datenseiteBauen()
{
    auto *seite = benannt(new QWidget, "ts_artikeln");
    QGridLayout *g = feldraster(seite, 6, 10, 4);

    ed_artikel = feld("ed_artikel", seite, clMoneyGreen);
    ed_name_ar = feld("ed_name_ar", seite, clMoneyGreen);
    me_anschrift_firma = benannt(new QTextEdit(seite), "me_anschrift_firma");
    me_anschrift_firma->setLineWrapMode(QTextEdit::NoWrap);
    me_anschrift_firma->setFixedHeight(59);
    me_anschrift_firma->setTabChangesFocus(true);
    me_anschrift_firma->document()->setDocumentMargin(6);
    OhneFokusfarbe(me_anschrift_firma);
    // The toolbar formats me_anschrift_firma, which bindenEigene binds to Beschreibung_AR, so the
    // article description is edited here as rich text.
    tb_beschreibung = new TRichTextToolbar(me_anschrift_firma, TRichTextToolbar::Rows::One, seite);
    tb_beschreibung->setObjectName(QStringLiteral("tb_beschreibung"));
    tb_beschreibung->setFixedHeight(28);
    OhneFokusfarbe(tb_beschreibung->fontNameCombo());
    OhneFokusfarbe(tb_beschreibung->fontSizeSpin());
    cb_gruppe = benannt(new QComboBox(seite), "cb_artikelgruppe");
    cb_gruppe->setMaxVisibleItems(8);
    cb_markierung = benannt(new QComboBox(seite), "cb_markierung");
    cb_markierung->setFixedWidth(64);
    ed_suchbegriff = feld("ed_suchbegriff", seite, clSkyBlue);
    ed_anlagedatum = datumsfeld("ed_anlagedatum", seite);
    ed_benutzerdatum = datumsfeld("ed_benutzerdatum", seite);
    ed_anlagedatum->setFixedWidth(88);
    ed_benutzerdatum->setFixedWidth(88);
    ed_preis1 = feld("ed_preis1", seite, clMoneyGreen);
    ed_preis2 = feld("ed_preis2", seite, clMoneyGreen);
    ed_preis3 = feld("ed_preis3", seite, clMoneyGreen);
    for (QLineEdit *p : {ed_preis1, ed_preis2, ed_preis3}) {
        p->setAlignment(Qt::AlignRight);
        p->setFixedWidth(88);
    }
    cb_einheit = benannt(new QComboBox(seite), "cb_einheit");
    // The combo is editable but uses NoInsert, so a typed unit is stored in the field without
    // being added to the list.
    cb_einheit->setEditable(true);
    cb_einheit->setInsertPolicy(QComboBox::NoInsert);
    cb_einheit->setFixedWidth(88);
    cb_mwst = benannt(new QComboBox(seite), "cb_mwst");
    cb_mwst->setFixedWidth(88);
    cb_sichtbar = benannt(new QCheckBox(QStringLiteral("Sichtbar"), seite), "cb_sichtbar");

    // r moves to the next grid row after each labelled row. The row left after the last one gets
    // the stretch, so spare height collects below the fields.
    int r = 0;
    g->addWidget(beschriftung("l_1", "Artikel Nr.", ed_artikel, seite), r, 0);
    auto *nr = new QHBoxLayout;
    ed_artikel->setFixedWidth(140);
    nr->addWidget(ed_artikel);
    nr->addStretch(1);
    nr->addWidget(cb_sichtbar);
    g->addLayout(nr, r++, 1, 1, 3);
    g->addWidget(beschriftung("l_2", "Name", ed_name_ar, seite), r, 0);
    g->addWidget(ed_name_ar, r++, 1, 1, 3);
    g->addWidget(beschriftung("l_3", "Beschreibung", me_anschrift_firma, seite), r, 0, Qt::AlignTop);
    auto *besch = new QVBoxLayout;
    besch->setSpacing(0);
    besch->addWidget(tb_beschreibung);
    besch->addWidget(me_anschrift_firma);
    g->addLayout(besch, r++, 1, 1, 3);
    g->addWidget(beschriftung("l_4", "Artikelgruppe", cb_gruppe, seite), r, 0);
    auto *grp = new QHBoxLayout;
    grp->addWidget(cb_gruppe, 1);
    grp->addWidget(beschriftung("l_5", "Mark.", cb_markierung, seite));
    grp->addWidget(cb_markierung);
    g->addLayout(grp, r++, 1, 1, 3);
    g->addWidget(beschriftung("l_6", "Suchbegriff", ed_suchbegriff, seite), r, 0);
    g->addWidget(ed_suchbegriff, r++, 1, 1, 3);
    auto *daten = new QHBoxLayout;
    daten->addWidget(ed_anlagedatum);
    daten->addSpacing(8);
    daten->addWidget(beschriftung("l_8", "geänd.", ed_benutzerdatum, seite));
    daten->addWidget(ed_benutzerdatum);
    daten->addStretch(1);
    g->addWidget(beschriftung("l_7", "Anlage", ed_anlagedatum, seite), r, 0);
    g->addLayout(daten, r++, 1, 1, 3);
    auto *preise = new QGridLayout;
    preise->setHorizontalSpacing(6);
    preise->setVerticalSpacing(2);
    preise->addWidget(beschriftung("l_9", "Preis 1", ed_preis1, seite), 0, 0);
    preise->addWidget(beschriftung("l_10", "Preis 2", ed_preis2, seite), 0, 1);
    preise->addWidget(beschriftung("l_11", "Preis 3", ed_preis3, seite), 0, 2);
    preise->addWidget(beschriftung("l_12", "Einheit", cb_einheit, seite), 0, 3);
    preise->addWidget(beschriftung("l_13", "MWST", cb_mwst, seite), 0, 4);
    preise->addWidget(ed_preis1, 1, 0);
    preise->addWidget(ed_preis2, 1, 1);
    preise->addWidget(ed_preis3, 1, 2);
    preise->addWidget(cb_einheit, 1, 3);
    preise->addWidget(cb_mwst, 1, 4);
    preise->setColumnStretch(5, 1);
    // The price row starts in column 0 and spans all four columns, so its labels sit above their
    // fields instead of beside them.
    g->addLayout(preise, r++, 0, 1, 4);
    g->setRowStretch(r, 1);
    g->setColumnStretch(1, 1);

    zusatzseiten(seite, 292);
    {
        auto *b = zusatzseite<QVBoxLayout>(ts_bild, "ts_bild");
        ed_bildpfad = feld("ed_bildpfad", ts_bild);
        btn_bildpfad = benannt(new QPushButton(ts_bild), "btn_bildpfad");
        btn_bildpfad->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        btn_bildpfad->setFixedSize(26, 24);
        btn_bildpfad->setToolTip(QStringLiteral("Bilddatei auswählen"));
        b->addWidget(beschriftung("l_14", "Pfad der Bilddatei", ed_bildpfad, ts_bild));
        auto *pfad = new QHBoxLayout;
        pfad->setSpacing(2);
        pfad->addWidget(ed_bildpfad, 1);
        pfad->addWidget(btn_bildpfad);
        b->addLayout(pfad);
        auto *rahmen = benannt(new QFrame(ts_bild), "pnl_bild");
        // The frame is 264x164 and the picture is loaded at up to 260x160, which leaves 2 pixels
        // on each side. That is why the label starts at (2,2).
        rahmen->setFixedSize(264, 164);
        rahmen->setFrameShape(QFrame::StyledPanel);
        rahmen->setStyleSheet(QStringLiteral("#pnl_bild { background: #ffffff; }"));
        img_bild = benannt(new QLabel(rahmen), "img_bild");
        img_bild->move(2, 2);
        // The label starts with no size. BildLaden sizes it, and BildAktualisieren then centres it
        // in the frame.
        img_bild->setFixedSize(0, 0);
        b->addWidget(rahmen, 0, Qt::AlignHCenter);
        cb_bild = benannt(new QCheckBox(QStringLiteral("Bild auf Rechnung"), ts_bild), "cb_bild");
        b->addWidget(cb_bild);
        b->addStretch(1);
    }
    {
        QGridLayout *z = sonstigesSeite(100);
        // the first and the last free field keep their colour
        OhneFokusfarbe(ed_sonstiges[0]);
        OhneFokusfarbe(ed_sonstiges[4]);
        z->setRowStretch(5, 1);
    }
    {
        auto *z = zusatzseite<QVBoxLayout>(ts_einstellungen, "ts_einstellungen");
        z->setSpacing(-1); // the style's own spacing between caption and list
        me_einheiten = benannt(new QPlainTextEdit(ts_einstellungen), "me_einheiten");
        me_einheiten->setTabChangesFocus(true);
        OhneFokusfarbe(me_einheiten);
        auto *l =
            beschriftung("l_15", "Einheiten zum Auswählen hier hinterlegen", me_einheiten, ts_einstellungen);
        l->setWordWrap(true);
        z->addWidget(l);
        z->addWidget(me_einheiten, 1);
    }
    // The tabs are added here in this order, after all three pages have been built.
    pc_zusatz->addTab(ts_bild, QStringLiteral("Artikelbild"));
    pc_zusatz->addTab(ts_sonstiges, QStringLiteral("Sonstiges"));
    pc_zusatz->addTab(ts_einstellungen, QStringLiteral("Vortrag"));
    return seite;
}

void Tfrm_artikelstammdaten::datengitterEinrichten()
{
    // Each entry gives a field, its column caption, an empty entry and a width in pixels. The
    // marking column uses the fixed caption "M".
    gr_daten->setDataset(tbl_artikeln, {{"Markierung", "M", {}, 26},
                                        {"Artikelgruppe", txt("gr_artikeln_artikelgruppe"), {}, 44},
                                        {"Artikel", txt("gr_artikeln_artikel"), {}, 110},
                                        {"Name_AR", txt("gr_artikeln_name"), {}, 360}});
    // a highlighted cell in the system highlight colours, also without the focus
    QPalette p = gr_daten->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    gr_daten->setPalette(p);
}

void Tfrm_artikelstammdaten::bindenEigene()
{
    Dataset *a = tbl_artikeln;
    new LineEditBinding(a, QStringLiteral("Artikel"), ed_artikel);
    new LineEditBinding(a, QStringLiteral("Name_AR"), ed_name_ar);
    new RichTextBinding(a, QStringLiteral("Beschreibung_AR"), me_anschrift_firma);
    (new LineEditBinding(a, QStringLiteral("Preis1"), ed_preis1))
        ->setDisplayFormat(QStringLiteral("0.00;-0.00"));
    (new LineEditBinding(a, QStringLiteral("Preis2"), ed_preis2))
        ->setDisplayFormat(QStringLiteral("0.00;-0.00"));
    (new LineEditBinding(a, QStringLiteral("Preis3"), ed_preis3))
        ->setDisplayFormat(QStringLiteral("0.00;-0.00"));
    // The unit and VAT bindings are kept so that nachOeffnen can reload the unit list and
    // MwstListeFuellen can replace the VAT choices.
    m_einheitBindung = new ComboBoxBinding(a, QStringLiteral("Einheit"), cb_einheit);
    m_mwstBindung = new ComboBoxBinding(a, QStringLiteral("MWST"), cb_mwst);
    new LineEditBinding(a, QStringLiteral("Bildpfad"), ed_bildpfad);
    new CheckBoxBinding(a, QStringLiteral("BildAufRechnung"), cb_bild);
    // This must follow the creation of m_mwstBindung, because MwstListeFuellen dereferences it.
    MwstListeFuellen();
    suchbegriffAus(ed_artikel, QStringLiteral("Artikel"));
    suchbegriffAus(ed_name_ar, QStringLiteral("Name_AR"));
}

// ---- settings ---------------------------------------------------------------------------

void Tfrm_artikelstammdaten::einstellungenLadenEigene(const TFensterSpeicher &s)
{
    // If no lines have been stored yet, the default unit list is shown.
    me_einheiten->setPlainText(
        s.zeilen(QStringLiteral("me_einheiten_Lines"), Einheitenvorgabe()).join(QLatin1Char('\n')));
}

void Tfrm_artikelstammdaten::einstellungenSpeichernEigene(const TFensterSpeicher &s)
{
    // The text is stored line by line, and empty lines are kept. An empty last line is restored on
    // load and again becomes an empty unit.
    s.zeilenSetzen(QStringLiteral("me_einheiten_Lines"),
                   me_einheiten->toPlainText().split(QLatin1Char('\n')));
}

// ---- life cycle -------------------------------------------------------------------------

void Tfrm_artikelstammdaten::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // tb_beschreibung is checked first, so a resize that arrives before the toolbar exists does
    // nothing.
    if (tb_beschreibung)
        Ignorieren([this] { tb_beschreibung->refresh(); });
}

void Tfrm_artikelstammdaten::MwstListeFuellen()
{
    QList<QPair<QString, QVariant>> werte;
    const QString saetze[] = {m_einstellungen.mwstA, m_einstellungen.mwstB, m_einstellungen.mwstC,
                              m_einstellungen.mwstD};
    // Rates A to D are offered as stored values 1 to 4, each shown as a formatted percentage. For
    // example, MWST = 1, the default for new records, shows rate A.
    for (int i = 0; i < 4; ++i)
        werte.append({formatFloat(satz(saetze[i]), QStringLiteral(",0.00%;-,0.00%")), i + 1});
    m_mwstBindung->setValueList(werte);
}

// The list is refilled before every open, so VAT rates changed in the settings appear without
// rebuilding the window.
void Tfrm_artikelstammdaten::vorOeffnen() { MwstListeFuellen(); }

void Tfrm_artikelstammdaten::nachOeffnen()
{
    // the units of the list, free text still allowed
    Ignorieren([this] {
        // Clearing the combo drops its current text, so the binding is reloaded afterwards to show
        // the current record's unit again.
        cb_einheit->clear();
        cb_einheit->addItems(me_einheiten->toPlainText().split(QLatin1Char('\n')));
        m_einheitBindung->reload();
    });
    Ignorieren([this] { tb_beschreibung->refresh(); });
    BildAktualisieren();
}

// There is no picker while no capture window exists.
Dataset *Tfrm_artikelstammdaten::picker() const { return erfassung ? erfassung->qry_artikeln : nullptr; }

// ---- search ------------------------------------------------------------------------------------

QString Tfrm_artikelstammdaten::Filtertext(int gruppe, const QString &suchtext)
{
    // The search term is a prefix match. With group 5 and "ab ", the result is "(Artikelgruppe =
    // 5) and (Suchbegriff like " plus the literal for ab% plus ")". For all groups with an empty
    // term, the result is empty.
    const QString T = suchtext.trimmed();
    const QString Q = sqlStringLiteral(T + QLatin1Char('%'));
    if (gruppe == kAlleGruppen)
        return T.isEmpty() ? QString() : QStringLiteral("Suchbegriff like ") + Q;
    const QString G = QString::number(gruppe);
    if (T.isEmpty())
        return QStringLiteral("(Artikelgruppe = ") + G + QStringLiteral(")");
    return QStringLiteral("(Artikelgruppe = ") + G + QStringLiteral(") and ")
           + QStringLiteral("(Suchbegriff like ") + Q + QStringLiteral(")");
}

// Forwards to Filtertext, so the base class and other callers get the same where text.
QString Tfrm_artikelstammdaten::filter(int gruppe, const QString &suchtext) const
{
    return Filtertext(gruppe, suchtext);
}

// ---- records ------------------------------------------------------------------------------------

void Tfrm_artikelstammdaten::neueZeile(Dataset &ds)
{
    // setze writes only the fields the dataset has, so the defaults below can name columns that
    // are absent without causing an error.
    const auto setze = [&ds](const QString &feld, const QVariant &wert) {
        if (ds.hasField(feld))
            ds.setValue(feld, wert);
    };
    const auto alle = [&](std::initializer_list<const char *> felder, const QVariant &wert) {
        for (const char *f : felder)
            setze(QString::fromLatin1(f), wert);
    };
    alle({"Artikel",
          "Suchbegriff",
          "BenutzerSession",
          "ErloesKontoInland",
          "ErloesKontoAusland",
          "ErloesKontoEU",
          "EANCode",
          "Bildpfad",
          "Lagerort",
          "Lieferant1Name",
          "FremdartikelnummerLieferant1",
          "Lieferant2Name",
          "FremdartikelnummerLieferant2",
          "Name_AR_e",
          "Name_AR_f",
          "Name_AR_s",
          "Name_AR_n",
          "Beschreibung_AR_e",
          "Beschreibung_AR_f",
          "Beschreibung_AR_s",
          "Beschreibung_AR_n",
          "Sonstiges1",
          "Sonstiges2",
          "Sonstiges3",
          "Sonstiges4",
          "Sonstiges5",
          "Hauptnummer",
          "Subnummer",
          "Buttontext1",
          "Buttontext2",
          "BestandSammelArtikel",
          "BestandSammelArtikel2",
          "BestandSammelArtikel3",
          "BestandSammelArtikel4",
          "BestandSammelArtikel5",
          "Einheit"},
         QString());
    setze(QStringLiteral("Seriennummer"), QStringLiteral("0"));
    alle({"Preis1",
          "Preis2",
          "Preis3",
          "Preis4",
          "Preis5",
          "Preis6",
          "Einkaufspreis",
          "Betrag_Verminderung_1",
          "Menge_Verminderung_1",
          "Betrag_Verminderung_2",
          "Menge_Verminderung_2",
          "Betrag_Verminderung_3",
          "Menge_Verminderung_3",
          "Lagerbestand",
          "Lieferant1Einkaufspreis",
          "Lieferant2Einkaufspreis",
          "SammelArtikelUmrechnung",
          "SammelArtikelUmrechnung2",
          "SammelArtikelUmrechnung3",
          "SammelArtikelUmrechnung4",
          "SammelArtikelUmrechnung5"},
         0.0);
    for (int i = 1; i <= 30; ++i)
        setze(QStringLiteral("Lager%1").arg(i), 0.0);
    alle({"Mindestbestand", "UmrechnungAEHinWEH"}, 1.0);
    alle({"Markierung",
          "BildAufRechnung",
          "BildAufLieferschein",
          "BildAufAuftrag",
          "BildAufAngebot",
          "BildAufBestellung",
          "Lieferant1",
          "Lieferant2",
          "IstKuechenArtikel",
          "IstSchankArtikel",
          "IstFavorit",
          "IstKassaArtikel",
          "IstBeilage",
          "NichtSteuerpflichtig",
          "OrderManFarbe",
          "HatSeriennummern",
          "PLU",
          "AnzahlTickets",
          "Preiskalkulation",
          "BildAufKasse"},
         0);
    alle({"MWST", "Skontofaehig", "Rabattfaehig", "Lagerfuehrung", "Aktiv", "PreisAenderbar", "Sichtbar"}, 1);
    alle({"ID_GS", "Favoritenreihenfolge", "ReihenfolgeInGruppe"}, -1);
    setze(QStringLiteral("ButtonFarbe"), 12632256); // clSilver
    // A new article is given the group currently selected in the group table. With no groups, the
    // field keeps whatever value it had.
    if (tbl_gruppen->isOpen() && !tbl_gruppen->isEmpty())
        setze(QStringLiteral("Artikelgruppe"), tbl_gruppen->value(QStringLiteral("Artikelgruppe")));
    setze(QStringLiteral("Anlagedatum"), Clock::now());
    // Because the snapshot is empty, a record posted without a later edit compares against
    // nothing.
    m_gespeichert.clear(); // nothing is stored yet
}

QString Tfrm_artikelstammdaten::Aenderungstext(const QString &artikel, const QHash<QString, QVariant> &alt,
                                               const QHash<QString, QVariant> &neu)
{
    // Invalid, null or blank values count as empty, and a price or group with an empty side is
    // left out of the text.
    const auto leer = [](const QVariant &v) {
        return !v.isValid() || v.isNull()
               || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
    };
    QString text = QStringLiteral("Artikel: ") + artikel;
    for (const char *f : kPreise) {
        const QString name = QString::fromLatin1(f);
        const QVariant a = alt.value(name), n = neu.value(name);
        // Only a change between two readable, different numbers is written. For example, Preis1 10
        // changed to 12.5 adds " Preis1 " followed by both amounts with two decimals, separated by
        // '>'.
        if (leer(a) || leer(n))
            continue;
        bool okA = false, okN = false;
        const double da = a.toDouble(&okA), dn = n.toDouble(&okN);
        if (!okA || !okN || da == dn)
            continue;
        text += QLatin1Char(' ') + name + QLatin1Char(' ') + formatFloat(da, QStringLiteral(",0.00;-,0.00"))
                + QLatin1Char('>') + formatFloat(dn, QStringLiteral(",0.00;-,0.00"));
    }
    const QVariant a = alt.value(QStringLiteral("Artikelgruppe")),
                   n = neu.value(QStringLiteral("Artikelgruppe"));
    bool okA = false, okN = false;
    const int ga = a.toInt(&okA), gn = n.toInt(&okN);
    if (!leer(a) && !leer(n) && okA && okN && ga != gn)
        text +=
            QStringLiteral(" Artikelgruppe ") + QString::number(ga) + QLatin1Char('>') + QString::number(gn);
    // The text is cut to 150 characters, so with many changed prices the last entries can be lost.
    return text.left(150);
}

void Tfrm_artikelstammdaten::aenderungProtokollieren(Dataset &ds)
{
    Ignorieren([&] {
        QHash<QString, QVariant> neu;
        for (const char *f : kPreise)
            neu.insert(QString::fromLatin1(f), ds.value(QString::fromLatin1(f)));
        neu.insert(QStringLiteral("Artikelgruppe"), ds.value(QStringLiteral("Artikelgruppe")));
        // An insert compares against an empty snapshot, so its log line holds only the article
        // number. A log line is written on every post, even when nothing listed changed.
        const QHash<QString, QVariant> alt =
            ds.state() == Dataset::State::Insert ? QHash<QString, QVariant>() : m_gespeichert;
        ProtokollSchreiben(Bearbeiter, Aenderungstext(ds.asString(QStringLiteral("Artikel")), alt, neu),
                           Clock::now());
    });
}

// ---- picture -----------------------------------------------------------------------------------------

void Tfrm_artikelstammdaten::BildAktualisieren()
{
    Ignorieren([this] {
        // A closed or empty table gives an empty reference, which BildLaden receives like any
        // other path.
        const QString ref = tbl_artikeln->isOpen() && !tbl_artikeln->isEmpty()
                                ? tbl_artikeln->asString(QStringLiteral("Bildpfad"))
                                : QString();
        BildLaden(ref, img_bild, 260, 160);
        // centred in its frame
        if (QWidget *rahmen = img_bild->parentWidget())
            img_bild->move((rahmen->width() - img_bild->width()) / 2,
                           (rahmen->height() - img_bild->height()) / 2);
    });
}

void Tfrm_artikelstammdaten::btn_bildpfadClick()
{
    if (!tbl_artikeln->isOpen())
        return;
    const QString datei = Dialogs::instance().openFile(
        QStringLiteral("Bilddatei auswählen"), Bilderordner(),
        QStringLiteral("Bilddateien (*.jpg *.jpeg *.gif *.bmp);;Alle Dateien (*)"));
    // An empty file name means the dialog was cancelled, and the record is left untouched.
    if (datei.isEmpty())
        return;
    // Edit mode is entered only when the table is not already being edited, so unsaved changes in
    // an open edit are kept.
    if (!bearbeitet(tbl_artikeln))
        tbl_artikeln->edit();
    tbl_artikeln->setValue(QStringLiteral("Bildpfad"), BildpfadFuerDatei(datei, Bilderordner()));
    BildAktualisieren();
}

// ---- hand-over
// ---------------------------------------------------------------------------------------------

void Tfrm_artikelstammdaten::Ansteuern(const QString &artikel)
{
    // The number is trimmed, so leading or trailing spaces in the passed text still find the
    // article.
    Ignorieren([&] {
        if (tbl_artikeln->isOpen())
            tbl_artikeln->locate(QStringLiteral("Artikel"), artikel.trimmed());
    });
}

void Tfrm_artikelstammdaten::btn_uebergebenClick()
{
    if (!tbl_artikeln->isOpen() || tbl_artikeln->isEmpty())
        return;
    // Pending changes are posted first, so the capture window receives the saved number and name.
    if (bearbeitet(tbl_artikeln))
        tbl_artikeln->post();
    // Both values are read before close(), so they are taken while the table still sits on this
    // record.
    const QString artikel = tbl_artikeln->asString(QStringLiteral("Artikel"));
    const QString name = tbl_artikeln->asString(QStringLiteral("Name_AR"));
    close();
    // The hand-over happens only while the capture window's invoice table is open. Its window is
    // activated before the article is passed on.
    if (erfassung && erfassung->tbl_rechnungerfassen && erfassung->tbl_rechnungerfassen->isOpen()) {
        erfassung->ed_artikel_re->window()->activateWindow();
        erfassung->ArtikelUebernehmen(artikel, name);
    }
}
