/*
 * A modal dialog that empties areas of the main database. Each step button runs a fixed list of
 * delete statements through inEinemLauf, which wraps them in one transaction and ticks a read-only
 * box; the box is put back if the run fails. A step started by its own button asks first and
 * reports afterwards. Started by btn_initialisierenClick, the steps run silently inside that
 * button's single transaction, so all areas are emptied or none. btn_datenbankleerenClick
 * confirms, writes a backup, and only then centres and shows the dialog it is given.
 */
#include "maintenance/u_datenbankinitialisieren.h"

#include "services/u_global.h"
#include "services/u_sicherung.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "platform/core/clock.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guarded.h"
#include "platform/sql/sqlutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor only while it still points at that dialog,
// so an older dialog never clears a newer one's pointer.
Tfrm_datenbankinitialisieren *frm_datenbankinitialisieren = nullptr;

const QString Tfrm_datenbankinitialisieren::SQL_qry_artikelpositionen =
    QStringLiteral("delete from Artikelpositionen");
const QString Tfrm_datenbankinitialisieren::SQL_qry_angebote =
    QStringLiteral("delete from Angebotspositionen");
const QString Tfrm_datenbankinitialisieren::SQL_qry_angebotevorlagen =
    QStringLiteral("delete from Angebotevorlagen");
const QString Tfrm_datenbankinitialisieren::SQL_qry_artikelpositionenvorschau =
    QStringLiteral("delete from ArtikelpositionenVorschau");
const QString Tfrm_datenbankinitialisieren::SQL_qry_textbausteine =
    QStringLiteral("delete from Textbausteine");
const QString Tfrm_datenbankinitialisieren::SQL_qry_protokoll_loeschen =
    QStringLiteral("delete from Protokoll");
// Kunde 0 is kept; every other customer row is deleted.
const QString Tfrm_datenbankinitialisieren::SQL_qry_kunden =
    QStringLiteral("delete from Kundenstamm \nwhere\nKunde <> 0");
const QString Tfrm_datenbankinitialisieren::SQL_qry_sonderkonditionen =
    QStringLiteral("delete from Sonderkonditionen");
const QString Tfrm_datenbankinitialisieren::SQL_qry_seriennummern =
    QStringLiteral("delete from Seriennummern");
const QString Tfrm_datenbankinitialisieren::SQL_qry_artikelstamm = QStringLiteral("delete from Artikelstamm");
const QString Tfrm_datenbankinitialisieren::SQL_qry_artikelgruppen =
    QStringLiteral("delete from Artikelgruppen");
// Runs after the Artikelgruppen delete in btn_artikelClick, so group 1 exists again once the
// article step has finished.
const QString Tfrm_datenbankinitialisieren::SQL_qry_artikelgruppeinsert =
    QStringLiteral("Insert \ninto Artikelgruppen (Artikelgruppe,Name_AG)\nVALUES(1,'Allgemein')");

namespace {

QLabel *neuesLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Buttons are not auto-default, so pressing Enter in the dialog never starts a delete step.
QPushButton *neuerKnopf(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumSize(220, 34);
    return b;
}

// The box only shows that its step has run; the user cannot toggle it.
class Anzeigekasten : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Reporting that no point hits the button means mouse clicks on the box or its label change
    // nothing.
    bool hitButton(const QPoint &) const override { return false; }
};

QCheckBox *neueAnzeige(const char *name, QWidget *parent)
{
    auto *c = new Anzeigekasten(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(false);
    // NoFocus keeps the keyboard away as well, so only setChecked in code changes the state.
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

} // namespace

Tfrm_datenbankinitialisieren::Tfrm_datenbankinitialisieren(QWidget *parent) : QDialog(parent)
{
    frm_datenbankinitialisieren = this;
    setObjectName(QStringLiteral("frm_datenbankinitialisieren"));
    setWindowTitle(txt("lbl_datenbankinitialisieren"));
    setModal(true);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 12);
    v->setSpacing(10);

    lbl_head = neuesLabel("lbl_head", QString(), this);
    lbl_head->setWordWrap(true);
    lbl_head->setMinimumHeight(56);
    lbl_head->setContentsMargins(16, 10, 16, 10);
    lbl_head->setStyleSheet(QStringLiteral(
        "QLabel#lbl_head { color: white; font-weight: bold; font-size: 11pt;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f4e79, stop:1 #6f9fcf); }"));
    v->addWidget(lbl_head);

    auto *body = new QWidget(this);
    auto *g = new QGridLayout(body);
    g->setContentsMargins(18, 6, 18, 6);
    g->setHorizontalSpacing(14);
    g->setVerticalSpacing(8);
    v->addWidget(body);

    auto fett = [](QLabel *l) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    };
    int row = 0;
    // Places a step's button and its indicator box side by side in the next free grid row.
    auto schritt = [&](QPushButton *b, QCheckBox *c) {
        g->addWidget(b, row, 0);
        g->addWidget(c, row, 1);
        ++row;
    };
    l1 = neuesLabel("l1", QString(), body);
    fett(l1);
    g->addWidget(l1, row++, 0, 1, 3);
    btn_erfassungen = neuerKnopf("btn_erfassungen", QString(), body);
    btn_erfassungen->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    cb_erfassungen = neueAnzeige("cb_erfassungen", body);
    schritt(btn_erfassungen, cb_erfassungen);
    // An empty row of at least 6 pixels separates the first step from the article heading.
    g->setRowMinimumHeight(row++, 6);

    l4 = neuesLabel("l4", QString(), body);
    fett(l4);
    g->addWidget(l4, row++, 0, 1, 3);
    btn_artikel = neuerKnopf("btn_artikel", QString(), body);
    btn_artikel->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    cb_artikel = neueAnzeige("cb_artikel", body);
    schritt(btn_artikel, cb_artikel);

    // Steps that only "Alle Daten löschen" runs; their controls stay hidden.
    btn_kunden = neuerKnopf("btn_kunden", QStringLiteral("3 Kunden löschen"), body);
    cb_kunden = neueAnzeige("cb_kunden", body);
    btn_statistiken = neuerKnopf("btn_statistiken", QStringLiteral("2 Statistiken löschen"), body);
    cb_statistiken = neueAnzeige("cb_statistiken", body);
    btn_lieferanten = neuerKnopf("btn_lieferanten", QStringLiteral("5 Lieferanten löschen"), body);
    cb_lieferanten = neueAnzeige("cb_lieferanten", body);
    btn_nummernkreise = neuerKnopf("btn_nummernkreise", QStringLiteral("6 Nummernkreise löschen"), body);
    cb_nummernkreise = neueAnzeige("cb_nummernkreise", body);
    // The hidden controls still exist and get their click handlers connected below;
    // btn_initialisierenClick calls those handlers directly.
    for (QWidget *w : {static_cast<QWidget *>(btn_kunden), static_cast<QWidget *>(cb_kunden),
                       static_cast<QWidget *>(btn_statistiken), static_cast<QWidget *>(cb_statistiken),
                       static_cast<QWidget *>(btn_lieferanten), static_cast<QWidget *>(cb_lieferanten),
                       static_cast<QWidget *>(btn_nummernkreise), static_cast<QWidget *>(cb_nummernkreise)})
        w->setVisible(false);
    // Column 2 takes the spare width, so buttons and boxes keep their size at the left.
    g->setColumnStretch(2, 1);

    auto *warnung = new QFrame(this);
    warnung->setObjectName(QStringLiteral("pnl_warnung"));
    warnung->setStyleSheet(QStringLiteral(
        "QFrame#pnl_warnung { background: #fff4e5; border: 1px solid #e0a050; border-radius: 3px; }"));
    auto *wv = new QVBoxLayout(warnung);
    wv->setContentsMargins(12, 8, 12, 8);
    wv->setSpacing(2);
    l7 = neuesLabel("l7", QString(), warnung);
    l8 = neuesLabel("l8", QString(), warnung);
    for (QLabel *l : {l7, l8}) {
        l->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
        wv->addWidget(l);
    }
    auto *wrap = new QHBoxLayout;
    wrap->setContentsMargins(18, 0, 18, 0);
    wrap->addWidget(warnung);
    v->addLayout(wrap);

    l9 = neuesLabel("l9", QString(), this);
    l9->setWordWrap(true);
    l9->setContentsMargins(18, 0, 18, 0);
    v->addWidget(l9);
    v->addStretch(1);

    auto *linie = new QFrame(this);
    linie->setFrameShape(QFrame::HLine);
    linie->setFrameShadow(QFrame::Sunken);
    v->addWidget(linie);

    auto *unten = new QHBoxLayout;
    unten->setContentsMargins(18, 0, 18, 0);
    btn_initialisieren = neuerKnopf("btn_initialisieren", QString(), this);
    btn_initialisieren->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    btn_schliessen = neuerKnopf("btn_schliessen", QString(), this);
    btn_schliessen->setMinimumWidth(120);
    btn_schliessen->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    unten->addWidget(btn_initialisieren);
    unten->addStretch(1);
    unten->addWidget(btn_schliessen);
    v->addLayout(unten);

    Sprache::applyGermanCaptions(QStringLiteral("Datenbankinitialisieren"), this);
    Sprache::registerWindow(QStringLiteral("Datenbankinitialisieren"), this);

    // Each step runs inside guarded. Passing the clicked button as sender marks the call as the
    // step's own, which turns on its question and final message.
    connect(btn_erfassungen, &QPushButton::clicked, this,
            [this] { guarded([this] { btn_erfassungenClick(btn_erfassungen); }); });
    connect(btn_artikel, &QPushButton::clicked, this,
            [this] { guarded([this] { btn_artikelClick(btn_artikel); }); });
    connect(btn_kunden, &QPushButton::clicked, this,
            [this] { guarded([this] { btn_kundenClick(btn_kunden); }); });
    connect(btn_statistiken, &QPushButton::clicked, this,
            [this] { guarded([this] { btn_statistikenClick(btn_statistiken); }); });
    connect(btn_lieferanten, &QPushButton::clicked, this,
            [this] { guarded([this] { btn_lieferantenClick(btn_lieferanten); }); });
    connect(btn_nummernkreise, &QPushButton::clicked, this,
            [this] { guarded([this] { btn_nummernkreiseClick(btn_nummernkreise); }); });
    connect(btn_initialisieren, &QPushButton::clicked, this,
            [this] { guarded([this] { btn_initialisierenClick(btn_initialisieren); }); });
    connect(btn_schliessen, &QPushButton::clicked, this, [this] { btn_schliessenClick(); });

    // Never smaller than 540 by 380, and larger if the layout asks for more.
    resize(sizeHint().expandedTo(QSize(540, 380)));
}

Tfrm_datenbankinitialisieren::~Tfrm_datenbankinitialisieren()
{
    if (frm_datenbankinitialisieren == this)
        frm_datenbankinitialisieren = nullptr;
}

// Every statement goes to the main connection, the same one whose transaction state inEinemLauf
// checks.
void Tfrm_datenbankinitialisieren::ausfuehren(const QString &sql) { execSql(HauptVerbindung(), sql); }

// Runs a step's statements as one transaction. Inside an already open transaction it only runs
// them, leaving rollback and the message to the outer run. Otherwise it remembers the boxes and
// commits on success; on a TvxError it restores the boxes and rethrows with zu_10 around the text.
void Tfrm_datenbankinitialisieren::inEinemLauf(const std::function<void()> &schritte)
{
    // All six boxes are saved, because a combined run may have ticked several of them before
    // failing.
    const QList<QCheckBox *> kaesten = {cb_erfassungen, cb_artikel,     cb_kunden,
                                        cb_statistiken, cb_lieferanten, cb_nummernkreise};
    if (inTransaction(HauptVerbindung())) {
        // part of a larger run, which rolls back and reports as a whole
        schritte();
        return;
    }
    QList<bool> vorher;
    for (QCheckBox *c : kaesten)
        vorher << c->isChecked();
    try {
        TransactionGuard lauf(HauptVerbindung());
        schritte();
        lauf.commit();
    } catch (const TvxError &e) {
        // the guard has rolled back: not one area is half emptied
        for (int i = 0; i < kaesten.size(); ++i)
            kaesten[i]->setChecked(vorher[i]);
        throw TvxError(txt("zu_10").arg(e.text()));
    }
}

void Tfrm_datenbankinitialisieren::btn_erfassungenClick(QObject *sender)
{
    // eigen is true only for a click on this step's own button. A call from
    // btn_initialisierenClick passes another sender and skips both question and message.
    const bool eigen = sender == btn_erfassungen;
    if (eigen && !Dialogs::instance().question(txt("sm_48")))
        return;
    inEinemLauf([this] {
        for (const QString *sql :
             {&SQL_qry_artikelpositionen, &SQL_qry_angebote, &SQL_qry_angebotevorlagen,
              &SQL_qry_artikelpositionenvorschau, &SQL_qry_textbausteine, &SQL_qry_protokoll_loeschen})
            ausfuehren(*sql);
        // Ticked inside the transaction; if a later statement or step fails, inEinemLauf unticks
        // it again.
        cb_erfassungen->setChecked(true);
        Protokollieren(txt("ps_3"));
    });
    if (eigen)
        Dialogs::instance().message(txt("sm_27"));
}

// Asks nothing and reports nothing, whoever calls it. Sonderkonditionen is emptied together with
// the customers.
void Tfrm_datenbankinitialisieren::btn_kundenClick(QObject *)
{
    inEinemLauf([this] {
        ausfuehren(SQL_qry_kunden);
        ausfuehren(SQL_qry_sonderkonditionen);
        cb_kunden->setChecked(true);
        Protokollieren(txt("ps_5"));
    });
}

void Tfrm_datenbankinitialisieren::btn_artikelClick(QObject *sender)
{
    const bool eigen = sender == btn_artikel;
    if (eigen && !Dialogs::instance().question(txt("sm_51")))
        return;
    inEinemLauf([this] {
        for (const QString *sql : {&SQL_qry_seriennummern, &SQL_qry_artikelstamm, &SQL_qry_artikelgruppen,
                                   &SQL_qry_artikelgruppeinsert})
            ausfuehren(*sql);
        cb_artikel->setChecked(true);
        Protokollieren(txt("ps_6"));
    });
    if (eigen)
        Dialogs::instance().message(txt("sm_30"));
}

// This program keeps no statistics, suppliers or number circles of its own
// (invoice numbers come from the positions), so these steps only record that
// they ran.
void Tfrm_datenbankinitialisieren::btn_statistikenClick(QObject *)
{
    cb_statistiken->setChecked(true);
    Protokollieren(txt("ps_4"));
}

void Tfrm_datenbankinitialisieren::btn_lieferantenClick(QObject *)
{
    cb_lieferanten->setChecked(true);
    Protokollieren(txt("ps_7"));
}

void Tfrm_datenbankinitialisieren::btn_nummernkreiseClick(QObject *)
{
    cb_nummernkreise->setChecked(true);
    Protokollieren(txt("ps_8"));
}

// Asks once, then runs the six steps in the order below inside one transaction. The sender is
// btn_initialisieren, so each step skips its own question and message.
void Tfrm_datenbankinitialisieren::btn_initialisierenClick(QObject *sender)
{
    if (!Dialogs::instance().question(txt("sm_54")))
        return;
    {
        // Zurueck's destructor restores the cursor when the block ends, even if a step throws, and
        // before the final message appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Zurueck {
            ~Zurueck() { QApplication::restoreOverrideCursor(); }
        } zurueck;
        // the steps' own runs join this one: all areas go, or none
        inEinemLauf([&] {
            btn_erfassungenClick(sender);
            btn_statistikenClick(sender);
            btn_kundenClick(sender);
            btn_artikelClick(sender);
            btn_lieferantenClick(sender);
            btn_nummernkreiseClick(sender);
        });
    }
    // Reached only when every step committed; a failure leaves through the exception carrying the
    // zu_10 text.
    Dialogs::instance().message(txt("sm_33"));
}

void Tfrm_datenbankinitialisieren::btn_schliessenClick() { close(); }

// Confirms, logs, and writes a backup stamped with the current time into the Sicherungen folder of
// the program directory. If the backup fails, this is logged and shown, and the dialog never
// opens; a null fenster also ends here, after the backup.
void btn_datenbankleerenClick(Tfrm_datenbankinitialisieren *fenster)
{
    if (!Dialogs::instance().question(txt("am_6")))
        return;
    Protokollieren(txt("ps_15"));
    if (!SicherungErstellen(Programmordner() + QStringLiteral("Sicherungen/"), Clock::now())) {
        Protokollieren(txt("ps_9"));
        Dialogs::instance().warning(txt("ps_9"));
        return;
    }
    if (!fenster)
        return;
    // centred on the desktop
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        // Centres the whole frame, title bar included, on the primary screen's available area.
        // Without a primary screen the position stays as it is.
        QRect r = fenster->frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        fenster->move(r.topLeft());
    }
    // exec blocks until the dialog closes; the constructor has already made it modal.
    fenster->exec();
}
