// Start-up with the main database on the PostgreSQL test server: the window
// works on the server's rows and keeps the local file; an unreachable server
// or a wrong password stops the start with the server's own message and never
// falls back to the file. The settings group stores the choice and tests a
// connection. Skips only when TVX_PG_HOST is absent.
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sicherung.h"
#include "data/datenbankanlage.h"
#include "data/u_serverumzug.h"
#include "platform/core/clock.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "app/u_kennwortdialog.h"
#include "app/u_main.h"
#include "data/u_datenbankwahl.h"
#include "data/u_dm_datenbank.h"
#include "data/u_kennwort.h"
#include "platform/widgets/dialogs.h"
#include "platform/sql/pgsql.h"
#include "platform/sql/sqlcipherdriver.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/serverwahl.h"
#include "tests/support/testprogrammordner.h"
#include "tests/support/testserver.h"

#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest>

namespace {

struct Programm {
    TestProgrammordner ordner{TestProgrammordner::Daten::Testdaten, TestProgrammordner::Modul::NichtOeffnen};
    Tfrm_strings strings;
    Tdm_datenbank dm;
    std::unique_ptr<Tfrm_main> f;

    explicit Programm(const PgZugang &z)
    {
        frm_strings = &strings;
        setProgrammordner(ordner.ordner());
        QSettings st(FormStorage::organisation(), FormStorage::organisation());
        st.clear();
        st.setValue(QStringLiteral("Tfrm_main/cb_ersterstart_Checked"), QStringLiteral("0"));
        serverWahlSpeichern(z, st);
        st.sync();
        f = verdrahten().main;
    }
    ~Programm()
    {
        f.reset();
        KennwortAbfrage = nullptr;
        Sprache::clearRegistry();
        frm_strings = nullptr;
        setProgrammordner(QString());
    }
    void starten()
    {
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    }
};

} // namespace

class TestServerstart : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (!TestServer::vorhanden())
            QSKIP("kein PostgreSQL-Testserver (TVX_PG_HOST fehlt)");
    }

    void startAufDemServer()
    {
        ScopedScriptedDialogs dialoge;
        TestServer s;
        Programm p(s.zugang());
        s.ausDatei(p.ordner.hauptDatei());
        // the file's rows are not what the window shows: the server has one customer more
        QSqlDatabase db = s.oeffnen(QStringLiteral("start"));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO Kundenstamm (Firma, Kunde, Name_KU) VALUES (1, 77, 'Nur am Server')")));
        int fragen = 0;
        KennwortAbfrage = [&](int) {
            ++fragen;
            return TestServer::passwort();
        };
        p.starten();
        QVERIFY2(!p.f->startupFailed(), dialoge.shown.isEmpty() ? "" : qPrintable(dialoge.shown.last().text));
        QCOMPARE(fragen, 1);
        QVERIFY(isPostgres(p.dm.Datenbank_Verbindung.db()));
        QVERIFY(p.dm.Datenbank_Verbindung_Lokal.Connected());
        TKundenDaten k;
        LadeKunde(QStringLiteral("1"), QStringLiteral("77"), k);
        QVERIFY(k.Gefunden);
        QCOMPARE(k.Name_KU, QStringLiteral("Nur am Server"));
        // the settings tab shows the choice
        QVERIFY(p.f->rb_datenbank_server->isChecked());
        QCOMPARE(p.f->ed_db_port->value(), s.zugang().port);
        QCOMPARE(p.f->ed_db_name->text(), s.zugang().datenbank);

        // "Verbindung testen": the password asked again, the result shown
        p.f->pc_main->setCurrentWidget(p.f->ts_einstellungen);
        QTest::mouseClick(p.f->btn_verbindungtesten, Qt::LeftButton);
        QCOMPARE(fragen, 2);
        QVERIFY2(p.f->lbl_verbindung->text().startsWith(txt("kw_58").section(QLatin1Char('%'), 0, 0)),
                 qPrintable(p.f->lbl_verbindung->text()));
        if (auto *scroll = p.f->ts_einstellungen->findChild<QScrollArea *>())
            scroll->ensureWidgetVisible(p.f->lbl_verbindung);
        if (qEnvironmentVariableIsSet("TVX_BILDER"))
            p.f->grab().save(qEnvironmentVariable("TVX_BILDER")
                             + QStringLiteral("/einstellungen_server.png"));
        // a wrong port: the server's own answer
        p.f->ed_db_port->setValue(1);
        QTest::mouseClick(p.f->btn_verbindungtesten, Qt::LeftButton);
        QVERIFY2(p.f->lbl_verbindung->text().contains(QStringLiteral(":1 ")),
                 qPrintable(p.f->lbl_verbindung->text()));

        // the weekday backup is a pg_dump archive under the usual name; it restores
        Tagessicherung();
        const QDir tag(p.ordner.pfad(QStringLiteral("Sicherungen/") + Wochentagsordner(Clock::today())));
        const QStringList sicherungen = tag.entryList({QStringLiteral("Torvanex*.mdb")}, QDir::Files);
        QCOMPARE(sicherungen.size(), 1);
        QFile archiv(tag.filePath(sicherungen.first()));
        QVERIFY(archiv.open(QIODevice::ReadOnly));
        QCOMPARE(archiv.read(5), QByteArray("PGDMP"));
        archiv.close();
        {
            TestServer zurueck;
            QProcess r;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PGPASSWORD"), TestServer::passwort());
            r.setProcessEnvironment(env);
            const PgZugang z = zurueck.zugang();
            r.start(qEnvironmentVariable("TVX_PG_BIN") + QStringLiteral("/pg_restore"),
                    {QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"), QStringLiteral("-h"),
                     z.host, QStringLiteral("-p"), QString::number(z.port), QStringLiteral("-U"), z.benutzer,
                     QStringLiteral("-d"), z.datenbank, archiv.fileName()});
            QVERIFY(r.waitForFinished(120000));
            QVERIFY2(r.exitCode() == 0, r.readAllStandardError().constData());
            QSqlDatabase b = zurueck.oeffnen(QStringLiteral("zurueck"));
            for (const QString &t : Datenbank::Tabellen(db)) {
                const auto x = Datenbank::TabelleZaehlen(db, t), y = Datenbank::TabelleZaehlen(b, t);
                QCOMPARE(y.zeilen, x.zeilen);
                QVERIFY2(x.pruefsumme == y.pruefsumme, qPrintable(t));
            }
        }

        // choosing the file is stored for the next start
        // on the indicator: a radio button takes clicks on its circle and text only
        QTest::mouseClick(p.f->rb_datenbank_datei, Qt::LeftButton, {},
                          QPoint(8, p.f->rb_datenbank_datei->height() / 2));
        QVERIFY(!TDatenbankWahl::laden().istServer());
        p.f->close();
    }

    // The capture file stays the workstation's: on the user's own password (from
    // the time the books were in the local file) it is asked for after the
    // server's, and a password change re-keys it alone; a missing one is made.
    void lokaleErfassungsdatei_data()
    {
        QTest::addColumn<bool>("eigenes");
        QTest::newRow("eigenes Kennwort") << true;
        QTest::newRow("Datei fehlt") << false;
    }
    void lokaleErfassungsdatei()
    {
        QFETCH(bool, eigenes);
        const QString lokalKennwort = QStringLiteral("Werkstatt-Kennwort 7");
        ScopedScriptedDialogs dialoge;
        TestServer s;
        Programm p(s.zugang());
        s.ausDatei(p.ordner.hauptDatei());
        const QString lokal = p.ordner.lokalDatei();
        if (eigenes) {
            {
                QSqlDatabase db = openSqlCipher(QStringLiteral("umschluesseln"), lokal, Datenbank::Passwort);
                QVERIFY(qobject_cast<SqlCipherDriver *>(db.driver())->rekey(lokalKennwort));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("umschluesseln"));
        } else {
            QVERIFY(QFile::remove(lokal));
        }
        // the server's password first, then a wrong and the right one for the file
        QStringList antworten{TestServer::passwort(), QStringLiteral("falsches Kennwort"), lokalKennwort};
        int fragen = 0;
        KennwortAbfrage = [&](int) { return fragen < antworten.size() ? antworten[fragen++] : QString(); };
        p.starten();
        QVERIFY2(!p.f->startupFailed(), dialoge.shown.isEmpty() ? "" : qPrintable(dialoge.shown.last().text));
        QCOMPARE(fragen, eigenes ? 3 : 1);
        QVERIFY(isPostgres(p.dm.Datenbank_Verbindung.db()));
        QVERIFY(p.dm.Datenbank_Verbindung_Lokal.Connected());
        QVERIFY(Kennwort::passt(lokal, eigenes ? lokalKennwort : Datenbank::Passwort));
        QCOMPARE(NeueIdLokal(), 1); // the capture file works

        // a new password: the capture file alone, the server stays as it is
        const QString neu = QStringLiteral("Neues Werkstattkennwort");
        Kennwort::aendern(p.dm.Datenbank_Verbindung, p.dm.Datenbank_Verbindung_Lokal, neu);
        QVERIFY(Kennwort::passt(lokal, neu));
        QCOMPARE(Kennwort::aktuell(), neu);
        TKundenDaten k;
        LadeKunde(QStringLiteral("1"), QStringLiteral("1"), k);
        QVERIFY(k.Gefunden);
        p.f->close();

        // no password in the settings
        QDirIterator it(p.ordner.pfad(QStringLiteral(".einstellungen")), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray inhalt = f.readAll();
            for (const QString &k : {lokalKennwort, neu, TestServer::passwort()})
                QVERIFY2(!inhalt.contains(k.toUtf8()), qPrintable(f.fileName()));
        }
        Kennwort::setAktuell(Datenbank::Passwort);
    }

    void serverNichtErreichbarOderFalschesKennwort_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("kennwort");
        QTest::addColumn<QString>("ursache");
        QTest::newRow("kein Server") << 1 << TestServer::passwort() << QStringLiteral("refused");
        QTest::newRow("falsches Kennwort")
            << 0 << QStringLiteral("falsch") << QStringLiteral("password authentication failed");
    }
    void serverNichtErreichbarOderFalschesKennwort()
    {
        QFETCH(int, port);
        QFETCH(QString, kennwort);
        QFETCH(QString, ursache);
        ScopedScriptedDialogs dialoge;
        TestServer s;
        PgZugang z = s.zugang();
        if (port)
            z.port = port;
        Programm p(z);
        int fragen = 0;
        KennwortAbfrage = [&](int) {
            ++fragen;
            return kennwort;
        };
        p.starten();
        QVERIFY(p.f->startupFailed());
        QCOMPARE(fragen, 3);
        QVERIFY(dialoge.shown.size() >= 2);
        QCOMPARE(dialoge.shown[0].text, txt("sm_7"));
        const QString meldung = dialoge.shown[1].text;
        QVERIFY2(meldung.contains(QStringLiteral("%1:%2").arg(z.host).arg(z.port)), qPrintable(meldung));
        QVERIFY2(meldung.contains(ursache), qPrintable(meldung));
        QVERIFY(!meldung.contains(TestServer::passwort()));
        // no fallback to the file beside it
        QVERIFY(!p.dm.Datenbank_Verbindung.Connected());
        QVERIFY(!p.dm.Datenbank_Verbindung_Lokal.Connected());
        p.f->close();
    }
};

QTEST_MAIN(TestServerstart)
#include "tst_serverstart.moc"
