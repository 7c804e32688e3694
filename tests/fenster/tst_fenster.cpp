// The program's windows as a user meets them on a real screen size: every
// window created and wired as at start-up, on an offscreen screen of the size
// TVX_SCREEN gives (width x height of the usable area, e.g. a 1366 x 768
// laptop less its task bar), with QT_SCALE_FACTOR when set. Closing, placement,
// Qt's own texts, captions that fit in every shipped language, focus and tab
// order.
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "app/u_main.h"
#include "app/u_programm.h"
#include "capture/u_erfassung.h"
#include "data/u_dm_datenbank.h"
#include "masterdata/u_artikelstammdaten.h"
#include "masterdata/u_kundenstammdaten.h"
#include "tests/support/scripteddialogs.h"
#include "platform/widgets/radiogroup.h"
#include "platform/widgets/screenfit.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/displayformat.h"
#include "platform/report/document.h"
#include "output/udm_rechnung_vorschau.h"
#include "output/udm_rechnungen.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/cupstest.h"
#include "tests/support/hauptfenster.h"
#include "tests/support/mailaufnahme.h"
#include "tests/support/testprogrammordner.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QDateEdit>
#include <QtTest>

namespace {

// The program as main() builds it, with the language and layout checks' helpers.
struct Programm : TestHauptfenster {
    using TestHauptfenster::TestHauptfenster;

    void sprache(int index)
    {
        auto *knopf =
            m->rg_sprache->findChild<QAbstractButton *>(QStringLiteral("rg_sprache_item%1").arg(index));
        QVERIFY(knopf);
        m->pc_main->setCurrentWidget(m->ts_einstellungen);
        QApplication::processEvents();
        // on the circle: a stretched radio button takes clicks on its circle and text only
        QTest::mouseClick(knopf, Qt::LeftButton, {}, QPoint(6, knopf->height() / 2));
        QCOMPARE(m->rg_sprache->itemIndex(), index);
    }
    void zeigen(QWidget *w)
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QApplication::processEvents();
    }
};

QString ohneKuerzel(QString t)
{
    t.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    t.remove(QLatin1Char('&'));
    t.replace(QChar(0xE000), QLatin1Char('&'));
    return t;
}

bool sichtbar(const QWidget *w)
{
    if (!w->isVisible() || w->width() <= 0)
        return false;
    // hidden behind a scroll area's edge still counts: it can be scrolled to
    return true;
}

// Every visible caption of a window that does not show whole: labels, buttons,
// check boxes, radio buttons, group titles, tabs and grid titles.
QStringList abgeschnitten(QWidget *fenster)
{
    QStringList out;
    auto melden = [&out, fenster](const QWidget *w, const QString &text, int braucht, int hat) {
        out << QStringLiteral("%1/%2 \"%3\": needs %4 px, has %5")
                   .arg(fenster->objectName(), w->objectName(), text)
                   .arg(braucht)
                   .arg(hat);
    };
    for (QLabel *l : fenster->findChildren<QLabel *>()) {
        if (!sichtbar(l) || l->text().isEmpty() || Qt::mightBeRichText(l->text()) || !l->pixmap().isNull())
            continue;
        if (l->wordWrap()) {
            // a wrapped caption needs the height its lines take
            if (l->heightForWidth(l->width()) > l->height())
                melden(l, l->text(), l->heightForWidth(l->width()), l->height());
            continue;
        }
        const QFontMetrics fm(l->font());
        const QString t = l->text();
        int breite = 0;
        for (const QString &z : t.split(QLatin1Char('\n')))
            breite = qMax(breite, fm.horizontalAdvance(ohneKuerzel(z)));
        const int hat = l->contentsRect().width() - 2 * qMax(0, l->margin()) - qMax(0, l->indent());
        if (breite > hat)
            melden(l, t, breite, hat);
    }
    for (QAbstractButton *b : fenster->findChildren<QAbstractButton *>()) {
        if (!sichtbar(b) || b->text().trimmed().isEmpty())
            continue;
        if (!qobject_cast<QPushButton *>(b) && !qobject_cast<QCheckBox *>(b)
            && !qobject_cast<QRadioButton *>(b))
            continue;
        // the text plus what the style draws around it
        const int braucht =
            b->sizeHint().width()
            - (qobject_cast<QPushButton *>(b) ? 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin) : 0);
        if (braucht > b->width())
            melden(b, b->text(), braucht, b->width());
    }
    for (QGroupBox *g : fenster->findChildren<QGroupBox *>()) {
        if (!sichtbar(g) || g->title().isEmpty())
            continue;
        const int braucht = QFontMetrics(g->font()).horizontalAdvance(ohneKuerzel(g->title()));
        if (braucht > g->width())
            melden(g, g->title(), braucht, g->width());
    }
    for (QTabBar *t : fenster->findChildren<QTabBar *>()) {
        if (!sichtbar(t))
            continue;
        for (int i = 0; i < t->count(); ++i) {
            if (!t->isTabVisible(i))
                continue;
            QFont f = t->font();
            if (i == t->currentIndex())
                f.setBold(true); // the selected tab may be drawn bold
            const int braucht = QFontMetrics(f).horizontalAdvance(ohneKuerzel(t->tabText(i))) + 8;
            if (braucht > t->tabRect(i).width())
                melden(t, t->tabText(i), braucht, t->tabRect(i).width());
        }
    }
    for (QHeaderView *h : fenster->findChildren<QHeaderView *>()) {
        if (!sichtbar(h) || h->orientation() != Qt::Horizontal || !h->model())
            continue;
        const int rand = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i) || h->sectionSize(i) == 0)
                continue;
            const QString t = h->model()->headerData(i, Qt::Horizontal).toString();
            if (t.isEmpty())
                continue;
            QFont f = h->font();
            const QVariant ff = h->model()->headerData(i, Qt::Horizontal, Qt::FontRole);
            if (ff.isValid())
                f = ff.value<QFont>();
            // the last section stretches to the end; it may be scrolled to like any other
            const int braucht = QFontMetrics(f).horizontalAdvance(t) + rand;
            if (braucht > h->sectionSize(i))
                melden(h->parentWidget(), t, braucht, h->sectionSize(i));
        }
    }
    return out;
}

// Every page of every tab widget of a window in turn, including nested ones.
QStringList abgeschnittenAufAllenSeiten(QWidget *fenster)
{
    QStringList out;
    const QList<QTabWidget *> reiter = fenster->findChildren<QTabWidget *>();
    QHash<QTabWidget *, int> vorher;
    for (QTabWidget *t : reiter)
        vorher.insert(t, t->currentIndex());
    QApplication::processEvents(); // the layouts take the new captions in
    out << abgeschnitten(fenster);
    for (QTabWidget *t : reiter) {
        if (!t->isVisible())
            continue;
        for (int i = 0; i < t->count(); ++i) {
            if (!t->isTabEnabled(i) || !t->isTabVisible(i))
                continue;
            t->setCurrentIndex(i);
            QApplication::processEvents();
            out << abgeschnitten(fenster);
        }
        t->setCurrentIndex(vorher.value(t));
        QApplication::processEvents();
    }
    out.removeDuplicates();
    return out;
}

bool innerhalb(const QRect &innen, const QRect &aussen) { return aussen.contains(innen); }

// Steps of the Tab key within an area that go back against the reading order:
// to the left on the same line, or up and to the left.
QStringList rueckwaerts(QWidget *bereich)
{
    QWidget *fenster = bereich->window();
    QList<QWidget *> kette;
    for (QWidget *w = fenster->nextInFocusChain(); w && w != fenster; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled() || w->focusProxy())
            continue;
        if (bereich != fenster && !bereich->isAncestorOf(w))
            continue;
        kette << w;
    }
    QStringList out;
    auto rechteck = [fenster](QWidget *w) { return QRect(w->mapTo(fenster, QPoint(0, 0)), w->size()); };
    for (int i = 1; i < kette.size(); ++i) {
        const QRect a = rechteck(kette[i - 1]), b = rechteck(kette[i]);
        const bool gleicheZeile = b.top() < a.bottom() && b.bottom() > a.top();
        const bool zurueck =
            (gleicheZeile && b.right() <= a.left()) || (b.bottom() <= a.top() && b.left() < a.left());
        if (zurueck)
            out << QStringLiteral("%1 -> %2").arg(kette[i - 1]->objectName(), kette[i]->objectName());
    }
    return out;
}

} // namespace

class TestFenster : public QObject {
    Q_OBJECT
private slots:
    // The master-data windows are built when first opened, not at start-up,
    // and then show the language loaded before.
    void stammfensterBeimErstenOeffnen()
    {
        ScopedScriptedDialogs dialoge;
        Programm p;
        QVERIFY(!p.fenster->kunden);
        QVERIFY(!p.fenster->artikel);
        p.sprache(1);
        p.m->pc_main->setCurrentWidget(p.m->ts_artikel);
        QApplication::processEvents();
        QTest::mouseClick(p.m->btn_kunden, Qt::LeftButton);
        QTest::mouseClick(p.m->btn_artikel, Qt::LeftButton);
        QVERIFY(p.fenster->kunden);
        QVERIFY(p.fenster->artikel);
        QVERIFY(QTest::qWaitForWindowExposed(p.fenster->kunden.get()));
        QCOMPARE(p.fenster->kunden->windowTitle(), QStringLiteral("Customer master data"));
        QCOMPARE(p.fenster->artikel->windowTitle(), QStringLiteral("Article master data"));
        auto *l1 = p.fenster->kunden->findChild<QLabel *>(QStringLiteral("l_1"));
        QVERIFY(l1);
        QCOMPARE(l1->text(), QStringLiteral("Customer no."));
        // built once: a second opening shows the same window
        Tfrm_kundenstammdaten *erstes = p.fenster->kunden.get();
        p.fenster->kunden->close();
        QTest::mouseClick(p.m->btn_kunden, Qt::LeftButton);
        QCOMPARE(Kundenfenster(), erstes);
        QTRY_VERIFY(erstes->isVisible());
        erstes->close();
        p.fenster->artikel->close();
    }

    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QStandardPaths::setTestModeEnabled(true);
    }

    // Closing the main window ends the program with the master-data windows
    // open: they close first, posting their pending edits as their own close does.
    void closingTheMainWindowEndsTheProgram()
    {
        ScopedScriptedDialogs dialoge;
        Programm p;
        p.m->pc_main->setCurrentWidget(p.m->ts_artikel);
        QTest::mouseClick(p.m->btn_kunden, Qt::LeftButton);
        QTest::mouseClick(p.m->btn_artikel, Qt::LeftButton);
        auto *kunden = Kundenfenster();
        QVERIFY(QTest::qWaitForWindowExposed(kunden));
        QVERIFY(QTest::qWaitForWindowExposed(Artikelfenster()));
        kunden->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(kunden));
        QTest::mouseClick(kunden->ed_name_ku, Qt::LeftButton);
        kunden->ed_name_ku->selectAll();
        QTest::keyClicks(kunden->ed_name_ku, "Neuer Name");
        const QVariant kunde = kunden->tbl_kunden->value(QStringLiteral("Kunde"));
        // the program's event loop ends when the main window closes
        QTimer::singleShot(0, p.m, [&p] { p.m->close(); });
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!kunden->isVisible());
        QVERIFY(!Artikelfenster()->isVisible());
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        // the edit reached the file (the connections are closed: read it anew)
        {
            QSqlDatabase pruef =
                openSqlCipher(QStringLiteral("pruef"), p.ordner.pfad(QStringLiteral("TORVANEXDB.mdb")),
                              QStringLiteral("plimvad"));
            QCOMPARE(TestProgrammordner::wert(
                         pruef, QStringLiteral("select Name_KU from Kundenstamm where Kunde = :k"),
                         {{QStringLiteral("k"), kunde}})
                         .toString(),
                     QStringLiteral("Neuer Name"));
            pruef.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pruef"));
    }

    // The main window lies inside the usable screen area, its least size fits
    // the screen, and its footer's buttons can be reached, on a screen smaller
    // than its content too (the content scrolls there).
    void mainWindowInsideTheScreen()
    {
        ScopedScriptedDialogs dialoge;
        Programm p;
        const QRect flaeche = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(innerhalb(p.m->frameGeometry(), flaeche), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                          .arg(p.m->x())
                                                                          .arg(p.m->y())
                                                                          .arg(p.m->width())
                                                                          .arg(p.m->height())));
        QVERIFY(p.m->minimumSizeHint().width() <= flaeche.width());
        QVERIFY(p.m->minimumSizeHint().height() <= flaeche.height());
        // the footer's buttons can be reached: on a screen smaller than the
        // window's content by scrolling it, elsewhere as they are
        auto *rahmen = p.m->findChild<QScrollArea *>(QStringLiteral("sb_main"));
        QVERIFY(rahmen);
        const bool klein = rahmen->widget()->minimumSizeHint().width() > rahmen->viewport()->width()
                           || rahmen->widget()->minimumSizeHint().height() > rahmen->viewport()->height();
        QCOMPARE(rahmen->horizontalScrollBar()->isVisible() || rahmen->verticalScrollBar()->isVisible(),
                 klein);
        for (QWidget *knopf :
             {static_cast<QWidget *>(p.m->btn_close), static_cast<QWidget *>(erfassung->btn_cancel_re),
              static_cast<QWidget *>(erfassung->btn_rechnungdrucken)}) {
            rahmen->ensureWidgetVisible(knopf, 0, 0);
            const QRect sichtbar(rahmen->viewport()->mapToGlobal(QPoint(0, 0)), rahmen->viewport()->size());
            const QRect ort(knopf->mapToGlobal(QPoint(0, 0)), knopf->size());
            QVERIFY2(innerhalb(ort, flaeche) && innerhalb(ort, sichtbar), qPrintable(knopf->objectName()));
        }
    }

    // Every master-data window opens inside the usable screen area, centred on
    // the main window; a saved position from another screen is pulled back.
    void windowsOpenInsideTheScreen()
    {
        ScopedScriptedDialogs dialoge;
        Programm p({{QStringLiteral("Tfrm_kundenstammdaten/Left"), 4000},
                    {QStringLiteral("Tfrm_kundenstammdaten/Top"), 3000}});
        const QRect flaeche = QGuiApplication::primaryScreen()->availableGeometry();
        p.m->pc_main->setCurrentWidget(p.m->ts_artikel);
        QTest::mouseClick(p.m->btn_artikel, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(Artikelfenster()));
        QVERIFY(innerhalb(Artikelfenster()->frameGeometry(), flaeche));
        auto abstand = [&p] {
            return Artikelfenster()->frameGeometry().center() - p.m->frameGeometry().center();
        };
        QTRY_VERIFY2(abstand().manhattanLength() <= 4,
                     qPrintable(QStringLiteral("%1,%2 main %3 window %4 ")
                                    .arg(abstand().x())
                                    .arg(abstand().y())
                                    .arg(QDebug::toString(p.m->frameGeometry()),
                                         QDebug::toString(Artikelfenster()->frameGeometry()))));
        // saved far off: pulled back
        QTest::mouseClick(p.m->btn_kunden, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(Kundenfenster()));
        QVERIFY(innerhalb(Kundenfenster()->frameGeometry(), flaeche));
        Kundenfenster()->close();
        Artikelfenster()->close();
    }

    // Qt's own texts (standard buttons, the line edit's menu) follow the language.
    void qtTextsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("sprache");
        QTest::addColumn<QString>("ja");
        QTest::addColumn<QString>("rueckgaengig");
        QTest::newRow("German") << 0 << "&Ja"
                                << "&Rückgängig";
        QTest::newRow("English") << 1 << "&Yes"
                                 << "&Undo";
        QTest::newRow("French") << 2 << "&Oui"
                                << "&Annuler";
        QTest::newRow("Spanish") << 3 << "&Sí"
                                 << "&Deshacer";
    }
    void qtTextsFollowTheLanguage()
    {
        QFETCH(int, sprache);
        QFETCH(QString, ja);
        QFETCH(QString, rueckgaengig);
        ScopedScriptedDialogs dialoge;
        Programm p;
        p.sprache(sprache == 0 ? 1 : 0); // from another language, so the switch is seen
        p.sprache(sprache);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), ja);
        std::unique_ptr<QMenu> menue(p.m->ed_bearbeiter_re->createStandardContextMenu());
        QVERIFY(!menue->actions().isEmpty());
        QCOMPARE(menue->actions().first()->text().section(QLatin1Char('\t'), 0, 0), rueckgaengig);
    }

    // Every caption, button, tab and grid title shows whole in every shipped
    // language, in every window and on every tab page.
    void captionsFitInEveryLanguage_data()
    {
        QTest::addColumn<int>("sprache");
        QTest::newRow("German") << 0;
        QTest::newRow("English") << 1;
        QTest::newRow("French") << 2;
        QTest::newRow("Spanish") << 3;
    }
    void captionsFitInEveryLanguage()
    {
        QFETCH(int, sprache);
        ScopedScriptedDialogs dialoge;
        Programm p;
        p.sprache(sprache);
        QStringList fehler;
        // the capture with positions, so its grid and footer show as in use
        p.m->pc_main->setCurrentWidget(p.m->ts_erfassung);
        fehler << abgeschnittenAufAllenSeiten(p.m);
        for (QWidget *w :
             {static_cast<QWidget *>(Kundenfenster()), static_cast<QWidget *>(Artikelfenster())}) {
            p.zeigen(w);
            if (auto *b = w->findChild<QPushButton *>(QStringLiteral("btn_uebergeben")))
                b->setVisible(true);
            QApplication::processEvents();
            fehler << abgeschnittenAufAllenSeiten(w);
            w->close();
        }
        for (QDialog *d : p.m->findChildren<QDialog *>()) {
            if (d->objectName().isEmpty())
                continue;
            p.zeigen(d);
            fehler << abgeschnittenAufAllenSeiten(d);
            d->hide();
        }
        p.m->pc_main->setCurrentWidget(p.m->ts_erfassung);
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler.join(QLatin1Char('\n'))));
    }

    // The Tab key follows the visual order in every window and on every page.
    void tabOrderFollowsTheLayout()
    {
        ScopedScriptedDialogs dialoge;
        Programm p;
        QStringList fehler;
        for (int i = 0; i < p.m->pc_main->count(); ++i) {
            p.m->pc_main->setCurrentIndex(i);
            QApplication::processEvents();
            fehler << rueckwaerts(p.m->pc_main->widget(i));
        }
        // the capture while positions are entered
        p.m->pc_main->setCurrentWidget(p.m->ts_erfassung);
        erfassung->ed_kunde_re->setText(QStringLiteral("1"));
        QTest::mouseClick(erfassung->btn_kopfok_stammkunde_re, Qt::LeftButton);
        QApplication::processEvents();
        fehler << rueckwaerts(p.m->ts_erfassung);
        fehler << rueckwaerts(p.m->findChild<QWidget *>(QStringLiteral("pnl_fuss_main")));
        for (QWidget *w :
             {static_cast<QWidget *>(Kundenfenster()), static_cast<QWidget *>(Artikelfenster())}) {
            p.zeigen(w);
            for (QTabWidget *t : w->findChildren<QTabWidget *>()) {
                for (int i = 0; i < t->count(); ++i) {
                    t->setCurrentIndex(i);
                    QApplication::processEvents();
                    fehler << rueckwaerts(t->widget(i));
                }
                t->setCurrentIndex(0);
            }
            w->close();
        }
        fehler.removeDuplicates();
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler.join(QLatin1Char('\n'))));
    }

    // The running totals below the position grid are the document's totals:
    // the same line amounts, VAT classes, the customer's VAT duty and Swiss
    // rounding, compared with the preview's PDF.
    void runningTotalsEqualTheDocument_data()
    {
        QTest::addColumn<QStringList>("positionen"); // article;quantity;discount
        QTest::addColumn<bool>("mwst");
        QTest::addColumn<bool>("rappen");
        QTest::newRow("two classes") << QStringList{"IT300;2;0", "T170;3;0", "H201;3;0"} << true << false;
        QTest::newRow("discounts, Swiss rounding")
            << QStringList{"IT300;1,5;7,5", "H201;0,333;0", "T170;7;12,25"} << true << true;
        QTest::newRow("customer without VAT") << QStringList{"IT300;2;10", "H201;1;0"} << false << true;
    }
    void runningTotalsEqualTheDocument()
    {
        QFETCH(QStringList, positionen);
        QFETCH(bool, mwst);
        QFETCH(bool, rappen);
        ScopedScriptedDialogs dialoge;
        Programm p;
        TestProgrammordner::wert(dm_datenbank->Datenbank_Verbindung.db(),
                                 QStringLiteral("update Kundenstamm set MWST = :m where Kunde = 1"),
                                 {{QStringLiteral("m"), mwst ? 1 : 0}});
        p.m->cb_rappenrundung->setChecked(rappen); // reaches the capture through the settings record
        TErfassung *e = erfassung;
        QTest::keyClicks(e->ed_kunde_re, "1");
        QTest::mouseClick(e->btn_kopfok_stammkunde_re, Qt::LeftButton);
        QVERIFY(e->pnl_details_re->isEnabled());
        QString vorher = e->lbl_summen_re->text();
        for (int i = 0; i < positionen.size(); ++i) {
            const QStringList teil = positionen[i].split(QLatin1Char(';'));
            if (i > 0)
                QTest::mouseClick(e->btn_neueposition, Qt::LeftButton);
            QTRY_VERIFY(e->ed_artikel_re->hasFocus());
            QTest::keyClicks(e->ed_artikel_re, teil[0]);
            QTest::keyClick(e->ed_artikel_re, Qt::Key_Tab);
            QTRY_VERIFY(e->ed_menge_re->hasFocus());
            e->ed_menge_re->selectAll();
            QTest::keyClicks(e->ed_menge_re, teil[1]);
            QTest::keyClick(e->ed_menge_re, Qt::Key_Tab);
            if (teil[2] != QLatin1String("0")) {
                QTest::mouseClick(e->ed_rabatt_re, Qt::LeftButton);
                e->ed_rabatt_re->selectAll();
                QTest::keyClicks(e->ed_rabatt_re, teil[2]);
                QTest::mouseClick(e->ed_text_re, Qt::LeftButton);
            }
            QApplication::processEvents();
            // each posted position changes the line at once
            QVERIFY2(e->lbl_summen_re->text() != vorher, qPrintable(vorher));
            vorher = e->lbl_summen_re->text();
        }
        QVERIFY(dialoge.shown.isEmpty());
        const TRechnungssummen s = e->Summen();
        QVERIFY2(vorher.contains(formatFloat(s.gesamt, QStringLiteral(",0.00;-,0.00")) + QLatin1Char(' ')
                                 + Waehrung),
                 qPrintable(vorher));
        QCOMPARE(vorher.contains(MwStKuerzel + QStringLiteral(" A")), mwst);

        // the preview's document, as a PDF
        QTemporaryDir ordner;
        const QString datei = ordner.filePath(QStringLiteral("vorschau.pdf"));
        dm_rechnung_vorschau->anzeigen = [&datei](std::shared_ptr<const rpt::ReportDocument> doc) {
            rpt::writePdf(*doc, datei);
        };
        QTest::mouseClick(e->btn_re_vorschau, Qt::LeftButton);
        QTRY_VERIFY(QFile::exists(datei));
        const TRechnungssummen d = dm_rechnung_vorschau->summen();
        QCOMPARE(s.netto, d.netto);
        QCOMPARE(s.gesamt, d.gesamt);
        for (int c = 0; c < 4; ++c)
            QCOMPARE(s.mwst[size_t(c)], d.mwst[size_t(c)]);
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), datei, QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(30000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        const QString format = QStringLiteral(",0.00;-,0.00");
        QVERIFY2(text.contains(formatFloat(s.gesamt, format)),
                 qPrintable(formatFloat(s.gesamt, format) + text));
        for (int c = 0; c < 4; ++c)
            if (mwst && s.klasse[size_t(c)] != 0)
                QVERIFY2(text.contains(formatFloat(s.mwst[size_t(c)], format)), qPrintable(text));
        // the line shows those amounts
        QVERIFY(vorher.contains(formatFloat(s.netto, format)));
        for (int c = 0; c < 4; ++c)
            if (mwst && s.klasse[size_t(c)] != 0)
                QVERIFY(vorher.contains(formatFloat(s.mwst[size_t(c)], format)));
    }

    // After issuing, the footer's status line names the invoice printed or
    // e-mailed, in the interface language, for some seconds.
    void statusLineAfterIssuing_data()
    {
        QTest::addColumn<int>("sprache");
        QTest::addColumn<bool>("email");
        QTest::addColumn<QString>("text");
        QTest::newRow("printed, German") << 0 << false << "Rechnung Nr. %1 gedruckt";
        QTest::newRow("e-mailed, English") << 1 << true << "Invoice no. %1 e-mailed";
    }
    void statusLineAfterIssuing()
    {
        QFETCH(int, sprache);
        QFETCH(bool, email);
        QFETCH(QString, text);
        if (!email)
            TVX_CUPS_VORAUSSETZEN();
        ScopedScriptedDialogs dialoge;
        Mailaufnahme mail;
        Programm p;
        p.sprache(sprache);
        p.m->einstellungenAendern([](TEinstellungen &e) {
            e.drucker = QStringLiteral("TVX_PDF");
            e.papier = QStringLiteral("A4");
            e.zufuhr = QStringLiteral("Default");
        });
        p.m->pc_main->setCurrentWidget(p.m->ts_erfassung);
        TErfassung *e = erfassung;
        QTest::keyClicks(e->ed_kunde_re, "1");
        QTest::mouseClick(e->btn_kopfok_stammkunde_re, Qt::LeftButton);
        QTRY_VERIFY(e->ed_artikel_re->hasFocus());
        QTest::keyClicks(e->ed_artikel_re, "IT300");
        QTest::keyClick(e->ed_artikel_re, Qt::Key_Tab);
        QTRY_VERIFY(e->ed_menge_re->hasFocus());
        QTest::keyClick(e->ed_menge_re, Qt::Key_Tab);
        const int nummer =
            TestProgrammordner::wert(dm_datenbank->Datenbank_Verbindung.db(),
                                     QStringLiteral("select max(Rechnung_nr) from Artikelpositionen"))
                .toInt();
        QVERIFY(p.m->lbl_status->text().isEmpty());
        QTest::mouseClick(email ? e->btn_rechnung_mailen : e->btn_rechnungdrucken, Qt::LeftButton);
        QTRY_VERIFY(!e->pnl_details_re->isEnabled());
        QVERIFY2(p.m->lbl_status->text().startsWith(text.section(QLatin1Char('%'), 0, 0)),
                 qPrintable(p.m->lbl_status->text() + dialoge.texts().join(u'|')));
        const int neu = p.m->lbl_status->text().section(QLatin1Char(' '), 2, 2).toInt();
        QVERIFY(neu > nummer);
        QCOMPARE(p.m->lbl_status->text(), text.arg(neu));
        if (email)
            QTRY_VERIFY(mail.gelaufen()); // the mail program is started, not waited for
        else
            QVERIFY(!mail.gelaufen());
        // and goes again
        QTRY_VERIFY_WITH_TIMEOUT(p.m->lbl_status->text().isEmpty(), 15000);
    }

    // The invoice layout chosen on the settings tab: DIN 5008 goes over the
    // standard layout at the next language load (start-up).
    void invoiceLayoutChoice()
    {
        ScopedScriptedDialogs dialoge;
        Programm p;
        QVERIFY(!dm_rechnungen->rp_rechnung.findElement(QStringLiteral("dt_zahlbar")));
        p.m->cb_layout_re->setCurrentText(QStringLiteral("DIN 5008"));
        QCOMPARE(p.m->einstellungen().layout, QStringLiteral("DIN 5008"));
        SpracheLaden(0, p.ordner.ordner(), p.m->einstellungen().layout);
        QVERIFY(dm_rechnungen->rp_rechnung.findElement(QStringLiteral("dt_zahlbar")));
        QCOMPARE(dm_rechnungen->rp_rechnung.region(QStringLiteral("reg_kundenadresse")).left, 25.0);
        SpracheLaden(0, p.ordner.ordner(), p.m->einstellungen().layout); // loading it again changes nothing
        QCOMPARE(dm_rechnungen->rp_rechnung.region(QStringLiteral("reg_kundenadresse")).left, 25.0);
    }

    // The program starts with the focus in the customer number of the capture.
    void startUpFocus()
    {
        ScopedScriptedDialogs dialoge;
        Programm p;
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(erfassung->ed_kunde_re));
        QCOMPARE(p.m->pc_main->currentWidget(), p.m->ts_erfassung);
        // the invoice date starts at today
        QCOMPARE(p.m->ed_datum_re, erfassung->ed_datum_re);
        QCOMPARE(p.m->ed_datum_re->date(), TestProgrammordner::jetzt().date());
    }
};

int main(int argc, char **argv)
{
    // an offscreen screen of the size asked for; its whole area counts as usable
    QTemporaryDir ordner;
    const QString groesse = qEnvironmentVariable("TVX_SCREEN", QStringLiteral("1366x728"));
    const int w = groesse.section(QLatin1Char('x'), 0, 0).toInt();
    const int h = groesse.section(QLatin1Char('x'), 1, 1).toInt();
    const QString konfig = ordner.filePath(QStringLiteral("screen.json"));
    QFile f(konfig);
    if (f.open(QIODevice::WriteOnly))
        f.write(QStringLiteral("{\"screens\":[{\"name\":\"S1\",\"x\":0,\"y\":0,\"width\":%1,\"height\":%2,"
                               "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}")
                    .arg(w)
                    .arg(h)
                    .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(konfig).toLocal8Bit());
    QApplication app(argc, argv);
    TestFenster t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_fenster.moc"
