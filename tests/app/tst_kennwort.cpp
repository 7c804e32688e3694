// The database password of the user's own: asked at start-up where one was
// set, three tries, changed on the settings tab (both files, atomically), and
// chosen at the first start of an installed program together with the company.
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sicherung.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "app/u_kennwortdialog.h"
#include "app/u_main.h"
#include "data/datenbankanlage.h"
#include "data/u_dm_datenbank.h"
#include "data/u_kennwort.h"
#include "output/u_ecodes.h"
#include "tests/support/scripteddialogs.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/testprogrammordner.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <future>
#include <thread>

namespace {

// The phrase "eigenes Kennwort" in it is what the log and the settings file are searched for
// later.
const QString kEigenes = QStringLiteral("Mein eigenes Kennwort 7");

bool oeffnetMit(const QString &datei, const QString &kennwort) { return Kennwort::passt(datei, kennwort); }

// Runs f on the modal window of that object name as soon as it is shown.
void sobaldOffen(const QString &name, const std::function<void(QWidget *)> &f, int ms = 15000)
{
    // A modal dialog blocks the code that opened it, so the test arms a timer beforehand. The
    // timer fires inside the dialog's own event loop and polls every 20 ms, for ms/20 ticks (15000
    // ms gives 750). It is stopped before f runs, so f may arm a new wait for the next dialog. If
    // no window appears in time, the timer just stops and f never runs.
    auto *uhr = new QTimer;
    // The lambda captures by value, so the countdown lives in a shared heap counter that every
    // call sees.
    auto rest = std::make_shared<int>(ms / 20);
    QObject::connect(uhr, &QTimer::timeout, [=] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) {
                uhr->stop();
                uhr->deleteLater();
                f(w);
                return;
            }
        if (--*rest <= 0) {
            uhr->stop();
            uhr->deleteLater();
        }
    });
    uhr->start(20);
}

void klick(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }

// QVERIFY2 inside this helper only returns from the helper. The failure is still recorded, but the
// calling test goes on.
void tippen(QWidget *fenster, const char *feld, const QString &text)
{
    auto *e = fenster->findChild<QLineEdit *>(QString::fromLatin1(feld));
    QVERIFY2(e, feld);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

} // namespace

// The main window on a fixture's program folder, started as the program starts.
struct Programm {
    TestProgrammordner ordner{TestProgrammordner::Daten::Klein, TestProgrammordner::Modul::NichtOeffnen};
    Tfrm_strings strings;
    Tdm_datenbank dm;
    std::unique_ptr<Tfrm_main> f;

    // Each test starts from the same store: cleared except cb_ersterstart_Checked=0, flushed at
    // once, and the current password set back to the shipped one.
    Programm()
    {
        frm_strings = &strings;
        setProgrammordner(ordner.ordner());
        QSettings st(FormStorage::organisation(), FormStorage::organisation());
        st.clear();
        st.setValue(QStringLiteral("Tfrm_main/cb_ersterstart_Checked"), QStringLiteral("0"));
        st.sync();
        Kennwort::setAktuell(Datenbank::Passwort);
    }
    // The window goes first, while the strings and folders it may use are still set.
    // KennwortAbfrage is cleared because the lambdas tests put there capture locals by reference.
    ~Programm()
    {
        f.reset();
        Sprache::clearRegistry();
        frm_strings = nullptr;
        setProgrammordner(QString());
        setRessourcenordner(QString());
        KennwortAbfrage = nullptr;
        Kennwort::setAktuell(Datenbank::Passwort);
    }
    void starten()
    {
        f = verdrahten().main;
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    }
    // The connections are closed too, so the files can be opened again with another password or by
    // the next start.
    void beenden()
    {
        f->close();
        f.reset();
        dm.VerbindungenSchliessen();
    }
};

class TestKennwort : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // Two valid IBANs (one lowercase without spaces), then a wrong check digit, one too short and
    // one with an invalid character. For passwords: 9 characters give kw_6 with 10, a mismatch
    // gives kw_7, and an empty string means accepted.
    void ibanUndKennwortregeln()
    {
        QVERIFY(EInvoice::IbanGueltig(QStringLiteral("DE89 3704 0044 0532 0130 00")));
        QVERIFY(EInvoice::IbanGueltig(QStringLiteral("ch9300762011623852957")));
        QVERIFY(!EInvoice::IbanGueltig(QStringLiteral("DE89 3704 0044 0532 0130 01")));
        QVERIFY(!EInvoice::IbanGueltig(QStringLiteral("DE89")));
        QVERIFY(!EInvoice::IbanGueltig(QStringLiteral("DE89 3704 0044 0532 0130 0!")));
        Tfrm_strings s;
        frm_strings = &s;
        QCOMPARE(KennwortPruefen(QStringLiteral("123456789"), QStringLiteral("123456789")),
                 txt("kw_6").arg(10));
        QCOMPARE(KennwortPruefen(QStringLiteral("1234567890"), QStringLiteral("1234567899")), txt("kw_7"));
        QCOMPARE(KennwortPruefen(QStringLiteral("1234567890"), QStringLiteral("1234567890")), QString());
        frm_strings = nullptr;
    }

    // A program folder from before opens with the shipped password, without a question.
    void altesKennwortOhneFrage()
    {
        ScopedScriptedDialogs d;
        Programm p;
        // A question here would log "asked" and get an empty answer. The checks below require the
        // start to succeed without any question.
        KennwortAbfrage = [](int) -> QString {
            qWarning("asked");
            return QString();
        };
        p.starten();
        QVERIFY(!p.f->startupFailed());
        QVERIFY(p.dm.Datenbank_Verbindung.Connected() && p.dm.Datenbank_Verbindung_Lokal.Connected());
        QVERIFY(d.shown.isEmpty());
        QCOMPARE(Kennwort::aktuell(), Datenbank::Passwort);
    }

    // The settings tab changes the password of both files; old backups keep
    // theirs, new ones take the new one; the next start asks for it.
    void aendernUndWiederStarten()
    {
        ScopedScriptedDialogs d;
        Programm p;
        p.starten();
        QVERIFY(!p.f->startupFailed());
        const QString alteSicherung = p.ordner.pfad(QStringLiteral("Sicherungen/alt/"));
        QVERIFY(QDir().mkpath(alteSicherung));
        // The backup is made before the change, so it must keep the shipped password.
        QVERIFY(SicherungErstellen(alteSicherung, QDateTime(QDate(2024, 6, 1), QTime(8, 0))));

        QStringList hinweise;
        int schritt = 0;
        // Runs four times, each run answering one showing of the dialog. From the second run on it
        // records the hint the previous attempt left, so the list reads kw_3 (wrong old password),
        // kw_6 with 10 (too short), kw_7 (not repeated).
        std::function<void(QWidget *)> fuellen = [&](QWidget *w) {
            auto *hinweis = w->findChild<QLabel *>(QStringLiteral("lbl_hinweis"));
            ++schritt;
            if (schritt > 1)
                hinweise << hinweis->text();
            // first a wrong old password, then too short, then not repeated, then right
            tippen(w, "ed_altes_kennwort", schritt == 1 ? QStringLiteral("falsch") : Datenbank::Passwort);
            tippen(w, "ed_kennwort", schritt == 2 ? QStringLiteral("kurz") : kEigenes);
            tippen(w, "ed_kennwort2", schritt == 3 ? QStringLiteral("anders") : kEigenes);
            klick(w->findChild<QPushButton *>(QStringLiteral("btn_ok")));
            if (schritt < 4)
                sobaldOffen(QStringLiteral("dlg_kennwort"), fuellen);
        };
        // Armed before the click, because the click opens the dialog modally and does not return
        // until it closes.
        sobaldOffen(QStringLiteral("dlg_kennwort"), fuellen);
        klick(p.f->btn_kennwortaendern);
        QTRY_COMPARE(schritt, 4);
        QCOMPARE(hinweise, (QStringList{txt("kw_3"), txt("kw_6").arg(10), txt("kw_7")}));
        // The only message shown is kw_10, after the accepted fourth attempt.
        QCOMPARE(d.texts(), QStringList{txt("kw_10")});
        for (const QString &datei : {p.ordner.hauptDatei(), p.ordner.lokalDatei()}) {
            QVERIFY(!oeffnetMit(datei, Datenbank::Passwort));
            QVERIFY(oeffnetMit(datei, kEigenes));
        }
        // the connections keep working on the re-keyed files
        QCOMPARE(TestProgrammordner::wert(p.dm.Datenbank_Verbindung.db(),
                                          QStringLiteral("select count(*) from Firmenstamm"))
                     .toInt(),
                 1);
        // The old backup still opens with the shipped password; only new backups take the new one.
        const QString alt = QDir(alteSicherung).entryList({QStringLiteral("*.mdb")}).value(0);
        QVERIFY(oeffnetMit(alteSicherung + alt, Datenbank::Passwort));
        const QString neueSicherung = p.ordner.pfad(QStringLiteral("Sicherungen/neu/"));
        QVERIFY(QDir().mkpath(neueSicherung));
        QVERIFY(SicherungErstellen(neueSicherung, QDateTime(QDate(2024, 6, 2), QTime(8, 0))));
        QVERIFY(oeffnetMit(neueSicherung + QDir(neueSicherung).entryList({QStringLiteral("*.mdb")}).value(0),
                           kEigenes));
        // neither the log nor the settings file holds the password
        QSqlQuery q(p.dm.Datenbank_Verbindung.db());
        QVERIFY(q.exec(
            QStringLiteral("select count(*) from Protokoll where Aufzeichnung like '%eigenes Kennwort%'")));
        QVERIFY(q.next() && q.value(0).toInt() == 0);
        // The query is released before beenden closes the connection.
        q.finish();
        p.beenden();
        {
            // Read after the window has closed, so anything it writes on closing is included in
            // the search.
            QSettings st(FormStorage::organisation(), FormStorage::organisation());
            for (const QString &k : st.allKeys())
                QVERIFY2(!st.value(k).toString().contains(QStringLiteral("eigenes Kennwort")), qPrintable(k));
        }

        // the next start: one wrong answer, then the right one
        d.clear();
        // Without this reset, the password kept in memory from the change would open the files and
        // no question would be asked.
        Kennwort::setAktuell(Datenbank::Passwort);
        QStringList gefragt;
        // The first answer is wrong and the second right, so the question is asked exactly with
        // tries 1 and 2.
        KennwortAbfrage = [&](int versuch) {
            gefragt << QString::number(versuch);
            return versuch == 1 ? QStringLiteral("leider falsch") : kEigenes;
        };
        p.starten();
        QVERIFY(!p.f->startupFailed());
        QCOMPARE(gefragt, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QVERIFY(p.dm.Datenbank_Verbindung.Connected() && p.dm.Datenbank_Verbindung_Lokal.Connected());
        QVERIFY(d.shown.isEmpty());
        p.beenden();

        // three wrong answers end the start the way an unreadable file does
        gefragt.clear();
        KennwortAbfrage = [&](int versuch) {
            gefragt << QString::number(versuch);
            return QStringLiteral("immer noch falsch");
        };
        p.starten();
        QVERIFY(p.f->startupFailed());
        QCOMPARE(gefragt.size(), 3);
        QCOMPARE(d.shown.size(), 2);
        QCOMPARE(d.shown[0].text, txt("sm_7"));
        // The second message must neither quote the typed answer nor contain the real password.
        QVERIFY(!d.shown[1].text.contains(QStringLiteral("falsch\"")) && !d.shown[1].text.contains(kEigenes));
        QVERIFY(!p.dm.Datenbank_Verbindung.Connected());
    }

    // A re-keying that cannot finish leaves both files on the old password.
    void aendernScheitertBehaeltAltes()
    {
        // The main window is never started; the connections are opened directly for
        // Kennwort::aendern.
        Programm p;
        p.dm.VerbindungenOeffnen(p.ordner.ordner());
        std::promise<void> gesperrt;
        std::atomic<bool> frei{false};
        // A second connection holds an exclusive transaction on the local file, so re-keying
        // cannot finish. It has its own connection name and runs in its own thread. The lock is
        // released after at most 400 × 25 ms = 10 s, or as soon as frei is set.
        std::thread halter([&, datei = p.ordner.lokalDatei()] {
            {
                QSqlDatabase db = openSqlCipher(QStringLiteral("halter"), datei, Datenbank::Passwort);
                QSqlQuery q(db);
                q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
                gesperrt.set_value();
                for (int i = 0; i < 400 && !frei; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(25));
                q.exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
            // Removed only after the inner scope has destroyed db and q, since Qt warns about
            // removing a connection while it is still in use.
            QSqlDatabase::removeDatabase(QStringLiteral("halter"));
        });
        // Waits until the lock is really held, so the change cannot run before it.
        gesperrt.get_future().wait();
        bool geworfen = false;
        try {
            Kennwort::aendern(p.dm.Datenbank_Verbindung, p.dm.Datenbank_Verbindung_Lokal, kEigenes);
        } catch (const EDatabaseError &e) {
            geworfen = true;
            QVERIFY2(!e.text().contains(kEigenes), qPrintable(e.text()));
        }
        // Set before join, so the holder releases at once instead of waiting out its 10 s.
        frei = true;
        halter.join();
        QVERIFY(geworfen);
        QCOMPARE(Kennwort::aktuell(), Datenbank::Passwort);
        // The connections are closed so each file can be opened afresh with either password.
        p.dm.VerbindungenSchliessen();
        for (const QString &datei : {p.ordner.hauptDatei(), p.ordner.lokalDatei()}) {
            // The main file, which was not locked, also stays on the old password: re-keying
            // changes both files or neither.
            QVERIFY(oeffnetMit(datei, Datenbank::Passwort));
            QVERIFY(!oeffnetMit(datei, kEigenes));
        }
    }

    // The first start of an installed program: no databases, the set-up
    // dialog refuses what a legal invoice lacks, then creates both files with
    // the chosen password and the company record.
    void ersteinrichtung()
    {
        ScopedScriptedDialogs d;
        Programm p;
        // An empty program folder makes this a first start; the resource folder provides the
        // installation's set-up files.
        QTemporaryDir leer;
        setProgrammordner(leer.path());
        setRessourcenordner(qEnvironmentVariable("TVX_SOURCE_DIR") + QStringLiteral("/install"));
        QStringList hinweise;
        int schritt = 0;
        // The first attempt is left empty; the second fills the company without a UID; the third
        // adds the UID; the fourth retypes the IBAN and sets the password. The hints recorded are
        // those left by attempts 1 to 3.
        std::function<void(QWidget *)> fuellen = [&](QWidget *w) {
            ++schritt;
            if (schritt > 1)
                hinweise << w->findChild<QLabel *>(QStringLiteral("lbl_hinweis"))->text();
            if (schritt == 2) {
                tippen(w, "ed_firma", QStringLiteral("Tischlerei Huber"));
                tippen(w, "ed_strasse", QStringLiteral("Hauptstraße 5"));
                tippen(w, "ed_plz", QStringLiteral("5020"));
                tippen(w, "ed_ort", QStringLiteral("Salzburg"));
                tippen(w, "ed_land", QStringLiteral("Austria"));
                tippen(w, "ed_iban", QStringLiteral("AT61 1904 3002 3457 3201"));
            }
            if (schritt == 3)
                tippen(w, "ed_uid", QStringLiteral("ATU12345678"));
            if (schritt == 4) {
                tippen(w, "ed_iban", QStringLiteral("AT61 1904 3002 3457 3201"));
                tippen(w, "ed_kennwort", kEigenes);
                tippen(w, "ed_kennwort2", kEigenes);
            }
            klick(w->findChild<QPushButton *>(QStringLiteral("btn_ok")));
            if (schritt < 4)
                sobaldOffen(QStringLiteral("frm_ersteinrichtung"), fuellen);
        };
        sobaldOffen(QStringLiteral("frm_ersteinrichtung"), fuellen);
        p.starten();
        QVERIFY(!p.f->startupFailed());
        QCOMPARE(schritt, 4);
        QCOMPARE(hinweise.size(), 3);
        // The first hint begins with kw_31, its placeholder filled with an empty string, and names
        // kw_22 among what is missing.
        QVERIFY2(hinweise[0].startsWith(txt("kw_31").arg(QString())) && hinweise[0].contains(txt("kw_22")),
                 qPrintable(hinweise[0]));
        QCOMPARE(hinweise[1], txt("kw_32"));
        QCOMPARE(hinweise[2], txt("kw_6").arg(10));
        const QString haupt = leer.filePath(Datenbank::HauptDatei);
        // The main file takes the chosen password and no longer opens with the shipped one;
        // neither file opens with the shipped password.
        QVERIFY(!oeffnetMit(haupt, Datenbank::Passwort));
        QVERIFY(oeffnetMit(haupt, kEigenes));
        QVERIFY(!oeffnetMit(leer.filePath(Datenbank::LokalDatei), Datenbank::Passwort));
        // The new main file grants no read access to group or others.
        QCOMPARE(QFileInfo(haupt).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        QSqlDatabase db = p.dm.Datenbank_Verbindung.db();
        // The company record holds the typed data, with the IBAN stored without spaces.
        QCOMPARE(
            TestProgrammordner::wert(
                db, QStringLiteral("select Name_FI || '|' || Strasse_FI || '|' || PLZ_FI || '|' || "
                                   "Ort_FI || '|' || UStIdNr_FI || '|' || IBAN_FI from Firmenstamm "
                                   "where Firma = 1"))
                .toString(),
            QStringLiteral("Tischlerei Huber|Hauptstraße 5|5020|Salzburg|ATU12345678|AT611904300234573201"));
        // Set-up also creates the single customer 0 and the article group "Allgemein"; the count
        // shows no other customer was added.
        QCOMPARE(
            TestProgrammordner::wert(db, QStringLiteral("select Name_KU from Kundenstamm where Kunde = 0"))
                .toString(),
            QStringLiteral("Barverkauf / Einmalkunde"));
        QCOMPARE(TestProgrammordner::wert(db, QStringLiteral("select count(*) from Kundenstamm")).toInt(), 1);
        QCOMPARE(
            TestProgrammordner::wert(db, QStringLiteral("select Name_AG from Artikelgruppen")).toString(),
            QStringLiteral("Allgemein"));
        QVERIFY(d.shown.isEmpty());
        p.beenden();

        // "Abbrechen" at a first start creates nothing and ends the start
        QTemporaryDir leer2;
        setProgrammordner(leer2.path());
        sobaldOffen(QStringLiteral("frm_ersteinrichtung"),
                    [](QWidget *w) { klick(w->findChild<QPushButton *>(QStringLiteral("btn_abbruch"))); });
        p.starten();
        QVERIFY(p.f->startupFailed());
        QVERIFY(!QFileInfo::exists(leer2.filePath(Datenbank::HauptDatei)));
        QVERIFY(!p.dm.Datenbank_Verbindung.Connected());
    }
};

QTEST_MAIN(TestKennwort)
#include "tst_kennwort.moc"
