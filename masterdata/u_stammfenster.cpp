/*
 * Builds a master-data window: a record grid or a group grid with a search panel beside it, a row
 * of tab pages, a letter bar, a record navigator and two button bars, all driven by a static
 * description held in m_b. Three datasets carry the data. tbl_daten holds the records, tbl_gruppen
 * holds the groups, and mt_gruppen is the group list behind the search combo, whose current row
 * selects the filter applied to tbl_daten. The constructor only creates the datasets and hooks
 * their events. aufbauen must then run to create the widgets, bind them, load the settings and
 * install the key handling. A non-spontaneous show after a close calls FormShow, which hands the
 * database connection to every dataset and opens them. closeEvent posts pending edits, closes the
 * data through FormClose and saves the settings. The free helpers around the class draw mark
 * balls, route keys, walk the focus chain and keep per-window values in QSettings.
 */
#include "masterdata/u_stammfenster.h"

#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sicherung.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "data/u_dm_datenbank.h"
#include "data/u_gruppenliste.h"
#include "platform/widgets/focuscolor.h"
#include "platform/dataset/fieldbinding.h"
#include "platform/sql/sqlutil.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/screenfit.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QSqlQuery>
#include <QUrl>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSettings>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// Eight bullet colours indexed by mark number minus one, so mark 1 uses entry 0 and mark 8 uses
// entry 7.
const QColor kBullets[8] = {QColor(34, 160, 60),   QColor(214, 40, 40),  QColor(240, 140, 0),
                            QColor(235, 205, 0),   QColor(30, 100, 220), QColor(140, 60, 190),
                            QColor(120, 120, 120), QColor(20, 20, 20)};
}

// Returns a 16x16 shaded ball for mark numbers 1 to 8 and a null pixmap for anything else,
// including 0. Each ball is drawn on first request and kept in a function-local static slot, so
// later calls for the same number return the stored pixmap without painting again.
QPixmap Aufzaehlungszeichen(int nummer)
{
    if (nummer < 1 || nummer > 8)
        return {};
    // A slot stays null until its number is first asked for; the null test below is what triggers
    // drawing.
    static QPixmap cache[8];
    QPixmap &pm = cache[nummer - 1];
    if (pm.isNull()) {
        pm = QPixmap(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = kBullets[nummer - 1];
        // Gradient centred up and left of the ball's middle (the ellipse spans 2.5 to 13.5), which
        // gives the lighter highlight spot on a darker rim.
        QRadialGradient g(QPointF(6, 6), 7);
        g.setColorAt(0, c.lighter(170));
        g.setColorAt(1, c);
        p.setPen(QPen(c.darker(150), 1));
        p.setBrush(g);
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    }
    return pm;
}

// Returns a cell painter that lets the style draw the item's background, focus and selection with
// no text or icon, then paints the ball for the cell's integer value 4 px from the left and 1 px
// from the top. The lambda returns true in every case.
CellPainter AufzaehlungsMaler()
{
    return [](QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) {
        QStyleOptionViewItem opt = option;
        // Text and icon are cleared so the style paints only the cell's frame and selection; the
        // number itself is never shown as text.
        opt.text.clear();
        opt.icon = QIcon();
        const QWidget *w = opt.widget;
        // Falls back to the application style when the option carries no widget.
        QStyle *st = w ? w->style() : QApplication::style();
        st->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        // A value of 0 or one outside 1 to 8 yields a null pixmap, so such a cell shows only its
        // background.
        const QPixmap pm = Aufzaehlungszeichen(index.data(DatasetModel::FieldValueRole).toInt());
        if (!pm.isNull())
            p->drawPixmap(opt.rect.left() + 4, opt.rect.top() + 1, pm);
        return true;
    };
}

// Nine entries for the mark combo: the displayed text is the digit and the data is the same
// integer, from 0 to 8; 0 is the one entry without a ball.
QList<QPair<QString, QVariant>> MarkierungsWerte()
{
    QList<QPair<QString, QVariant>> werte;
    for (int i = 0; i <= 8; ++i)
        werte.append({QString::number(i), i});
    return werte;
}

// Sets one icon per existing combo item from its integer data, so it has to run after the items
// are in place, as binden does. Items without a ball, such as 0, get a transparent 16x16 icon so
// their text lines up with the items that carry one.
void MarkierungsBilderSetzen(QComboBox *combo)
{
    combo->setIconSize(QSize(16, 16));
    for (int i = 0; i < combo->count(); ++i) {
        const QPixmap pm = Aufzaehlungszeichen(combo->itemData(i).toInt());
        if (pm.isNull()) {
            QPixmap leer(16, 16);
            leer.fill(Qt::transparent);
            combo->setItemIcon(i, QIcon(leer));
        } else {
            combo->setItemIcon(i, QIcon(pm));
        }
    }
}

// A replaceable callable that opens a URL with the desktop's handler by default; because it is a
// global variable, assigning another callable changes the behaviour for every caller that goes
// through it.
std::function<bool(const QUrl &)> UrlOeffnen = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

// Runs one step and swallows any exception it throws, so a failing best-effort step such as
// logging, closing or refreshing does not stop the steps after it.
void Ignorieren(const std::function<void()> &schritt)
{
    try {
        schritt();
    } catch (...) {
    }
}

// ---- navigator ---------------------------------------------------------------------

namespace {
// Movement codes 0 to 5, stored as int in each button's definition and decoded again by bewegen.
enum Bewegung { Erster, SeiteZurueck, Zurueck, Vor, SeiteVor, Letzter };
}

// Lays out six movement buttons followed by a copy button that starts hidden; none of them takes
// keyboard focus.
TDatensatzNavigator::TDatensatzNavigator(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("nav_datensatz"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    struct Def {
        const char *name;
        QStyle::StandardPixmap bild;
        const char *hinweis;
        int wie;
    };
    const Def defs[] = {
        {"nbFirst", QStyle::SP_MediaSkipBackward, "Erster Datensatz", Erster},
        {"nbPriorPage", QStyle::SP_MediaSeekBackward, "Seite zurück", SeiteZurueck},
        {"nbPrior", QStyle::SP_ArrowLeft, "Vorheriger Datensatz", Zurueck},
        {"nbNext", QStyle::SP_ArrowRight, "Nächster Datensatz", Vor},
        {"nbNextPage", QStyle::SP_MediaSeekForward, "Seite vor", SeiteVor},
        {"nbLast", QStyle::SP_MediaSkipForward, "Letzter Datensatz", Letzter},
    };
    for (const Def &d : defs) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(d.name));
        b->setIcon(style()->standardIcon(d.bild));
        b->setToolTip(QString::fromUtf8(d.hinweis));
        b->setFixedSize(30, 30);
        b->setAutoRaise(false);
        // With NoFocus a click on a navigation button leaves keyboard focus in the field being
        // edited.
        b->setFocusPolicy(Qt::NoFocus);
        const int wie = d.wie;
        // The movement is copied into the lambda because d is a loop reference that does not
        // outlive the loop.
        connect(b, &QToolButton::clicked, this, [this, wie] { guarded([this, wie] { bewegen(wie); }); });
        h->addWidget(b);
    }
    m_kopieren = new QToolButton(this);
    m_kopieren->setObjectName(QStringLiteral("nbCopy"));
    m_kopieren->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    m_kopieren->setToolTip(QStringLiteral("Aktuellen Datensatz kopieren"));
    m_kopieren->setFixedSize(30, 30);
    m_kopieren->setFocusPolicy(Qt::NoFocus);
    m_kopieren->setVisible(false);
    connect(m_kopieren, &QToolButton::clicked, this, [this] {
        guarded([this] {
            // Copying does nothing without an open, non-empty dataset; otherwise the user is asked
            // first, and only a yes reaches onKopieren, which may also be unset.
            if (!m_ds || !m_ds->isOpen() || m_ds->isEmpty())
                return;
            if (!Dialogs::instance().question(kopierfrage()))
                return;
            if (onKopieren)
                onKopieren();
        });
    });
    h->addWidget(m_kopieren);
}

// Question shown before copying; the window focuses the main number field after the copy so the
// user can change it.
QString TDatensatzNavigator::kopierfrage()
{
    return QStringLiteral("Aktuellen Datensatz kopieren ?\n(Hauptindex ändern ...)");
}

// Stores both pointers without taking ownership; bewegen uses the dataset and seite uses the grid.
// SeiteGewechselt switches them between the record and group pairs.
void TDatensatzNavigator::setDataset(Dataset *ds, QAbstractItemView *grid)
{
    m_ds = ds;
    m_grid = grid;
}

void TDatensatzNavigator::setKopierenSichtbar(bool on) { m_kopieren->setVisible(on); }
// Tests isHidden rather than isVisible, so the result follows setKopierenSichtbar even while the
// navigator itself is not yet shown.
bool TDatensatzNavigator::kopierenSichtbar() const { return !m_kopieren->isHidden(); }

// Looks up a button by object name, for example "nbNext", and yields null for an unknown name.
QToolButton *TDatensatzNavigator::knopf(const QString &name) const { return findChild<QToolButton *>(name); }

// One page equals the number of rows that fit in the grid's viewport, computed as viewport height
// divided by the first row's height hint. For example, a 300 px viewport with 24 px rows gives 12.
// Both qMax guards keep the divisor and the result at least 1, for instance when the row hint of
// an empty grid is 0 or negative. Without a grid the page is 10 rows.
int TDatensatzNavigator::seite() const
{
    if (!m_grid)
        return 10;
    const int zeile = qMax(1, m_grid->sizeHintForRow(0));
    return qMax(1, m_grid->viewport()->height() / zeile);
}

// Ignored while no dataset is set or it is closed; a page back is a move by the negative page
// size.
void TDatensatzNavigator::bewegen(int wie)
{
    if (!m_ds || !m_ds->isOpen())
        return;
    switch (wie) {
    case Erster:
        m_ds->first();
        break;
    case SeiteZurueck:
        m_ds->moveBy(-seite());
        break;
    case Zurueck:
        m_ds->prior();
        break;
    case Vor:
        m_ds->next();
        break;
    case SeiteVor:
        m_ds->moveBy(seite());
        break;
    case Letzter:
        m_ds->last();
        break;
    }
}

// ---- letter bar ----------------------------------------------------------------------

TBuchstabenleiste::TBuchstabenleiste(QWidget *parent) : QFrame(parent)
{
    // The letter bar has a fixed width of 37 px; its stylesheet is keyed on the object name so it
    // reaches only this bar and its buttons.
    setObjectName(QStringLiteral("pnl_buchstaben"));
    setFixedWidth(37);
    setStyleSheet(QStringLiteral(
        "#pnl_buchstaben { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #dfe7f3, stop:1 "
        "#c3d2ea); }"
        "#pnl_buchstaben QPushButton { border: 1px solid #8ea6cc; border-radius: 2px; background: #f4f7fc;"
        " color: #0b2f73; font-weight: bold; padding: 0; text-align: left; }"
        "#pnl_buchstaben QPushButton:hover { background: #ffffff; }"
        "#pnl_buchstaben QPushButton:pressed { background: #9db7e0; }"
        "#pnl_buchstaben QPushButton:disabled { color: #9aa6b8; background: #e6e9ee; border-color: #c3cad6; "
        "}"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(1);
    // Tags 1 to 26 are the letters A to Z with object names "FA" to "FZ", and tag 27 is the "Alle"
    // button named "Falle". The letter I (tag 9) gets one more leading space than the others.
    for (int tag = 1; tag <= 27; ++tag) {
        QString text;
        QString name;
        if (tag <= 26) {
            const QChar c(QLatin1Char(char('A' + tag - 1)));
            text = (tag == 9 ? QStringLiteral("   ") : QStringLiteral("  ")) + c;
            name = QStringLiteral("F") + c;
        } else {
            text = QStringLiteral("Alle");
            name = QStringLiteral("Falle");
        }
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setProperty("tag", tag);
        b->setFocusPolicy(Qt::NoFocus);
        // Expanding vertically, the 27 buttons share the bar's height, each at least 14 px tall.
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        b->setMinimumHeight(14);
        // The "Alle" button uses 80 % of the font size and centres its text, overriding the bar's
        // left alignment.
        if (tag == 27) {
            QFont f = b->font();
            f.setPointSizeF(f.pointSizeF() * 0.8);
            b->setFont(f);
            b->setStyleSheet(QStringLiteral("text-align: center;"));
        }
        // Only the tag is emitted; the window's Buchstabe decides what a tag means.
        connect(b, &QPushButton::clicked, this, [this, tag] { emit gewaehlt(tag); });
        v->addWidget(b);
    }
}

// Maps tags 1 to 26 to "A" to "Z", for example 3 to "C"; tag 27 and anything else yield an empty
// string.
QString TBuchstabenleiste::buchstabe(int tag)
{
    if (tag < 1 || tag > 26)
        return {};
    return QString(QLatin1Char(char('A' + tag - 1)));
}

// ---- looks -------------------------------------------------------------------------------

QFrame *Verlaufsleiste(const QString &name, const QColor &oben, const QColor &unten, QWidget *parent)
{
    // Returns a frame painted with a vertical gradient from oben at the top to unten at the
    // bottom. The rule is keyed on the object name so child widgets do not inherit the gradient,
    // and the styled-background attribute makes the frame paint that background.
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setAttribute(Qt::WA_StyledBackground, true);
    f->setStyleSheet(
        QStringLiteral("#%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3); }")
            .arg(name, oben.name(), unten.name()));
    return f;
}

// Restyles the tabs as rounded buttons, with the selected one bold on a blue gradient. Every rule
// is keyed on the tab widget's object name, so the name must be set before this call, as bauen
// does through benannt.
void TabsAlsKnoepfe(QTabWidget *tabs)
{
    tabs->setDocumentMode(false);
    tabs->tabBar()->setDrawBase(false);
    tabs->setStyleSheet(
        QStringLiteral(
            "QTabWidget#%1::pane { border: 1px solid #9aa9c2; top: -1px; background: palette(window); }"
            "QTabWidget#%1 > QTabBar::tab { border: 1px solid #7f93b8; border-radius: 3px; padding: 4px 14px;"
            " margin: 2px 3px 3px 0; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, "
            "stop:1 #dde5f2); }"
            "QTabWidget#%1 > QTabBar::tab:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
            " stop:0 #b9cbe9, stop:1 #e4ecf8); border-color: #2d5aa8; font-weight: bold; }"
            "QTabWidget#%1 > QTabBar::tab:hover:!selected { background: #f0f5fd; }")
            .arg(tabs->objectName()));
}

// ---- keys ----------------------------------------------------------------------------------

TFensterTasten::TFensterTasten(QWidget *fenster, QSet<QString> mehrzeilig)
    : QObject(fenster), m_fenster(fenster), m_mehrzeilig(std::move(mehrzeilig))
{
    // Installed on the whole application so key presses reach the filter before the focused widget
    // handles them. The filter is parented to the window and therefore goes away with it.
    qApp->installEventFilter(this);
}

// Handles only key presses for the focused widget of its own window, and lets any Ctrl or Alt
// combination pass. Table keys match only with no modifier at all, so Shift+F6 passes through,
// while Shift+Return still reaches the Enter handling below.
bool TFensterTasten::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() != QEvent::KeyPress)
        return false;
    auto *w = qobject_cast<QWidget *>(obj);
    if (!w || w->window() != m_fenster || !w->hasFocus())
        return false;
    auto *k = static_cast<QKeyEvent *>(ev);
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (auto it = tasten.constFind(k->key()); it != tasten.constEnd() && k->modifiers() == Qt::NoModifier) {
        const auto aktion = it.value();
        // The action runs through guarded and the key is consumed whether or not it succeeds.
        guarded([&] { aktion(); });
        return true;
    }
    // Return or Enter moves on to the next field unless the focused widget, or an ancestor below
    // the window, has an object name listed as multi-line; those widgets keep their Enter.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        for (QWidget *p = w; p && p != m_fenster; p = p->parentWidget())
            if (m_mehrzeilig.contains(p->objectName()))
                return false;
        // a combo's open list takes its Enter itself
        if (auto *c = qobject_cast<QComboBox *>(w); c && c->view() && c->view()->isVisible())
            return false;
        // swallowed; the focus moves once this event has been handled
        QMetaObject::invokeMethod(
            m_fenster, [f = m_fenster] { NaechstesFeld(f); }, Qt::QueuedConnection);
        return true;
    }
    return false;
}

// Walks the focus chain from the current focus widget to the first widget of the same window that
// takes tab focus, is visible within the window, is enabled and has no focus proxy. The walk stops
// after one full round. Nothing happens when focus lies in another window.
void NaechstesFeld(QWidget *fenster)
{
    QWidget *fw = QApplication::focusWidget();
    if (!fw || fw->window() != fenster)
        return;
    for (QWidget *w = fw->nextInFocusChain(); w && w != fw; w = w->nextInFocusChain()) {
        // The TabFocus bit test skips click-only widgets, such as the read-only date fields, which
        // Enter therefore passes over.
        if (w->window() == fenster && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(fenster)
            && w->isEnabled() && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

namespace {
// On every focus change it resets the Base colour to the widget's tvx_restingColour property if
// one is set, or else to the application palette's Base. It returns false so the widget still
// receives the focus event.
class Ruhefarbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() == QEvent::FocusIn || ev->type() == QEvent::FocusOut) {
            auto *w = static_cast<QWidget *>(obj);
            QPalette p = w->palette();
            const QColor c = w->property("tvx_restingColour").isValid()
                                 ? w->property("tvx_restingColour").value<QColor>()
                                 : QApplication::palette().color(QPalette::Base);
            p.setColor(QPalette::Base, c);
            w->setPalette(p);
        }
        return false;
    }
};
} // namespace

// The filter object is a child of the field and is destroyed with it.
void OhneFokusfarbe(QWidget *feld)
{
    // object filters run after the application's, so this repaints after the
    // window's focus colour
    feld->installEventFilter(new Ruhefarbe(feld));
}

// An editable caption drawn without a frame, 100 px wide by default; sonstigesSeite changes the
// width, and the window's settings store the text.
QLineEdit *Beschriftungsfeld(const QString &name, const QString &text, QWidget *parent)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setFrame(false);
    e->setFixedWidth(100);
    return e;
}

// ---- storage -------------------------------------------------------------------------------

namespace {
// Opens a fresh settings object for each operation, using the organisation name as both
// organisation and application name.
std::unique_ptr<QSettings> einstellungenOeffnen()
{
    return std::make_unique<QSettings>(FormStorage::organisation(), FormStorage::organisation());
}
} // namespace

// Reads a key under the window's group, separated by a slash; a group G and key Left read G/Left,
// falling back to vorgabe.
QVariant TFensterSpeicher::wert(const QString &schluessel, const QVariant &vorgabe) const
{
    const auto s = einstellungenOeffnen();
    return s->value(m_gruppe + QLatin1Char('/') + schluessel, vorgabe);
}

// Writes and syncs at once, so the value is stored before the short-lived settings object is
// dropped.
void TFensterSpeicher::setzen(const QString &schluessel, const QVariant &wert) const
{
    const auto s = einstellungenOeffnen();
    s->setValue(m_gruppe + QLatin1Char('/') + schluessel, wert);
    s->sync();
}

// A list lives in the group "<gruppe>.<schluessel>" as Count plus Item0 to Item(Count-1); Count 2
// reads Item0 and Item1. A missing, unreadable or zero Count returns vorgabe, so a stored empty
// list reads back as the default.
QStringList TFensterSpeicher::zeilen(const QString &schluessel, const QStringList &vorgabe) const
{
    const auto s = einstellungenOeffnen();
    s->beginGroup(m_gruppe + QLatin1Char('.') + schluessel);
    bool ok = false;
    const int n = s->value(QStringLiteral("Count")).toInt(&ok);
    QStringList z;
    if (ok && n > 0)
        for (int i = 0; i < n; ++i)
            z << s->value(QStringLiteral("Item%1").arg(i)).toString();
    s->endGroup();
    return ok && n > 0 ? z : vorgabe;
}

void TFensterSpeicher::zeilenSetzen(const QString &schluessel, const QStringList &zeilen) const
{
    const auto s = einstellungenOeffnen();
    s->beginGroup(m_gruppe + QLatin1Char('.') + schluessel);
    // Clearing the whole group first removes entries from a longer earlier list; after 5 items
    // were saved, saving 3 leaves no Item3 or Item4 behind.
    s->remove(QString());
    s->setValue(QStringLiteral("Count"), zeilen.size());
    for (int i = 0; i < zeilen.size(); ++i)
        s->setValue(QStringLiteral("Item%1").arg(i), zeilen[i]);
    s->endGroup();
    s->sync();
}

// Restores only the position, and only when both Left and Top read as integers; otherwise the
// window keeps the place the system gave it.
void TFensterSpeicher::platzierungLaden(QWidget *fenster) const
{
    bool okL = false, okT = false;
    const int l = wert(QStringLiteral("Left"), {}).toInt(&okL);
    const int t = wert(QStringLiteral("Top"), {}).toInt(&okT);
    if (!okL || !okT)
        return;
    // saved on another screen perhaps: pulled back into this one's usable area
    fenster->move(l, t);
    ScreenFit::fit(fenster);
}

// Only x and y are stored; the size comes from the description each time.
void TFensterSpeicher::platzierungSpeichern(const QWidget *fenster) const
{
    setzen(QStringLiteral("Left"), fenster->x());
    setzen(QStringLiteral("Top"), fenster->y());
}

// ---- group list of the search panel ---------------------------------------------------------------

void GruppenlisteAufbauen(Dataset *liste, const QString &tabelle, const QString &nummer, const QString &name)
{
    // The list is closed before its statement is replaced; GruppenlisteOeffnen reopens it.
    liste->close();
    liste->setSql(GruppenlisteSql(tabelle, nummer, name, txt("sk_6")));
}

void GruppenlisteOeffnen(Dataset *liste, QComboBox *wahl, const QString &tabelle, const QString &nummer,
                         const QString &name)
{
    // Remembers the number of the group chosen in the combo, so the same group is chosen again
    // after the reload; a number no longer present puts the list on its first row.
    const QVariant gewaehlt = wahl->currentIndex() >= 0 ? wahl->currentData() : QVariant();
    liste->close();
    // The statement is built lazily, the first time the list is opened without one.
    if (liste->sql().isEmpty())
        GruppenlisteAufbauen(liste, tabelle, nummer, name);
    liste->open();
    if (gewaehlt.isValid() && !liste->locate(nummer, gewaehlt))
        liste->first();
    GruppenwahlFuellen(liste, wahl, nummer, name);
}

void GruppenwahlFuellen(Dataset *liste, QComboBox *wahl, const QString &nummer, const QString &name)
{
    // Blocking the combo's signals keeps clear, addItem and setCurrentIndex from reporting changes
    // while the list is refilled.
    const QSignalBlocker sperre(wahl);
    wahl->clear();
    // A closed list leaves the combo empty and without a placeholder.
    if (!liste->isOpen())
        return;
    const int n = liste->fieldIndex(nummer);
    const int t = liste->fieldIndex(name);
    // One item per row, in row order, with the name as text and the number as data; combo index
    // and list row therefore match, which gruppeGewaehlt relies on.
    for (int i = 0; i < liste->recordCount(); ++i)
        wahl->addItem(liste->valueAt(i, t).toString(), liste->valueAt(i, n));
    wahl->setCurrentIndex(liste->row());
    if (wahl->count() == 0)
        wahl->setPlaceholderText(txt("sk_6"));
}

// Builds (name, number) pairs for the record's group lookup. The row being inserted into the group
// table is skipped so an unsaved group is not offered, and a closed table yields an empty list.
QList<QPair<QString, QVariant>> GruppenWerte(Dataset *tabelle, const QString &nummer, const QString &name)
{
    QList<QPair<QString, QVariant>> werte;
    if (!tabelle->isOpen())
        return werte;
    const int n = tabelle->fieldIndex(nummer);
    const int t = tabelle->fieldIndex(name);
    for (int i = 0; i < tabelle->recordCount(); ++i) {
        if (tabelle->state() == Dataset::State::Insert && i == tabelle->row())
            continue;
        werte.append({tabelle->valueAt(i, t).toString(), tabelle->valueAt(i, n)});
    }
    return werte;
}

// ---- the window frame ------------------------------------------------------------------------------

const QColor TStammfenster::clMoneyGreen(192, 220, 192);
const QColor TStammfenster::clSkyBlue(166, 202, 240);
const QColor TStammfenster::clInfoBk(255, 255, 225);

namespace {
// latin converts object, field and SQL names from the description; utf8 converts visible texts
// that may carry umlauts.
QString latin(const char *s) { return QString::fromLatin1(s); }
QString utf8(const char *s) { return QString::fromUtf8(s); }

// Post a pending edit; if the database refuses it, drop it without a word.
void speichernOderVerwerfen(Dataset *ds)
{
    if (!ds->isOpen())
        return;
    if (ds->state() != Dataset::State::Edit && ds->state() != Dataset::State::Insert)
        return;
    // Any exception from post leads to a cancel here, including an update conflict, unlike
    // closeEvent which stops on a conflict.
    try {
        ds->post();
    } catch (...) {
        Ignorieren([ds] { ds->cancel(); });
    }
}
} // namespace

bool TStammfenster::bearbeitet(const Dataset *ds)
{
    return ds->state() == Dataset::State::Edit || ds->state() == Dataset::State::Insert;
}

// The buddy lets a mnemonic in the label text move focus to the field beside it.
QLabel *TStammfenster::beschriftung(const char *name, const char *text, QWidget *buddy, QWidget *parent)
{
    auto *l = benannt(new QLabel(utf8(text), parent), name);
    l->setBuddy(buddy);
    return l;
}

QLabel *TStammfenster::beschriftung(const TBeschriftung &b, QWidget *buddy, QWidget *parent)
{
    return beschriftung(b.name, b.text, buddy, parent);
}

// The default, invalid colour leaves the field with the window's usual focus colouring.
QLineEdit *TStammfenster::feld(const char *name, QWidget *parent, const QColor &ruhe)
{
    auto *e = benannt(new QLineEdit(parent), name);
    if (ruhe.isValid())
        FocusColour::setRestingColour(e, ruhe);
    return e;
}

// A display-only date field. Without arrows and with click focus only, Enter and Tab pass over it,
// and OhneFokusfarbe keeps it in its resting colour when clicked.
QDateEdit *TStammfenster::datumsfeld(const char *name, QWidget *parent)
{
    auto *d = benannt(new QDateEdit(parent), name);
    d->setReadOnly(true);
    d->setButtonSymbols(QAbstractSpinBox::NoButtons);
    d->setFocusPolicy(Qt::ClickFocus);
    OhneFokusfarbe(d);
    return d;
}

// The icon comes from the parent's style, so a parent is required.
QPushButton *TStammfenster::knopf(const char *name, const char *text, QStyle::StandardPixmap bild,
                                  QWidget *parent)
{
    auto *b = benannt(new QPushButton(utf8(text), parent), name);
    b->setIcon(parent->style()->standardIcon(bild));
    return b;
}

// Creates the three datasets as children of the window without a database; FormShow attaches the
// connection. The record set uses the description's own statement when one is given and its table
// name otherwise.
TStammfenster::TStammfenster(const TStammBeschreibung &b, QWidget *parent)
    : QWidget(parent, Qt::Window), m_b(b)
{
    setObjectName(latin(m_b.objekt));
    setWindowTitle(utf8(m_b.titel));

    tbl_daten = new Dataset({}, this);
    tbl_daten->setObjectName(latin(m_b.tblDaten));
    if (m_b.tabellenSql)
        tbl_daten->setSql(latin(m_b.tabellenSql));
    else
        tbl_daten->setTableName(latin(m_b.tabelle));
    tbl_gruppen = new Dataset({}, this);
    tbl_gruppen->setObjectName(latin(m_b.tblGruppen));
    tbl_gruppen->setTableName(latin(m_b.gruppentabelle));
    mt_gruppen = new Dataset({}, this);
    mt_gruppen->setObjectName(latin(m_b.mtGruppen));

    tbl_daten->onNewRecord = [this](Dataset &ds) { neueZeile(ds); };
    // Before a record is deleted its number is written to the log; a logging failure does not stop
    // the delete.
    tbl_daten->beforeDelete = [this](Dataset &ds) {
        const QString nummer = ds.asString(latin(m_b.nummer));
        Ignorieren([&] { Protokollieren(txt(m_b.protokollDatensatz) + nummer); });
    };
    tbl_gruppen->beforeDelete = [this](Dataset &ds) {
        const QString nummer = ds.asString(latin(m_b.gruppennummer));
        Ignorieren([&] { Protokollieren(txt(m_b.protokollGruppe) + nummer); });
    };
    // After a group is saved, the search list, the records and the group lookup are refreshed in
    // turn. Each step is wrapped separately so one failure does not skip the rest. The records are
    // reopened and put back on the record they showed, found by its number; a closed or empty
    // table has none to find.
    tbl_gruppen->afterPost = [this](Dataset &) {
        // the group list and the records see the new or changed group
        Ignorieren([this] { gruppenlisteOeffnen(); });
        Ignorieren([this] {
            const QString nummer = latin(m_b.nummer);
            const QVariant datensatz =
                tbl_daten->isOpen() && !tbl_daten->isEmpty() ? tbl_daten->value(nummer) : QVariant();
            tbl_daten->close();
            tbl_daten->open();
            if (datensatz.isValid())
                tbl_daten->locate(nummer, datensatz);
        });
        Ignorieren([this] { gruppenLookupFuellen(); });
    };
    // After a group is deleted only the lookup is refreshed here; btn_loeschenClick refreshes the
    // search list.
    tbl_gruppen->afterDelete = [this](Dataset &) { Ignorieren([this] { gruppenLookupFuellen(); }); };
}

TStammfenster::~TStammfenster() = default;

// bauen must run first because binden and the settings use the widgets it creates. The key handler
// is created last, with F6 for new, F8 for apply and F5 opening the group choice only while that
// combo has focus.
void TStammfenster::aufbauen(const QSet<QString> &mehrzeilig)
{
    bauen();
    binden();
    einstellungenLaden();
    FocusColour::install(this, Fokusfarbe);
    m_tasten = new TFensterTasten(this, mehrzeilig);
    m_tasten->tasten.insert(Qt::Key_F6, [this] { btn_neuClick(); });
    m_tasten->tasten.insert(Qt::Key_F8, [this] { btn_uebernehmenClick(); });
    m_tasten->tasten.insert(Qt::Key_F5, [this] {
        if (cb_gruppenwahl->hasFocus())
            cb_gruppenwahl->showPopup();
    });
    Sprache::registerWindow(latin(m_b.sprachfenster), this);
}

void TStammfenster::bauen()
{
    // on a screen smaller than the window's content (or its designed least
    // size) the content scrolls
    auto *inhalt = new QWidget;
    auto *aussen = new QVBoxLayout(this);
    aussen->setContentsMargins(0, 0, 0, 0);
    aussen->addWidget(benannt(ScreenFit::scrollingContent(inhalt, this, m_b.mindestgroesse), "sb_stamm"));
    auto *v = new QVBoxLayout(inhalt);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *oben = new QHBoxLayout;
    oben->setContentsMargins(0, 0, 0, 0);
    oben->setSpacing(0);
    auto *links = new QVBoxLayout;
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(0);

    // grid area: the record or the group grid, the search panel at its right
    auto *gitterflaeche = benannt(new QFrame(this), "pnl_grid");
    gitterflaeche->setMinimumHeight(m_b.gitterhoehe);
    auto *gh = new QHBoxLayout(gitterflaeche);
    gh->setContentsMargins(4, 4, 4, 4);
    gh->setSpacing(4);
    // Both grids share the grid area; SeiteGewechselt shows only the one matching the current
    // page.
    gr_daten = benannt(new DataGrid(gitterflaeche), m_b.grDaten);
    gr_gruppen = benannt(new DataGrid(gitterflaeche), "gr_gruppen");
    gh->addWidget(gr_daten, 1);
    gh->addWidget(gr_gruppen, 1);

    auto *suche = benannt(new QFrame(gitterflaeche), "pnl_suche");
    ScreenFit::widthAtLeast(suche, 154);
    suche->setFrameShape(QFrame::StyledPanel);
    auto *sv = new QVBoxLayout(suche);
    sv->setContentsMargins(6, 6, 6, 6);
    sv->setSpacing(3);
    ed_suche = benannt(new QLineEdit(suche), "ed_suche");
    ed_suche->setClearButtonEnabled(true);
    cb_gruppenwahl = benannt(new QComboBox(suche), "cb_gruppenwahl");
    cb_gruppenwahl->setEditable(false);
    OhneFokusfarbe(cb_gruppenwahl);
    btn_alle = knopf(m_b.btnAlle, "Alle", QStyle::SP_BrowserReload, suche);
    sv->addWidget(beschriftung(m_b.suchbegriff, ed_suche, suche));
    sv->addWidget(ed_suche);
    sv->addSpacing(4);
    sv->addWidget(beschriftung(m_b.gruppenwahl, cb_gruppenwahl, suche));
    sv->addWidget(cb_gruppenwahl);
    sv->addStretch(1);
    sv->addWidget(btn_alle);
    gh->addWidget(suche);
    links->addWidget(gitterflaeche, 1);

    // page area
    pc_seiten = benannt(new QTabWidget(this), m_b.pcSeiten);
    pc_seiten->setFixedHeight(m_b.seitenhoehe);
    ts_daten = datenseiteBauen();
    ts_gruppen = bauenGruppenSeite();
    pc_seiten->addTab(ts_daten, style()->standardIcon(QStyle::SP_FileDialogContentsView), utf8(m_b.tabDaten));
    pc_seiten->addTab(ts_gruppen, style()->standardIcon(QStyle::SP_DirIcon), utf8(m_b.tabGruppen));
    // Window-specific pages are added after the two standard ones, so the record page stays at
    // index 0 and the group page at index 1.
    seitenErgaenzen();
    // Called after benannt has given the tab widget its name, since the styling is keyed on it.
    TabsAlsKnoepfe(pc_seiten);
    auto *tabrand = new QWidget(this);
    auto *tr = new QVBoxLayout(tabrand);
    tr->setContentsMargins(4, 0, 4, 4);
    tr->addWidget(pc_seiten);
    links->addWidget(tabrand);
    oben->addLayout(links, 1);

    pnl_buchstaben = new TBuchstabenleiste(this);
    oben->addWidget(pnl_buchstaben);
    v->addLayout(oben, 1);

    // record button bar
    auto *navleiste =
        Verlaufsleiste(QStringLiteral("pnl_navigator"), QColor(0, 128, 128), QColor(0, 206, 206), this);
    navleiste->setFixedHeight(49);
    auto *nh = new QHBoxLayout(navleiste);
    nh->setContentsMargins(8, 6, 8, 6);
    nh->setSpacing(6);
    nav_datensatz = new TDatensatzNavigator(navleiste);
    nh->addWidget(nav_datensatz);
    nh->addSpacing(12);
    btn_neu = knopf("btn_neu", m_b.neuText, QStyle::SP_FileIcon, navleiste);
    btn_uebernehmen = knopf("btn_uebernehmen", "Übernehmen", QStyle::SP_DialogApplyButton, navleiste);
    btn_loeschen = knopf("btn_loeschen", m_b.loeschenText, QStyle::SP_TrashIcon, navleiste);
    btn_cancel = knopf("btn_cancel", "Abbrechen", QStyle::SP_DialogCancelButton, navleiste);
    for (QPushButton *b : {btn_neu, btn_uebernehmen, btn_loeschen, btn_cancel}) {
        b->setMinimumWidth(m_b.knopfbreite);
        b->setMinimumHeight(30);
        nh->addWidget(b);
    }
    nh->addStretch(1);
    v->addWidget(navleiste);

    // closing button bar
    auto *unten = Verlaufsleiste(QStringLiteral("pnl_unten"), QColor(9, 59, 144), QColor(92, 131, 208), this);
    unten->setFixedHeight(70);
    auto *uh = new QHBoxLayout(unten);
    uh->setContentsMargins(12, 12, 12, 12);
    uh->setSpacing(10);
    uh->addStretch(1);
    btn_uebergeben = knopf("btn_uebergeben", m_b.uebergebenText, QStyle::SP_ArrowForward, unten);
    btn_close = knopf("btn_close", "Schliessen", QStyle::SP_DialogCloseButton, unten);
    for (QPushButton *b : {btn_uebergeben, btn_close}) {
        b->setMinimumSize(150, 38);
        uh->addWidget(b);
    }
    // The hand-over button starts hidden.
    btn_uebergeben->setVisible(false);
    v->addWidget(unten);

    resize(m_b.groesse);

    // grids
    datengitterEinrichten();
    // Column 0 of the record grid, as set up by datengitterEinrichten, is drawn as a mark ball
    // instead of a number.
    gr_daten->setCellPainter(0, AufzaehlungsMaler());
    // The group grid shows the number at 110 px and the name at 300 px; the last column stretches.
    gr_gruppen->setDataset(tbl_gruppen, {{latin(m_b.gruppennummer), txt(m_b.spalteGruppennummer), {}, 110},
                                         {latin(m_b.gruppenname), txt(m_b.spalteGruppenname), {}, 300}});
    gr_gruppen->setVisible(false);
    for (DataGrid *g : {gr_daten, gr_gruppen}) {
        g->horizontalHeader()->setStretchLastSection(true);
        g->verticalHeader()->setVisible(false);
    }

    // handlers
    connect(pc_seiten, &QTabWidget::currentChanged, this, [this] { guarded([this] { SeiteGewechselt(); }); });
    connect(btn_neu, &QPushButton::clicked, this, [this] { guarded([this] { btn_neuClick(); }); });
    connect(btn_uebernehmen, &QPushButton::clicked, this,
            [this] { guarded([this] { btn_uebernehmenClick(); }); });
    connect(btn_loeschen, &QPushButton::clicked, this, [this] { guarded([this] { btn_loeschenClick(); }); });
    connect(btn_cancel, &QPushButton::clicked, this, [this] { guarded([this] { btn_cancelClick(); }); });
    // Closing goes through close(), so closeEvent's saving and refusal handling apply to the
    // button as well.
    connect(btn_close, &QPushButton::clicked, this, [this] { close(); });
    connect(btn_alle, &QPushButton::clicked, this, [this] { guarded([this] { btn_alleClick(); }); });
    connect(pnl_buchstaben, &TBuchstabenleiste::gewaehlt, this,
            [this](int tag) { guarded([this, tag] { Buchstabe(tag); }); });
    // textChanged fires for every keystroke and every setText, so each change reruns the search;
    // that is why some callers block it before clearing.
    connect(ed_suche, &QLineEdit::textChanged, this, [this] { guarded([this] { SucheAusfuehren(); }); });
    // activated is emitted only for a choice made by the user, not for setCurrentIndex.
    connect(cb_gruppenwahl, &QComboBox::activated, this, [this] { guarded([this] { gruppeGewaehlt(); }); });
    nav_datensatz->onKopieren = [this] { Kopieren(); };
}

// The group page holds a narrow number field, a wide name field and the automatic-number checkbox.
// The checkbox is checked here, but einstellungenLaden overwrites it from the stored value.
QWidget *TStammfenster::bauenGruppenSeite()
{
    auto *seite = benannt(new QWidget, m_b.tsGruppen);
    auto *g = new QGridLayout(seite);
    g->setContentsMargins(12, 14, 12, 12);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(8);
    ed_gruppe_nr = feld(m_b.edGruppenNr, seite, clMoneyGreen);
    ed_gruppe_nr->setMaximumWidth(90);
    ed_gruppe_name = feld(m_b.edGruppenName, seite, clMoneyGreen);
    ed_gruppe_name->setMinimumWidth(320);
    cb_gruppennummer_auto = benannt(new QCheckBox(seite), "cb_gruppennummer_auto");
    cb_gruppennummer_auto->setChecked(true);
    g->addWidget(beschriftung(m_b.gruppeNr, ed_gruppe_nr, seite), 0, 0);
    g->addWidget(ed_gruppe_nr, 0, 1, Qt::AlignLeft);
    g->addWidget(beschriftung(m_b.gruppeName, ed_gruppe_name, seite), 1, 0);
    g->addWidget(ed_gruppe_name, 1, 1, Qt::AlignLeft);
    auto *automatisch = new QHBoxLayout;
    automatisch->addWidget(cb_gruppennummer_auto);
    automatisch->addWidget(beschriftung(m_b.gruppeAuto, cb_gruppennummer_auto, seite));
    automatisch->addStretch(1);
    g->addLayout(automatisch, 2, 1);
    g->setColumnStretch(2, 1);
    g->setRowStretch(3, 1);
    return seite;
}

// Returns a grid wrapped in the page's horizontal layout, so later widgets added to the page's
// layout, as zusatzseiten does, sit to the right of the fields.
QGridLayout *TStammfenster::feldraster(QWidget *seite, int rand, int abstand, int zeilenabstand)
{
    auto *h = new QHBoxLayout(seite);
    h->setContentsMargins(8, rand, 8, rand);
    h->setSpacing(abstand);
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(zeilenabstand);
    h->addLayout(g, 1);
    return g;
}

// Requires the page to have a layout already, as feldraster gives it. FormShow resets pc_zusatz to
// its first page, so it is expected to exist by then.
void TStammfenster::zusatzseiten(QWidget *seite, int breite)
{
    pc_zusatz = benannt(new QTabWidget(seite), "pc_zusatz");
    ScreenFit::widthAtLeast(pc_zusatz, breite);
    seite->layout()->addWidget(pc_zusatz);
}

// Sets 4 px between rows: only vertical spacing for a grid, and the general spacing for any other
// layout.
void TStammfenster::zeilenabstand(QLayout *l)
{
    if (auto *g = qobject_cast<QGridLayout *>(l))
        g->setVerticalSpacing(4);
    else
        l->setSpacing(4);
}

// Fills rows 0 to 4 with a caption field and an input. The names run ed_sonstiges1_caption to
// ed_sonstiges5_caption and ed_sonstiges1 to ed_sonstiges5, which einstellungenLaden and binden
// look up. The default captions "Sonstiges  1" to "Sonstiges  5" are replaced by stored texts.
QGridLayout *TStammfenster::sonstigesSeite(int beschriftungsbreite)
{
    auto *z = zusatzseite<QGridLayout>(ts_sonstiges, "ts_sonstiges");
    QWidget *seite = ts_sonstiges;
    for (int i = 0; i < 5; ++i) {
        ed_sonstiges_caption[i] = Beschriftungsfeld(QStringLiteral("ed_sonstiges%1_caption").arg(i + 1),
                                                    QStringLiteral("Sonstiges  %1").arg(i + 1), seite);
        ed_sonstiges_caption[i]->setFixedWidth(beschriftungsbreite);
        ed_sonstiges[i] = new QLineEdit(seite);
        ed_sonstiges[i]->setObjectName(QStringLiteral("ed_sonstiges%1").arg(i + 1));
        z->addWidget(ed_sonstiges_caption[i], i, 0);
        z->addWidget(ed_sonstiges[i], i, 1);
    }
    return z;
}

// The window's own bindings run first. The group combo starts with an empty value list, and
// gruppenLookupFuellen fills it once FormShow has opened the group table.
void TStammfenster::binden()
{
    bindenEigene();
    Dataset *d = tbl_daten;
    m_gruppeBindung = new ComboBoxBinding(d, latin(m_b.gruppennummer), cb_gruppe);
    m_gruppeBindung->setValueList({});
    auto *mark = new ComboBoxBinding(d, QStringLiteral("Markierung"), cb_markierung);
    mark->setValueList(MarkierungsWerte());
    // Icons are set after the value list because MarkierungsBilderSetzen walks the items that
    // already exist.
    MarkierungsBilderSetzen(cb_markierung);
    new LineEditBinding(d, QStringLiteral("Suchbegriff"), ed_suchbegriff);
    new CheckBoxBinding(d, QStringLiteral("Sichtbar"), cb_sichtbar);
    for (int i = 0; i < 5; ++i)
        new LineEditBinding(d, QStringLiteral("Sonstiges%1").arg(i + 1), ed_sonstiges[i]);
    (new DateEditBinding(d, QStringLiteral("Anlagedatum"), ed_anlagedatum))->setReadOnly(true);
    (new DateEditBinding(d, QStringLiteral("Benutzerdatum"), ed_benutzerdatum))->setReadOnly(true);
    new LineEditBinding(tbl_gruppen, latin(m_b.gruppennummer), ed_gruppe_nr);
    new LineEditBinding(tbl_gruppen, latin(m_b.gruppenname), ed_gruppe_name);
}

// Registers a field whose value is copied into Suchbegriff when it loses focus; the window's
// eventFilter watches it from then on.
void TStammfenster::suchbegriffAus(QLineEdit *feld, const QString &feldname)
{
    m_suchbegriffQuellen.insert(feld, feldname);
    feld->installEventFilter(this);
}

// ---- settings -------------------------------------------------------------------------

void TStammfenster::einstellungenLaden()
{
    // Settings are grouped under the description's class name. The checkbox defaults to checked,
    // and each caption defaults to its current text.
    const TFensterSpeicher s(latin(m_b.klasse));
    cb_gruppennummer_auto->setChecked(s.wert(QStringLiteral("cb_gruppennummer_auto_Checked"), true).toBool());
    for (QLineEdit *c : ed_sonstiges_caption)
        c->setText(s.wert(c->objectName() + QStringLiteral("_Text"), c->text()).toString());
    einstellungenLadenEigene(s);
}

void TStammfenster::einstellungenSpeichern()
{
    const TFensterSpeicher s(latin(m_b.klasse));
    s.platzierungSpeichern(this);
    s.setzen(QStringLiteral("cb_gruppennummer_auto_Checked"), cb_gruppennummer_auto->isChecked());
    for (QLineEdit *c : ed_sonstiges_caption)
        s.setzen(c->objectName() + QStringLiteral("_Text"), c->text());
    einstellungenSpeichernEigene(s);
}

// ---- life cycle -------------------------------------------------------------------------

void TStammfenster::showEvent(QShowEvent *e)
{
    // FormShow runs only for a show made by the program while m_geschlossen is set, and closeEvent
    // sets it again. Restoring a minimised window or showing it twice without closing does not
    // reopen the data.
    QWidget::showEvent(e);
    if (e->spontaneous() || !m_geschlossen)
        return;
    m_geschlossen = false;
    TFensterSpeicher(latin(m_b.klasse)).platzierungLaden(this);
    guarded([this] { FormShow(); });
}

void TStammfenster::closeEvent(QCloseEvent *e)
{
    // another workstation changed the record meanwhile: the window stays open
    // with the typing (closing again saves it); other refusals are dropped below
    for (Dataset *ds : {tbl_daten, tbl_gruppen}) {
        if (!ds->isOpen() || !bearbeitet(ds))
            continue;
        try {
            ds->post();
        } catch (const EUpdateConflict &k) {
            Dialogs::instance().warning(k.text());
            e->ignore();
            return;
        } catch (...) {
        }
    }
    // FormClose tries once more to post. A refusal swallowed above is cancelled there, so the
    // typing is dropped.
    guarded([this] { FormClose(); });
    // Settings are saved even when part of closing failed.
    Ignorieren([this] { einstellungenSpeichern(); });
    m_geschlossen = true;
    e->accept();
}

bool TStammfenster::eventFilter(QObject *obj, QEvent *ev)
{
    // Focus loss on a registered source field triggers the copy into Suchbegriff; the event itself
    // is passed on unchanged.
    if (ev->type() == QEvent::FocusOut) {
        if (auto it = m_suchbegriffQuellen.constFind(obj); it != m_suchbegriffQuellen.constEnd()) {
            const QString feldname = it.value();
            guarded([this, feldname] { SuchbegriffSetzen(feldname); });
        }
    }
    return QWidget::eventFilter(obj, ev);
}

void TStammfenster::FormShow()
{
    // Without the data module the datasets get a default-constructed, invalid connection.
    const QSqlDatabase db = dm_datenbank ? dm_datenbank->Datenbank_Verbindung.db() : QSqlDatabase();
    for (Dataset *ds : QList<Dataset *>{tbl_daten, tbl_gruppen, mt_gruppen} + weitereDatenmengen())
        ds->setDatabase(db);
    vorOeffnen();

    // every window opens on its first pages
    {
        // With the tab signal blocked, setCurrentWidget does not call SeiteGewechselt; it is
        // called once by hand instead.
        const QSignalBlocker sperre(pc_seiten);
        pc_seiten->setCurrentWidget(ts_daten);
        pc_zusatz->setCurrentIndex(0);
        SeiteGewechselt();
    }
    gruppenlisteAufbauen();
    gruppenlisteOeffnen();

    tbl_daten->close();
    // The records are opened with the filter for all groups; an empty filter text leaves them
    // unfiltered.
    const QString alle = filter(kAlleGruppen, {});
    if (!alle.isEmpty()) {
        tbl_daten->setFilter(alle);
        tbl_daten->setFiltered(true);
    }
    tbl_daten->open();
    // an empty sorting keeps the statement's order; a title click sorts from there
    tbl_daten->setSort(latin(m_b.sortierung));
    tbl_daten->first();

    // Resets the search text, puts the group list on its first row and applies the all-groups
    // filter again, now with the list open.
    btn_alleClick();
    tbl_gruppen->open();
    tbl_gruppen->setSort(latin(m_b.gruppennummer));
    // The lookup is filled only now, because GruppenWerte yields nothing while the group table is
    // closed.
    gruppenLookupFuellen();
    nachOeffnen();
    // m_startfeld is expected to be set by the window's own part before the first show.
    m_startfeld->setFocus();
}

void TStammfenster::FormClose()
{
    speichernOderVerwerfen(tbl_daten);
    speichernOderVerwerfen(tbl_gruppen);
    // The records are closed last, after the groups, the search list and any further datasets;
    // each close is attempted on its own.
    for (Dataset *ds :
         QList<Dataset *>{tbl_gruppen, mt_gruppen} + weitereDatenmengen() + QList<Dataset *>{tbl_daten})
        Ignorieren([ds] { ds->close(); });
    // the capture's picker sees the changes
    Ignorieren([this] {
        // The picker is reopened with a fresh connection only when both the picker and the data
        // module exist.
        Dataset *p = picker();
        if (p && dm_datenbank) {
            p->close();
            p->setDatabase(dm_datenbank->Datenbank_Verbindung.db());
            p->open();
        }
    });
}

bool TStammfenster::aufGruppenSeite() const { return pc_seiten->currentWidget() == ts_gruppen; }
bool TStammfenster::aufDatenseite() const { return pc_seiten->currentWidget() == ts_daten; }

void TStammfenster::sucheFreigeben(bool an)
{
    btn_alle->setEnabled(an);
    ed_suche->setEnabled(an);
    cb_gruppenwahl->setEnabled(an);
    pnl_buchstaben->setEnabled(an);
}

void TStammfenster::SeiteGewechselt()
{
    // Starts from a clean state with the search disabled and both grids hidden, then enables only
    // what the new page needs.
    sucheFreigeben(false);
    gr_daten->setVisible(false);
    gr_gruppen->setVisible(false);
    seiteVerlassen();

    if (aufGruppenSeite()) {
        btn_neu->setText(txt("sk_7"));
        btn_uebernehmen->setText(txt("sk_8"));
        btn_loeschen->setText(txt("sk_9"));
        btn_cancel->setText(txt("sk_10"));
        gr_gruppen->setVisible(true);
        // On the group page the search panel stays disabled and the navigator moves through the
        // groups.
        nav_datensatz->setDataset(tbl_gruppen, gr_gruppen);
        return;
    }
    if (!aufDatenseite()) {
        // a page of the window's own shows the records beside it
        if (!tbl_daten->isOpen())
            return;
        andereSeiteGezeigt();
    } else {
        btn_neu->setText(txt(m_b.knopfNeu));
        btn_uebernehmen->setText(txt("sk_8"));
        btn_loeschen->setText(txt(m_b.knopfLoeschen));
        btn_cancel->setText(txt("sk_10"));
        nav_datensatz->setDataset(tbl_daten, gr_daten);
    }
    gr_daten->setVisible(true);
    sucheFreigeben(true);
    // The search list is reopened so groups changed meanwhile appear, keeping the current choice.
    Ignorieren([this] { gruppenlisteOeffnen(); });
}

// ---- group list of the search panel --------------------------------------------------------------

void TStammfenster::gruppenlisteAufbauen()
{
    GruppenlisteAufbauen(mt_gruppen, latin(m_b.gruppentabelle), latin(m_b.gruppennummer),
                         latin(m_b.gruppenname));
}

void TStammfenster::gruppenlisteOeffnen()
{
    GruppenlisteOeffnen(mt_gruppen, cb_gruppenwahl, latin(m_b.gruppentabelle), latin(m_b.gruppennummer),
                        latin(m_b.gruppenname));
}

void TStammfenster::gruppeGewaehlt()
{
    // The combo index is used directly as the list row, since GruppenwahlFuellen adds one item per
    // row in order.
    if (mt_gruppen->isOpen() && cb_gruppenwahl->currentIndex() >= 0)
        mt_gruppen->setRow(cb_gruppenwahl->currentIndex());
    SucheAusfuehren();
}

void TStammfenster::gruppenLookupFuellen()
{
    m_gruppeBindung->setValueList(
        GruppenWerte(tbl_gruppen, latin(m_b.gruppennummer), latin(m_b.gruppenname)));
}

// ---- search ------------------------------------------------------------------------------------------

void TStammfenster::filterSetzen(const QString &filtertext)
{
    // An empty text switches filtering off and leaves the old filter text unused.
    if (filtertext.isEmpty()) {
        tbl_daten->setFiltered(false);
        return;
    }
    // the new filter replaces the old one in a single pass over the rows
    tbl_daten->setFilter(filtertext);
    tbl_daten->setFiltered(true);
}

void TStammfenster::SucheAusfuehren()
{
    if (!tbl_daten->isOpen())
        return;
    // Without an open, non-empty group list the search cannot name a group, so every record is
    // shown.
    if (!mt_gruppen->isOpen() || mt_gruppen->isEmpty()) {
        Ignorieren([this] { tbl_daten->setFiltered(false); });
        return;
    }
    try {
        // The filter combines the number of the list's current group with the search text.
        filterSetzen(filter(mt_gruppen->asInteger(latin(m_b.gruppennummer)), ed_suche->text()));
    } catch (...) {
        // a search that cannot be read shows every record of the window
        try {
            filterSetzen(filter(kAlleGruppen, {}));
        } catch (...) {
            Ignorieren([this] { tbl_daten->setFiltered(false); });
        }
    }
}

void TStammfenster::btn_alleClick()
{
    {
        // The search text is cleared and the combo set with their signals blocked, so the filter
        // is applied once at the end instead of after each change.
        const QSignalBlocker sperre(ed_suche);
        ed_suche->clear();
    }
    if (mt_gruppen->isOpen() && !mt_gruppen->isEmpty())
        mt_gruppen->first();
    {
        const QSignalBlocker sperre(cb_gruppenwahl);
        // After first() the combo shows row 0; a closed list sets -1 and shows the placeholder.
        cb_gruppenwahl->setCurrentIndex(mt_gruppen->isOpen() ? mt_gruppen->row() : -1);
        if (cb_gruppenwahl->currentIndex() < 0)
            cb_gruppenwahl->setPlaceholderText(txt("sk_6"));
    }
    if (tbl_daten->isOpen())
        filterSetzen(filter(kAlleGruppen, {}));
}

void TStammfenster::Buchstabe(int tag)
{
    // Tag 2 clears the text silently and then sets "B", which runs a single search. Tag 27 and any
    // other tag clear the text with signals on, which runs the search with an empty text.
    if (tag >= 1 && tag <= 26) {
        // emptied and set in one go: one search for the letter instead of two
        {
            const QSignalBlocker sperre(ed_suche);
            ed_suche->clear();
        }
        ed_suche->setText(TBuchstabenleiste::buchstabe(tag));
        return;
    }
    ed_suche->clear();
}

// ---- records
// ------------------------------------------------------------------------------------------------

void TStammfenster::SuchbegriffSetzen(const QString &feld)
{
    if (!tbl_daten->isOpen())
        return;
    // When the current state is an insert, or an edit whose Suchbegriff is blank, the first 20
    // characters of the source field are copied into Suchbegriff; in any other state nothing
    // changes.
    tbl_daten->updateRecord();
    const auto st = tbl_daten->state();
    if (st == Dataset::State::Insert
        || (st == Dataset::State::Edit
            && tbl_daten->asString(QStringLiteral("Suchbegriff")).trimmed().isEmpty()))
        tbl_daten->setValue(QStringLiteral("Suchbegriff"), tbl_daten->asString(feld).left(20));
}

// F6 and the New button both land here; on a window-specific page nothing is created.
void TStammfenster::btn_neuClick()
{
    if (aufGruppenSeite())
        NeueGruppe();
    else if (aufDatenseite())
        NeuerDatensatz();
}

void TStammfenster::NeuerDatensatz()
{
    if (!tbl_daten->isOpen())
        return;
    // The search is reset before the new row is appended.
    btn_alleClick();
    if (m_b.andereBearbeitungVerwerfen)
        Ignorieren([this] {
            if (bearbeitet(tbl_gruppen))
                tbl_gruppen->cancel();
        });
    Ignorieren([this] { tbl_gruppen->first(); });
    tbl_daten->append();
    // neueNummer gives the new row its number before focus moves to m_neuFeld.
    neueNummer();
    m_neuFeld->setFocus();
}

void TStammfenster::NeueGruppe()
{
    if (!tbl_gruppen->isOpen())
        return;
    if (m_b.andereBearbeitungVerwerfen)
        Ignorieren([this] {
            if (bearbeitet(tbl_daten))
                tbl_daten->cancel();
        });
    tbl_gruppen->append();
    const bool automatisch = cb_gruppennummer_auto->isChecked();
    // With automatic numbering the new group gets the first column of the query's first row plus
    // one. If the last number is 14, the new group gets 15, and a NULL gives 1. A query with no
    // row leaves the number empty.
    if (automatisch) {
        QSqlQuery q = prepareQuery(tbl_gruppen->database(), latin(m_b.sqlLetzteGruppe));
        execQuery(q);
        if (q.next())
            tbl_gruppen->setValue(latin(m_b.gruppennummer), q.value(0).toInt() + 1); // NULL reads as 0
        q.finish();
    }
    (m_b.gruppennummerZuerst && !automatisch ? ed_gruppe_nr : ed_gruppe_name)->setFocus();
}

void TStammfenster::btn_uebernehmenClick()
{
    if (!aufGruppenSeite() && !aufDatenseite())
        return;
    Dataset *ds = aufGruppenSeite() ? tbl_gruppen : tbl_daten;
    // Only a pending edit is posted; an exception from post leaves the handler before focus moves.
    if (ds->isOpen() && bearbeitet(ds))
        ds->post();
    btn_neu->setFocus();
}

void TStammfenster::btn_cancelClick()
{
    if (!aufGruppenSeite() && !aufDatenseite())
        return;
    Dataset *ds = aufGruppenSeite() ? tbl_gruppen : tbl_daten;
    if (ds->isOpen())
        ds->cancel();
}

bool TStammfenster::aufRechnung() const
{
    // Every :name placeholder in the statement is bound to the current record's field of the same
    // name; for a statement containing :Nr, the field Nr supplies the value. The answer is yes
    // when the first column of the first row is above 0.
    const QString sql = latin(m_b.sqlAufRechnung);
    QSqlQuery q = prepareQuery(tbl_daten->database(), sql);
    static const QRegularExpression parameter(QStringLiteral(":(\\w+)"));
    for (auto it = parameter.globalMatch(sql); it.hasNext();) {
        const QString feld = it.next().captured(1);
        q.bindValue(QLatin1Char(':') + feld, tbl_daten->value(feld));
    }
    execQuery(q);
    const bool ja = q.next() && q.value(0).toInt() > 0;
    q.finish();
    return ja;
}

void TStammfenster::btn_loeschenClick()
{
    if (aufGruppenSeite()) {
        Dataset *g = tbl_gruppen;
        if (!g->isOpen() || g->isEmpty())
            return;
        // The last group can be deleted only when it is a row still being inserted; otherwise a
        // message is shown and nothing is removed.
        if (g->recordCount() == 1 && g->state() != Dataset::State::Insert) {
            Dialogs::instance().message(txt(m_b.letzteGruppe));
            return;
        }
        if (!Dialogs::instance().question(txt(m_b.frageGruppe)))
            return;
        g->deleteRow();
        // After a group is deleted, the search list is reopened so it no longer offers that group.
        Ignorieren([this] { gruppenlisteOeffnen(); });
        return;
    }
    if (!aufDatenseite())
        return;
    Dataset *d = tbl_daten;
    if (!d->isOpen() || d->isEmpty())
        return;
    // an issued invoice is printed again from the record: it must stay (an
    // invoice has no customer row of its own, a reprint joins the article row)
    if (d->state() != Dataset::State::Insert && aufRechnung()) {
        Dialogs::instance().message(txt(m_b.aufRechnung));
        return;
    }
    if (!Dialogs::instance().question(txt(m_b.frageDatensatz)))
        return;
    d->deleteRow();
}

void TStammfenster::Kopieren()
{
    if (!aufGruppenSeite() && !aufDatenseite())
        return;
    Dataset *ds = aufGruppenSeite() ? tbl_gruppen : tbl_daten;
    if (!ds->isOpen() || ds->isEmpty())
        return;
    // Pending edits are settled before the values are read, so the copy takes the record as it
    // stands in browse mode.
    ds->checkBrowseMode();
    QStringList texte;
    QList<bool> leer;
    for (int i = 0; i < ds->fieldCount(); ++i) {
        texte << ds->field(i).asString();
        leer << ds->field(i).isNull();
    }
    ds->append();
    // Only non-null fields are copied as text; null fields keep whatever the new row was given
    // when it was appended. Focus then moves to the number field, so the main key can be changed
    // as the copy question asks.
    for (int i = 0; i < ds->fieldCount(); ++i)
        if (!leer[i])
            ds->field(i).setAsString(texte[i]);
    (ds == tbl_daten ? m_nummernfeld : ed_gruppe_nr)->setFocus();
}
