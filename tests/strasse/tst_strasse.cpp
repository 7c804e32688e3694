// The road of one invoice through the whole program as the user walks it:
// every window created and wired as at start-up, driven by keys and clicks on
// the real controls. Capture, preview, print on the cups-pdf printer, overview,
// marker, filed PDF, e-mail through a recording stand-in for xdg-email,
// cancellation; and the failures on the way, each rolled back and logged.
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "app/u_main.h"
#include "app/u_programm.h"
#include "capture/u_erfassung.h"
#include "capture/u_rechnungsnummer.h"
#include "data/u_dm_datenbank.h"
#include "masterdata/u_artikelstammdaten.h"
#include "output/u_uebersicht.h"
#include "output/u_vorschau.h"
#include "output/udm_rechnung_vorschau.h"
#include "tests/support/scripteddialogs.h"
#include "platform/dataset/datagrid.h"
#include "platform/dataset/dataset.h"
#include "platform/mail/mail.h"
#include "platform/report/viewer.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/cupstest.h"
#include "tests/support/hauptfenster.h"
#include "tests/support/mailaufnahme.h"
#include "tests/support/testprogrammordner.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Helpers report with QVERIFY; the test stops at the first of their failures.
#define WEITER(aufruf)                                                                                       \
    do {                                                                                                     \
        aufruf;                                                                                              \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

namespace {

constexpr int kPeriode = 20120101;

// The period every capture here uses: the next number is looked up for it, the issued rows must
// carry it as Periode_re, and the filed PDF names begin with the same digits.
QString pdfText(const QString &datei)
{
    // Runs pdftotext with -layout and "-" as the output, so the text comes back as a string with
    // its columns kept, and checks can search it for amounts with decimal commas.
    return CupsTest::werkzeug(QStringLiteral("pdftotext"),
                              {QStringLiteral("-layout"), datei, QStringLiteral("-")});
}

} // namespace

// The program as main() builds it, on a program folder with the shipped test data.
struct Programm : TestHauptfenster {
    // Capture window, taken from the base fixture; it stays null if the base fixture already
    // failed.
    TErfassung *e = nullptr;
    TUebersicht *u = nullptr;

    // Builds on the fully wired main window, then points the settings at printer TVX_PDF with A4
    // paper, so a print lands where the print checks look for job files.
    Programm()
    {
        // The base constructor reports with QVERIFY; going on after a failure would dereference
        // null windows.
        if (QTest::currentTestFailed())
            return;
        e = erfassung;
        QVERIFY(e);
        u = m->ts_uebersicht->findChild<TUebersicht *>();
        QVERIFY(u);
        // The lambda's parameter e shadows the member e and is the settings record being changed.
        m->einstellungenAendern([](TEinstellungen &e) {
            e.drucker = QStringLiteral("TVX_PDF");
            e.papier = QStringLiteral("A4");
            e.zufuhr = QStringLiteral("Default");
        });
    }
    // Uses the program's own connection, so queries see what the program committed, and
    // inTransaction checks the same connection.
    static QSqlDatabase db() { return dm_datenbank->Datenbank_Verbindung.db(); }
    static QVariant wert(const QString &sql, const QVariantMap &p = {})
    {
        return TestProgrammordner::wert(db(), sql, p);
    }
    // Count of all article rows; comparing it before and after an action proves that nothing, or
    // exactly three rows, were written.
    static int positionen() { return wert(QStringLiteral("select count(*) from Artikelpositionen")).toInt(); }
    // a look only: no numbering lock outside a write transaction
    static int naechsteNummer() { return RechnungsnummerErmitteln(1, kPeriode, false); }
    // Counts log rows whose text matches exactly; the caller passes the text already cut to 150
    // characters.
    static int protokoll(const QString &text)
    {
        return wert(QStringLiteral("select count(*) from Protokoll where Aufzeichnung = :t"),
                    {{QStringLiteral("t"), text}})
            .toInt();
    }

    // Fails, naming the widget, when the control is hidden or disabled, so a click a user could
    // not make is never silently ignored; it presses in the middle and then runs pending events so
    // the slots have acted before it returns.
    static void klick(QWidget *w)
    {
        QVERIFY2(w->isVisible() && w->isEnabled(), qPrintable(w->objectName()));
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        QApplication::processEvents();
    }
    // Clicks first to give focus; for a line edit, selectAll makes the typed text replace the old
    // value instead of being inserted into it.
    static void tippen(QWidget *w, const QString &text)
    {
        klick(w);
        if (auto *le = qobject_cast<QLineEdit *>(w))
            le->selectAll();
        QTest::keyClicks(w, text);
    }
    // Tab moves focus the way a user does; the event processing lets the focus change and its
    // handlers run before the next check.
    static void tab(QWidget *w)
    {
        QTest::keyClick(w, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Clicks the tab bar at the centre of the page's tab rather than setting the current widget,
    // so the change comes from a user click; the compare then confirms the page actually switched.
    void seite(QWidget *ts)
    {
        QTabBar *leiste = m->pc_main->tabBar();
        QTest::mouseClick(leiste, Qt::LeftButton, {}, leiste->tabRect(m->pc_main->indexOf(ts)).center());
        QApplication::processEvents();
        QCOMPARE(m->pc_main->currentWidget(), ts);
    }
    // A click on a line of a grid, then (optionally) a double-click.
    static void zeile(QAbstractItemView *v, int row, bool doppelt = false)
    {
        // The click targets column 1 of the row; scrollTo comes first so that visualRect lies
        // inside the viewport, otherwise the click would miss the line.
        const QModelIndex i = v->model()->index(row, 1);
        QVERIFY(i.isValid());
        v->scrollTo(i);
        const QPoint p = v->visualRect(i).center();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
        // The double-click follows the single click, as it would with a real mouse.
        if (doppelt)
            QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
        QApplication::processEvents();
    }

    // Customer 1 double-clicked in the picker, then "Rechnung erfassen".
    void kundeWaehlen()
    {
        WEITER(seite(m->ts_erfassung));
        // locate makes customer 1 the current record; its row() is then the grid line to
        // double-click.
        QVERIFY(e->qry_kunden->locate(QStringLiteral("Kunde"), 1));
        WEITER(zeile(e->gr_kunden_re, e->qry_kunden->row(), true));
        QCOMPARE(e->ed_kunde_re->text(), QStringLiteral("1"));
        QCOMPARE(e->ed_kunde_re_name->text(), QStringLiteral("Andreas Müller"));
        // Confirming the header must open the details panel; only then does the capture accept
        // positions.
        klick(e->btn_kopfok_stammkunde_re);
        QVERIFY(e->pnl_details_re->isEnabled());
    }
    void artikel(const QString &artikel, const QString &menge)
    {
        // QTRY polls while the event loop runs, because focus arrives only after queued events.
        QTRY_VERIFY(e->ed_artikel_re->hasFocus());
        QTest::keyClicks(e->ed_artikel_re, artikel);
        tab(e->ed_artikel_re);
        // After Tab the quantity field must get focus; selectAll replaces whatever quantity it
        // already holds.
        QTRY_VERIFY(e->ed_menge_re->hasFocus());
        e->ed_menge_re->selectAll();
        QTest::keyClicks(e->ed_menge_re, menge);
        tab(e->ed_menge_re);
    }
    // IT300 2 x 96.00 and T170 3 x 52.00 at 20 %, H201 3 x 85.00 at 13 %:
    // net 603.00, VAT 69.60 + 33.15, total 705.75.
    void dreiPositionen()
    {
        // Each WEITER ends the helper at the first failed step, so later steps never act on a
        // broken state.
        WEITER(kundeWaehlen());
        WEITER(artikel(QStringLiteral("IT300"), QStringLiteral("2")));
        // A new row is opened between articles; the third stays the current row, and the capture
        // table must still list it as the third entry.
        WEITER(klick(e->btn_neueposition));
        WEITER(artikel(QStringLiteral("T170"), QStringLiteral("3")));
        WEITER(klick(e->btn_neueposition));
        WEITER(artikel(QStringLiteral("H201"), QStringLiteral("3")));
    }
    // Lists the capture table as "Artikel Menge"; QString::number drops a zero fraction, so a
    // quantity of 2.0 reads "2".
    QStringList erfasst() const
    {
        QStringList l;
        Dataset &t = *e->tbl_rechnungerfassen;
        for (int i = 0; i < t.recordCount(); ++i)
            l << t.valueAt(i, t.fieldIndex(QStringLiteral("Artikel"))).toString() + QLatin1Char(' ')
                     + QString::number(t.valueAt(i, t.fieldIndex(QStringLiteral("Menge"))).toDouble());
        return l;
    }
    bool imErfassungsmodus() const
    {
        // Header locked, details open and capture table open: the state right after the customer
        // was confirmed.
        return !e->pnl_kopf_re->isEnabled() && e->pnl_details_re->isEnabled()
               && e->tbl_rechnungerfassen->isOpen();
    }
    int rechnungImRaster() const
    {
        // Reads the overview query's current record, which follows the row selected in the grid.
        return u->qry_rechnungen_uebersicht->asInteger(QStringLiteral("Rechnung_nr"));
    }
    QString pdfOrdner() const { return ordner.pfad(QStringLiteral("Rechnungen_PDF")); }
};

class TestStrasse : public QObject {
    Q_OBJECT
private slots:
    // German locale before every test function, so the program formats amounts as "705,75", which
    // the PDF text checks expect.
    void init() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void roadOfAnInvoice()
    {
        TVX_CUPS_VORAUSSETZEN();
        // Messages the program shows are collected in d.texts(), and questions take their answers
        // from d.answers in order.
        ScopedScriptedDialogs d;
        Programm p;
        if (QTest::currentTestFailed())
            return;
        // Row count and next number are taken before the capture, so every later step can be
        // measured against them.
        const int vorher = Programm::positionen();
        const int nummer = Programm::naechsteNummer();
        // The shipped test data leaves 11 as the next number; the filed file names checked below
        // carry it.
        QCOMPARE(nummer, 11);
        WEITER(p.dreiPositionen());
        QCOMPARE(p.erfasst(), (QStringList{"IT300 2", "T170 3", "H201 3"}));

        // --- preview: the real window, closed once it shows the invoice
        int vorschauZeilen = -1, seiten = 0;
        // The preview is modal, so clicking its button blocks inside its event loop; this timer
        // runs in that loop every 50 ms, records the session's preview rows and page count while
        // the window shows, and closes it so the click returns.
        QTimer warten;
        warten.setInterval(50);
        QObject::connect(&warten, &QTimer::timeout, [&] {
            auto *w = qobject_cast<Tfrm_vorschau *>(QApplication::activeModalWidget());
            if (!w || !w->isVisible())
                return;
            warten.stop();
            // Preview rows for this session with Status -1 exist only while the window is open;
            // once it is closed the table must be empty.
            vorschauZeilen =
                Programm::wert(QStringLiteral("select count(*) from ArtikelpositionenVorschau where "
                                              "BenutzerSession = :s and Status = -1"),
                               {{QStringLiteral("s"), SessionKennung}})
                    .toInt();
            seiten = w->vw_vorschau()->pageCount();
            w->close();
        });
        warten.start();
        WEITER(Programm::klick(p.e->btn_re_vorschau));
        // Stopped here as well in case the window never appeared, so the timer does not fire into
        // later steps.
        warten.stop();
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join('|')));
        QCOMPARE(vorschauZeilen, 3);
        QCOMPARE(seiten, 1);
        // Previewing computes the total but writes no article rows, uses no number and leaves the
        // capture open.
        QCOMPARE(dm_rechnung_vorschau->summen().gesamt, 705.75);
        QCOMPARE(Programm::wert(QStringLiteral("select count(*) from ArtikelpositionenVorschau")).toInt(), 0);
        QCOMPARE(Programm::positionen(), vorher);
        QCOMPARE(Programm::naechsteNummer(), nummer);
        QVERIFY(p.imErfassungsmodus());

        // --- "Drucken" on the cups-pdf printer
        const QString muster = QStringLiteral("job_*-RechnungNr_%1.pdf").arg(nummer);
        // Job files already present are noted, so the wait below only accepts a file from this
        // print.
        const QStringList alteAuftraege = QDir(CupsTest::ausgabeOrdner()).entryList({muster}, QDir::Files);
        WEITER(Programm::klick(p.e->btn_rechnungdrucken));
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join('|')));
        // Printing issues the invoice: three new rows, each with the number, status 50, customer 1
        // and the whole total 705.75.
        QCOMPARE(Programm::positionen(), vorher + 3);
        QCOMPARE(
            Programm::wert(QStringLiteral("select count(*) from Artikelpositionen where Periode_re = %1 and "
                                          "Rechnung_nr = %2 and Status = 50 and Kunde = 1 and "
                                          "Rechnungsbetrag = 705.75")
                               .arg(kPeriode)
                               .arg(nummer))
                .toInt(),
            3);
        // After issuing, the capture is back in header mode with the details locked.
        QVERIFY(p.e->pnl_kopf_re->isEnabled());
        QVERIFY(!p.e->pnl_details_re->isEnabled());
        QString auftrag;
        // The lambda runs on each retry for up to 60000 ms; only a new file larger than 1000 bytes
        // is accepted as the job.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString &f : QDir(CupsTest::ausgabeOrdner()).entryList({muster}, QDir::Files))
                    if (!alteAuftraege.contains(f)
                        && QFileInfo(CupsTest::ausgabeOrdner() + '/' + f).size() > 1000)
                        auftrag = CupsTest::ausgabeOrdner() + '/' + f;
                return !auftrag.isEmpty();
            }(),
            60000);
        // cups-pdf renders the job again (its text is not extractable): one A4 page
        QTRY_VERIFY_WITH_TIMEOUT(CupsTest::werkzeug(QStringLiteral("pdfinfo"), {auftrag})
                                     .contains(QRegularExpression("Pages:\\s+1\\n")),
                                 10000);
        // pdfinfo's output must name A4, the paper set in the constructor.
        QVERIFY(CupsTest::werkzeug(QStringLiteral("pdfinfo"), {auftrag}).contains(QLatin1String("A4")));
        // Removed so the output folder does not keep growing with test jobs.
        QFile::remove(auftrag);

        // --- the overview lists it first; "Bezahlt" marks all its rows
        WEITER(p.seite(p.m->ts_uebersicht));
        // On failure the collected dialog texts show why the overview query did not open.
        QVERIFY2(p.u->qry_rechnungen_uebersicht->isOpen(), qPrintable(d.texts().join("|")));
        QCOMPARE(p.u->qry_rechnungen_uebersicht
                     ->valueAt(0, p.u->qry_rechnungen_uebersicht->fieldIndex("Rechnung_nr"))
                     .toInt(),
                 nummer);
        // Row 1 is clicked first, so selecting row 0 is a change of the current row and not a
        // click on the row that is already current.
        WEITER(Programm::zeile(p.u->gr_rechnungen, 1));
        WEITER(Programm::zeile(p.u->gr_rechnungen, 0));
        QCOMPARE(p.rechnungImRaster(), nummer);
        QCOMPARE(p.u->qry_rechnungen_uebersicht->asFloat(QStringLiteral("Rechnungsbetrag")), 705.75);
        QCOMPARE(p.u->qry_rechnungen_uebersicht->asString(QStringLiteral("Name_KU")),
                 QStringLiteral("Andreas Müller"));
        // The double-click on the im_gruen label, whose legend is "Bezahlt", sets Farbmarkierung 1
        // on all three rows of the selected invoice.
        QLabel *gruen = p.u->pnl_auswahl_re->findChild<QLabel *>(QStringLiteral("im_gruen"));
        QVERIFY(gruen);
        QCOMPARE(p.u->legenden.first()->text(), QStringLiteral("Bezahlt"));
        QTest::mouseDClick(gruen, Qt::LeftButton, {}, QPoint(8, 8));
        QApplication::processEvents();
        QCOMPARE(
            Programm::wert(QStringLiteral("select count(*) from Artikelpositionen where Rechnung_nr = %1 and "
                                          "Farbmarkierung = 1")
                               .arg(nummer))
                .toInt(),
            3);
        // After the marking, the refreshed overview is still on the same invoice and shows the new
        // mark.
        QCOMPARE(p.rechnungImRaster(), nummer);
        QCOMPARE(p.u->qry_rechnungen_uebersicht->asInteger(QStringLiteral("Farbmarkierung")), 1);
        // the reopened list keeps its dates readable
        QVERIFY(p.u->gr_rechnungen->columnWidth(1)
                >= p.u->gr_rechnungen->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")));
        QVERIFY(d.texts().isEmpty());

        // --- "Rechnung drucken" from the overview: a second print job, the stored rows as they were
        const QString zeilenVorher =
            Programm::wert(QStringLiteral("select group_concat(ID_Artikelpositionen || ':' || "
                                          "Rechnungsbetrag || ':' || Farbmarkierung, ',') "
                                          "from Artikelpositionen where Rechnung_nr = %1")
                               .arg(nummer))
                .toString();
        // As before, only a job file that was not there before the reprint counts.
        const QStringList ersteAuftraege = QDir(CupsTest::ausgabeOrdner()).entryList({muster}, QDir::Files);
        WEITER(Programm::klick(p.u->btn_rechnung_drucken));
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join('|')));
        QString nachdruck;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString &f : QDir(CupsTest::ausgabeOrdner()).entryList({muster}, QDir::Files))
                    if (!ersteAuftraege.contains(f)
                        && QFileInfo(CupsTest::ausgabeOrdner() + '/' + f).size() > 1000)
                        nachdruck = CupsTest::ausgabeOrdner() + '/' + f;
                return !nachdruck.isEmpty();
            }(),
            60000);
        QTRY_VERIFY_WITH_TIMEOUT(CupsTest::werkzeug(QStringLiteral("pdfinfo"), {nachdruck})
                                     .contains(QRegularExpression("Pages:\\s+1\\n")),
                                 10000);
        QFile::remove(nachdruck);
        QCOMPARE(Programm::wert(QStringLiteral("select group_concat(ID_Artikelpositionen || ':' || "
                                               "Rechnungsbetrag || ':' || Farbmarkierung, ',') "
                                               "from Artikelpositionen where Rechnung_nr = %1")
                                    .arg(nummer))
                     .toString(),
                 zeilenVorher);
        // The reprint took no number: the next one is still the one after the first print.
        QCOMPARE(Programm::naechsteNummer(), nummer + 1);
        QCOMPARE(p.rechnungImRaster(), nummer);

        // --- "PDF erzeugen": the filed name and the amounts on it
        WEITER(Programm::klick(p.u->btn_pdf_re));
        // The filing folder comes from the main window's field; the expected name is period,
        // number and "_w".
        const QString ordnerText = p.m->ed_pdf_ablage_faktura->text();
        const QString abgelegt = p.pdfOrdner() + QStringLiteral("/20120101_RechnungNr_11_w.pdf");
        // Exactly one message: sm_46 with the folder, a newline, then ui_8 with the filed path in
        // native separators.
        QCOMPARE(d.texts(), QStringList{txt("sm_46") + ordnerText + QLatin1Char('\n')
                                        + txt("ui_8").arg(QDir::toNativeSeparators(abgelegt))});
        QVERIFY(QFile::exists(abgelegt));
        const QString text = pdfText(abgelegt);
        QVERIFY(text.contains(QRegularExpression("Rechnung Nr\\.\\s+11\\b")));
        // Line totals 2 x 96 = 192,00, 3 x 52 = 156,00 and 3 x 85 = 255,00, then both VAT amounts
        // and the total, all with decimal commas.
        for (const char *s : {"Andreas Müller", "192,00", "156,00", "255,00", "69,60", "33,15", "705,75"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        // An invoice carries no credit-note wording.
        QVERIFY(!text.contains(QStringLiteral("Gutschrift")));
        d.clear();

        // a folder that is gone: said so, nothing written
        p.m->ed_pdf_ablage_faktura->setText(ordnerText + QStringLiteral("_weg"));
        WEITER(Programm::klick(p.u->btn_pdf_re));
        QCOMPARE(d.texts(), QStringList{txt("ex_3")});
        QVERIFY(!QDir(p.pdfOrdner() + QStringLiteral("_weg")).exists());
        p.m->ed_pdf_ablage_faktura->setText(ordnerText);
        d.clear();

        // --- "Rechnung mailen" through the recording stand-in
        {
            // The recorder lives only for this block, so only this mailing is recorded.
            Mailaufnahme mail;
            // A file left in EMAILS from earlier; after mailing, the folder must hold only the new
            // attachment.
            QFile alt(p.ordner.pfad(QStringLiteral("EMAILS/RechnungNr_3.pdf")));
            QVERIFY(alt.open(QIODevice::WriteOnly)); // a leftover of an earlier e-mail
            alt.close();
            WEITER(p.seite(p.m->ts_einstellungen));
            // The subject is typed through the settings page's real line edit, as a user would.
            WEITER(Programm::tippen(p.m->ed_subject_re, QStringLiteral("Ihre Rechnung")));
            WEITER(p.seite(p.m->ts_uebersicht));
            WEITER(Programm::zeile(p.u->gr_rechnungen, 0));
            QCOMPARE(p.rechnungImRaster(), nummer);
            WEITER(Programm::klick(p.u->btn_email_re));
            QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join('|')));
            const QString anhang = p.ordner.pfad(QStringLiteral("EMAILS/RechnungNr_11.pdf"));
            // Subject, body with its lines joined by CRLF, the attachment path, and last the
            // customer's address from the test data.
            QCOMPARE(mail.argumente(),
                     (QStringList{QStringLiteral("--subject"), QStringLiteral("Ihre Rechnung"),
                                  QStringLiteral("--body"),
                                  p.m->me_body_re->toPlainText().split('\n').join(QStringLiteral("\r\n")),
                                  QStringLiteral("--attach"), anhang, QStringLiteral("a.mueller@gmx.at")}));
            QCOMPARE(QDir(p.ordner.pfad(QStringLiteral("EMAILS"))).entryList(QDir::Files),
                     QStringList{QStringLiteral("RechnungNr_11.pdf")});
            QVERIFY(pdfText(anhang).contains(QLatin1String("705,75")));
        }

        // --- "Storno erzeugen": the credit note lists first
        d.answers << true;
        WEITER(Programm::klick(p.u->btn_storno));
        QCOMPARE(d.texts(), (QStringList{txt("am_5"), txt("sm_47")}));
        Dataset &q = *p.u->qry_rechnungen_uebersicht;
        // The credit note takes the next number, 12, with the negated total -705.75, status 52 and
        // a note that ends in the cancelled number 11.
        QCOMPARE(q.valueAt(0, q.fieldIndex("Rechnung_nr")).toInt(), nummer + 1);
        QCOMPARE(q.valueAt(0, q.fieldIndex("Rechnungsbetrag")).toDouble(), -705.75);
        QCOMPARE(q.valueAt(0, q.fieldIndex("Status")).toInt(), 52);
        QCOMPARE(q.valueAt(0, q.fieldIndex("Hinweis")).toString(), txt("sk_15") + QStringLiteral("11"));
        // Credit rows negate the quantity and keep the price positive.
        QCOMPARE(
            Programm::wert(QStringLiteral("select count(*) from Artikelpositionen where Rechnung_nr = %1 and "
                                          "Menge < 0 and Preis > 0")
                               .arg(nummer + 1))
                .toInt(),
            3);
        // the cancelled invoice is untouched
        QCOMPARE(
            Programm::wert(QStringLiteral("select count(*) from Artikelpositionen where Rechnung_nr = %1 and "
                                          "Status = 50 and Rechnungsbetrag = 705.75")
                               .arg(nummer))
                .toInt(),
            3);
        d.clear();
        // Row 0 is now the credit note, which is the one filed next.
        WEITER(Programm::zeile(p.u->gr_rechnungen, 0));
        QCOMPARE(p.rechnungImRaster(), nummer + 1);
        WEITER(Programm::klick(p.u->btn_pdf_re));
        QCOMPARE(d.texts(),
                 QStringList{txt("sm_46") + ordnerText + QLatin1Char('\n')
                             + txt("ui_8").arg(QDir::toNativeSeparators(
                                 p.pdfOrdner() + QStringLiteral("/20120101_RechnungNr_12_w.pdf")))});
        const QString gutschrift = pdfText(p.pdfOrdner() + QStringLiteral("/20120101_RechnungNr_12_w.pdf"));
        // The credit-note caption comes from the settings, trimmed and escaped, and must be
        // followed by number 12.
        const QString gutschriftNr =
            QRegularExpression::escape(p.m->einstellungen().gutschrifttext.trimmed()) + "\\s+12\\b";
        QVERIFY2(gutschrift.contains(QRegularExpression(gutschriftNr)), qPrintable(gutschrift));
        QVERIFY(gutschrift.contains(QLatin1String("-705,75")));
        // the invoice caption gives way to the credit-note caption
        QVERIFY(!gutschrift.contains(
            QRegularExpression("^" + QRegularExpression::escape(txt("sk_16").trimmed()) + "\\s+\\d",
                               QRegularExpression::MultilineOption)));
        // No write transaction may remain open after the whole run.
        QVERIFY(!inTransaction(Programm::db()));
    }

    // Failures on the way: each rolls back completely (no rows, no number
    // used, the capture as it was), says sm_38 with the cause, logs ps_13;
    // once the cause is gone the same capture issues.
    void failuresRollBack_data()
    {
        // Each row names one cause of failure; the test switches on the string.
        QTest::addColumn<QString>("fall");
        QTest::newRow("printer unknown") << "drucker";
        QTest::newRow("e-mail folder missing") << "emailordner";
        QTest::newRow("article deleted in the article window") << "artikel";
    }
    void failuresRollBack()
    {
        QFETCH(QString, fall);
        ScopedScriptedDialogs d;
        Programm p;
        if (QTest::currentTestFailed())
            return;
        // Recorder present in every case, so gelaufen() can show that no mail was started.
        Mailaufnahme mail;
        const int vorher = Programm::positionen();
        const int nummer = Programm::naechsteNummer();
        WEITER(p.dreiPositionen());
        const QStringList erfasst = p.erfasst();
        // Printing is the action that should fail; the e-mail case fails the mailing button
        // instead.
        QPushButton *knopf = p.e->btn_rechnungdrucken;
        QString grundErwartet;
        if (fall == QLatin1String("drucker")) {
            // A printer name that is not installed makes printing fail.
            p.m->einstellungenAendern([](TEinstellungen &e) { e.drucker = QStringLiteral("GIBT_ES_NICHT"); });
        } else if (fall == QLatin1String("emailordner")) {
            knopf = p.e->btn_rechnung_mailen;
            // Without the EMAILS folder the attachment cannot be written.
            QVERIFY(QDir(p.ordner.pfad(QStringLiteral("EMAILS"))).removeRecursively());
        } else {
            // the current row holds H201: the article window opens on it
            WEITER(Programm::klick(p.e->btn_artikelstamm_re));
            Tfrm_artikelstammdaten *a = p.fenster->artikelfenster();
            // The article window opens asynchronously, hence the polling wait.
            QTRY_VERIFY(a->isVisible());
            QCOMPARE(a->tbl_artikeln->asString(QStringLiteral("Artikel")), QStringLiteral("H201"));
            // Answers yes to the delete question am_1.
            d.answers << true;
            WEITER(Programm::klick(a->btn_loeschen));
            QCOMPARE(d.texts(), QStringList{txt("am_1")});
            QCOMPARE(
                Programm::wert(QStringLiteral("select count(*) from Artikelstamm where Artikel = 'H201'"))
                    .toInt(),
                0);
            a->close();
            // The main window is activated again so the next clicks reach the capture.
            p.m->activateWindow();
            // For a deleted article the cause is known exactly: ex_5 followed by the article code.
            grundErwartet = txt("ex_5") + QStringLiteral("H201");
        }
        d.clear();
        WEITER(Programm::klick(knopf));

        // Exactly one message, sm_38 followed by the cause; the cause must be non-empty.
        QCOMPARE(d.texts().size(), 1);
        const QString text = d.texts().first();
        QVERIFY2(text.startsWith(txt("sm_38")), qPrintable(text));
        const QString grund = text.mid(txt("sm_38").size());
        QVERIFY(!grund.isEmpty());
        if (!grundErwartet.isEmpty())
            QCOMPARE(grund, grundErwartet);
        // The log row is ps_13 plus the cause, cut to 150 characters.
        QCOMPARE(Programm::protokoll((txt("ps_13") + grund).left(150)), 1);
        // Rollback: no rows, the same next number, no open transaction, the capture still open
        // with the same positions, and no mail started.
        QCOMPARE(Programm::positionen(), vorher);
        QCOMPARE(Programm::naechsteNummer(), nummer);
        QVERIFY(!inTransaction(Programm::db()));
        QVERIFY(p.imErfassungsmodus());
        QCOMPARE(p.erfasst(), erfasst);
        QVERIFY(!mail.gelaufen());

        // the cause removed, the same capture issues with the same number
        if (fall == QLatin1String("artikel"))
            return; // the capture names an article that is gone for good
        if (fall == QLatin1String("emailordner")) {
            QVERIFY(QDir().mkpath(p.ordner.pfad(QStringLiteral("EMAILS"))));
        } else {
            // Retrying a print needs the printer available, the same precondition as the main
            // road.
            TVX_CUPS_VORAUSSETZEN();
            p.m->einstellungenAendern([](TEinstellungen &e) { e.drucker = QStringLiteral("TVX_PDF"); });
        }
        d.clear();
        WEITER(Programm::klick(knopf));
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join('|')));
        // The retry issues with the number the failed attempt left unused.
        QCOMPARE(
            Programm::wert(QStringLiteral("select count(*) from Artikelpositionen where Rechnung_nr = %1 and "
                                          "Periode_re = %2")
                               .arg(nummer)
                               .arg(kPeriode))
                .toInt(),
            3);
        QVERIFY(p.e->pnl_kopf_re->isEnabled());
        // The mailing retry passed the new attachment path to the mail program.
        if (fall == QLatin1String("emailordner"))
            QVERIFY(mail.argumente().contains(p.ordner.pfad(QStringLiteral("EMAILS/RechnungNr_11.pdf"))));
    }
};

// QTEST_MAIN builds the QApplication that the widgets need and runs the test functions.
QTEST_MAIN(TestStrasse)
#include "tst_strasse.moc"
