/*
 * Builds and runs the invoice capture tab. It has a customer header, a position editor bound to
 * the local Artikelpositionen table, a positions grid with running totals, and a footer whose
 * preview, print and e-mail buttons pass the work to the TAusstellung given at creation. The
 * constructor creates the datasets, builds the widgets, binds them to the table's fields and
 * connects the signals, in that order, then leaves the tab in header mode. The start button checks
 * company, customer and period, empties the local table, reopens it with one blank row, locks the
 * header and unlocks the details. Enter and exit events of the watched fields, filtered here and
 * tracked in m_betreten, price and post the current row, and each post, deletion or close
 * refreshes the totals label.
 */
#include "capture/u_erfassung.h"
#include "capture/u_ausstellen.h"

#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "capture/u_geld.h"
#include "data/u_dm_datenbank.h"
#include "platform/core/clock.h"
#include "platform/widgets/dialogs.h"
#include "platform/core/errors.h"
#include "platform/widgets/focuscolor.h"
#include "platform/widgets/guarded.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/displayformat.h"
#include "platform/dataset/fieldbinding.h"
#include "platform/sql/sqlutil.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

// The live capture tab. The constructor sets it, and the destructor clears it only while it still
// points at that same instance.
TErfassung *erfassung = nullptr;

// Run on the local connection by the start button. It removes every captured row before a new
// capture is opened on the table.
const QString TErfassung::SQL_qry_rechnungerfassen_loeschen =
    QStringLiteral("delete  from Artikelpositionen");

namespace {

// Holds the progress bar in the footer's layout without a layout of its own:
// showing a widget activates every layout above it, which for the bar shown
// at each save cost more than binding all of an invoice's values. The holder
// stays visible and keeps the bar's room; only the bar appears and goes.
class Balkenplatz : public QWidget {
public:
    // Reparents the bar into this holder and copies its size policy and minimum size, so the
    // footer layout reserves the bar's room whether or not the bar is shown.
    Balkenplatz(QProgressBar *balken, QWidget *eltern) : QWidget(eltern), m_balken(balken)
    {
        balken->setParent(this);
        setSizePolicy(balken->sizePolicy());
        setMinimumSize(balken->minimumSize());
    }
    // The hints follow the bar's even while the bar is hidden, so the holder's size does not
    // change when the bar appears.
    QSize sizeHint() const override { return m_balken->sizeHint(); }
    QSize minimumSizeHint() const override { return m_balken->minimumSizeHint(); }

protected:
    // The holder has no layout, so the bar is placed by hand to fill it on each resize.
    void resizeEvent(QResizeEvent *) override { m_balken->setGeometry(rect()); }

private:
    QProgressBar *m_balken;
};

// Two decimals with a separate negative section. The amount fields, the unit-price list and the
// grid's number columns all use it.
const QString kBetragsformat = QStringLiteral("0.00;-0.00");
// Resting background of the line amount field DBEdit2, which shows its text in white.
const QColor clTeal(0x00, 0x80, 0x80);

// Runs a handler; a silent abort (a refused post) ends it without a message.
void still(const std::function<void()> &body)
{
    // Only EAbort is caught here. Any other exception leaves body and reaches guarded. A refused
    // post has already shown its own message before it throws.
    guarded([&] {
        try {
            body();
        } catch (const EAbort &) {
        }
    });
}

// Sets the object name that findChild and the stylesheets' #name selectors look up, and returns
// the widget, so creating and naming fit in one expression.
template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Bold column caption in a fixed dark colour, named for lookup.
QLabel *ueberschrift(QWidget *parent, const char *name, const QString &text)
{
    auto *l = named(new QLabel(text, parent), name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #2d3e50;"));
    return l;
}

QStringList zeilenVon(const QPlainTextEdit *e)
{
    const QString t = e->toPlainText();
    // An empty editor gives an empty list rather than one empty line, which splitting an empty
    // string would give.
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

bool istGanzzahl(const QString &s)
{
    // Only strToInt's EConvertError counts as "not an integer". Any other exception still
    // propagates to the caller.
    try {
        strToInt(s);
        return true;
    } catch (const EConvertError &) {
        return false;
    }
}

// The unit price: an editable drop-down whose text is the value, shown in the
// capture's amount format; choosing a list entry counts as typing its text.
class PreisBinding : public FieldBinding {
public:
    PreisBinding(Dataset *ds, QComboBox *combo)
        : FieldBinding(ds, QStringLiteral("Preis"), combo), m_combo(combo)
    {
        // Picking a list entry and typing both report a user edit, each inside guarded so a
        // failing edit does not escape the slot.
        connect(combo, &QComboBox::activated, this, [this] { guarded([this] { userChanged(); }); });
        connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                [this] { guarded([this] { userChanged(); }); });
        reload();
    }

protected:
    void load(const QVariant &value, bool active) override
    {
        // The text is read-only when the binding is read-only or the value is not active.
        m_combo->lineEdit()->setReadOnly(readOnly() || !active);
        // The field value is shown as text in the amount format. The box's list selection plays no
        // part in it.
        m_combo->setEditText(displayText(value, kBetragsformat));
    }
    // The current text, typed or picked, is what goes back into the Preis field.
    QVariant widgetValue() const override { return m_combo->currentText(); }
    void applyReadOnly(bool on) override { m_combo->lineEdit()->setReadOnly(on); }

private:
    QComboBox *m_combo;
};

} // namespace

// ---- grid titles ---------------------------------------------------------------

void TTitelGrid::setColumnTitle(int column, const QString &title)
{
    DatasetModel *m = datasetModel();
    // A missing model or an out-of-range column changes nothing.
    if (!m || column < 0 || column >= m->columns().size())
        return;
    // The model receives the whole changed column list through setColumns.
    QList<GridColumn> cols = m->columns();
    cols[column].title = title;
    m->setColumns(cols);
    Dataset *ds = dataset();
    // After the columns are set again, the dataset's current row is selected again, if the table
    // is open and that row lies within the model, so the grid highlight keeps following the
    // dataset.
    if (ds && ds->isOpen() && ds->row() >= 0 && ds->row() < m->rowCount())
        selectionModel()->setCurrentIndex(m->index(ds->row(), 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---- construction ----------------------------------------------------------------

TErfassung::TErfassung(QWidget *ts_erfassung, TErfassungsumgebung &umgebung, TAusstellung &ausstellung)
    : QObject(ts_erfassung), m_seite(ts_erfassung), m_umgebung(umgebung), m_ausstellung(ausstellung)
{
    // Registers the resource file that the ":/capture/..." icon paths used below refer to.
    Q_INIT_RESOURCE(capture);
    // Publishes this instance through the global pointer. A later tab would replace it.
    erfassung = this;
    setObjectName(QStringLiteral("erfassung"));

    tbl_rechnungerfassen = named(new Dataset({}, this), "tbl_rechnungerfassen");
    tbl_rechnungerfassen->setTableName(QStringLiteral("Artikelpositionen"));
    // The table's three hooks: defaults for each new row, the article check before each post, and
    // the price list after each move.
    tbl_rechnungerfassen->onNewRecord = [this](Dataset &d) { tbl_rechnungerfassenNewRecord(d); };
    tbl_rechnungerfassen->beforePost = [this](Dataset &d) { tbl_rechnungerfassenBeforePost(d); };
    tbl_rechnungerfassen->afterScroll = [this](Dataset &d) { tbl_rechnungerfassenAfterScroll(d); };
    // the totals follow every posted, deleted or dropped position
    connect(tbl_rechnungerfassen, &Dataset::stateChanged, this, [this](Dataset::State st) {
        // Inactive covers the close in ErfassungBeenden. There SummenZeigen finds the table closed
        // and clears the label.
        if (st == Dataset::State::Browse || st == Dataset::State::Inactive)
            SummenZeigen();
    });
    // Deleting a row is followed separately from the state changes.
    connect(tbl_rechnungerfassen, &Dataset::rowRemoved, this, [this] { SummenZeigen(); });

    mt_kundengruppen = named(new Dataset({}, this), "mt_kundengruppen");
    qry_kunden = named(new Dataset({}, this), "qry_kunden");
    qry_kunden->setSql(SQL_qry_kunden);
    mt_artikelgruppen = named(new Dataset({}, this), "mt_artikelgruppen");
    qry_artikeln = named(new Dataset({}, this), "qry_artikeln");
    // the pickers show their first screen at once; the rest follows
    qry_kunden->setFetchOnDemand(100);
    qry_artikeln->setFetchOnDemand(100);
    qry_artikeln->setSql(SQL_qry_artikeln);
    // the values the article query carries before start-up gives it the range
    qry_artikeln->setParam(QStringLiteral("pvonartikelgruppe"), 0);
    qry_artikeln->setParam(QStringLiteral("pbisartikelgruppe"), 0);

    // The order matters: binden and verbinden use the widgets that bauen creates, including the
    // picker widgets from bauenPicker.
    bauen();
    binden();
    verbinden();

    // the tab starts in header mode
    ErfassungBeenden();
    // ErfassungBeenden disables details, grid and footer but does not touch the header, so the
    // header is enabled here.
    pnl_kopf_re->setEnabled(true);
}

TErfassung::~TErfassung()
{
    // Checked so that a newer tab's pointer is not wiped when an older instance goes away.
    if (erfassung == this)
        erfassung = nullptr;
}

void TErfassung::bauen()
{
    QWidget *s = m_seite;
    // The date, footer text and period widgets are taken from the page when it already has them,
    // and created otherwise. The header text editor is always created here.
    ed_datum_re = s->findChild<QDateEdit *>(QStringLiteral("ed_datum_re"));
    if (!ed_datum_re) {
        ed_datum_re = named(new QDateEdit(s), "ed_datum_re");
        ed_datum_re->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        ed_datum_re->setCalendarPopup(true);
        ed_datum_re->setDate(Clock::today());
    }
    re_fusstext_re = s->findChild<QPlainTextEdit *>(QStringLiteral("re_fusstext_re"));
    if (!re_fusstext_re)
        re_fusstext_re = named(new QPlainTextEdit(s), "re_fusstext_re");
    ed_periode_re = s->findChild<QLineEdit *>(QStringLiteral("ed_periode_re"));
    if (!ed_periode_re) {
        ed_periode_re = named(new QLineEdit(s), "ed_periode_re");
        // A newly created period field starts with this fixed text, which the start button later
        // reads as an integer.
        ed_periode_re->setText(QStringLiteral("20120101"));
    }
    re_kopftext_re = named(new QPlainTextEdit(s), "re_kopftext_re");
    // Header text, footer text and period are hidden. The texts are edited in the dialogs of
    // kopftextBearbeiten and only carried in these editors.
    re_fusstext_re->setVisible(false);
    re_kopftext_re->setVisible(false);
    ed_periode_re->setVisible(false);

    // Left to right: the picker panel, a 5-pixel navy separator, then the capture area, which
    // takes all remaining width.
    auto *h = new QHBoxLayout(s);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);

    auto *erfassungsbereich = new QWidget(s);
    auto *v = new QVBoxLayout(erfassungsbereich);
    v->setContentsMargins(8, 6, 6, 6);
    v->setSpacing(6);
    // These two create pnl_kopf_re and pnl_details_re, which are added right after.
    bauenKopf(erfassungsbereich);
    bauenDetails(erfassungsbereich);
    v->addWidget(pnl_kopf_re);
    v->addWidget(pnl_details_re);

    gr_artikelpositionen_re = named(new TTitelGrid(erfassungsbereich), "gr_artikelpositionen_re");
    // Stretch 1 gives the positions grid all spare height between the details and the totals.
    v->addWidget(gr_artikelpositionen_re, 1);
    lbl_summen_re = named(new QLabel(erfassungsbereich), "lbl_summen_re");
    lbl_summen_re->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbl_summen_re->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_summen_re->setStyleSheet(
        QStringLiteral("QLabel#lbl_summen_re { color: #1f3b5a; font-weight: bold; padding: 2px 6px; }"));
    v->addWidget(lbl_summen_re);
    bauenFuss(erfassungsbereich);
    v->addWidget(pnl_fuss_re);

    // Creates pnl_picker_re and the picker widgets that the tab order below refers to.
    bauenPicker(s);
    pnl_trenner_re = named(new QFrame(s), "pnl_trenner_re");
    pnl_trenner_re->setFixedWidth(5);
    pnl_trenner_re->setAutoFillBackground(true);
    QPalette np = pnl_trenner_re->palette();
    np.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80)); // clNavy
    pnl_trenner_re->setPalette(np);

    h->addWidget(pnl_picker_re);
    h->addWidget(pnl_trenner_re);
    h->addWidget(erfassungsbereich, 1);

    // keyboard order as the page reads: the pickers on the left, then the
    // customer, the start button, the date, the positions and the footer
    const QList<QWidget *> reihe = {ed_kundengruppe_re,
                                    ed_kundensuche_re,
                                    gr_kunden_re,
                                    ed_artikelgruppe_re,
                                    ed_artikelsuche_re,
                                    gr_artikeln_re,
                                    ed_kunde_re,
                                    btn_kopfok_stammkunde_re,
                                    btn_neuerkunde,
                                    ed_datum_re,
                                    ed_artikel_re,
                                    ed_artikel_re_name,
                                    ed_menge_re,
                                    DBEdit1,
                                    ed_einzelpreis_re,
                                    ed_rabatt_re,
                                    DBEdit2,
                                    ed_text_re,
                                    btn_neueposition,
                                    btn_artikelstamm_re,
                                    btn_zusatz_re,
                                    gr_artikelpositionen_re,
                                    btn_kopftext_re,
                                    btn_fusstext_re,
                                    btn_position_loeschen,
                                    btn_re_vorschau,
                                    btn_rechnung_mailen,
                                    btn_rechnungdrucken,
                                    btn_cancel_re};
    // Chains each widget to the next, so Tab walks the list in order. Widgets with ClickFocus, set
    // in bauenDetails and by TabfolgeEinschraenken, are still skipped.
    for (qsizetype i = 1; i < reihe.size(); ++i)
        QWidget::setTabOrder(reihe[i - 1], reihe[i]);
}

void TErfassung::bauenKopf(QWidget *parent)
{
    pnl_kopf_re = named(new QFrame(parent), "pnl_kopf_re");
    pnl_kopf_re->setFrameShape(QFrame::StyledPanel);
    pnl_kopf_re->setStyleSheet(
        QStringLiteral("QFrame#pnl_kopf_re { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
                       "#eef3f9, stop:1 #dbe6f2);"
                       " border: 1px solid #9fb2c8; border-radius: 4px; }"
                       "QFrame#pnl_kopf_re:disabled { background: #eceff2; border-color: #c4ccd4; }"));
    auto *g = new QGridLayout(pnl_kopf_re);
    g->setContentsMargins(12, 8, 12, 8);
    g->setHorizontalSpacing(10);

    le_1 = ueberschrift(pnl_kopf_re, "le_1", QStringLiteral("Kunde Nr."));
    ed_kunde_re = named(new QLineEdit(pnl_kopf_re), "ed_kunde_re");
    QFont gross = ed_kunde_re->font();
    gross.setPointSizeF(gross.pointSizeF() * 1.6);
    gross.setBold(true);
    ed_kunde_re->setFont(gross);
    ed_kunde_re->setFixedWidth(170);
    ed_kunde_re_name = named(new QLabel(pnl_kopf_re), "ed_kunde_re_name");
    QFont nameFont = ed_kunde_re_name->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
    nameFont.setBold(true);
    ed_kunde_re_name->setFont(nameFont);
    ed_kunde_re_name->setStyleSheet(QStringLiteral("color: #1f3b5a;"));
    ed_kunde_re_name->setMinimumWidth(200);
    ed_kunde_re_name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    btn_kopfok_stammkunde_re =
        named(new QPushButton(QStringLiteral("Rechnung erfassen"), pnl_kopf_re), "btn_kopfok_stammkunde_re");
    btn_kopfok_stammkunde_re->setIcon(QIcon(QStringLiteral(":/capture/icons/erfassen.svg")));
    btn_kopfok_stammkunde_re->setIconSize(QSize(22, 22));
    btn_kopfok_stammkunde_re->setMinimumSize(180, 36);
    btn_kopfok_stammkunde_re->setStyleSheet(
        QStringLiteral("QPushButton#btn_kopfok_stammkunde_re { font-weight: bold; }"));
    btn_neuerkunde = named(new QPushButton(QStringLiteral("neuer Kunde"), pnl_kopf_re), "btn_neuerkunde");
    btn_neuerkunde->setIcon(QIcon(QStringLiteral(":/capture/icons/kunde.svg")));
    btn_neuerkunde->setMinimumSize(130, 36);

    auto *kalender = named(new QLabel(pnl_kopf_re), "lbl_kalender_re");
    kalender->setPixmap(QIcon(QStringLiteral(":/capture/icons/kalender.svg")).pixmap(22, 22));
    // The date edit may come from the page, so it is moved into the header panel and shown.
    ed_datum_re->setParent(pnl_kopf_re);
    ed_datum_re->setVisible(true);
    ed_datum_re->setMinimumWidth(130);
    ed_datum_re->setMinimumHeight(30);

    g->addWidget(le_1, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
    g->addWidget(ed_kunde_re, 1, 0);
    g->addWidget(ed_kunde_re_name, 1, 1);
    // the start button first: it is the next key stop after the customer number
    g->addWidget(btn_kopfok_stammkunde_re, 1, 2);
    g->addWidget(btn_neuerkunde, 1, 3);
    auto *datum = new QHBoxLayout;
    datum->setSpacing(4);
    datum->addWidget(kalender);
    datum->addWidget(ed_datum_re);
    g->addLayout(datum, 1, 4);
    // Column 1, the customer name, takes all extra width.
    g->setColumnStretch(1, 1);
}

void TErfassung::bauenDetails(QWidget *parent)
{
    pnl_details_re = named(new QFrame(parent), "pnl_details_re");
    pnl_details_re->setFrameShape(QFrame::StyledPanel);
    pnl_details_re->setStyleSheet(QStringLiteral(
        "QFrame#pnl_details_re { background: #f4f7f2; border: 1px solid #b5c4ad; border-radius: 4px; }"
        "QFrame#pnl_details_re:disabled { background: #eff0ee; border-color: #cfd4cc; }"));
    auto *g = new QGridLayout(pnl_details_re);
    g->setContentsMargins(10, 6, 10, 6);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(2);

    le_2 = ueberschrift(pnl_details_re, "le_2", QStringLiteral("Artikel"));
    le_3 = ueberschrift(pnl_details_re, "le_3", QStringLiteral("Bezeichnung"));
    le_4 = ueberschrift(pnl_details_re, "le_4", QStringLiteral("Menge"));
    le_5 = ueberschrift(pnl_details_re, "le_5", QStringLiteral("EH"));
    le_6 = ueberschrift(pnl_details_re, "le_6", QStringLiteral("Einzelpreis"));
    le_7 = ueberschrift(pnl_details_re, "le_7", QStringLiteral("Rabatt"));
    le_8 = ueberschrift(pnl_details_re, "le_8", QStringLiteral("Gesamt"));
    le_9 = ueberschrift(pnl_details_re, "le_9", QStringLiteral("Text"));

    // created in keyboard order
    ed_artikel_re = named(new QLineEdit(pnl_details_re), "ed_artikel_re");
    ed_artikel_re_name = named(new QLineEdit(pnl_details_re), "ed_artikel_re_name");
    ed_menge_re = named(new QLineEdit(pnl_details_re), "ed_menge_re");
    DBEdit1 = named(new QLineEdit(pnl_details_re), "DBEdit1");
    ed_einzelpreis_re = named(new QComboBox(pnl_details_re), "ed_einzelpreis_re");
    ed_einzelpreis_re->setEditable(true);
    // NoInsert keeps typed prices out of the list. The list holds only the stored prices that
    // PreisauswahlFuellen puts in.
    ed_einzelpreis_re->setInsertPolicy(QComboBox::NoInsert);
    ed_einzelpreis_re->setMaxVisibleItems(12);
    // No completer, so a typed price is not completed to a listed one.
    ed_einzelpreis_re->setCompleter(nullptr);
    ed_rabatt_re = named(new QLineEdit(pnl_details_re), "ed_rabatt_re");
    DBEdit2 = named(new QLineEdit(pnl_details_re), "DBEdit2");
    // The line amount is computed by betragBuchen and mengenregel and is never typed. Its binding
    // is read-only as well.
    DBEdit2->setReadOnly(true);
    ed_text_re = named(new QLineEdit(pnl_details_re), "ed_text_re");
    btn_neueposition =
        named(new QPushButton(QStringLiteral("+ Position"), pnl_details_re), "btn_neueposition");
    btn_neueposition->setIcon(QIcon(QStringLiteral(":/capture/icons/plus.svg")));
    btn_zusatz_re = named(new QPushButton(pnl_details_re), "btn_zusatz_re");
    btn_zusatz_re->setIcon(QIcon(QStringLiteral(":/capture/icons/zusatz.svg")));
    btn_zusatz_re->setIconSize(QSize(22, 22));
    btn_zusatz_re->setToolTip(QStringLiteral("Zusatztext"));
    btn_artikelstamm_re =
        named(new QPushButton(QStringLiteral("Artikel erstellen"), pnl_details_re), "btn_artikelstamm_re");
    btn_artikelstamm_re->setIcon(QIcon(QStringLiteral(":/capture/icons/artikel.svg")));
    DBText1 = named(new QLabel(pnl_details_re), "DBText1");
    DBText1->setStyleSheet(QStringLiteral("color: #5a6772; font-style: italic;"));

    for (QLineEdit *e : {ed_menge_re, ed_rabatt_re, DBEdit2})
        e->setAlignment(Qt::AlignRight);
    ed_einzelpreis_re->lineEdit()->setAlignment(Qt::AlignRight);
    ed_artikel_re->setMinimumWidth(90);
    ed_artikel_re_name->setMinimumWidth(150);
    ed_menge_re->setFixedWidth(72);
    DBEdit1->setFixedWidth(52);
    ed_einzelpreis_re->setFixedWidth(104);
    ed_rabatt_re->setFixedWidth(64);
    DBEdit2->setFixedWidth(96);
    ed_text_re->setMinimumWidth(120);

    // the line amount rests in teal and is read in white
    FocusColour::setRestingColour(DBEdit2, clTeal);
    QPalette tp = DBEdit2->palette();
    tp.setColor(QPalette::Text, Qt::white);
    DBEdit2->setPalette(tp);
    QFont fett = DBEdit2->font();
    fett.setBold(true);
    DBEdit2->setFont(fett);

    // tab stops as designed: article, quantity, text, "+ Position"
    for (QWidget *w : {static_cast<QWidget *>(ed_artikel_re_name), static_cast<QWidget *>(DBEdit1),
                       static_cast<QWidget *>(ed_einzelpreis_re), static_cast<QWidget *>(ed_rabatt_re),
                       static_cast<QWidget *>(DBEdit2), static_cast<QWidget *>(btn_zusatz_re),
                       static_cast<QWidget *>(btn_artikelstamm_re)})
        w->setFocusPolicy(Qt::ClickFocus);

    // Captions go in row 0 and fields in row 1, one column per pair from article to text.
    const QList<QPair<QLabel *, QWidget *>> spalten = {
        {le_2, ed_artikel_re},     {le_3, ed_artikel_re_name}, {le_4, ed_menge_re}, {le_5, DBEdit1},
        {le_6, ed_einzelpreis_re}, {le_7, ed_rabatt_re},       {le_8, DBEdit2},     {le_9, ed_text_re}};
    for (int i = 0; i < spalten.size(); ++i) {
        g->addWidget(spalten[i].first, 0, i, Qt::AlignLeft | Qt::AlignBottom);
        g->addWidget(spalten[i].second, 1, i);
    }
    // The Info label sits in row 2 under price, discount and amount, beside the button row.
    g->addWidget(DBText1, 2, 5, 1, 3, Qt::AlignLeft | Qt::AlignTop);
    g->setColumnStretch(1, 3);
    g->setColumnStretch(7, 2);
    g->setColumnStretch(0, 1);

    auto *knoepfe = new QHBoxLayout;
    knoepfe->setSpacing(6);
    knoepfe->setContentsMargins(0, 4, 0, 0);
    knoepfe->addWidget(btn_neueposition);
    knoepfe->addWidget(btn_artikelstamm_re);
    knoepfe->addWidget(btn_zusatz_re);
    knoepfe->addStretch(1);
    // The buttons take the first five columns of row 2, left of the Info label.
    g->addLayout(knoepfe, 2, 0, 1, 5);
}

void TErfassung::bauenFuss(QWidget *parent)
{
    pnl_fuss_re = named(new QFrame(parent), "pnl_fuss_re");
    pnl_fuss_re->setFrameShape(QFrame::StyledPanel);
    pnl_fuss_re->setStyleSheet(QStringLiteral(
        "QFrame#pnl_fuss_re { background: #e9edf1; border: 1px solid #b3bec9; border-radius: 4px; }"));
    auto *h = new QHBoxLayout(pnl_fuss_re);
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(6);
    // One footer button with an icon from the capture resources named by icon, and a common
    // minimum size.
    auto knopf = [this](const char *name, const QString &text, const char *icon) {
        auto *b = named(new QPushButton(text, pnl_fuss_re), name);
        b->setIcon(QIcon(QStringLiteral(":/capture/icons/%1.svg").arg(QLatin1String(icon))));
        b->setIconSize(QSize(20, 20));
        b->setMinimumSize(112, 34);
        return b;
    };
    btn_kopftext_re = knopf("btn_kopftext_re", QStringLiteral("Kopftext"), "text");
    btn_fusstext_re = knopf("btn_fusstext_re", QStringLiteral("Abschlusstext"), "text");
    btn_position_loeschen = named(new QPushButton(pnl_fuss_re), "btn_position_loeschen");
    btn_position_loeschen->setIcon(QIcon(QStringLiteral(":/capture/icons/loeschen.svg")));
    btn_position_loeschen->setIconSize(QSize(20, 20));
    btn_position_loeschen->setMinimumSize(40, 34);
    btn_position_loeschen->setToolTip(txt("sk_20"));
    // The bar starts hidden, and the Balkenplatz below keeps its room.
    pb_re = named(new QProgressBar(pnl_fuss_re), "pb_re");
    pb_re->setMinimumWidth(160);
    pb_re->setVisible(false);
    btn_re_vorschau = knopf("btn_re_vorschau", QStringLiteral("Vorschau"), "vorschau");
    btn_rechnung_mailen = knopf("btn_rechnung_mailen", QStringLiteral("Email "), "email");
    btn_rechnungdrucken = knopf("btn_rechnungdrucken", QStringLiteral("Drucken"), "drucken");
    btn_rechnungdrucken->setStyleSheet(
        QStringLiteral("QPushButton#btn_rechnungdrucken:enabled { font-weight: bold; }"));
    btn_cancel_re = knopf("btn_cancel_re", QStringLiteral("Abbruch"), "abbruch");

    h->addWidget(btn_kopftext_re);
    h->addWidget(btn_fusstext_re);
    h->addSpacing(12);
    h->addWidget(btn_position_loeschen);
    h->addStretch(1);
    // Balkenplatz takes pb_re as its own child. The bar is then in no layout, so showing it at a
    // save does not rebuild the footer layout.
    h->addWidget(new Balkenplatz(pb_re, pnl_fuss_re));
    h->addSpacing(12);
    h->addWidget(btn_re_vorschau);
    h->addWidget(btn_rechnung_mailen);
    h->addWidget(btn_rechnungdrucken);
    h->addSpacing(12);
    h->addWidget(btn_cancel_re);
}

void TErfassung::binden()
{
    Dataset *t = tbl_rechnungerfassen;
    // Each binding ties one widget to one field of the capture table's current row.
    new LineEditBinding(t, QStringLiteral("Artikel"), ed_artikel_re);
    new LineEditBinding(t, QStringLiteral("ArtikelName"), ed_artikel_re_name);
    (new LineEditBinding(t, QStringLiteral("Menge"), ed_menge_re))->setDisplayFormat(kBetragsformat);
    new LineEditBinding(t, QStringLiteral("Einheit"), DBEdit1);
    // PreisBinding makes the drop-down's text, not its list index, the Preis value.
    new PreisBinding(t, ed_einzelpreis_re);
    (new LineEditBinding(t, QStringLiteral("Rabatt"), ed_rabatt_re))->setDisplayFormat(kBetragsformat);
    auto *gesamt = new LineEditBinding(t, QStringLiteral("Gesamt"), DBEdit2);
    gesamt->setDisplayFormat(kBetragsformat);
    // Gesamt is written only by betragBuchen and mengenregel.
    gesamt->setReadOnly(true);
    new LineEditBinding(t, QStringLiteral("Text"), ed_text_re);
    new LabelBinding(t, QStringLiteral("Info"), DBText1);

    // Each grid column gives the field, the caption key, the display format (empty for text) and
    // the width.
    gr_artikelpositionen_re->setDataset(
        t, {{QStringLiteral("Artikel"), txt("gr_artikelpositionen_re_artikel"), {}, 110},
            {QStringLiteral("ArtikelName"), txt("gr_artikelpositionen_re_bezeichnung"), {}, 220},
            {QStringLiteral("Menge"), txt("gr_artikelpositionen_re_menge"), kBetragsformat, 80},
            {QStringLiteral("Einheit"), txt("gr_artikelpositionen_re_eh"), {}, 56},
            {QStringLiteral("Preis"), txt("gr_artikelpositionen_re_preis"), kBetragsformat, 96},
            {QStringLiteral("Rabatt"), txt("gr_artikelpositionen_re_rabatt"), kBetragsformat, 72},
            {QStringLiteral("Gesamt"), txt("gr_artikelpositionen_re_gesamt"), kBetragsformat, 100},
            {QStringLiteral("Text"), txt("gr_artikelpositionen_re_text"), {}, 120}});
    // the capture's order is its entry order, which the save numbers by
    gr_artikelpositionen_re->setTitleClickSorting(false);
    gr_artikelpositionen_re->horizontalHeader()->setStretchLastSection(true);
    // The row header numbers the positions on screen.
    gr_artikelpositionen_re->verticalHeader()->setVisible(true);
    gr_artikelpositionen_re->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

// Routes the widget's focus and key events through eventFilter.
void TErfassung::beobachten(QWidget *w) { w->installEventFilter(this); }

void TErfassung::verbinden()
{
    // Connects a button to a member handler that runs through still, so a refused post ends it
    // without a further message.
    auto klick = [this](QPushButton *b, void (TErfassung::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { still([this, handler] { (this->*handler)(); }); });
    };
    klick(btn_kopfok_stammkunde_re, &TErfassung::btn_kopfok_stammkunde_reClick);
    klick(btn_neuerkunde, &TErfassung::btn_neuerkundeClick);
    klick(btn_kopftext_re, &TErfassung::btn_kopftext_reClick);
    klick(btn_fusstext_re, &TErfassung::btn_fusstext_reClick);
    klick(btn_cancel_re, &TErfassung::btn_cancel_reClick);
    klick(btn_neueposition, &TErfassung::btn_neuepositionClick);
    klick(btn_zusatz_re, &TErfassung::btn_zusatz_reClick);
    klick(btn_artikelstamm_re, &TErfassung::btn_artikelstamm_reClick);
    klick(btn_position_loeschen, &TErfassung::PositionLoeschen);
    // Print and e-mail share one handler, which tells them apart by the button it is given.
    for (QPushButton *knopf : {btn_rechnungdrucken, btn_rechnung_mailen})
        connect(knopf, &QPushButton::clicked, this, [this, knopf] {
            still([this, knopf] { btn_rechnungdruckenClick(*this, knopf, m_ausstellung); });
        });
    // The TAusstellung builds the preview and reads the captured positions from this tab.
    connect(btn_re_vorschau, &QPushButton::clicked, this,
            [this] { still([this] { m_ausstellung.vorschauZeigen(*this); }); });
    // Runs on every text change, including those made by code such as KundeUebernehmen and
    // KopfFreigeben.
    connect(ed_kunde_re, &QLineEdit::textChanged, this, [this] { still([this] { ed_kunde_reChange(); }); });

    // Only these widgets get enter, exit and key handling. The price box is watched both as the
    // box and as its line edit, because the focus lands on the line edit.
    for (QWidget *w :
         {static_cast<QWidget *>(ed_kunde_re), static_cast<QWidget *>(ed_artikel_re),
          static_cast<QWidget *>(ed_artikel_re_name), static_cast<QWidget *>(ed_menge_re),
          static_cast<QWidget *>(DBEdit1), static_cast<QWidget *>(ed_einzelpreis_re),
          static_cast<QWidget *>(ed_einzelpreis_re->lineEdit()), static_cast<QWidget *>(ed_rabatt_re),
          static_cast<QWidget *>(ed_text_re), static_cast<QWidget *>(gr_artikelpositionen_re)})
        beobachten(w);

    // Connects the picker side's widgets.
    verbindenPicker();
}

// ---- focus: enter and exit handlers ----------------------------------------------------

QWidget *TErfassung::feldVon(QObject *obj) const
{
    // The price box's inner line edit is reported as the box, so enter and exit are keyed by the
    // box for both.
    if (obj == ed_einzelpreis_re->lineEdit())
        return ed_einzelpreis_re;
    return qobject_cast<QWidget *>(obj);
}

bool TErfassung::eventFilter(QObject *obj, QEvent *ev)
{
    // Every event goes on to its target (false) except the keys consumed below.
    switch (ev->type()) {
    case QEvent::FocusIn:
        // entering runs once per visit (m_betreten), so it is safe also when the
        // window comes back; and the field that has the focus when the program
        // starts is entered only once its window becomes active
        betreten(feldVon(obj));
        return false;
    case QEvent::FocusOut: {
        const Qt::FocusReason grund = static_cast<QFocusEvent *>(ev)->reason();
        // a drop-down, a menu or another window taking the focus is no exit
        if (grund == Qt::PopupFocusReason || grund == Qt::ActiveWindowFocusReason)
            return false;
        verlassen(feldVon(obj));
        return false;
    }
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(ev);
        // F3 or F5 on the article field, without modifiers, goes to ed_artikel_reKeyDown and is
        // consumed.
        if (obj == ed_artikel_re && (k->key() == Qt::Key_F3 || k->key() == Qt::Key_F5)
            && k->modifiers() == Qt::NoModifier) {
            const int key = k->key();
            still([this, key] { ed_artikel_reKeyDown(key); });
            return true;
        }
        // F5 on either group field opens its list, whatever modifiers are held.
        if ((obj == ed_kundengruppe_re || obj == ed_artikelgruppe_re) && k->key() == Qt::Key_F5) {
            static_cast<QComboBox *>(obj)->showPopup();
            return true;
        }
        // Delete in the grid asks, then removes the current row, the same as the footer button.
        if (obj == gr_artikelpositionen_re && k->key() == Qt::Key_Delete
            && k->modifiers() == Qt::NoModifier) {
            still([this] { PositionLoeschen(); });
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void TErfassung::betreten(QWidget *feld)
{
    // A field already entered is not entered again, so a second FocusIn without an exit runs no
    // second enter handler.
    if (!feld || m_betreten.contains(feld))
        return;
    m_betreten.insert(feld);
    // Only the customer, article and quantity fields have enter handlers. Every other watched
    // field is just recorded, so its exit can run.
    if (feld == ed_kunde_re)
        still([this] { ed_kunde_reEnter(); });
    else if (feld == ed_artikel_re)
        still([this] { ed_artikel_reEnter(); });
    else if (feld == ed_menge_re)
        still([this] { ed_menge_reEnter(); });
}

void TErfassung::verlassen(QWidget *feld)
{
    // a field that was never entered (the focus was taken back before) has no exit
    if (!feld || !m_betreten.remove(feld))
        return;
    // Price and discount have exit handlers but no enter ones. They still exit, because betreten
    // recorded them.
    if (feld == ed_kunde_re)
        still([this] { ed_kunde_reExit(); });
    else if (feld == ed_artikel_re)
        still([this] { ed_artikel_reExit(); });
    else if (feld == ed_menge_re)
        still([this] { ed_menge_reExit(); });
    else if (feld == ed_einzelpreis_re)
        still([this] { ed_einzelpreis_reExit(); });
    else if (feld == ed_rabatt_re)
        still([this] { ed_rabatt_reExit(); });
}

void TErfassung::fokusAuf(QWidget *w)
{
    // A disabled or hidden target is ignored without a message.
    if (w && w->isEnabled() && w->isVisible())
        w->setFocus(Qt::OtherFocusReason);
}

// ---- header --------------------------------------------------------------------

bool TErfassung::imKopfmodus() const { return pnl_kopf_re->isEnabled(); }

void TErfassung::btn_kopfok_stammkunde_reClick()
{
    // A capture needs the current company record, a known customer and an integer period, checked
    // in that order. Each failure shows its message and leaves the header open.
    TFirmenDaten firma;
    LadeFirma(AktuelleFirma, firma);
    if (!firma.Gefunden) {
        Dialogs::instance().message(txt("sm_17"));
        return;
    }
    // The currency shown in the totals label is read from the settings at each start.
    Waehrung = einstellungen().waehrung;

    TKundenDaten kunde;
    // The customer is looked up by the current company number, as text, and the typed customer
    // number.
    LadeKunde(QString::number(AktuelleFirma), ed_kunde_re->text(), kunde);
    if (!kunde.Gefunden) {
        Dialogs::instance().message(txt("sm_18"));
        fokusAuf(ed_kunde_re);
        return;
    }
    // A non-number throws EConvertError, which still passes beyond still to guarded. A value of -1
    // is refused with sm_19.
    const int periode = strToInt(ed_periode_re->text());
    if (periode == -1) {
        Dialogs::instance().message(txt("sm_19"));
        return;
    }

    {
        // Reads the customer's MWST flag from the main database. Only a stored 1 makes the capture
        // charge VAT, and a missing row counts as no VAT.
        QSqlQuery q =
            prepareQuery(dm_datenbank->Datenbank_Verbindung.db(),
                         QStringLiteral("select MWST from Kundenstamm where Firma = :f and Kunde = :k"));
        q.bindValue(QStringLiteral(":f"), AktuelleFirma);
        q.bindValue(QStringLiteral(":k"), kunde.Kunde);
        execQuery(q);
        m_mwstFaehig = q.next() && q.value(0).toInt() == 1;
    }
    // The capture rows live in the local database. They are deleted, then the dataset is reopened
    // on the local connection, so nothing from an earlier capture remains.
    execSql(dm_datenbank->Datenbank_Verbindung_Lokal.db(), SQL_qry_rechnungerfassen_loeschen);
    tbl_rechnungerfassen->close();
    tbl_rechnungerfassen->setDatabase(dm_datenbank->Datenbank_Verbindung_Lokal.db());
    tbl_rechnungerfassen->open();
    // One position is appended with the defaults from tbl_rechnungerfassenNewRecord and posted.
    // Its article is blank, so the check before posting lets it pass.
    tbl_rechnungerfassen->append();
    tbl_rechnungerfassen->post();

    // Switches from header mode to capture mode: details, grid and footer on, header off.
    pnl_details_re->setEnabled(true);
    gr_artikelpositionen_re->setEnabled(true);
    pnl_fuss_re->setEnabled(true);
    KopfSperren();

    // Header and footer texts start from the settings' suggestions, one list entry per line.
    re_kopftext_re->setPlainText(einstellungen().kopftextvorschlag.join(QLatin1Char('\n')));
    re_fusstext_re->setPlainText(einstellungen().fusstextvorschlag.join(QLatin1Char('\n')));
    fokusAuf(ed_artikel_re);
}

void TErfassung::ed_kunde_reEnter()
{
    // the colour is the window's focus rule
}

void TErfassung::ed_kunde_reExit()
{
    // An empty number is left alone. The customer search is cleared only when there is a number to
    // check.
    const QString text = ed_kunde_re->text().trimmed();
    if (text.isEmpty())
        return;
    ed_kundensuche_re->clear();
    // A non-integer is refused: the field is emptied and the name label shows sm_20.
    if (!istGanzzahl(text)) {
        Dialogs::instance().message(txt("sm_20"));
        ed_kunde_re->clear();
        ed_kunde_re_name->setText(txt("sm_20"));
        return;
    }
    TKundenDaten kunde;
    LadeKunde(QString::number(AktuelleFirma), text, kunde);
    // An unknown customer keeps its typed number. Only the name label changes, after message
    // sm_21.
    if (kunde.Gefunden) {
        ed_kunde_re_name->setText(kunde.Name_KU);
    } else {
        Dialogs::instance().message(txt("sm_21"));
        ed_kunde_re_name->setText(txt("sm_20"));
    }
}

void TErfassung::ed_kunde_reChange()
{
    // letters typed into the number narrow the customer picker
    const QString text = ed_kunde_re->text();
    // An integer leaves the picker search as it is. Any other text is copied into the search to
    // narrow the list.
    if (!istGanzzahl(text))
        ed_kundensuche_re->setText(text);
}

// Opens the customer window with the typed number.
void TErfassung::btn_neuerkundeClick() { m_umgebung.kundenfensterZeigen(ed_kunde_re->text().trimmed()); }

void TErfassung::kopftextBearbeiten(const char *caption, const char *uebergabe, QPlainTextEdit *ziel)
{
    // When the dialog gives lines back they replace the editor's text. Otherwise the text stays as
    // it was.
    if (const auto zeilen = m_umgebung.kopftextBearbeiten(txt(caption), txt(uebergabe), zeilenVon(ziel)))
        ziel->setPlainText(zeilen->join(QLatin1Char('\n')));
}

void TErfassung::btn_kopftext_reClick() { kopftextBearbeiten("sk_2", "sk_3", re_kopftext_re); }

void TErfassung::btn_fusstext_reClick() { kopftextBearbeiten("sk_4", "sk_5", re_fusstext_re); }

void TErfassung::btn_cancel_reClick()
{
    // The local rows are only closed here, not deleted. The next start button deletes them.
    ErfassungBeenden();
    KopfFreigeben();
    fokusAuf(ed_kunde_re);
}

void TErfassung::KopfFreigeben()
{
    pnl_kopf_re->setEnabled(true);
    // The header returns to today's date with no customer.
    ed_datum_re->setDate(Clock::today());
    ed_kunde_re->clear();
    ed_kunde_re_name->clear();
}

void TErfassung::KopfSperren() { pnl_kopf_re->setEnabled(false); }

void TErfassung::ErfassungBeenden()
{
    // A failing close is ignored, so the panels are still disabled and the bar hidden.
    try {
        tbl_rechnungerfassen->close();
    } catch (...) {
    }
    pnl_details_re->setEnabled(false);
    gr_artikelpositionen_re->setEnabled(false);
    pnl_fuss_re->setEnabled(false);
    pb_re->setVisible(false);
}

// ---- capture table -----------------------------------------------------------------

void TErfassung::tbl_rechnungerfassenNewRecord(Dataset &ds)
{
    // Ids come from NeueIdLokal. Summen orders the rows by this field, so the id order is the
    // order the totals are read in.
    ds.setValue(QStringLiteral("ID_Artikelposition"), NeueIdLokal());
    for (const char *text : {"Artikel", "ArtikelName", "Text", "Einheit", "Baustein", "Formel", "Info",
                             "Zusatztext1", "Seriennummer", "Groessenbezeichnung", "Kopftext", "Fusstext"})
        ds.setValue(QString::fromLatin1(text), QString());
    // A new position counts one unit until a quantity is entered. All other numbers start at zero
    // and all texts empty.
    ds.setValue(QStringLiteral("Menge"), 1.0);
    for (const char *zahl : {"Preis", "Rabatt", "Gesamt", "Einkaufspreis"})
        ds.setValue(QString::fromLatin1(zahl), 0.0);
    // Menge1 to Menge30 each start at 0.
    for (int i = 1; i <= 30; ++i)
        ds.setValue(QStringLiteral("Menge%1").arg(i), 0.0);
    ds.setValue(QStringLiteral("FormelDrucken"), 0);
    ds.setValue(QStringLiteral("Groesse"), 0);
    ds.setValue(QStringLiteral("AnzahlTickets"), 0);
}

void TErfassung::tbl_rechnungerfassenBeforePost(Dataset &ds)
{
    const QString artikel = ds.asString(QStringLiteral("Artikel"));
    // A row without an article posts freely, so the blank starting row and each "+ Position" row
    // can be stored.
    if (artikel.trimmed().isEmpty())
        return;
    TArtikelDaten daten;
    LadeArtikel(artikel, daten);
    // An unknown article shows sm_55 and throws EAbort, which refuses the post. still then ends
    // the handler without a further message.
    if (!daten.Gefunden) {
        Dialogs::instance().message(txt("sm_55"));
        throw EAbort();
    }
}

void TErfassung::tbl_rechnungerfassenAfterScroll(Dataset &ds)
{
    try {
        // Refills the unit-price list for the row just reached. Any failure leaves the list as it
        // was instead of breaking the move.
        if (ds.isOpen() && !ds.isEmpty())
            PreisauswahlFuellen(ds.asString(QStringLiteral("Artikel")));
    } catch (...) {
        // the list keeps its previous entries
    }
}

// ---- positions ---------------------------------------------------------------------

bool TErfassung::bearbeitet() const
{
    // True while the current row has unposted changes, in edit or insert state.
    const Dataset::State s = tbl_rechnungerfassen->state();
    return s == Dataset::State::Edit || s == Dataset::State::Insert;
}

TRechnungssummen TErfassung::Summen() const
{
    TRechnungssummen s;
    Dataset *t = tbl_rechnungerfassen;
    if (!t->isOpen() || !dm_datenbank)
        return s;
    // A rate that cannot be read throws out of here. SummenZeigen then shows a dash.
    const TMwstDaten saetze = MwstSaetzeLaden(einstellungen());
    s.satz = {saetze.MWST_A, saetze.MWST_B, saetze.MWST_C, saetze.MWST_D};
    // Totals are read by SQL from the rows in the local table, not through the dataset's current
    // record.
    QSqlQuery q = prepareQuery(dm_datenbank->Datenbank_Verbindung_Lokal.db(),
                               QStringLiteral("select Artikel, Preis, Menge, Rabatt from Artikelpositionen"
                                              " order by ID_Artikelposition"));
    execQuery(q);
    QHash<QString, int> klassen; // article -> VAT class, 0 for an unknown article
    while (q.next()) {
        const QString artikel = q.value(0).toString();
        if (artikel.trimmed().isEmpty())
            continue;
        // Each article is looked up once per call. A found article keeps its class, with negative
        // classes raised to 0, and an unknown one is stored as -1 and skipped.
        if (!klassen.contains(artikel)) {
            TArtikelDaten a;
            LadeArtikel(artikel, a);
            klassen.insert(artikel, a.Gefunden ? qMax(0, a.MWST) : -1);
        }
        const int klasse = klassen.value(artikel);
        if (klasse < 0)
            continue; // the document leaves out what has no article
        // Zeilenbetrag is given price, quantity and discount, in that order.
        const double betrag =
            Zeilenbetrag(q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble());
        s.netto += betrag;
        // Only classes 1 to 4 fill a VAT bucket, A to D. Class 0 and any class above 4 count
        // toward the net only.
        if (klasse >= 1 && klasse <= 4)
            s.klasse[size_t(klasse - 1)] += betrag;
    }
    const bool rappen = einstellungen().rappenrundung;
    // The customer's VAT flag and the rounding setting, given twice, finish the sums.
    RechnungssummenAbschliessen(s, m_mwstFaehig, rappen, rappen);
    return s;
}

void TErfassung::SummenZeigen()
{
    // A closed table shows no totals.
    if (!tbl_rechnungerfassen->isOpen()) {
        lbl_summen_re->clear();
        return;
    }
    try {
        const TRechnungssummen s = Summen();
        const QString format = QStringLiteral(",0.00;-,0.00");
        // Net comes first, then one part per VAT class with a non-zero base when the customer pays
        // VAT, then the gross with the currency. For example, classes A and C used give four
        // parts: net, tax A, tax C, gross.
        QStringList teile{txt("ui_4") + QLatin1Char(' ') + formatFloat(s.netto, format)};
        if (m_mwstFaehig)
            for (int c = 0; c < 4; ++c)
                if (s.klasse[size_t(c)] != 0)
                    teile << MwStKuerzel + QLatin1Char(' ') + QChar(u'A' + c) + QLatin1Char(' ')
                                 + formatFloat(s.mwst[size_t(c)], format);
        teile << txt("ui_5") + QLatin1Char(' ') + formatFloat(s.gesamt, format) + QLatin1Char(' ') + Waehrung;
        lbl_summen_re->setText(teile.join(QStringLiteral("  |  ")));
    } catch (...) {
        // a VAT rate that is no number: the issuing will say so; no totals meanwhile
        lbl_summen_re->setText(QStringLiteral("–"));
    }
}

double TErfassung::PositionsbetragBerechnen() const
{
    Dataset *t = tbl_rechnungerfassen;
    // No open table or no current row gives 0.
    if (!t->isOpen() || t->isEmpty())
        return 0;
    // Positionsbetrag is given price, quantity and discount of the current row, in that order.
    return Positionsbetrag(t->asFloat(QStringLiteral("Preis")), t->asFloat(QStringLiteral("Menge")),
                           t->asFloat(QStringLiteral("Rabatt")));
}

void TErfassung::PreisauswahlFuellen(const QString &artikel)
{
    TPreisDaten preise;
    LadePreise(artikel, preise);
    // The typed price is kept. The list is rebuilt with signals blocked, so no user edit is
    // reported, and the text is put back after clear removed it.
    const QString behalten = ed_einzelpreis_re->currentText();
    const QSignalBlocker sperre(ed_einzelpreis_re);
    ed_einzelpreis_re->clear();
    // Only non-zero stored prices are listed, in the order Preis1, Preis2, Preis3.
    for (double p : {preise.Preis1, preise.Preis2, preise.Preis3})
        if (p != 0)
            ed_einzelpreis_re->addItem(formatFloat(p, kBetragsformat));
    // No entry is selected, so the box shows only the kept text.
    ed_einzelpreis_re->setCurrentIndex(-1);
    ed_einzelpreis_re->setEditText(behalten);
}

void TErfassung::TabfolgeEinschraenken()
{
    // Entering the article field gives these four ClickFocus, so Tab from the article goes
    // straight to the quantity.
    for (QWidget *w : {static_cast<QWidget *>(ed_einzelpreis_re), static_cast<QWidget *>(ed_rabatt_re),
                       static_cast<QWidget *>(ed_artikel_re), static_cast<QWidget *>(ed_artikel_re_name)})
        w->setFocusPolicy(Qt::ClickFocus);
}

void TErfassung::TabfolgeErweitern()
{
    // F3 on the article field gives them Tab focus again, so the name and the price fields can be
    // reached by keyboard.
    for (QWidget *w : {static_cast<QWidget *>(ed_einzelpreis_re), static_cast<QWidget *>(ed_rabatt_re),
                       static_cast<QWidget *>(ed_artikel_re), static_cast<QWidget *>(ed_artikel_re_name)})
        w->setFocusPolicy(Qt::StrongFocus);
}

void TErfassung::ed_artikel_reEnter() { TabfolgeEinschraenken(); }

void TErfassung::ed_artikel_reExit()
{
    Dataset *t = tbl_rechnungerfassen;
    const QString text = ed_artikel_re->text();
    // Only a non-empty article in a row with unposted changes is taken. Otherwise leaving the
    // field changes nothing.
    if (text.trimmed().isEmpty() || !t->isOpen() || !bearbeitet())
        return;
    t->updateRecord();
    ed_artikelsuche_re->clear();
    TArtikelDaten artikel;
    LadeArtikel(text, artikel);
    // An unknown article leaves the row unposted and sends the focus back to the field after
    // message sm_23.
    if (!artikel.Gefunden) {
        Dialogs::instance().message(txt("sm_23"));
        fokusAuf(ed_artikel_re);
        return;
    }
    t->setValue(QStringLiteral("Artikel"), text);
    t->setValue(QStringLiteral("ArtikelName"), artikel.Name_AR);
    t->setValue(QStringLiteral("Einheit"), artikel.Einheit);
    // a changed article of a stored row is priced and stored at once
    if (t->state() == Dataset::State::Edit && t->asFloat(QStringLiteral("Menge")) != 0)
        mengenregel();
    // The price list follows the article, also for a new row that is not priced yet.
    PreisauswahlFuellen(t->asString(QStringLiteral("Artikel")));
}

void TErfassung::ed_artikel_reKeyDown(int key)
{
    if (key == Qt::Key_F3) {
        TabfolgeErweitern();
        fokusAuf(ed_artikel_re_name);
        ed_artikel_re_name->selectAll();
    } else if (key == Qt::Key_F5) {
        // F5 opens the article window with the typed text, as the "Artikel erstellen" button does.
        m_umgebung.artikelfensterZeigen(ed_artikel_re->text().trimmed());
    }
}

void TErfassung::ed_menge_reEnter()
{
    Dataset *t = tbl_rechnungerfassen;
    const QString artikel =
        t->isOpen() && !t->isEmpty() ? t->asString(QStringLiteral("Artikel")) : ed_artikel_re->text();
    if (artikel.trimmed().isEmpty())
        fokusAuf(ed_artikel_re);
}

void TErfassung::mengenregel()
{
    // Each call sets the unit price to the article's Preis1, replacing any price picked or typed
    // before, then computes the amount and posts. The post can throw EAbort for an unknown
    // article.
    Dataset *t = tbl_rechnungerfassen;
    TPreisDaten preise;
    LadePreise(t->asString(QStringLiteral("Artikel")), preise);
    t->setValue(QStringLiteral("Preis"), preise.Preis1);
    t->setValue(QStringLiteral("Gesamt"), PositionsbetragBerechnen());
    t->post();
    // After the post the price list is refilled for the row's article, keeping the price just set
    // as the box text.
    PreisauswahlFuellen(t->asString(QStringLiteral("Artikel")));
}

void TErfassung::ed_menge_reExit()
{
    // Runs only while the row has unposted changes, so tabbing through an unchanged quantity does
    // not reprice the row.
    if (!tbl_rechnungerfassen->isOpen() || !bearbeitet())
        return;
    tbl_rechnungerfassen->updateRecord();
    mengenregel();
}

void TErfassung::betragBuchen()
{
    // Recomputes the amount from the row's own price, quantity and discount and posts, keeping the
    // unit price as entered. The price and discount exits use it.
    Dataset *t = tbl_rechnungerfassen;
    if (!t->isOpen() || !bearbeitet())
        return;
    t->updateRecord();
    t->setValue(QStringLiteral("Gesamt"), PositionsbetragBerechnen());
    t->post();
}

void TErfassung::ed_einzelpreis_reExit() { betragBuchen(); }

void TErfassung::ed_rabatt_reExit() { betragBuchen(); }

void TErfassung::btn_neuepositionClick()
{
    Dataset *t = tbl_rechnungerfassen;
    if (!t->isOpen())
        return;
    // The new row is posted blank at once. The check before posting passes it because its article
    // is empty.
    t->append();
    t->post();
    fokusAuf(ed_artikel_re);
}

void TErfassung::btn_zusatz_reClick()
{
    // A current row is needed to hold the extra text.
    if (!tbl_rechnungerfassen->isOpen() || tbl_rechnungerfassen->isEmpty())
        return;
    // The environment edits the row's Zusatztext1 field, and the focus then moves to the text
    // field.
    m_umgebung.zusatztextBearbeiten(tbl_rechnungerfassen, QStringLiteral("Zusatztext1"));
    fokusAuf(ed_text_re);
}

void TErfassung::btn_artikelstamm_reClick()
{
    m_umgebung.artikelfensterZeigen(ed_artikel_re->text().trimmed());
}

void TErfassung::PositionLoeschen()
{
    Dataset *t = tbl_rechnungerfassen;
    if (!t->isOpen() || t->isEmpty())
        return;
    // Asks first. Answering no keeps the row.
    if (!Dialogs::instance().question(txt("am_7")))
        return;
    // The row removal signal connected in the constructor refreshes the totals.
    t->deleteRow();
    fokusAuf(ed_artikel_re);
}

// ---- hand-overs --------------------------------------------------------------------

bool TErfassung::KundeUebernehmen(const QString &kunde, const QString &name)
{
    // the customer of a running capture is fixed
    if (!imKopfmodus()) {
        // The customer is fixed once a capture runs. The hand-over is refused with a message and
        // false.
        Dialogs::instance().message(txt("sm_9") + QStringLiteral("\n\n") + txt("sm_10"));
        return false;
    }
    // The name is shown at once. Leaving the number field later checks the number again through
    // ed_kunde_reExit.
    ed_kunde_re->setText(kunde);
    ed_kunde_re_name->setText(name);
    fokusAuf(ed_kunde_re);
    return true;
}

void TErfassung::ArtikelUebernehmen(const QString &artikel, const QString &name)
{
    Dataset *t = tbl_rechnungerfassen;
    // Without an open capture the article is ignored.
    if (!t->isOpen())
        return;
    // The focus moves to the article field first. Leaving it later runs ed_artikel_reExit, which
    // looks the article up and prices a stored row.
    fokusAuf(ed_artikel_re);
    // The row is put in edit mode unless it already has unposted changes, so the article goes into
    // the current row rather than a new one.
    if (!bearbeitet())
        t->edit();
    t->setValue(QStringLiteral("Artikel"), artikel);
    t->setValue(QStringLiteral("ArtikelName"), name);
}
