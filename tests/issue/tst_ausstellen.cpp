// Issuing a captured invoice ("Drucken", "Email ") and the capture preview,
// driven through the real capture tab of the main window.
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "app/u_main.h"
#include "capture/u_ausstellen.h"
#include "capture/u_erfassung.h"
#include "capture/u_rechnungsnummer.h"
#include "data/u_dm_datenbank.h"
#include "einvoice/u_erechnung.h"
#include "output/u_pdfmail.h"
#include "output/u_rechnungsbericht.h"
#include "output/u_vorschau.h"
#include "output/u_ausstellungsausgabe.h"
#include "output/u_vorschauanzeigen.h"
#include "output/udm_rechnung_vorschau.h"
#include "output/udm_rechnungen.h"
#include "platform/core/clock.h"
#include "tests/support/scripteddialogs.h"
#include "platform/dataset/dataset.h"
#include "platform/report/document.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/erfassungsumgebung.h"
#include "tests/support/cupstest.h"
#include "tests/support/mailaufnahme.h"
#include "tests/support/serverwahl.h"
#include "tests/support/testprogrammordner.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <future>
#include <thread>

namespace {

// Runs pdftotext with the -layout option on the given PDF and returns what it writes to standard
// output; it waits at most 30 seconds, and if the tool is missing or too slow the result is
// whatever output arrived, possibly empty.
QString pdfText(const QString &datei)
{
    QProcess p;
    // The output file "-" sends the text to standard output, which is read below instead of a
    // file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), datei, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A small file system mounted over a folder for one test (needs root).
struct Einhaengen {
    // The mount point, kept so the destructor can unmount the same folder.
    QString ziel;
    // True only when mount finished in time, exited normally and returned 0; the destructor
    // unmounts only then, and rollsBack skips the test when it stays false.
    bool ok = false;
    Einhaengen(const QString &z, const QString &optionen) : ziel(z)
    {
        QProcess p;
        p.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          optionen, QStringLiteral("tvx-test"), z});
        ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // Lazy unmount (-l) detaches the file system even while files in it are still open, so the
    // folder is released when the test ends.
    ~Einhaengen()
    {
        if (!ok)
            return;
        QProcess p;
        p.start(QStringLiteral("umount"), {QStringLiteral("-l"), ziel});
        p.waitForFinished(10000);
    }
    // writes until the file system is full; in a sub-folder, which emptying
    // the e-mail folder leaves alone
    void fuellen() const
    {
        // The filler goes into its own sub-folder, so the program's emptying of the e-mail folder
        // cannot free the space again.
        QDir(ziel).mkdir(QStringLiteral("platz"));
        QFile f(ziel + QStringLiteral("/platz/fueller"));
        if (!f.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'x');
        // Writes 4096-byte blocks until a write comes back short or a flush fails, which on the
        // small tmpfs means the space is used up; the filler file stays behind and keeps the space
        // taken.
        while (f.write(block) == block.size() && f.flush()) {
        }
    }
};

} // namespace

// The main window with the capture tab, the invoice and preview modules, wired
// as the program wires them (issuing through the test's double where it gives
// one), on the shipped test data.
struct Programm {
    // Declared first, so it is built before and destroyed after every other member; all database
    // and report paths below resolve against this folder.
    TestProgrammordner ordner{TestProgrammordner::Daten::Testdaten, TestProgrammordner::Modul::NichtOeffnen};
    // Published through the global frm_strings in the constructor and withdrawn in the destructor,
    // so txt() lookups work only while a Programm exists.
    Tfrm_strings strings;
    Tdm_datenbank dm;
    std::unique_ptr<Tfrm_main> f;
    std::unique_ptr<Tdm_rechnungen> rechnungen;
    std::unique_ptr<Tdm_rechnung_vorschau> vorschau;
    // Not owned: points at the capture tab inside the window returned by verdrahten, and is valid
    // only as long as f.
    TErfassung *e = nullptr;
    TTestumgebung umgebung;
    EInvoice::Ausgabe erechnungen;

    // Sets the global program folder, resets the stored settings, wires the window, then shows and
    // activates it; a null ausstellung passes no issuing double, and emailHandOver passes its own
    // recorder instead.
    explicit Programm(TAusstellung *ausstellung = nullptr)
    {
        frm_strings = &strings;
        setProgrammordner(ordner.ordner());
        QSettings st(FormStorage::organisation(), FormStorage::organisation());
        // Clearing first means no setting left from an earlier test reaches the window; the
        // first-start flag is then switched off and the server choice entered.
        st.clear();
        st.setValue("Tfrm_main/cb_ersterstart_Checked", "0");
        serverWahlEintragen(ordner, st);
        // sync writes the settings out before verdrahten builds the window that reads them.
        st.sync();
        THauptfenster h =
            verdrahten({.umgebung = &umgebung, .ausstellung = ausstellung, .erechnungen = &erechnungen});
        f = std::move(h.main);
        e = h.erfassung;
        // Both data modules are given the window; the destructor resets them before f for that
        // reason.
        rechnungen = std::make_unique<Tdm_rechnungen>(f.get());
        vorschau = std::make_unique<Tdm_rechnung_vorschau>(f.get());
        // The environment can read the settings only from the window, so this link is set after
        // wiring.
        umgebung.quelle = &f->einstellungen();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->activateWindow();
        // The tests check hasFocus on capture fields, which can only succeed when the window is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        rechnungen->bericht.layoutLaden(ordner.pfad(QStringLiteral("Reports/Rechnung.rtm")));
        // Preview and printed invoice load the same layout, which previewAmountsEqualPrinted
        // relies on when it compares their sums.
        vorschau->bericht.layoutLaden(ordner.pfad(QStringLiteral("Reports/Rechnung.rtm")));
        // Issuing prints to the printer named here; rollsBack replaces it with a name that does
        // not exist to make printing fail.
        f->einstellungenAendern([](TEinstellungen &e) {
            e.drucker = QStringLiteral("TVX_PDF");
            e.papier = QStringLiteral("A4");
            e.zufuhr = QStringLiteral("Default");
        });
    }
    // Tears down in reverse dependency order (modules, then window), then clears the language
    // registry, the global strings pointer and the program folder so the next test function starts
    // from nothing.
    ~Programm()
    {
        vorschau.reset();
        rechnungen.reset();
        f.reset();
        Sprache::clearRegistry();
        frm_strings = nullptr;
        setProgrammordner(QString());
    }

    // Runs a single-value query on the main database connection and returns its first column.
    QVariant haupt(const QString &sql) const
    {
        return TestProgrammordner::wert(dm.Datenbank_Verbindung.db(), sql);
    }
    // Counts every stored invoice row; the tests compare it before and after an action to see
    // whether anything was committed.
    int positionen() const { return haupt("select count(*) from Artikelpositionen").toInt(); }
    // Counts log entries whose text equals the argument exactly, bound as a parameter so quotes in
    // message texts need no escaping.
    int protokoll(const QString &text) const
    {
        return TestProgrammordner::wert(dm.Datenbank_Verbindung.db(),
                                        "select count(*) from Protokoll where Aufzeichnung = :t",
                                        {{"t", text}})
            .toInt();
    }

    static void klick(QWidget *w)
    {
        // Clicks the widget's centre and processes events, so the slots behind the click have run
        // before the test looks at the result.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        QApplication::processEvents();
    }
    static void tab(QWidget *w)
    {
        QTest::keyClick(w, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Focuses by clicking; in a line edit the old content is selected first so the typed text
    // replaces it, other widgets get the text inserted at the cursor.
    void tippen(QWidget *w, const QString &text)
    {
        klick(w);
        if (auto *le = qobject_cast<QLineEdit *>(w))
            le->selectAll();
        QTest::keyClicks(w, text);
    }
    // Enters a regular customer number (1 by default) and confirms the header; an enabled detail
    // panel proves the capture is in row mode.
    void erfassen(const QString &kunde = QStringLiteral("1"))
    {
        tippen(e->ed_kunde_re, kunde);
        klick(e->btn_kopfok_stammkunde_re);
        QVERIFY(e->pnl_details_re->isEnabled());
    }
    // The article and quantity of the current row, typed; the row is left in edit.
    void artikel(const QString &artikel, const QString &menge)
    {
        // Focus moves through queued events after the header is confirmed or a new row is added,
        // so the check retries until the article field has it.
        QTRY_VERIFY(e->ed_artikel_re->hasFocus());
        QTest::keyClicks(e->ed_artikel_re, artikel);
        tab(e->ed_artikel_re);
        QTRY_VERIFY(e->ed_menge_re->hasFocus());
        // Selecting first makes the typed quantity replace the default instead of being appended
        // to it.
        e->ed_menge_re->selectAll();
        QTest::keyClicks(e->ed_menge_re, menge);
        tab(e->ed_menge_re);
    }
    // Rows 1 H200 x 3, 2 text only, 3 IT300 x 2 with a text typed last.
    void dreiPositionen()
    {
        // Of these three rows only the two with articles are stored, keeping positions 1 and 3;
        // the text is typed into row 3 last, so that row is still unposted when issuing starts.
        erfassen();
        artikel(QStringLiteral("H200"), QStringLiteral("3"));
        klick(e->btn_neueposition);
        tippen(e->ed_text_re, QStringLiteral("Vorarbeiten"));
        klick(e->btn_neueposition);
        artikel(QStringLiteral("IT300"), QStringLiteral("2"));
        tippen(e->ed_text_re, QStringLiteral("zuletzt"));
    }
    // The state the capture must keep after a refused or rolled-back issue: header locked, details
    // and footer open, capture table open.
    bool imErfassungsmodus() const
    {
        return !e->pnl_kopf_re->isEnabled() && e->pnl_details_re->isEnabled() && e->pnl_fuss_re->isEnabled()
               && e->tbl_rechnungerfassen->isOpen();
    }
    // The tests expect this to stay equal after a rollback or a preview and to grow by one after
    // each committed invoice.
    int naechsteNummer() const { return RechnungsnummerErmitteln(1, 20120101, false); } // a look, no lock
};

class TestAusstellen : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function; German number format makes the PDF text show amounts such as
    // "2,00", which previewAmountsEqualPrinted searches for.
    void init() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // "Drucken": the rows as the data model says, the number drawn, the job
    // on the printer, the capture back in header mode.
    void issuesThroughDrucken()
    {
        TVX_CUPS_VORAUSSETZEN();
        // Collects the texts of the messages shown while it lives; an empty list means the action
        // raised no message.
        ScopedScriptedDialogs d;
        Programm p;
        const int vorher = p.positionen();
        const int nummer = p.naechsteNummer();
        // New rows are expected to take consecutive ids right after the current maximum: with a
        // maximum of 41 they get 42 and 43.
        const int ersteId = p.haupt("select max(ID_Artikelpositionen) from Artikelpositionen").toInt() + 1;
        p.dreiPositionen();
        p.e->ed_datum_re->setDate(QDate(2024, 3, 15));
        p.e->re_kopftext_re->setPlainText(QStringLiteral("Zeile eins\nZeile zwei"));
        p.e->re_fusstext_re->setPlainText(QString());

        Programm::klick(p.e->btn_rechnungdrucken);
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join('|')));

        // Three rows were captured but only two stored: the text-only row 2 is not written.
        QCOMPARE(p.positionen(), vorher + 2);
        Dataset r;
        r.setDatabase(p.dm.Datenbank_Verbindung.db());
        r.setSql(QStringLiteral("select * from Artikelpositionen where Firma = 1 and Periode_re = 20120101 "
                                "and Rechnung_nr = %1 order by Position_X")
                     .arg(nummer));
        r.open();
        QCOMPARE(r.recordCount(), 2);
        const QDateTime maerz(QDate(2024, 3, 15), QTime(0, 0));
        // Expected values per stored row; position 3 keeps its capture position without
        // renumbering, and the prices are the article prices per unit.
        const struct {
            int id, pos;
            const char *artikel;
            double menge, preis;
        } soll[] = {{ersteId, 1, "H200", 3, 115}, {ersteId + 1, 3, "IT300", 2, 96}};
        for (const auto &s : soll) {
            QCOMPARE(r.value("ID_Artikelpositionen").toInt(), s.id);
            QCOMPARE(r.value("Position_X").toInt(), s.pos);
            QCOMPARE(r.value("Artikel").toString(), QString::fromLatin1(s.artikel));
            QCOMPARE(r.value("Menge").toDouble(), s.menge);
            QCOMPARE(r.value("Preis").toDouble(), s.preis);
            QCOMPARE(r.value("Kunde").toInt(), 1);
            QCOMPARE(r.value("Status").toInt(), 50);
            QCOMPARE(r.value("Identifikation").toString(), QStringLiteral("RECHNUNG"));
            QCOMPARE(r.value("ZahlungsStatus").toString(), QStringLiteral("Keine Zahlung"));
            for (const char *datum : {"Rechnungsdatum", "Valutadatum", "Lieferdatum"})
                QCOMPARE(r.value(datum).toDateTime(), maerz);
            QCOMPARE(r.value("Auftragsdatum").toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
            QCOMPARE(r.value("Erfassungzeit").toDateTime(), TestProgrammordner::jetzt());
            // The header text is stored with CRLF line ends and a closing CRLF: "Zeile eins\nZeile
            // zwei" becomes "Zeile eins\r\nZeile zwei\r\n".
            QCOMPARE(r.value("Kopftext").toString(), QStringLiteral("Zeile eins\r\nZeile zwei\r\n"));
            QCOMPARE(r.value("Fusstext").toString(), QString());
            QCOMPARE(r.value("Name_EKU").toString(), QString());
            // Only row 3 had a text typed into it; row 1 stores an empty text.
            QCOMPARE(r.value("Text").toString(), s.pos == 3 ? QStringLiteral("zuletzt") : QString());
            QCOMPARE(r.value("Auftrag_nr").toInt(), 0);
            // the document's write-back inside the same transaction
            QVERIFY(r.value("Rechnungsbetrag").toDouble() > 0);
            r.next();
        }
        r.close();
        // the next save draws the next number; the capture is back in header mode
        QCOMPARE(p.naechsteNummer(), nummer + 1);
        QVERIFY(p.e->pnl_kopf_re->isEnabled());
        QVERIFY(!p.e->pnl_details_re->isEnabled());
        QVERIFY(!p.e->tbl_rechnungerfassen->isOpen());
        QVERIFY(p.e->ed_kunde_re->text().isEmpty());
        // The date field returns to today's date, dropping the date set for this invoice.
        QCOMPARE(p.e->ed_datum_re->date(), Clock::today());
        // The progress bar is hidden again after a successful issue.
        QVERIFY(!p.e->pb_re->isVisible());
        QTRY_VERIFY(p.e->ed_kunde_re->hasFocus());
    }

    // The checks before the transaction: a message, nothing stored, the
    // capture as it was. Issuing and preview use their own texts.
    void checks_data()
    {
        QTest::addColumn<bool>("vorschau");
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QString>("meldung");
        // The missing-company message is two texts joined by a blank line; the preview uses a
        // single text for the same case.
        const QString firma = txt("sm_34") + QStringLiteral("\n\n") + txt("sm_35");
        QTest::newRow("drucken: table closed") << false << "zu" << txt("sm_24");
        QTest::newRow("drucken: no rows") << false << "leer" << txt("sm_25");
        QTest::newRow("drucken: blank articles") << false << "blank" << txt("sm_26");
        QTest::newRow("drucken: no company") << false << "firma" << firma;
        QTest::newRow("drucken: period") << false << "periode" << txt("sm_36");
        QTest::newRow("vorschau: table closed") << true << "zu" << txt("sm_39");
        QTest::newRow("vorschau: no rows") << true << "leer" << txt("sm_40");
        QTest::newRow("vorschau: blank articles") << true << "blank" << txt("sm_41");
        QTest::newRow("vorschau: no company") << true << "firma" << txt("sm_42");
        QTest::newRow("vorschau: period") << true << "periode" << txt("sm_43");
    }
    // Builds each refused case: "zu" stays in header mode so the capture table is closed, "leer"
    // deletes the only row, "blank" leaves a row with text but no article, "firma" deletes every
    // company and "periode" makes the period field non-numeric.
    void checks()
    {
        QFETCH(bool, vorschau);
        QFETCH(QString, fall);
        QFETCH(QString, meldung);
        ScopedScriptedDialogs d;
        Programm p;
        const int vorher = p.positionen();
        if (fall != QLatin1String("zu")) {
            p.erfassen();
            if (fall == QLatin1String("leer")) {
                p.e->tbl_rechnungerfassen->deleteRow();
                QVERIFY(p.e->tbl_rechnungerfassen->isEmpty());
            } else if (fall == QLatin1String("blank")) {
                p.tippen(p.e->ed_text_re, QStringLiteral("nur Text"));
            } else {
                p.artikel(QStringLiteral("H200"), QStringLiteral("1"));
                if (fall == QLatin1String("firma"))
                    execSql(p.dm.Datenbank_Verbindung.db(), QStringLiteral("delete from Firmenstamm"));
                else
                    p.e->ed_periode_re->setText(QStringLiteral("2012x"));
            }
        }
        // Drops any message raised during setup, so only the check's own message is compared.
        d.clear();
        if (vorschau)
            btn_re_vorschauClick(*p.e);
        else {
            // The program's own issuing, bound to the test's e-invoice output, so the check runs
            // exactly as in the program.
            TRechnungsausstellung ausstellung(p.erechnungen);
            btn_rechnungdruckenClick(*p.e, p.e->btn_rechnungdrucken, ausstellung);
        }
        QCOMPARE(d.texts(), QStringList{meldung});
        QCOMPARE(p.positionen(), vorher);
        // A refused preview must leave its separate table empty as well.
        QCOMPARE(p.haupt("select count(*) from ArtikelpositionenVorschau").toInt(), 0);
        // With the table closed there is no capture mode to keep, so this is checked only for the
        // other cases.
        if (fall != QLatin1String("zu"))
            QVERIFY(p.imErfassungsmodus());
    }

    // Failures inside the transaction: sm_38 with the error, a ps_13 log
    // entry, nothing stored, the capture unchanged; a second attempt draws
    // the same number.
    void rollsBack_data()
    {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QString>("fehler");
        // An empty expected error means only that some reason follows the sm_38 prefix, not which
        // one.
        QTest::newRow("printer missing") << "drucker" << QString();
        QTest::newRow("article deleted") << "artikel" << txt("ex_5") + QStringLiteral("H200");
        QTest::newRow("customer vanished") << "kunde" << txt("ex_7");
        // the customer's mail cannot be prepared: checked before the commit
        QTest::newRow("e-mail address invalid")
            << "adresse" << txt("zu_6").arg(QStringLiteral("keine Adresse"));
        // the document cannot be written or the database not reached: nothing goes out
        QTest::newRow("e-mail folder full") << "voll" << QString();
        QTest::newRow("e-mail folder read-only") << "nurlesen" << QString();
        QTest::newRow("database locked by another program") << "gesperrt" << QString();
    }
    void rollsBack()
    {
        QFETCH(QString, fall);
        QFETCH(QString, fehler);
        if (fall == QLatin1String("gesperrt") && TestProgrammordner::aufServer())
            QSKIP("the file's lock; the server's writers wait for each other's numbering lock");
        ScopedScriptedDialogs d;
        Programm p;
        const int vorher = p.positionen();
        const int nummer = p.naechsteNummer();
        p.dreiPositionen();
        QPushButton *knopf = p.e->btn_rechnungdrucken;
        // Declared before the guard, so the guard below is destroyed first and joins the lock
        // holder before the thread object itself is destroyed, which would end the program if it
        // were still joinable.
        std::unique_ptr<Einhaengen> mount;
        std::unique_ptr<Mailaufnahme> mail;
        std::thread halter;
        std::atomic<bool> freigeben{false};
        // On every way out of the test, including QSKIP and failed checks that return early, sets
        // the release flag and joins the holder thread.
        struct Freigabe {
            std::thread &t;
            std::atomic<bool> &f;
            ~Freigabe()
            {
                f = true;
                if (t.joinable())
                    t.join();
            }
        } freigabe{halter, freigeben};
        if (fall == QLatin1String("voll") || fall == QLatin1String("nurlesen")) {
            // "voll" gets a 64 KiB writable file system that is then filled; "nurlesen" gets one
            // mounted read-only.
            mount = std::make_unique<Einhaengen>(p.ordner.pfad(QStringLiteral("EMAILS")),
                                                 fall == QLatin1String("voll")
                                                     ? QStringLiteral("size=64k,mode=0700")
                                                     : QStringLiteral("ro,size=64k"));
            if (!mount->ok)
                QSKIP("mounting a small file system needs root");
            if (fall == QLatin1String("voll"))
                mount->fuellen();
        }
        // These three cases issue by e-mail: the customer gets an address and Mailaufnahme records
        // whether a mail program was started.
        if (fall == QLatin1String("voll") || fall == QLatin1String("nurlesen")
            || fall == QLatin1String("gesperrt")) {
            execSql(p.dm.Datenbank_Verbindung.db(),
                    QStringLiteral(
                        "update Kundenstamm set EMail1 = 'kunde@example.org' where Firma = 1 and Kunde = 1"));
            mail = std::make_unique<Mailaufnahme>();
            knopf = p.e->btn_rechnung_mailen;
        }
        if (fall == QLatin1String("gesperrt")) {
            // another program holds the write lock longer than the program waits for it
            std::promise<void> gesperrt;
            auto bereit = gesperrt.get_future();
            // The holder opens its own named connection to the main database file, since a Qt
            // database connection must be used only by the thread that created it.
            halter = std::thread([&, datei = p.ordner.hauptDatei()] {
                {
                    QSqlDatabase db =
                        openSqlCipher(QStringLiteral("halter"), datei, QStringLiteral("plimvad"));
                    QSqlQuery q(db);
                    q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
                    // Signalled right after the exclusive lock is requested, so the main thread
                    // clicks only once the holder has reached this point.
                    gesperrt.set_value();
                    // Holds the lock until released or for at most 300 × 50 ms = 15 seconds.
                    for (int i = 0; i < 300 && !freigeben; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    q.exec(QStringLiteral("ROLLBACK"));
                    db.close();
                }
                // Removed only after db and the query have gone out of scope; removing a
                // connection still in use makes Qt warn and leaves it open.
                QSqlDatabase::removeDatabase(QStringLiteral("halter"));
            });
            // Blocks until the holder has run its exclusive transaction statement.
            bereit.wait();
        } else if (fall == QLatin1String("drucker"))
            p.f->einstellungenAendern([](TEinstellungen &e) { e.drucker = QStringLiteral("GIBT_ES_NICHT"); });
        else if (fall == QLatin1String("artikel"))
            execSql(p.dm.Datenbank_Verbindung.db(),
                    QStringLiteral("delete from Artikelstamm where Artikel = 'H200'"));
        else if (fall == QLatin1String("kunde"))
            execSql(p.dm.Datenbank_Verbindung.db(),
                    QStringLiteral("delete from Kundenstamm where Firma = 1 and Kunde = 1"));
        else if (fall == QLatin1String("adresse")) {
            execSql(p.dm.Datenbank_Verbindung.db(),
                    QStringLiteral(
                        "update Kundenstamm set EMail1 = 'keine Adresse' where Firma = 1 and Kunde = 1"));
            knopf = p.e->btn_rechnung_mailen;
        }
        d.clear();
        Programm::klick(knopf);
        // Released right after the click, so the lock is gone before the checks below query the
        // main database.
        freigeben = true;
        if (halter.joinable())
            halter.join();

        // Every failure produces exactly one message.
        QCOMPARE(d.texts().size(), 1);
        const QString text = d.texts().first();
        if (fall == QLatin1String("gesperrt")) {
            // already the checks before the transaction wait for the lock and give up
            // (the log lives in the locked database)
            QVERIFY2(text.contains(QStringLiteral("anderen Programm")), qPrintable(text));
        } else {
            QVERIFY2(text.startsWith(txt("sm_38")), qPrintable(text));
            // The reason is the rest of the message after the sm_38 prefix.
            const QString grund = text.mid(txt("sm_38").size());
            QVERIFY(!grund.isEmpty());
            if (!fehler.isEmpty())
                QCOMPARE(grund, fehler);
            // The lookup cuts the log text to 150 characters, the length at which the stored entry
            // is expected to end.
            QCOMPARE(p.protokoll((txt("ps_13") + grund).left(150)), 1);
        }
        QCOMPARE(p.positionen(), vorher);
        // The rollback gave the number back: the next save would draw the same one.
        QCOMPARE(p.naechsteNummer(), nummer);
        QVERIFY(p.imErfassungsmodus());
        QCOMPARE(p.e->tbl_rechnungerfassen->recordCount(), 3);
        // In the locked case the checks before saving already fail, so the progress bar never
        // appears.
        QCOMPARE(p.e->pb_re->isVisible(), fall != QLatin1String("gesperrt"));
        if (p.e->pb_re->isVisible()) {
            // the bar stays where the save stopped (the article check comes
            // before the first row) and paints again
            QCOMPARE(p.e->pb_re->value(), fall == QLatin1String("artikel") ? 0 : 3);
            QVERIFY(p.e->pb_re->updatesEnabled());
        }
        // No transaction may be left open on the main connection after the failure.
        QVERIFY(!inTransaction(p.dm.Datenbank_Verbindung.db()));
        if (mail) {
            // No mail program was started, and neither a PDF nor a hidden temporary file is left
            // in the e-mail folder.
            QVERIFY(!mail->gelaufen());
            const QStringList rest = QDir(p.ordner.pfad(QStringLiteral("EMAILS")))
                                         .entryList({QStringLiteral("*.pdf"), QStringLiteral(".tvx-*")},
                                                    QDir::Files | QDir::Hidden);
            QVERIFY2(rest.isEmpty(), qPrintable(rest.join(' ')));
        }
        if (fall == QLatin1String("voll")) {
            // filing an existing invoice on the full disk fails as loudly, and leaves no file
            p.f->ed_pdf_ablage_faktura->setText(p.ordner.pfad(QStringLiteral("EMAILS")));
            QVERIFY_THROWS_EXCEPTION(TvxError,
                                     PdfErzeugen(p.f->einstellungen(), p.erechnungen, 1, 20120101, 1));
            const QStringList rest =
                QDir(p.ordner.pfad(QStringLiteral("EMAILS"))).entryList(QDir::Files | QDir::Hidden);
            QVERIFY2(rest.isEmpty(), qPrintable(rest.join(' ')));
        }
    }

    // "Email ": the e-mail folder emptied first, the PDF rendered inside the
    // transaction, delivered and handed over only after the commit. A failing
    // hand-over leaves the stored invoice and says so; a failure before the
    // commit sends nothing out.
    void emailHandOver()
    {
        // issuing that records its steps and fails where the test says
        struct Aufnahme : TTestausstellung {
            QString scheitern = QStringLiteral("mailen");
            struct {
                int firma = 0, kunde = 0;
                QString betreff, text;
                QStringList dateien;
            } mail;
            // After the base records the call, appends how many rows of this invoice the shared
            // connection sees; the result's zustellen runs later and records whether a transaction
            // is still open, then returns one PDF path that is only compared and never written.
            TAusgabeFolge rechnungAusgeben(const TEinstellungen &einstellungen, int firma, int periode,
                                           int nr, bool email) override
            {
                TTestausstellung::rechnungAusgeben(einstellungen, firma, periode, nr, email);
                // the document sees the rows of the open transaction
                ablauf << TestProgrammordner::wert(
                              dm_datenbank->Datenbank_Verbindung.db(),
                              QStringLiteral("select count(*) from Artikelpositionen "
                                             "where Rechnung_nr = %1 and Periode_re = %2")
                                  .arg(nr)
                                  .arg(periode))
                              .toString();
                TAusgabeFolge f;
                f.erzeugt = true;
                f.zustellen = [this, nr] {
                    // delivery runs with the invoice already committed
                    ablauf << QStringLiteral("zustellen %1")
                                  .arg(inTransaction(dm_datenbank->Datenbank_Verbindung.db()));
                    return QStringList{QStringLiteral("/tmp/RechnungNr_%1.pdf").arg(nr)};
                };
                return f;
            }
            void mailPruefen(int firma, int kunde) override
            {
                TTestausstellung::mailPruefen(firma, kunde);
                if (scheitern == QLatin1String("pruefen"))
                    throw TvxError(QStringLiteral("Adresse ungültig"));
            }
            void rechnungMailen(int firma, int kunde, const QString &betreff, const QStringList &dateien,
                                const QString &text) override
            {
                TTestausstellung::rechnungMailen(firma, kunde, betreff, dateien, text);
                // Stored before the possible throw, so the test can check the arguments of a
                // hand-over that fails.
                mail = {firma, kunde, betreff, text, dateien};
                if (scheitern == QLatin1String("mailen"))
                    throw TvxError(QStringLiteral("Mailprogramm nicht erreichbar"));
            }
        } a;
        // References into the recorder, which lives for the whole test function.
        QStringList &ablauf = a.ablauf;
        QString &scheitern = a.scheitern;
        const auto &mail = a.mail;
        ScopedScriptedDialogs d;
        // Wired with the recorder, so the window's issuing goes through it instead of the
        // program's own.
        Programm p(&a);
        p.f->ed_subject_re->setText(QStringLiteral("Ihre Rechnung"));
        const int vorher = p.positionen();
        const int nummer = p.naechsteNummer();

        // a refused recipient before the commit: rolled back, nothing delivered
        scheitern = QStringLiteral("pruefen");
        p.dreiPositionen();
        Programm::klick(p.e->btn_rechnung_mailen);
        // The refused recipient is reported with the sm_38 prefix like any failure before the
        // commit.
        QCOMPARE(d.texts(), QStringList{txt("sm_38") + QStringLiteral("Adresse ungültig")});
        QVERIFY(!ablauf.join(' ').contains(QLatin1String("zustellen")));
        QCOMPARE(p.positionen(), vorher);
        // Because the rollback keeps the capture, the second round clicks the mail button again
        // without re-entering rows.
        QVERIFY(p.imErfassungsmodus());

        // the hand-over fails after the commit: the invoice stays, the user is told
        d.clear();
        ablauf.clear();
        scheitern = QStringLiteral("mailen");
        Programm::klick(p.e->btn_rechnung_mailen);
        // The status line does not claim a sent mail for this number.
        QVERIFY(p.f->lbl_status->text() != txt("ui_7").arg(nummer));
        // The report fills zu_2 with the invoice number and the error, then adds zu_9 on a new
        // line; the same text is logged.
        const QString gemeldet =
            txt("zu_2").arg(QString::number(nummer), QStringLiteral("Mailprogramm nicht erreichbar"))
            + QLatin1Char('\n') + txt("zu_9");
        QCOMPARE(d.texts(), QStringList{gemeldet});
        QCOMPARE(p.protokoll(gemeldet.left(150)), 1);
        // Despite the failed hand-over the invoice is committed: two rows more and the number
        // used.
        QCOMPARE(p.positionen(), vorher + 2);
        QCOMPARE(p.naechsteNummer(), nummer + 1);
        QVERIFY(p.e->pnl_kopf_re->isEnabled());
        // Expected order: the folder emptied first, output for the drawn number, 2 rows visible
        // inside the transaction, the recipient checked before the commit, delivery outside any
        // transaction (0), then the hand-over.
        QCOMPARE(ablauf, (QStringList{QStringLiteral("leeren"),
                                      QStringLiteral("ausgeben 1 20120101 %1 1").arg(nummer),
                                      QStringLiteral("2"), QStringLiteral("pruefen"),
                                      QStringLiteral("zustellen 0"), QStringLiteral("mailen")}));
        QCOMPARE(mail.firma, 1);
        QCOMPARE(mail.kunde, 1);
        QCOMPARE(mail.betreff, QStringLiteral("Ihre Rechnung"));
        QCOMPARE(mail.dateien, QStringList{QStringLiteral("/tmp/RechnungNr_%1.pdf").arg(nummer)});
        // The mail body is the window's body text with every LF turned into CRLF.
        QCOMPARE(mail.text,
                 p.f->me_body_re->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("\r\n")));

        // and without a failure, nothing to say
        d.clear();
        scheitern.clear();
        // A fresh capture, which draws the number after the one committed above.
        p.dreiPositionen();
        Programm::klick(p.e->btn_rechnung_mailen);
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join('|')));
        // Two more rows per committed invoice: vorher + 2 after the failed hand-over, vorher + 4
        // now.
        QCOMPARE(p.positionen(), vorher + 4);
        // the status line names only the invoice whose mail went out
        QCOMPARE(p.f->lbl_status->text(), txt("ui_7").arg(nummer + 1));
    }

    // The preview: rows exist only while it is shown, under the session id
    // with Status -1; afterwards nothing is left and no number is used.
    void previewLeavesNothing()
    {
        ScopedScriptedDialogs d;
        Programm p;
        const int vorher = p.positionen();
        const int nummer = p.naechsteNummer();
        // a leftover of this session from an earlier run is cleared first;
        // another session's rows stay untouched
        execSql(p.dm.Datenbank_Verbindung.db(),
                QStringLiteral(
                    "insert into ArtikelpositionenVorschau (ID_Artikelpositionen, Firma, Periode_re, "
                    "Rechnung_nr, "
                    "Status, BenutzerSession, Artikel) values (900, 1, 20120101, %1, -1, '%2', 'H200'), "
                    "(901, 1, 20120101, %1, -1, '999999999999999', 'H200')")
                    .arg(nummer)
                    .arg(SessionKennung));
        p.dreiPositionen();
        QStringList waehrend;
        int seiten = 0;
        // Replaces the display: instead of showing a window it records the page count and this
        // session's preview rows as "position:article:status:number" while the rows exist.
        p.vorschau->anzeigen = [&](std::shared_ptr<const rpt::ReportDocument> doc) {
            seiten = doc->pageCount();
            waehrend << p.haupt(
                             QStringLiteral(
                                 "select group_concat(Position_X || ':' || Artikel || ':' || Status || ':' "
                                 "|| Rechnung_nr, ',') from (select * from ArtikelpositionenVorschau "
                                 "where BenutzerSession = '%1' order by Position_X) v")
                                 .arg(SessionKennung))
                            .toString();
        };
        Programm::klick(p.e->btn_re_vorschau);
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join('|')));
        QCOMPARE(seiten, 1);
        // One entry means the display ran once; both article rows carry Status -1 and the number
        // the next save would draw, and the text-only row is absent.
        QCOMPARE(waehrend, QStringList{QStringLiteral("1:H200:-1:%1,3:IT300:-1:%1").arg(nummer)});
        // After display this session's preview rows are all gone.
        QCOMPARE(p.haupt(QStringLiteral(
                             "select count(*) from ArtikelpositionenVorschau where BenutzerSession = '%1'")
                             .arg(SessionKennung))
                     .toInt(),
                 0);
        // The one row left is the other session's row 901.
        QCOMPARE(p.haupt("select count(*) from ArtikelpositionenVorschau").toInt(), 1);
        QCOMPARE(p.positionen(), vorher);
        QCOMPARE(p.naechsteNummer(), nummer);
        QVERIFY(p.imErfassungsmodus());
        // The progress bar is back at 0 after the preview.
        QCOMPARE(p.e->pb_re->value(), 0);
        QVERIFY(!inTransaction(p.dm.Datenbank_Verbindung.db()));
    }

    // All articles are checked before a row is written: an article differing
    // only in the case of ASCII letters counts as present (the column compares
    // NOCASE), and of several missing ones the first in capture order is named.
    void articlesCheckedAtOnce_data()
    {
        // A statement may hold several SQL commands separated by ';', each run on its own in the
        // test.
        QTest::addColumn<QString>("anweisung");
        QTest::addColumn<QString>("fehler");
        QTest::newRow("case differs")
            << "update Artikelstamm set Artikel = 'h200' where Artikel = 'H200'" << QString();
        QTest::newRow("two missing") << "delete from Artikelstamm where Artikel in ('H200', 'IT300')"
                                     << txt("ex_5") + QStringLiteral("H200");
        QTest::newRow("last missing")
            << "delete from Artikelstamm where Artikel = 'IT300'" << txt("ex_5") + QStringLiteral("IT300");
        // a row twice (its unique index dropped in the SQL console) makes up
        // for no missing one
        QTest::newRow("one twice, one missing")
            << "drop index Artikelstamm_Artikel; "
               "insert into Artikelstamm select * from Artikelstamm where Artikel = 'H200'; "
               "delete from Artikelstamm where Artikel = 'IT300'"
            << txt("ex_5") + QStringLiteral("IT300");
    }
    void articlesCheckedAtOnce()
    {
        QFETCH(QString, anweisung);
        QFETCH(QString, fehler);
        ScopedScriptedDialogs d;
        Programm p;
        const int vorher = p.positionen();
        p.dreiPositionen();
        // the last row written while its article exists: only the issue checks it
        if (p.e->tbl_rechnungerfassen->state() != Dataset::State::Browse)
            p.e->tbl_rechnungerfassen->post();
        // One query executes one statement, so the commands are split and run one by one.
        for (const QString &a : anweisung.split(QLatin1Char(';'))) {
            QSqlQuery q(p.dm.Datenbank_Verbindung.db()); // unprepared: the server prepares no DDL
            execQuery(q, a);
        }
        d.clear();
        TTestausstellung ohneDruck; // the rows are the point here, not the job
        // The failure may end the action with EAbort after its message is shown; catching it lets
        // the test check the message and the rows.
        try {
            btn_rechnungdruckenClick(*p.e, p.e->btn_rechnungdrucken, ohneDruck);
        } catch (const EAbort &) {
            // the failure is reported, then the action ends
        }
        if (fehler.isEmpty()) {
            QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join('|')));
            QCOMPARE(p.positionen(), vorher + 2);
        } else {
            // The message names the first missing article in capture order: with H200 and IT300
            // both gone, row 1's H200 is named.
            QCOMPARE(d.texts(), QStringList{txt("sm_38") + fehler});
            QCOMPARE(p.positionen(), vorher);
        }
    }

    // An unknown article in the preview rolls back and logs sm_45.
    void previewRollsBack()
    {
        ScopedScriptedDialogs d;
        Programm p;
        p.dreiPositionen();
        execSql(p.dm.Datenbank_Verbindung.db(),
                QStringLiteral("delete from Artikelstamm where Artikel = 'H200'"));
        // Stays false when the preview never reaches its display.
        bool gezeigt = false;
        p.vorschau->anzeigen = [&](std::shared_ptr<const rpt::ReportDocument>) { gezeigt = true; };
        d.clear();
        Programm::klick(p.e->btn_re_vorschau);
        const QString fehler = txt("ex_5") + QStringLiteral("H200");
        QCOMPARE(d.texts(), QStringList{txt("sm_38") + fehler});
        QVERIFY(!gezeigt);
        // The preview logs its failure with the sm_45 prefix, not the ps_13 prefix used by
        // issuing.
        QCOMPARE(p.protokoll(txt("sm_45") + fehler), 1);
        QCOMPARE(p.haupt("select count(*) from ArtikelpositionenVorschau").toInt(), 0);
        QVERIFY(p.imErfassungsmodus());
    }

    // With Swiss rounding the preview shows the VAT and total of the printed
    // invoice: net 10.12 at 20 % gives VAT 2.00 and total 12.10 on both.
    void previewAmountsEqualPrinted()
    {
        ScopedScriptedDialogs d;
        Programm p;
        // IT300 costs 10.12 in tax class 1 and the customer is taxed; with rounding to 0.05 and
        // rate 20 %, VAT 10.12 × 0.20 = 2.024 rounds to 2.00 and the total 12.12 rounds to 12.10.
        execSql(p.dm.Datenbank_Verbindung.db(),
                QStringLiteral("update Artikelstamm set Preis1 = 10.12, MWST = 1 where Artikel = 'IT300'"));
        execSql(p.dm.Datenbank_Verbindung.db(),
                QStringLiteral("update Kundenstamm set MWST = 1 where Kunde = 1"));
        p.f->cb_rappenrundung->setChecked(true);
        p.f->ed_mwst_a->setText(QStringLiteral("20"));
        p.erfassen();
        p.artikel(QStringLiteral("IT300"), QStringLiteral("1"));

        QTemporaryDir tmp;
        const QString datei = tmp.filePath(QStringLiteral("vorschau.pdf"));
        // the real preview window, closed once it shows the pages
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(frm_vorschau || QApplication::activeModalWidget());
            auto *w = qobject_cast<Tfrm_vorschau *>(QApplication::activeModalWidget());
            QVERIFY(w);
            if (const QString o = qEnvironmentVariable("TVX_BILDER"); !o.isEmpty())
                w->grab().save(o + QStringLiteral("/vorschau.png"));
            w->close();
        });
        // The program's own display is kept and called after the PDF is written, so the real
        // window still opens.
        const auto standard = p.vorschau->anzeigen;
        p.vorschau->anzeigen = [&](std::shared_ptr<const rpt::ReportDocument> doc) {
            // Writes the shown document to a PDF whose text pdfText reads below.
            rpt::writePdf(*doc, datei);
            standard(doc);
        };
        Programm::klick(p.e->btn_re_vorschau);
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join('|')));
        // Index 0 is the first tax class: its net, its VAT, then the grand total.
        QCOMPARE(p.vorschau->summen().klasse[0], 10.12);
        QCOMPARE(p.vorschau->summen().mwst[0], 2.00);
        QCOMPARE(p.vorschau->summen().gesamt, 12.10);
        const QString text = pdfText(datei);
        QVERIFY2(text.contains(QLatin1String("2,00")) && text.contains(QLatin1String("12,10")),
                 qPrintable(text));
        // The unrounded VAT of 2.024 would print as 2,02; it must not appear.
        QVERIFY(!text.contains(QLatin1String("2,02")));

        // the printed side needs the scheduler; the preview side above did not
        TVX_CUPS_VORAUSSETZEN();
        const int nummer = p.naechsteNummer();
        Programm::klick(p.e->btn_rechnungdrucken);
        QVERIFY2(d.texts().isEmpty(), qPrintable(d.texts().join('|')));
        // The printed report's sums must equal the preview's for the same capture.
        QCOMPARE(p.rechnungen->bericht.summen().mwst[0], p.vorschau->summen().mwst[0]);
        QCOMPARE(p.rechnungen->bericht.summen().gesamt, p.vorschau->summen().gesamt);
        // The stored invoice amount and VAT amount match the rounded values as well.
        QCOMPARE(
            p.haupt(QStringLiteral("select Rechnungsbetrag from Artikelpositionen where Rechnung_nr = %1 "
                                   "and Periode_re = 20120101")
                        .arg(nummer))
                .toDouble(),
            12.10);
        QCOMPARE(p.haupt(QStringLiteral("select MWSTABetrag_O from Artikelpositionen where Rechnung_nr = %1 "
                                        "and Periode_re = 20120101")
                             .arg(nummer))
                     .toDouble(),
                 2.00);
    }
};

// Creates the application and runs every private slot as a test; the moc include is needed because
// the class with Q_OBJECT lives in this .cpp.
QTEST_MAIN(TestAusstellen)
#include "tst_ausstellen.moc"
