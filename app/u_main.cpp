/*
 * Builds and runs the program's main window: a five-tab work area, a footer with a status line,
 * and Help and Close buttons. The settings tab holds printer, tax, language, PDF folder, mail,
 * password and database-location fields. The print tab binds the company fields to the single
 * Firmenstamm record through a Dataset. That record is opened when the print tab is shown, and
 * closed (posting edits) on each tab change and at program end. On the first show, stored settings
 * and window placement are restored, then FormShow sets process-wide values, loads the language
 * and opens the main and local databases in that order. Closing shuts the other windows, makes the
 * daily backup, posts company edits, closes the connections and saves the settings.
 */
#include "app/u_main.h"
#include "app/u_kennwortdialog.h"
#include "data/datenbankanlage.h"
#include "data/u_kennwort.h"

#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sicherung.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "data/u_dm_datenbank.h"
#include "data/u_datenbankwahl.h"
#include "platform/core/clock.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/focuscolor.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/radiogroup.h"
#include "platform/widgets/screenfit.h"
#include "platform/print/print.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/fieldbinding.h"
#include "richtext/richtextbinding.h"
#include "richtext/trichtexttoolbar.h"
#include "services/u_land.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QAction>
#include <QUrl>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor only while it still points at that window,
// so a later window's pointer is never wiped by an earlier one's destruction.
Tfrm_main *frm_main = nullptr;

namespace {
// These serve as resting background colours for FocusColour: green for the printer and currency
// combos, the pale info colour for the paper-feed combo.
const QColor clMoneyGreen(0xC0, 0xDC, 0xC0);
const QColor clInfoBk(0xFF, 0xFF, 0xE1);
const QColor clSkyBlue(0xA6, 0xCA, 0xF0);

// The object name is what scoped stylesheets select on, as lbl_status's rule does, so every label
// made here carries one.
QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Returns the same pointer it was given, so creating a widget, naming it and storing it fit into
// one expression.
template <class W> W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

// The first rule bolds the group box title. The second resets the box's direct children to normal
// weight, so only the caption stands out. Both are scoped by object name so other boxes keep their
// own style.
QGroupBox *panel(const QString &name, const QString &title, QWidget *parent)
{
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(name);
    g->setStyleSheet(QStringLiteral("QGroupBox#%1 { font-weight: bold; }"
                                    "QGroupBox#%1 > * { font-weight: normal; }")
                         .arg(name));
    return g;
}
} // namespace

// The order of construction matters. The footer must join the central layout before the central
// widget is wrapped for scrolling. The tab builders must create every widget before the signal
// connections and FormStorage, which reads the finished widget tree, are set up.
Tfrm_main::Tfrm_main(THauptfensterTeile &teile, QWidget *parent) : QMainWindow(parent), m_teile(teile)
{
    // Set before anything else so code reached during construction can already find the window
    // through the global.
    frm_main = this;
    setObjectName(QStringLiteral("frm_main"));
    setWindowTitle(QStringLiteral("TORVANEX 01.01.2024"));
    resize(1280, 860);

    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(4, 4, 4, 0);
    v->setSpacing(4);

    // Each tab is fixed at 150 px by the stylesheet; with expanding off the tabs keep that width
    // instead of being stretched across the whole bar.
    pc_main = named(new QTabWidget(central), QStringLiteral("pc_main"));
    pc_main->setDocumentMode(false);
    pc_main->tabBar()->setExpanding(false);
    pc_main->setStyleSheet(QStringLiteral(
        "QTabWidget#pc_main > QTabBar::tab { min-width: 150px; max-width: 150px; padding: 6px 4px;"
        " margin-right: 3px; border: 1px solid #8a9bb0; border-radius: 3px; background: #e8edf3; }"
        "QTabWidget#pc_main > QTabBar::tab:selected { background: #c8d8ec; font-weight: bold; }"
        "QTabWidget#pc_main > QTabBar::tab:hover { background: #d8e4f2; }"));
    ts_erfassung = named(new QWidget, QStringLiteral("ts_erfassung"));
    ts_uebersicht = named(new QWidget, QStringLiteral("ts_uebersicht"));
    ts_artikel = named(new QWidget, QStringLiteral("ts_artikel"));
    ts_einstellungen = named(new QWidget, QStringLiteral("ts_einstellungen"));
    ts_druck = named(new QWidget, QStringLiteral("ts_druck"));
    pc_main->addTab(ts_erfassung, QStringLiteral("Erfassung"));
    pc_main->addTab(ts_uebersicht, QStringLiteral("Übersicht"));
    // The doubled ampersand shows one literal "&" in the tab text; a single one would turn the
    // next letter into a keyboard mnemonic.
    pc_main->addTab(ts_artikel, QStringLiteral("Artikel && Kunden"));
    pc_main->addTab(ts_einstellungen, QStringLiteral("Einstellungen"));
    pc_main->addTab(ts_druck, QStringLiteral("Druckbild"));
    v->addWidget(pc_main, 1);

    // Must run before setCentralWidget below, because it appends the footer bar to central's own
    // layout.
    buildFooter(central);
    // On a screen smaller than the window's least size (a laptop at 125 %) the
    // content scrolls inside the window instead of running off the screen.
    setCentralWidget(named(ScreenFit::scrollingContent(central, this), QStringLiteral("sb_main")));

    buildArtikelTab();
    buildEinstellungenTab();
    buildDruckTab();

    // Every user-triggered handler below runs wrapped in guarded(...), including the tab change
    // that posts company edits.
    connect(pc_main, &QTabWidget::currentChanged, this, [this] { guarded([this] { pc_mainChange(); }); });
    // Close goes through QWidget::close so closeEvent does all the shutdown work, the same as
    // closing from the title bar.
    connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
    connect(btn_hilfe, &QPushButton::clicked, this, [this] { guarded([this] { btn_hilfeClick(); }); });
    // activated fires only for a choice made by the user, so fillPrinterLists refilling the list
    // at start does not reset the restored paper and feed.
    connect(cb_drucker_re, &QComboBox::activated, this,
            [this] { guarded([this] { cb_drucker_reChange(); }); });
    connect(rg_sprache, &TRadioGroup::clicked, this,
            [this](int i) { guarded([this, i] { rg_spracheClick(i); }); });
    // The folder dialog starts at the current text. An empty result (cancelled) leaves the field
    // untouched; a chosen folder is stored with the platform's native separators.
    connect(btn_pdf_ablage_faktura, &QPushButton::clicked, this, [this] {
        guarded([this] {
            const QString f = Dialogs::instance().folder(QString(), ed_pdf_ablage_faktura->text());
            if (!f.isEmpty())
                ed_pdf_ablage_faktura->setText(QDir::toNativeSeparators(f));
        });
    });

    // Installed on the whole application so this window sees key and focus events of all its child
    // widgets before they do; removed again in the destructor.
    qApp->installEventFilter(this);
    FocusColour::install(this, Fokusfarbe);

    // Created only after all named widgets exist, since the storage works on this window and its
    // settings; deleted explicitly in the destructor.
    m_storage = new FormStorage(this, m_einstellungen);
    Sprache::registerWindow(QStringLiteral("Main"), this);
}

// The event filter is removed first so no event reaches this object while it is being torn down.
Tfrm_main::~Tfrm_main()
{
    qApp->removeEventFilter(this);
    delete m_storage;
    if (frm_main == this)
        frm_main = nullptr;
}

// Lays out the bottom bar: product name in bold, support hint, the transient status text, a
// stretch, then the Help and Close buttons at the right edge.
void Tfrm_main::buildFooter(QWidget *central)
{
    auto *bar = named(new QFrame(central), QStringLiteral("pnl_fuss_main"));
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setAutoFillBackground(true);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 4, 8, 4);
    le_14 = label(QStringLiteral("le_14"), QStringLiteral("TORVANEX Fakturierung"), bar);
    le_15 = label(QStringLiteral("le_15"), QStringLiteral("Support: siehe Hilfe"), bar);
    QFont f = le_14->font();
    f.setBold(true);
    le_14->setFont(f);
    h->addWidget(le_14);
    h->addSpacing(24);
    h->addWidget(le_15);
    h->addSpacing(24);
    lbl_status = label(QStringLiteral("lbl_status"), QString(), bar);
    lbl_status->setStyleSheet(QStringLiteral("QLabel#lbl_status { color: #1f5a2e; font-weight: bold; }"));
    h->addWidget(lbl_status);
    h->addStretch(1);
    // Single-shot: each Statusmeldung restarts it, so a newer message gets its full time and the
    // label clears only once after the last one.
    m_statusUhr = new QTimer(this);
    m_statusUhr->setSingleShot(true);
    connect(m_statusUhr, &QTimer::timeout, lbl_status, &QLabel::clear);
    btn_hilfe = named(new QPushButton(QStringLiteral("Hilfe"), bar), QStringLiteral("btn_hilfe"));
    btn_hilfe->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    btn_close = named(new QPushButton(QStringLiteral("Schliessen"), bar), QStringLiteral("btn_close"));
    btn_close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    btn_hilfe->setMinimumWidth(110);
    btn_close->setMinimumWidth(110);
    h->addWidget(btn_hilfe);
    h->addWidget(btn_close);
    central->layout()->addWidget(bar);
}

// Builds the master-data tab: a heading, three large buttons each with an explanation beside it,
// and the hidden pnl_sql panel that Shift+F2 shows or hides in eventFilter.
void Tfrm_main::buildArtikelTab()
{
    auto *outer = new QVBoxLayout(ts_artikel);
    outer->setContentsMargins(24, 18, 24, 12);
    auto *head = label(QStringLiteral("la_1"), QStringLiteral("Stammdaten und Datenbank"), ts_artikel);
    QFont hf = head->font();
    // The heading is 1.4 times the default size, for example 9 pt becomes 12.6 pt, and bold.
    hf.setPointSizeF(hf.pointSizeF() * 1.4);
    hf.setBold(true);
    head->setFont(hf);
    outer->addWidget(head);
    auto *box = named(new QFrame(ts_artikel), QStringLiteral("pnl_artikelkunden"));
    auto *g = new QGridLayout(box);
    g->setHorizontalSpacing(18);
    g->setVerticalSpacing(14);
    int row = 0;
    // Each call puts a button in column 0 and its explanation in column 1 of the current row, then
    // advances row. Because row is captured by reference, the three calls fill rows 0, 1 and 2.
    auto big = [&](const QString &name, const QString &text, QStyle::StandardPixmap icon,
                   const QString &infoName, const QString &info) {
        auto *b = named(new QPushButton(text, box), name);
        b->setMinimumSize(340, 48);
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(24, 24));
        b->setStyleSheet(QStringLiteral("text-align: left; padding-left: 14px; font-size: 11pt;"));
        g->addWidget(b, row, 0);
        auto *l = label(infoName, info, box);
        l->setStyleSheet(QStringLiteral("color: #404a58;"));
        g->addWidget(l, row, 1);
        ++row;
        return b;
    };
    btn_artikel = big(QStringLiteral("btn_artikel"), QStringLiteral("neue Artikel anlegen"),
                      QStyle::SP_FileDialogDetailedView, QStringLiteral("la_2"),
                      QStringLiteral("Artikel und Artikelgruppen anlegen und ändern"));
    btn_kunden = big(QStringLiteral("btn_kunden"), QStringLiteral("Kundendaten ändern oder anlegen"),
                     QStyle::SP_DirHomeIcon, QStringLiteral("la_3"),
                     QStringLiteral("Kunden und Kundengruppen anlegen und ändern"));
    btn_datenbankleeren =
        big(QStringLiteral("btn_datenbankleeren"), QStringLiteral("Datenbank leeren für Neubeginn"),
            QStyle::SP_TrashIcon, QStringLiteral("la_4"),
            QStringLiteral("Testdaten entfernen und mit eigenen Daten beginnen"));
    // The empty third column takes all spare width, so buttons and explanations stay at their
    // natural size on the left.
    g->setColumnStretch(2, 1);
    outer->addWidget(box);
    pnl_sql = named(new QFrame(ts_artikel), QStringLiteral("pnl_sql"));
    pnl_sql->setFrameShape(QFrame::StyledPanel);
    // Hidden at start; when Shift+F2 shows it, its stretch of 1 lets it take the remaining height
    // of the tab.
    pnl_sql->setVisible(false);
    outer->addWidget(pnl_sql, 1);
    outer->addStretch(0);
}

// Builds the settings tab inside a scroll area, as a column of titled panels: printer, tax and
// language, PDF folder, e-mail, database password and database location. The location choice is
// loaded and saved immediately.
void Tfrm_main::buildEinstellungenTab()
{
    auto *outerLayout = new QVBoxLayout(ts_einstellungen);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(ts_einstellungen);
    // Resizable content makes the page follow the viewport's width, so only vertical scrolling
    // appears when the panels are taller than the tab.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    scroll->setWidget(page);
    outerLayout->addWidget(scroll);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(10);

    // printer
    auto *p1 = panel(QStringLiteral("ls_1"), QStringLiteral("Drucker Einstellungen Rechnung"), page);
    auto *f1 = new QGridLayout(p1);
    cb_drucker_re = named(new QComboBox(p1), QStringLiteral("cb_drucker_re"));
    cb_papier_re = named(new QComboBox(p1), QStringLiteral("cb_papier_re"));
    cb_zufuhr_re = named(new QComboBox(p1), QStringLiteral("cb_zufuhr_re"));
    // Not editable: the entries come from fillPrinterLists and cb_drucker_reChange, which insert
    // any restored name the system does not list.
    for (QComboBox *c : {cb_drucker_re, cb_papier_re, cb_zufuhr_re}) {
        c->setMinimumWidth(320);
        c->setEditable(false);
    }
    FocusColour::setRestingColour(cb_drucker_re, clMoneyGreen);
    FocusColour::setRestingColour(cb_zufuhr_re, clInfoBk);
    ed_anzahl_re = named(new QSpinBox(p1), QStringLiteral("ed_anzahl_re"));
    // Number of invoice copies, limited to 1 to 10.
    ed_anzahl_re->setRange(1, 10);
    ed_anzahl_re->setValue(1);
    ed_anzahl_re->setMaximumWidth(80);
    f1->addWidget(label(QStringLiteral("ls_2"), QStringLiteral("Drucker "), p1), 0, 0);
    f1->addWidget(cb_drucker_re, 0, 1);
    f1->addWidget(label(QStringLiteral("ls_3"), QStringLiteral("Papier "), p1), 1, 0);
    f1->addWidget(cb_papier_re, 1, 1);
    f1->addWidget(label(QStringLiteral("ls_4"), QStringLiteral("Papierzufuhr "), p1), 2, 0);
    f1->addWidget(cb_zufuhr_re, 2, 1);
    f1->addWidget(label(QStringLiteral("ls_5"), QStringLiteral("Anzahl Drucke "), p1), 3, 0);
    f1->addWidget(ed_anzahl_re, 3, 1, Qt::AlignLeft);
    cb_layout_re = named(new QComboBox(p1), QStringLiteral("cb_layout_re"));
    cb_layout_re->addItems({QStringLiteral("Standard"), QStringLiteral("DIN 5008")});
    f1->addWidget(label(QStringLiteral("ls_22"), QStringLiteral("Rechnungslayout"), p1), 5, 0);
    f1->addWidget(cb_layout_re, 5, 1, Qt::AlignLeft);
    auto *hint =
        label(QStringLiteral("lbl_neustart"),
              QStringLiteral("If you make changes please restart application to take over changes"), p1);
    hint->setStyleSheet(QStringLiteral("color: #8a1c1c;"));
    // The restart hint spans the three columns below the printer fields.
    f1->addWidget(hint, 6, 0, 1, 3);
    f1->setColumnStretch(2, 1);
    v->addWidget(p1);

    // VAT and the rest
    auto *p2 = panel(QStringLiteral("ls_6"), QStringLiteral("Mehrwertsteuern usw."), page);
    auto *g2 = new QGridLayout(p2);
    ed_waehrung = named(new QComboBox(p2), QStringLiteral("ed_waehrung"));
    // Editable, so any currency code may be typed; the list only offers common ones and the typed
    // text is what FormShow copies into Waehrung.
    ed_waehrung->setEditable(true);
    ed_waehrung->addItems({QStringLiteral("EUR"), QStringLiteral("€"), QStringLiteral("USD"),
                           QStringLiteral("$"), QStringLiteral("GBP"), QStringLiteral("£"),
                           QStringLiteral("AED"), QStringLiteral("CAD"), QStringLiteral("CHF"),
                           QStringLiteral("SFr"), QStringLiteral("ILS"), QStringLiteral("RUB"),
                           QStringLiteral("SAR"), QStringLiteral("AUD")});
    ed_waehrung->setMaximumWidth(120);
    FocusColour::setRestingColour(ed_waehrung, clMoneyGreen);
    g2->addWidget(label(QStringLiteral("ls_7"), QStringLiteral("Währungskürzel"), p2), 0, 0);
    g2->addWidget(ed_waehrung, 0, 1, Qt::AlignLeft);
    g2->addWidget(label(QStringLiteral("ls_8"),
                        QStringLiteral("nur Buchstaben keine Punkte oder Beistriche eingeben!"), p2),
                  0, 2, 1, 2);

    auto *sprache = new QVBoxLayout;
    sprache->setSpacing(2);
    sprache->addWidget(label(QStringLiteral("ls_9"), QStringLiteral("Sprache"), p2));
    rg_sprache = named(new TRadioGroup(QString(), p2), QStringLiteral("rg_sprache"));
    sprache->addWidget(rg_sprache);
    // The item order is meaningful: index 0 counts as German in HilfeDatei and in
    // ErsterStartVorgaben, which switches e-invoices on only for it.
    rg_sprache->setItems({QStringLiteral("Deutsch"), QStringLiteral("English"), QStringLiteral("Français"),
                          QStringLiteral("Español"), QStringLiteral("Selftranslation")});
    rg_sprache->setItemIndex(0);
    // The language group spans rows 1 to 4 of the first two columns, beside the VAT fields and the
    // country list.
    g2->addLayout(sprache, 1, 0, 4, 2, Qt::AlignTop);

    auto *vat = new QGridLayout;
    // These arrays run in parallel: index i gives the object name, the caption and the member
    // pointer of one VAT field, and the caption label is named ls_10 to ls_13 from 10 + i.
    const QString names[] = {QStringLiteral("ed_mwst_a"), QStringLiteral("ed_mwst_b"),
                             QStringLiteral("ed_mwst_c"), QStringLiteral("ed_mwst_d")};
    const QString caps[] = {QStringLiteral("MwSt A"), QStringLiteral("MwSt B"), QStringLiteral("MwSt C"),
                            QStringLiteral("MwSt D")};
    QLineEdit **fields[] = {&ed_mwst_a, &ed_mwst_b, &ed_mwst_c, &ed_mwst_d};
    for (int i = 0; i < 4; ++i) {
        *fields[i] = named(new QLineEdit(p2), names[i]);
        (*fields[i])->setMaximumWidth(70);
        (*fields[i])->setAlignment(Qt::AlignRight);
        (*fields[i])
            ->setToolTip(QStringLiteral("Achtung die Felder nicht leeren. Es muß eine Zahl drinnenstehen."));
        vat->addWidget(label(QStringLiteral("ls_%1").arg(10 + i), caps[i], p2), i, 0);
        vat->addWidget(*fields[i], i, 1);
    }
    // The warning is split over two labels in column 2 beside the first two VAT rows.
    vat->addWidget(label(QStringLiteral("ls_14"), QStringLiteral("Achtung die Felder nicht leeren."), p2), 0,
                   2);
    vat->addWidget(label(QStringLiteral("ls_15"), QStringLiteral("Es muß eine Zahl drinnenstehen."), p2), 1,
                   2);
    vat->setColumnStretch(3, 1);
    g2->addLayout(vat, 1, 2, 4, 1, Qt::AlignTop);

    auto *laender = new QVBoxLayout;
    laender->addWidget(label(QStringLiteral("ls_16"), QStringLiteral("Länder für Auswahl bei Kunden"), p2));
    // One country per line; tbl_firmenOeffnen splits this text by lines to fill the company's
    // country list.
    me_laender = named(new QPlainTextEdit(p2), QStringLiteral("me_laender"));
    me_laender->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    me_laender->setMinimumHeight(120);
    me_laender->setMaximumWidth(260);
    laender->addWidget(me_laender);
    cb_rappenrundung = named(new QCheckBox(QStringLiteral("Rappenrundung für Schweiz"), p2),
                             QStringLiteral("cb_rappenrundung"));
    laender->addWidget(cb_rappenrundung);
    cb_girocode = named(new QCheckBox(QStringLiteral("GiroCode auf Rechnungen drucken"), p2),
                        QStringLiteral("cb_girocode"));
    laender->addWidget(cb_girocode);
    g2->addLayout(laender, 1, 3, 4, 1, Qt::AlignTop);
    g2->setColumnStretch(4, 1);
    v->addWidget(p2);

    // PDF folder
    auto *p3 = panel(QStringLiteral("ls_17"), QStringLiteral("Ablageort für Rechnungen als PDF"), page);
    auto *v3 = new QVBoxLayout(p3);
    auto *h3 = new QHBoxLayout;
    v3->addLayout(h3);
    h3->addWidget(label(QStringLiteral("ls_18"), QStringLiteral("Ablageort für PDF"), p3));
    ed_pdf_ablage_faktura = named(new QLineEdit(p3), QStringLiteral("ed_pdf_ablage_faktura"));
    ed_pdf_ablage_faktura->setMinimumWidth(420);
    btn_pdf_ablage_faktura = named(new QPushButton(p3), QStringLiteral("btn_pdf_ablage_faktura"));
    btn_pdf_ablage_faktura->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btn_pdf_ablage_faktura->setToolTip(QStringLiteral("Ordner wählen"));
    h3->addWidget(ed_pdf_ablage_faktura, 1);
    h3->addWidget(btn_pdf_ablage_faktura);
    h3->addStretch(1);
    cb_erechnung =
        named(new QCheckBox(QStringLiteral("E-Rechnung (ZUGFeRD/Factur-X) in PDF-Dateien einbetten"), p3),
              QStringLiteral("cb_erechnung"));
    v3->addWidget(cb_erechnung);
    v->addWidget(p3);

    // e-mail
    auto *p4 = panel(QStringLiteral("ls_19"), QStringLiteral("Email Einstellungen"), page);
    auto *g4 = new QGridLayout(p4);
    ed_subject_re = named(new QLineEdit(p4), QStringLiteral("ed_subject_re"));
    me_body_re = named(new QPlainTextEdit(p4), QStringLiteral("me_body_re"));
    me_body_re->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    me_body_re->setMinimumHeight(90);
    cb_gsmtpvoranstellen =
        named(new QCheckBox(QStringLiteral("SMTP davor"), p4), QStringLiteral("cb_gsmtpvoranstellen"));
    // Never shown, yet its restored state is copied into SmtpVoranstellen in FormShow.
    cb_gsmtpvoranstellen->setVisible(false);
    g4->addWidget(label(QStringLiteral("ls_20"), QStringLiteral("Betreff - Text"), p4), 0, 0);
    g4->addWidget(ed_subject_re, 0, 1);
    g4->addWidget(label(QStringLiteral("ls_21"), QStringLiteral("Body - Text"), p4), 1, 0, Qt::AlignTop);
    g4->addWidget(me_body_re, 1, 1);
    g4->setColumnStretch(1, 1);
    g4->setColumnMinimumWidth(1, 420);
    v->addWidget(p4);

    // the database password
    auto *p5 = panel(QStringLiteral("ls_40"), QStringLiteral("Datenbank"), page);
    auto *h5 = new QHBoxLayout(p5);
    btn_kennwortaendern = named(new QPushButton(QStringLiteral("Datenbank-Kennwort ändern"), p5),
                                QStringLiteral("btn_kennwortaendern"));
    cb_schluesselbund = named(new QCheckBox(QStringLiteral("Kennwort im Schlüsselbund speichern"), p5),
                              QStringLiteral("cb_schluesselbund"));
    // set by the password dialog, where the key store is written or emptied with it
    cb_schluesselbund->setEnabled(false);
    h5->addWidget(btn_kennwortaendern);
    h5->addWidget(cb_schluesselbund);
    h5->addStretch(1);
    v->addWidget(p5);
    // KennwortAendern receives the current key-store state and returns the new one, which the
    // disabled checkbox then shows.
    connect(btn_kennwortaendern, &QPushButton::clicked, this, [this] {
        guarded(
            [this] { cb_schluesselbund->setChecked(KennwortAendern(this, cb_schluesselbund->isChecked())); });
    });

    // where the main database lives: several workstations share one server
    auto *p6 = panel(QStringLiteral("ls_41"), QStringLiteral("Datenbank für mehrere Arbeitsplätze"), page);
    auto *g6 = new QGridLayout(p6);
    rb_datenbank_datei =
        named(new QRadioButton(QStringLiteral("Lokale Datei"), p6), QStringLiteral("rb_datenbank_datei"));
    rb_datenbank_server = named(new QRadioButton(QStringLiteral("PostgreSQL-Server"), p6),
                                QStringLiteral("rb_datenbank_server"));
    ed_db_host = named(new QLineEdit(p6), QStringLiteral("ed_db_host"));
    ed_db_port = named(new QSpinBox(p6), QStringLiteral("ed_db_port"));
    // The port is limited to the valid TCP range 1 to 65535.
    ed_db_port->setRange(1, 65535);
    ed_db_port->setMaximumWidth(110);
    ed_db_name = named(new QLineEdit(p6), QStringLiteral("ed_db_name"));
    ed_db_benutzer = named(new QLineEdit(p6), QStringLiteral("ed_db_benutzer"));
    btn_verbindungtesten = named(new QPushButton(QStringLiteral("Verbindung testen"), p6),
                                 QStringLiteral("btn_verbindungtesten"));
    lbl_verbindung = label(QStringLiteral("lbl_verbindung"), QString(), p6);
    lbl_verbindung->setWordWrap(true);
    auto *hinweis =
        label(QStringLiteral("ls_47"), QStringLiteral("Die Wahl gilt ab dem nächsten Start."), p6);
    g6->addWidget(rb_datenbank_datei, 0, 0, 1, 2);
    g6->addWidget(rb_datenbank_server, 1, 0, 1, 2);
    g6->addWidget(label(QStringLiteral("ls_42"), QStringLiteral("Server"), p6), 2, 0);
    g6->addWidget(ed_db_host, 2, 1);
    g6->addWidget(label(QStringLiteral("ls_43"), QStringLiteral("Port"), p6), 2, 2);
    g6->addWidget(ed_db_port, 2, 3);
    g6->addWidget(label(QStringLiteral("ls_44"), QStringLiteral("Datenbankname"), p6), 3, 0);
    g6->addWidget(ed_db_name, 3, 1);
    g6->addWidget(label(QStringLiteral("ls_45"), QStringLiteral("Benutzer"), p6), 3, 2);
    g6->addWidget(ed_db_benutzer, 3, 3);
    g6->addWidget(btn_verbindungtesten, 4, 1, Qt::AlignLeft);
    g6->addWidget(lbl_verbindung, 5, 1, 1, 3);
    g6->addWidget(hinweis, 6, 0, 1, 4);
    g6->setColumnStretch(1, 2);
    g6->setColumnStretch(3, 1);
    v->addWidget(p6);

    // The stored choice fills the panel. Exactly one of the two radio buttons is checked: server
    // if the stored choice is a server, otherwise the local file.
    const TDatenbankWahl wahl = TDatenbankWahl::laden();
    (wahl.istServer() ? rb_datenbank_server : rb_datenbank_datei)->setChecked(true);
    ed_db_host->setText(wahl.host);
    ed_db_port->setValue(wahl.port);
    ed_db_name->setText(wahl.datenbank);
    ed_db_benutzer->setText(wahl.benutzer);
    // The connection fields and the test button are usable only while the server option is chosen.
    auto serverFelder = [this] {
        for (QWidget *w : std::initializer_list<QWidget *>{ed_db_host, ed_db_port, ed_db_name, ed_db_benutzer,
                                                           btn_verbindungtesten})
            w->setEnabled(rb_datenbank_server->isChecked());
    };
    serverFelder();
    // stored at once: the choice is read before any window exists at the next start
    auto speichern = [this, serverFelder] {
        serverFelder();
        datenbankWahlAusFenster().speichern();
    };
    // Both radio buttons share one parent and are therefore exclusive, so the server button
    // toggles on either choice and one connection covers both.
    connect(rb_datenbank_server, &QRadioButton::toggled, this, speichern);
    // editingFinished fires on Enter or when the field loses focus, so each finished entry is
    // stored, not each keystroke.
    for (QLineEdit *e : {ed_db_host, ed_db_name, ed_db_benutzer})
        connect(e, &QLineEdit::editingFinished, this, speichern);
    connect(ed_db_port, &QSpinBox::editingFinished, this, speichern);
    connect(btn_verbindungtesten, &QPushButton::clicked, this,
            [this] { guarded([this] { VerbindungTesten(); }); });
    v->addStretch(1);
}

// Builds the database choice from the panel's current contents, without saving it. The host falls
// back to the default of a fresh TDatenbankWahl when left blank; name and user are taken trimmed
// and may be empty.
TDatenbankWahl Tfrm_main::datenbankWahlAusFenster() const
{
    TDatenbankWahl w;
    w.art = rb_datenbank_server->isChecked() ? TDatenbankWahl::Art::Server : TDatenbankWahl::Art::LokaleDatei;
    // For example "  " keeps the default host, while " db1 " becomes "db1".
    w.host = ed_db_host->text().trimmed().isEmpty() ? w.host : ed_db_host->text().trimmed();
    w.port = ed_db_port->value();
    w.datenbank = ed_db_name->text().trimmed();
    w.benutzer = ed_db_benutzer->text().trimmed();
    return w;
}

// Tests the connection with the panel's current values. It asks for the server password; an empty
// answer counts as cancelled and nothing happens. The test uses its own connection name, so the
// program's open connections are left alone. The outcome goes both to lbl_verbindung and to a
// message box.
void Tfrm_main::VerbindungTesten()
{
    const TDatenbankWahl w = datenbankWahlAusFenster();
    QString kennwort = ServerKennwortFragen(w.beschreibung(), 1, this);
    if (kennwort.isEmpty())
        return;
    const QString name = QStringLiteral("tvx_verbindungstest");
    QString ergebnis;
    bool ok = false;
    try {
        QSqlDatabase db = openPostgres(name, w.zugang(), kennwort);
        // A successful open reports the connection's description, or an empty text if the
        // connection has no driver; both count as success.
        ergebnis = db.driver() ? w.beschreibung() : QString();
        db.close();
        ok = true;
    } catch (const EDatabaseError &e) {
        // The database error's text becomes the reported reason and ok stays false.
        ergebnis = e.text();
    }
    // The typed password is wiped once it has been used.
    Kennwort::wischen(kennwort);
    // Runs after the try block has ended, so the QSqlDatabase copy is already destroyed when the
    // named connection is removed.
    QSqlDatabase::removeDatabase(name);
    // kw_58 is the success text and kw_59 the failure text, each filled with the result.
    const QString text = ok ? txt("kw_58").arg(ergebnis) : txt("kw_59").arg(ergebnis);
    lbl_verbindung->setText(text);
    Dialogs::instance().message(text);
}

// Builds the print tab in two columns at a 3:2 width ratio. The left holds the letterhead, name,
// logo and four footer texts; the right holds proposed invoice texts, the credit-note text and the
// e-invoice company data. All company fields are then bound to the Firmenstamm dataset.
void Tfrm_main::buildDruckTab()
{
    auto *outer = new QHBoxLayout(ts_druck);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(18);

    // left: the letterhead and the company data, bound to Firmenstamm
    auto *links = new QVBoxLayout;
    links->setSpacing(6);
    lbl_absender = label(QStringLiteral("lbl_absender"), QStringLiteral("Absenderadresse"), ts_druck);
    QFont bold = lbl_absender->font();
    bold.setBold(true);
    lbl_absender->setFont(bold);
    links->addWidget(lbl_absender);
    me_anschrift_firma = named(new QTextEdit(ts_druck), QStringLiteral("me_anschrift_firma"));
    me_anschrift_firma->setAcceptRichText(true);
    me_anschrift_firma->setMinimumSize(420, 170);
    // The two-row toolbar formats the rich-text sender address it is given.
    FormatBar = new TRichTextToolbar(me_anschrift_firma, TRichTextToolbar::Rows::Two, ts_druck);
    FormatBar->setObjectName(QStringLiteral("FormatBar"));
    links->addWidget(FormatBar);
    links->addWidget(me_anschrift_firma, 2);

    auto *firma = new QGridLayout;
    firma->setHorizontalSpacing(8);
    DBEdit3 = named(new QLineEdit(ts_druck), QStringLiteral("DBEdit3"));
    ed_file = named(new QLineEdit(ts_druck), QStringLiteral("ed_file"));
    // The trailing icon inside the logo field works as its browse button and leads to
    // ed_fileButtonClick.
    QAction *waehlen =
        ed_file->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    waehlen->setObjectName(QStringLiteral("ed_file_button"));
    waehlen->setToolTip(QStringLiteral("Bilddatei auswählen"));
    connect(waehlen, &QAction::triggered, this, [this] { guarded([this] { ed_fileButtonClick(); }); });
    firma->addWidget(label(QStringLiteral("lbl_firmenname"), QStringLiteral("Firmenname"), ts_druck), 0, 0);
    firma->addWidget(DBEdit3, 0, 1);
    firma->addWidget(label(QStringLiteral("lbl_logo"), QStringLiteral("Logo"), ts_druck), 1, 0);
    firma->addWidget(ed_file, 1, 1);
    cb_bildeinszueins = named(new QCheckBox(QStringLiteral("Bild ungestreckt anzeigen"), ts_druck),
                              QStringLiteral("cb_bildeinszueins"));
    firma->addWidget(cb_bildeinszueins, 2, 1);
    links->addLayout(firma);

    auto *fussKopf =
        label(QStringLiteral("lbl_fusszeilen"), QStringLiteral("Fußzeilen der Rechnung"), ts_druck);
    fussKopf->setFont(bold);
    links->addSpacing(6);
    links->addWidget(fussKopf);
    auto *fuss = new QHBoxLayout;
    // Kept as member pointers so the same array also serves the footer bindings further down.
    QPlainTextEdit **fussFelder[] = {&ed_fuss1_d, &ed_fuss2_d, &ed_fuss3_d, &ed_fuss4_d};
    for (int i = 0; i < 4; ++i) {
        *fussFelder[i] = named(new QPlainTextEdit(ts_druck), QStringLiteral("ed_fuss%1_d").arg(i + 1));
        (*fussFelder[i])->setMinimumHeight(90);
        (*fussFelder[i])->setLineWrapMode(QPlainTextEdit::NoWrap);
        fuss->addWidget(*fussFelder[i]);
    }
    links->addLayout(fuss, 1);
    outer->addLayout(links, 3);

    // right: the proposed texts of a new invoice and the credit-note text
    auto *rechts = new QVBoxLayout;
    rechts->setSpacing(6);
    re_kopftextvorschlag_re = named(new QPlainTextEdit(ts_druck), QStringLiteral("re_kopftextvorschlag_re"));
    re_fusstextvorschlag_re = named(new QPlainTextEdit(ts_druck), QStringLiteral("re_fusstextvorschlag_re"));
    for (QPlainTextEdit *e : {re_kopftextvorschlag_re, re_fusstextvorschlag_re}) {
        e->setLineWrapMode(QPlainTextEdit::NoWrap);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->setMinimumHeight(110);
    }
    auto *kopf = label(QStringLiteral("lbl_kopftextvorschlag"), QStringLiteral("Kopftext"), ts_druck);
    kopf->setFont(bold);
    rechts->addWidget(kopf);
    rechts->addWidget(re_kopftextvorschlag_re, 1);
    auto *abschluss =
        label(QStringLiteral("lbl_fusstextvorschlag"), QStringLiteral("Abschlusstext"), ts_druck);
    abschluss->setFont(bold);
    rechts->addWidget(abschluss);
    rechts->addWidget(re_fusstextvorschlag_re, 1);
    auto *gut = new QHBoxLayout;
    ed_gutschrifttext_re = named(new QLineEdit(ts_druck), QStringLiteral("ed_gutschrifttext_re"));
    gut->addWidget(label(QStringLiteral("ld_1"), QStringLiteral("Gutschrift Nr. Text"), ts_druck));
    gut->addWidget(ed_gutschrifttext_re, 1);
    rechts->addLayout(gut);
    // Must run before the bindings below, which refer to the e-invoice fields this call creates.
    buildERechnungGruppe(rechts);
    rechts->addStretch(0);
    ed_bearbeiter_re = named(new QLineEdit(ts_druck), QStringLiteral("ed_bearbeiter_re"));
    // Both fields are never shown; the restored text of ed_bearbeiter_re becomes Bearbeiter in
    // FormShow.
    ed_bearbeiter_re->setVisible(false);
    cb_firmenkopf_re = named(new QCheckBox(ts_druck), QStringLiteral("cb_firmenkopf_re"));
    cb_firmenkopf_re->setVisible(false);
    outer->addLayout(rechts, 2);

    // the company record: the one row of Firmenstamm, opened while the tab is shown
    tbl_firmen = new Dataset(QSqlDatabase(), this);
    tbl_firmen->setObjectName(QStringLiteral("tbl_firmen"));
    tbl_firmen->setTableName(QStringLiteral("Firmenstamm"));
    // a company is its number, on the file as on a server (which has no rowid)
    tbl_firmen->setKeyFields({QStringLiteral("Firma")});
    // Runs whenever the dataset closes: pending edits are posted, and only an update conflict
    // stops the close.
    tbl_firmen->beforeClose = [](Dataset &d) { tbl_firmenBeforeClose(d); };
    new RichTextBinding(tbl_firmen, QStringLiteral("Anschrift_FI"), me_anschrift_firma);
    new LineEditBinding(tbl_firmen, QStringLiteral("Name_FI"), DBEdit3);
    new LineEditBinding(tbl_firmen, QStringLiteral("LogoPfad"), ed_file);
    for (int i = 0; i < 4; ++i)
        new MemoBinding(tbl_firmen, QStringLiteral("Fusstext%1").arg(i + 1), *fussFelder[i]);
    new LineEditBinding(tbl_firmen, QStringLiteral("Strasse_FI"), ed_strasse_fi);
    new LineEditBinding(tbl_firmen, QStringLiteral("PLZ_FI"), ed_plz_fi);
    new LineEditBinding(tbl_firmen, QStringLiteral("Ort_FI"), ed_ort_fi);
    // The country binding is kept in a member, unlike the others.
    m_landFiBindung = new ComboBoxBinding(tbl_firmen, QStringLiteral("Land_FI"), cb_land_fi);
    new LineEditBinding(tbl_firmen, QStringLiteral("UStIdNr_FI"), ed_ustidnr_fi);
    new LineEditBinding(tbl_firmen, QStringLiteral("Steuernummer_FI"), ed_steuernummer_fi);
    new LineEditBinding(tbl_firmen, QStringLiteral("Kontakt_FI"), ed_kontakt_fi);
    new LineEditBinding(tbl_firmen, QStringLiteral("Telefon_FI"), ed_telefon_fi);
    new LineEditBinding(tbl_firmen, QStringLiteral("EMAIL1"), ed_email_fi);
    new LineEditBinding(tbl_firmen, QStringLiteral("IBAN_FI"), ed_iban_fi);
    new LineEditBinding(tbl_firmen, QStringLiteral("BIC_FI"), ed_bic_fi);
}

// Opens the company record for the print tab. Nothing happens without an open main connection. The
// country list is rebuilt from the settings before the dataset opens, then the dataset moves to
// the current company's row.
void Tfrm_main::tbl_firmenOeffnen()
{
    if (!dm_datenbank || !dm_datenbank->Datenbank_Verbindung.Connected())
        return;
    // the countries offered are those of the settings, as in the customer window
    cb_land_fi->clear();
    // For example "Österreich\n\nDeutschland\n" gives two entries, because blank lines are
    // skipped.
    cb_land_fi->addItems(me_laender->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    tbl_firmen->setDatabase(dm_datenbank->Datenbank_Verbindung.db());
    tbl_firmen->open();
    // the program uses company 1
    tbl_firmen->locate(QStringLiteral("Firma"), AktuelleFirma);
}

// Builds the e-invoice group with the company's address, tax identifiers, contact and bank fields,
// and appends it to the given layout.
void Tfrm_main::buildERechnungGruppe(QBoxLayout *ziel)
{
    gb_erechnung = panel(QStringLiteral("gb_erechnung"), QStringLiteral("E-Rechnung"), ts_druck);
    auto *g = new QGridLayout(gb_erechnung);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(4);
    // the column widths keep a post from failing on a value the table cannot hold,
    // which would drop the whole change when the tab is left
    auto feld = [this](const QString &name, int laenge) {
        auto *e = named(new QLineEdit(gb_erechnung), name);
        e->setMaxLength(laenge);
        return e;
    };
    // The buddy ties each label to its field, so the pair belongs together for keyboard and
    // accessibility purposes.
    auto beschriftung = [this](const QString &name, const QString &text, QWidget *buddy) {
        QLabel *l = label(name, text, gb_erechnung);
        l->setBuddy(buddy);
        return l;
    };
    // created in tab order: address, tax identifiers, contact, bank
    ed_strasse_fi = feld(QStringLiteral("ed_strasse_fi"), 50);
    ed_plz_fi = feld(QStringLiteral("ed_plz_fi"), 20);
    ed_plz_fi->setMaximumWidth(80);
    ed_ort_fi = feld(QStringLiteral("ed_ort_fi"), 50);
    cb_land_fi = named(new QComboBox(gb_erechnung), QStringLiteral("cb_land_fi"));
    cb_land_fi->setEditable(true);
    // Typed countries stay in the edit field only and are never added to the offered list.
    cb_land_fi->setInsertPolicy(QComboBox::NoInsert);
    cb_land_fi->lineEdit()->setMaxLength(100);
    ed_ustidnr_fi = feld(QStringLiteral("ed_ustidnr_fi"), 20);
    ed_steuernummer_fi = feld(QStringLiteral("ed_steuernummer_fi"), 30);
    ed_kontakt_fi = feld(QStringLiteral("ed_kontakt_fi"), 60);
    ed_telefon_fi = feld(QStringLiteral("ed_telefon_fi"), 30);
    ed_email_fi = feld(QStringLiteral("ed_email_fi"), 100);
    ed_iban_fi = feld(QStringLiteral("ed_iban_fi"), 34);
    ed_bic_fi = feld(QStringLiteral("ed_bic_fi"), 11);

    g->addWidget(beschriftung(QStringLiteral("lbl_strasse_fi"), QStringLiteral("Straße"), ed_strasse_fi), 0,
                 0);
    g->addWidget(ed_strasse_fi, 0, 1, 1, 3);
    g->addWidget(beschriftung(QStringLiteral("lbl_plzort_fi"), QStringLiteral("PLZ / Ort"), ed_plz_fi), 1, 0);
    auto *plzOrt = new QHBoxLayout;
    plzOrt->setSpacing(4);
    plzOrt->addWidget(ed_plz_fi);
    plzOrt->addWidget(ed_ort_fi, 1);
    g->addLayout(plzOrt, 1, 1, 1, 3);
    g->addWidget(beschriftung(QStringLiteral("lbl_land_fi"), QStringLiteral("Land"), cb_land_fi), 2, 0);
    g->addWidget(cb_land_fi, 2, 1);
    g->addWidget(beschriftung(QStringLiteral("lbl_ustidnr_fi"), QStringLiteral("USt-IdNr."), ed_ustidnr_fi),
                 3, 0);
    g->addWidget(ed_ustidnr_fi, 3, 1);
    g->addWidget(beschriftung(QStringLiteral("lbl_steuernummer_fi"), QStringLiteral("Steuernummer"),
                              ed_steuernummer_fi),
                 3, 2);
    g->addWidget(ed_steuernummer_fi, 3, 3);
    g->addWidget(
        beschriftung(QStringLiteral("lbl_kontakt_fi"), QStringLiteral("Ansprechpartner"), ed_kontakt_fi), 4,
        0);
    g->addWidget(ed_kontakt_fi, 4, 1, 1, 3);
    g->addWidget(beschriftung(QStringLiteral("lbl_telefon_fi"), QStringLiteral("Telefon"), ed_telefon_fi), 5,
                 0);
    g->addWidget(ed_telefon_fi, 5, 1);
    g->addWidget(beschriftung(QStringLiteral("lbl_email_fi"), QStringLiteral("E-Mail"), ed_email_fi), 6, 0);
    g->addWidget(ed_email_fi, 6, 1, 1, 3);
    g->addWidget(beschriftung(QStringLiteral("lbl_iban_fi"), QStringLiteral("IBAN"), ed_iban_fi), 7, 0);
    g->addWidget(ed_iban_fi, 7, 1);
    g->addWidget(beschriftung(QStringLiteral("lbl_bic_fi"), QStringLiteral("BIC"), ed_bic_fi), 7, 2);
    g->addWidget(ed_bic_fi, 7, 3);
    // an IBAN and a telephone number stay readable as a whole
    const QFontMetrics fm(ed_iban_fi->font());
    ed_iban_fi->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("DE02 1203 0000 0000 2020 51")) + 16);
    ed_telefon_fi->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("+43 662 871234-99")) + 16);
    ed_bic_fi->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("WWWWDEWWXXX")) + 12);
    // Columns 1 and 3 hold the fields and share spare width 3:2; the label columns keep their
    // natural width.
    g->setColumnStretch(1, 3);
    g->setColumnStretch(3, 2);
    ziel->addSpacing(6);
    ziel->addWidget(gb_erechnung);
}

// Called before the company dataset closes. Only a record being edited or inserted is posted. An
// update conflict is thrown on, so the close fails and the caller can return the user to the data.
// Any other posting error cancels the edit, so the close goes ahead and that typing is dropped.
void Tfrm_main::tbl_firmenBeforeClose(Dataset &d)
{
    if (d.state() != Dataset::State::Edit && d.state() != Dataset::State::Insert)
        return;
    try {
        d.post();
    } catch (const EUpdateConflict &) {
        throw; // another workstation's change: the typing stays for the user to decide
    } catch (...) {
        d.cancel();
    }
}

// Chooses a logo file for the company record. It needs an open, non-empty dataset and puts the
// record into edit mode before the dialog. If the dialog is cancelled the record stays in edit
// mode with nothing changed, and the next close posts it as it is.
void Tfrm_main::ed_fileButtonClick()
{
    if (!tbl_firmen->isOpen() || tbl_firmen->isEmpty())
        return;
    if (tbl_firmen->state() != Dataset::State::Edit && tbl_firmen->state() != Dataset::State::Insert)
        tbl_firmen->edit();
    const QString datei = Dialogs::instance().openFile(
        QStringLiteral("Bilddatei auswählen"), Programmordner(),
        QStringLiteral("Bilddateien (*.jpg *.jpeg *.gif *.bmp *.png);;Alle Dateien (*)"));
    if (!datei.isEmpty())
        tbl_firmen->field(QStringLiteral("LogoPfad")).setValue(QDir::toNativeSeparators(datei));
}

// Passes on to the form storage so the widgets show the current settings.
void Tfrm_main::einstellungenAnzeigen() { m_storage->anzeigen(); }

// Lists the fields where Return must stay a line break; eventFilter checks the focused widget and
// its parents against these names.
bool Tfrm_main::istMehrzeiligesFeld(const QString &name)
{
    static const QStringList felder = {QStringLiteral("me_anschrift_firma"),
                                       QStringLiteral("re_kopftextvorschlag_re"),
                                       QStringLiteral("re_fusstextvorschlag_re"),
                                       QStringLiteral("ed_fuss1_d"),
                                       QStringLiteral("ed_fuss2_d"),
                                       QStringLiteral("ed_fuss3_d"),
                                       QStringLiteral("ed_fuss4_d")};
    return felder.contains(name);
}

// Filters only key and focus events, and only for widgets inside this window, so dialogs and other
// windows keep their own behaviour. Focus changes decide whether Return moves to the next field. A
// release of Shift+F2 toggles the SQL panel. Return or Enter without Ctrl or Alt is swallowed
// while that mode is on, and the focus moves instead.
bool Tfrm_main::eventFilter(QObject *obj, QEvent *ev)
{
    const QEvent::Type t = ev->type();
    if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::FocusIn && t != QEvent::FocusOut)
        return false;
    auto *w = qobject_cast<QWidget *>(obj);
    if (!w || w->window() != this)
        return false;
    if (t == QEvent::FocusIn || t == QEvent::FocusOut) {
        // the multi-line fields switch the key preview off while they have the focus
        for (QWidget *p = w; p && p != this; p = p->parentWidget()) {
            if (istMehrzeiligesFeld(p->objectName())) {
                // Focus entering such a field turns the Return handling off and focus leaving it
                // turns it back on.
                m_keyPreview = (t == QEvent::FocusOut);
                break;
            }
        }
        // Focus events are only observed, never consumed, so the widgets still receive them.
        return false;
    }
    auto *k = static_cast<QKeyEvent *>(ev);
    if (t == QEvent::KeyRelease) {
        // Exactly Shift with F2, on release and not auto-repeated, so holding the keys toggles the
        // panel only once.
        if (k->key() == Qt::Key_F2 && k->modifiers() == Qt::ShiftModifier && !k->isAutoRepeat()) {
            pnl_sql->setVisible(!pnl_sql->isVisible());
            return true;
        }
        return false;
    }
    // Shift+Return also moves on, since only Ctrl and Alt are excluded.
    if (m_keyPreview && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // swallowed; the focus moves once this event has been handled
        QMetaObject::invokeMethod(
            this, [this] { focusNextChild(); }, Qt::QueuedConnection);
        return true;
    }
    return false;
}

// Runs the start-up only on the first show. The stored widget values are restored first, then the
// window placement, and last FormShow, which reads those restored values.
void Tfrm_main::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    m_storage->restore();
    FormStorage1RestorePlacement();
    guarded([this] { FormShow(); });
}

// Reads the saved window geometry. It is used only if all four numbers read as integers and the
// size is at least 400 by 300: for example a saved width of 320 is ignored and the default 1280 by
// 860 stays. The maximized flag is applied separately. Blank printer, paper and feed settings are
// then given default names.
void Tfrm_main::FormStorage1RestorePlacement()
{
    // The organisation name serves as both organisation and application name of the settings
    // store.
    QSettings st(FormStorage::organisation(), FormStorage::organisation());
    st.beginGroup(QStringLiteral("Tfrm_main"));
    bool okL = false, okT = false, okW = false, okH = false;
    const int l = st.value(QStringLiteral("Left")).toInt(&okL);
    const int t = st.value(QStringLiteral("Top")).toInt(&okT);
    const int w = st.value(QStringLiteral("Width")).toInt(&okW);
    const int h = st.value(QStringLiteral("Height")).toInt(&okH);
    if (okL && okT && okW && okH && w >= 400 && h >= 300) {
        // saved on another screen perhaps: pulled back into this one's usable area
        setGeometry(QRect(l, t, w, h));
        ScreenFit::fit(this);
    }
    if (st.value(QStringLiteral("Maximized")).toInt() == 1)
        setWindowState(windowState() | Qt::WindowMaximized);
    st.endGroup();
    einstellungenAendern([](TEinstellungen &e) {
        // A blank or whitespace-only value, for example "  ", becomes the default name.
        if (e.drucker.trimmed().isEmpty())
            e.drucker = QStringLiteral("Default");
        if (e.papier.trimmed().isEmpty())
            e.papier = QStringLiteral("A4");
        if (e.zufuhr.trimmed().isEmpty())
            e.zufuhr = QStringLiteral("Default");
    });
}

// Fills the language-dependent defaults for a first start: currency, proposed texts, credit-note
// text, marker texts and mail texts, all from ErststartVorgabenFuer for the chosen language index.
void Tfrm_main::ErsterStartVorgaben(int sprache)
{
    const ErststartVorgaben v = ErststartVorgabenFuer(sprache);
    einstellungenAendern([&](TEinstellungen &e) {
        e.waehrung = v.waehrung;
        e.kopftextvorschlag = QStringList{v.kopftextvorschlag};
        e.fusstextvorschlag = QStringList{v.fusstextvorschlag};
        e.gutschrifttext = v.gutschrifttext;
        e.markergruen = v.markergruen;
        e.markerrot1 = v.markerrot1;
        e.markerrot2 = v.markerrot2;
        e.markerrot3 = v.markerrot3;
        e.markerrot = v.markerrot;
        e.markergelb = v.markergelb;
        e.markerblau = v.markerblau;
        e.betreff = v.subject;
        // the body is emptied and then receives its one line
        e.mailtext = QStringList{v.body};
        // e-invoices are a German obligation; other interfaces switch them on themselves
        e.erechnung = sprache == 0;
    });
}

// With the books on a server the capture file stays this workstation's own and
// keeps its password: the shipped one, or the user's own from the time the
// books were in the local file (asked, or taken from the key store, as the
// main file's is in file mode). The server's password protects only the
// server. A missing capture file is created empty, on the shipped password,
// which the settings tab can change.
static void LokaleDateiBeiServerOeffnen(QWidget *parent, bool schluesselbund)
{
    // Requires dm_datenbank to exist already; the local connection is opened in place.
    TDatenbankVerbindung &lokal = dm_datenbank->Datenbank_Verbindung_Lokal;
    const QString datei = Programmordner() + Datenbank::LokalDatei;
    // A missing file is created empty on the shipped password, so the first attempt below succeeds
    // with it.
    if (!QFileInfo::exists(datei))
        Datenbank::DateiAnlegen(datei, Datenbank::Passwort, Datenbank::LokalSchemaSql(), {}, Clock::today());
    // Each attempt makes the tried password current and then opens the local connection. A
    // database error counts as a wrong password and returns false.
    auto oeffnen = [&](const QString &kennwort) {
        Kennwort::setAktuell(kennwort);
        lokal.ConnectionString = LokalVerbindungstext(Programmordner());
        try {
            lokal.Open();
            return true;
        } catch (const EDatabaseError &) {
            return false;
        }
    };
    // The shipped password is tried first, so no dialog appears unless the user has set one of
    // their own.
    if (oeffnen(Datenbank::Passwort))
        return;
    if (!KennwortFuerStart(true, schluesselbund, parent, oeffnen)) {
        // On cancel or failure the shipped password becomes current again and the connection text
        // is cleared before aborting.
        Kennwort::setAktuell(Datenbank::Passwort);
        lokal.ConnectionString.clear();
        throw EAbort(); // cancelled or three wrong: the start-up's own message follows
    }
}

// Runs the start-up. It fills defaults and process-wide values from the restored widgets and
// handles a first start. It then loads the language and opens the main database on a server or in
// the local file, then the local file beside it. Last come the printer lists, log cleanup and
// pickers. Each failure sets m_startupFailed, shows its message where one is given, and throws on.
void Tfrm_main::FormShow()
{
    // an empty PDF folder means the program's own
    if (ed_pdf_ablage_faktura->text().trimmed().isEmpty())
        ed_pdf_ablage_faktura->setText(
            QDir::toNativeSeparators(Programmordner() + QStringLiteral("Rechnungen_PDF")));
    // the process-wide values the logic reads, from the settings just restored
    Bearbeiter = ed_bearbeiter_re->text();
    pc_main->setCurrentWidget(ts_erfassung);
    AktuelleFirma = 1;
    ZweiDurchlaeufe = true;
    Waehrung = ed_waehrung->currentText();
    // The focus colour is fixed to cyan at each start, whatever was stored.
    Fokusfarbe = QColor(0x00, 0xFF, 0xFF);
    SmtpVoranstellen = cb_gsmtpvoranstellen->isChecked();
    SessionKennung = NeueSessionKennung();
    // The invoice date field is set only when it exists at this point.
    if (ed_datum_re)
        ed_datum_re->setDate(Clock::today());
    MwStKuerzel = txt("sko_1");
    // the e-mail attachment folder
    if (!QFileInfo(Programmordner() + QStringLiteral("EMAILS")).isDir())
        Protokollieren(txt("ps_12"));
    // first start
    if (m_einstellungen.ersterStart) {
        m_einstellungen.ersterStart = false;
        m_teile.ersterStartSprache();
        ErsterStartVorgaben(rg_sprache->itemIndex());
    }
    // a failure here ends the start-up before any database is opened
    try {
        SpracheLaden(rg_sprache->itemIndex(), Programmordner(), m_einstellungen.layout);
    } catch (...) {
        m_startupFailed = true;
        throw;
    }
    // the main database and the password it opens with
    AktuelleFirma = 1;
    const QString hauptDatei = Programmordner() + Datenbank::HauptDatei;
    // The shipped password is current unless a prompt below replaces it.
    Kennwort::setAktuell(Datenbank::Passwort);
    const TDatenbankWahl wahl = TDatenbankWahl::laden();
    if (wahl.istServer()) {
        // the books on a server: its own message when it cannot be reached, and
        // never the local file instead
        QString fehler;
        bool offen = false;
        try {
            // The callback stores the last error text and returns false so the prompt can ask
            // again. offen is true once the server has opened.
            offen = ServerKennwortFuerStart(
                wahl.beschreibung(), cb_schluesselbund->isChecked(), this, [&](const QString &kennwort) {
                    try {
                        dm_datenbank->Datenbank_Verbindung.OpenServer(wahl.zugang(), kennwort);
                        return true;
                    } catch (const EDatabaseError &e) {
                        fehler = e.text();
                        return false;
                    }
                });
            if (offen) {
                // an empty server database gets the schema; the rows come with tvx-datenbank --nach-postgres
                if (Datenbank::Tabellen(dm_datenbank->Datenbank_Verbindung.db()).isEmpty())
                    Datenbank::ServerAnlegen(dm_datenbank->Datenbank_Verbindung.db());
                dm_datenbank->HauptdateiNachziehen();
            }
        } catch (const TvxError &e) {
            dm_datenbank->Datenbank_Verbindung.Close();
            offen = false;
            fehler = e.text();
        }
        if (!offen) {
            m_startupFailed = true;
            Dialogs::instance().message(txt("sm_7"));
            // Without an error text the user cancelled, so the start-up aborts quietly; otherwise
            // the server's error is thrown on.
            if (fehler.isEmpty())
                throw EAbort();
            throw EDatabaseError(fehler);
        }
    } else {
        // an installed program starts without databases: the business sets itself up
        if (!Ressourcenordner().isEmpty() && !QFileInfo::exists(hauptDatei)) {
            bool schluesselbund = false;
            if (!ErsteinrichtungAusfuehren(this, &schluesselbund)) {
                m_startupFailed = true;
                throw EAbort();
            }
            cb_schluesselbund->setChecked(schluesselbund);
        } else if (QFileInfo::exists(hauptDatei)
                   && (EigenesKennwortVermerkt() || !Ressourcenordner().isEmpty())) {
            const bool offen =
                KennwortFuerStart(true, cb_schluesselbund->isChecked(), this, [](const QString &kennwort) {
                    Kennwort::setAktuell(kennwort);
                    dm_datenbank->Datenbank_Verbindung.ConnectionString =
                        HauptVerbindungstext(Programmordner());
                    try {
                        dm_datenbank->Datenbank_Verbindung.Open();
                        return true;
                    } catch (const EDatabaseError &) {
                        return false;
                    }
                });
            // when none fitted, the opening below fails as for any unreadable file
            if (!offen)
                Kennwort::setAktuell(Datenbank::Passwort);
        }
        // Opens the main file unless the prompt already did; any failure shows sm_7 and ends the
        // start-up.
        try {
            if (!dm_datenbank->Datenbank_Verbindung.Connected()) {
                dm_datenbank->Datenbank_Verbindung.ConnectionString = HauptVerbindungstext(Programmordner());
                dm_datenbank->Datenbank_Verbindung.Open();
            }
            dm_datenbank->HauptdateiNachziehen();
        } catch (...) {
            m_startupFailed = true;
            Dialogs::instance().message(txt("sm_7"));
            throw;
        }
    }
    // The local file always opens after the main database: through its own password handling when
    // the books are on a server, directly otherwise. A failure shows sm_8.
    try {
        if (wahl.istServer()) {
            LokaleDateiBeiServerOeffnen(this, cb_schluesselbund->isChecked());
        } else {
            dm_datenbank->Datenbank_Verbindung_Lokal.ConnectionString =
                LokalVerbindungstext(Programmordner());
            dm_datenbank->Datenbank_Verbindung_Lokal.Open();
        }
    } catch (...) {
        m_startupFailed = true;
        Dialogs::instance().message(txt("sm_8"));
        throw;
    }
    // printer lists, log housekeeping and the pickers need the open databases
    fillPrinterLists();
    ProtokollBereinigen();
    m_teile.pickerAufbauen();
}

// Refills the three printer combos while keeping the restored choices. A kept text the system does
// not list is appended and selected. For example, a saved paper "Letter" that the printer no
// longer offers still shows as the last entry. An empty kept text with no match leaves nothing
// selected. Paper and feed lists are taken for the kept printer name.
void Tfrm_main::fillPrinterLists()
{
    // the restored texts stay as they are
    const QString drucker = cb_drucker_re->currentText();
    const QString papier = cb_papier_re->currentText();
    const QString zufuhr = cb_zufuhr_re->currentText();
    auto fill = [](QComboBox *c, const QStringList &items, const QString &keep) {
        c->clear();
        c->addItems(items);
        int i = c->findText(keep);
        if (i < 0 && !keep.isEmpty()) {
            c->addItem(keep);
            i = c->count() - 1;
        }
        c->setCurrentIndex(i);
    };
    fill(cb_drucker_re, Print::printerNames(), drucker);
    fill(cb_papier_re, Print::paperNames(drucker), papier);
    fill(cb_zufuhr_re, Print::binNames(drucker), zufuhr);
}

// On a printer the user picked, paper and feed are reloaded for it, and the first entry of each is
// selected, or none if its list is empty.
void Tfrm_main::cb_drucker_reChange()
{
    const QString drucker = cb_drucker_re->currentText();
    cb_papier_re->clear();
    cb_papier_re->addItems(Print::paperNames(drucker));
    cb_papier_re->setCurrentIndex(cb_papier_re->count() > 0 ? 0 : -1);
    cb_zufuhr_re->clear();
    cb_zufuhr_re->addItems(Print::binNames(drucker));
    cb_zufuhr_re->setCurrentIndex(cb_zufuhr_re->count() > 0 ? 0 : -1);
}

// Shows the text in the footer and clears it after the given milliseconds, unless another message
// restarts the timer first.
void Tfrm_main::Statusmeldung(const QString &text, int millisekunden)
{
    lbl_status->setText(text);
    m_statusUhr->start(millisekunden);
}

// Reloads the interface texts for the chosen language with the stored layout.
void Tfrm_main::rg_spracheClick(int index) { SpracheLaden(index, Programmordner(), m_einstellungen.layout); }

// Runs on every tab change. The company dataset is closed first, which posts pending edits through
// tbl_firmenBeforeClose. On an update conflict the print tab is selected again with the tab's
// signals blocked, so this handler does not run again, and a warning is shown. Other close errors
// are ignored. The newly shown tab is then prepared: the company record opens again for the print
// tab.
void Tfrm_main::pc_mainChange()
{
    try {
        tbl_firmen->close();
    } catch (const EUpdateConflict &e) {
        // back to the company data with the typing; leaving again saves it
        if (pc_main->currentWidget() != ts_druck) {
            const QSignalBlocker sperre(pc_main);
            pc_main->setCurrentWidget(ts_druck);
        }
        Dialogs::instance().warning(e.text());
        return;
    } catch (...) {
    }
    QWidget *tab = pc_main->currentWidget();
    if (tab == ts_druck)
        tbl_firmenOeffnen();
    if (tab == ts_erfassung)
        m_teile.erfassungGezeigt();
    if (tab == ts_uebersicht)
        m_teile.uebersichtGezeigt();
}

// Index 0 (German) opens the HTML help, every other language the HTMLE help.
QString Tfrm_main::HilfeDatei() const
{
    return Ressource(rg_sprache->itemIndex() == 0 ? QStringLiteral("HTML/index.html")
                                                  : QStringLiteral("HTMLE/index.html"));
}

void Tfrm_main::btn_hilfeClick() { QDesktopServices::openUrl(QUrl::fromLocalFile(HilfeDatei())); }

// Closes every other visible top-level window except popups and tooltips. FormClose then runs only
// once, even if close is requested again. The event is always accepted.
void Tfrm_main::closeEvent(QCloseEvent *e)
{
    // the other windows first, each as its own close would (pending edits posted
    // or cancelled); a window left open would keep the program running
    const QWidgetList fenster = QApplication::topLevelWidgets();
    for (QWidget *w : fenster)
        if (w != this && w->isVisible() && w->isWindow() && w->windowType() != Qt::Popup
            && w->windowType() != Qt::ToolTip)
            w->close();
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    e->accept();
}

// Ends the run in a fixed order: daily backup, company edits, connections, settings. Each of the
// first three steps catches its own errors so the later ones still run.
void Tfrm_main::FormClose()
{
    // a failing backup must not keep the program from ending
    try {
        Tagessicherung();
    } catch (...) {
        // The logged message is cut to 150 characters.
        Protokollieren((txt("ps_16") + currentExceptionText()).left(150));
    }
    // pending company edits are posted before the connections close
    try {
        // An update conflict cannot take the user back any more, so it is only shown; other errors
        // are dropped.
        tbl_firmen->close();
    } catch (const EUpdateConflict &e) {
        Dialogs::instance().warning(e.text()); // the program ends: at least not silently
    } catch (...) {
    }
    try {
        dm_datenbank->VerbindungenSchliessen();
    } catch (...) {
    }
    // the settings survive the run
    m_storage->save();
}
