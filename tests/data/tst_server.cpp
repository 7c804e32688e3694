// The main database on a PostgreSQL server: schema, text rules, the summary
// kept by the server's trigger, numbering with several workstations at once,
// a workstation killed while issuing, and moving the data there and back.
// Needs the test server of tools/setup.sh; skips only when TVX_PG_HOST is
// absent.
#include "data/datenbankanlage.h"
#include "data/u_dm_datenbank.h"
#include "data/u_rechnungsuebersicht.h"
#include "data/u_serverumzug.h"
#include "platform/core/errors.h"
#include "platform/dataset/dataset.h"
#include "platform/sql/pgsql.h"
#include "platform/sql/sqlutil.h"
#include "tests/support/testprogrammordner.h"
#include "tests/support/testserver.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Forwards the connection, statement and named parameters unchanged to TestProgrammordner::wert,
// so the checks below can read one value in a short call; with no map given, the statement runs
// without parameters.
QVariant wert(const QSqlDatabase &db, const QString &sql, const QVariantMap &p = {})
{
    return TestProgrammordner::wert(db, sql, p);
}

// Statements the server cannot prepare (DDL), and those without parameters.
void direkt(const QSqlDatabase &db, const QString &sql)
{
    // Runs on a fresh query object, so no bound values from earlier statements carry over.
    QSqlQuery q(db);
    execQuery(q, sql);
    // finish() releases the active result, so the connection is not kept busy by a statement whose
    // rows nobody reads.
    q.finish();
}

// The summary as the grouping over the positions gives it, beside the one the
// trigger keeps: equal count and checksum.
void uebersichtPruefen(QSqlDatabase db)
{
    // Dropping first lets the check run several times on one connection, as uebersichtDurchTrigger
    // does after each change.
    direkt(db, QStringLiteral("DROP TABLE IF EXISTS soll"));
    // WHERE false copies only the columns of Rechnungsuebersicht, so the fill statement's column
    // list fits the empty temp table exactly.
    direkt(db, QStringLiteral("CREATE TEMP TABLE soll AS SELECT * FROM Rechnungsuebersicht WHERE false"));
    QString fuellen = Datenbank::UebersichtFuellenSql();
    // Redirects the fill statement from the live summary into soll. The target text must match
    // exactly, because replace changes nothing when it finds no match.
    fuellen.replace(QStringLiteral("INSERT INTO Rechnungsuebersicht"), QStringLiteral("INSERT INTO soll"));
    execSql(db, fuellen);
    // The grouping result (soll) and the trigger-kept table (ist) are each reduced to a row count
    // and a checksum, and both must agree.
    const auto soll = Datenbank::TabelleZaehlen(db, QStringLiteral("soll"));
    const auto ist = Datenbank::TabelleZaehlen(db, QStringLiteral("Rechnungsuebersicht"));
    QCOMPARE(ist.zeilen, soll.zeilen);
    QCOMPARE(ist.pruefsumme, soll.pruefsumme);
}

// Path of the numbering worker, built in at compile time through TVX_SERVERARBEITER.
QString arbeiter() { return QStringLiteral(TVX_SERVERARBEITER); }

// Two workstations edit customer 1 at once, each on its own connection.
void keineVerlorenenAenderungen(QSqlDatabase a, QSqlDatabase b)
{
    // Builds a dataset on the given connection over the single row of customer 1, keyed on Firma
    // and Kunde. The unique_ptr frees it even when a failing QCOMPARE returns early from the
    // function.
    auto oeffnen = [](QSqlDatabase db) {
        auto *d = new Dataset(db);
        d->setSql(QStringLiteral("select * from Kundenstamm where Firma = 1 and Kunde = 1"));
        d->setKeyFields({QStringLiteral("Firma"), QStringLiteral("Kunde")});
        d->open();
        return std::unique_ptr<Dataset>(d);
    };
    // Both datasets are opened before either edits, so both hold the same original values.
    auto erster = oeffnen(a), zweiter = oeffnen(b);
    erster->edit();
    erster->setValue(QStringLiteral("Name_KU"), QStringLiteral("Erster Platz"));
    erster->setValue(QStringLiteral("Ort"), QStringLiteral("Salzburg"));
    erster->post();
    // the second changes the same column from what it read: refused, the typing kept
    zweiter->edit();
    zweiter->setValue(QStringLiteral("Name_KU"), QStringLiteral("Zweiter Platz"));
    // Name_KU was changed on connection a after b read it, so b's post must throw EUpdateConflict.
    QVERIFY_THROWS_EXCEPTION(EUpdateConflict, zweiter->post());
    // After the refusal the dataset stays in Edit and keeps the typed value, so the user can
    // decide what to do with it.
    QCOMPARE(zweiter->state(), Dataset::State::Edit);
    QCOMPARE(zweiter->value(QStringLiteral("Name_KU")).toString(), QStringLiteral("Zweiter Platz"));
    // Read on connection a to confirm that the stored name is still the first workstation's.
    QCOMPARE(
        wert(a, QStringLiteral("select Name_KU from Kundenstamm where Firma = 1 and Kunde = 1")).toString(),
        QStringLiteral("Erster Platz"));
    zweiter->cancel();
    // a column the other did not touch is written, and his change stays
    zweiter->edit();
    // PLZ was not touched by the first workstation, so this post must go through even though b's
    // copy of Name_KU and Ort predates a's write.
    zweiter->setValue(QStringLiteral("PLZ"), QStringLiteral("5020"));
    zweiter->post();
    // One concatenated value checks all three columns at once; it shows that b's post did not
    // write back the Name_KU and Ort it had read.
    QCOMPARE(
        wert(a,
             QStringLiteral(
                 "select Name_KU || '/' || Ort || '/' || PLZ from Kundenstamm where Firma = 1 and Kunde = 1"))
            .toString(),
        QStringLiteral("Erster Platz/Salzburg/5020"));
}

// A workstation running the whole program in a process of its own
// (tvx_platzarbeiter); befehl() sends one command and returns its answer.
class Arbeitsplatz {
public:
    // Starts the worker with the offscreen platform, so its windows run without a display. The
    // constructor does not wait; the first antwort() waits for "bereit" instead.
    Arbeitsplatz(const QString &art, const QString &ziel)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_p.setProcessEnvironment(env);
        m_p.start(QStringLiteral(TVX_PLATZARBEITER), {art, ziel});
    }
    // Sends "ende" and closes standard input, so the worker's read loop ends either way. If it has
    // not exited after 30 s, it is killed.
    ~Arbeitsplatz()
    {
        m_p.write("ende\n");
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(30000))
            m_p.kill();
    }
    // Waits for one complete line, under a single 180 s deadline for the whole answer rather than
    // one per read. On timeout it returns "keine Antwort: " plus the worker's stderr, so the
    // caller's comparison fails and shows the reason.
    QString antwort()
    {
        QDeadlineTimer frist(180000);
        // waitForReadyRead can return with only part of a line, so the loop goes on until
        // canReadLine() reports a full one.
        while (!m_p.canReadLine())
            if (!m_p.waitForReadyRead(int(frist.remainingTime())))
                return QStringLiteral("keine Antwort: ") + QString::fromUtf8(m_p.readAllStandardError());
        return QString::fromUtf8(m_p.readLine()).trimmed();
    }
    // Sends without waiting, so kette can be started on both workstations before either answer is
    // read.
    void senden(const QString &befehl) { m_p.write(befehl.toUtf8() + '\n'); }
    // One request and its answer; each command gets exactly one line back.
    QString befehl(const QString &b)
    {
        senden(b);
        return antwort();
    }

private:
    // The worker process, owned by this object; its lifetime ends in the destructor.
    QProcess m_p;
};

// Every write that landed was made over the value it had read: from the start
// value the writes form one chain ending at the stored value. A write over a
// value another had already replaced would fork it.
void ketteLueckenlos(const QString &start, const QStringList &gelandet, const QString &ende)
{
    // Maps each value a write read to the value it wrote. Values come from distinct prefixes and
    // counters (A-0…A-11, B-0…B-11), so each value identifies one write.
    QHash<QString, QString> naechster;
    for (const QString &g : gelandet) {
        // Splits at the first '>': text before it is the value read, text after it the value
        // written.
        const QString von = g.section(QLatin1Char('>'), 0, 0), nach = g.section(QLatin1Char('>'), 1);
        // Two landed writes that read the same value mean one silently replaced the other's
        // change, so this fails.
        QVERIFY2(!naechster.contains(von),
                 qPrintable(QStringLiteral("zweimal über \"%1\" geschrieben").arg(von)));
        naechster.insert(von, nach);
    }
    QString wert = start;
    // Walks exactly one step per landed write. Example: start "Zweiter Platz" with writes "Zweiter
    // Platz>A-0", "A-0>B-0" and "B-0>A-1" walks to A-1, which must be the stored value. A missing
    // link stops the walk early.
    for (qsizetype i = 0; i < gelandet.size(); ++i) {
        QVERIFY2(naechster.contains(wert), qPrintable(QStringLiteral("Kette bricht bei \"%1\"").arg(wert)));
        wert = naechster.value(wert);
    }
    // The end of the chain must be what the database holds now.
    QCOMPARE(wert, ende);
}

// Two workstations on the same records: markers in the overview, a customer,
// an article and the company data, edited through the program's windows.
// gleichzeitig: also both writing over and over at the same time.
void zweiArbeitsplaetze(const QString &art, const QString &ziel, const QSqlDatabase &db, bool gleichzeitig)
{
    // Both workers start before either is awaited, so their slow program starts overlap.
    Arbeitsplatz a(art, ziel), b(art, ziel);
    QCOMPARE(a.antwort(), QStringLiteral("bereit"));
    QCOMPARE(b.antwort(), QStringLiteral("bereit"));
    const QString ok = QStringLiteral("ok"), konflikt = QStringLiteral("konflikt");
    // Minimum and maximum of the marker over invoice 3's positions; "1/1" means every position
    // carries 1.
    auto marker = [&] {
        return wert(db, QStringLiteral("select min(Farbmarkierung) || '/' || max(Farbmarkierung) from "
                                       "Artikelpositionen where Firma = 1 and Rechnung_nr = 3"))
            .toString();
    };

    // markers: both lists read, then both double-click a different marker
    QCOMPARE(a.befehl(QStringLiteral("uebersicht")), ok);
    // Both lists are read before anyone writes, so b's list still shows the old marker.
    QCOMPARE(b.befehl(QStringLiteral("uebersicht")), ok);
    QCOMPARE(a.befehl(QStringLiteral("marker 3 1")), ok);
    // b's list holds the value from before a's change, so b's double-click is refused.
    QCOMPARE(b.befehl(QStringLiteral("marker 3 2")), konflikt);
    QCOMPARE(marker(), QStringLiteral("1/1"));
    // After the refusal, b's line shows a's marker, so b now sets 2 over a value it has seen.
    QCOMPARE(b.befehl(QStringLiteral("zeile 3")), QStringLiteral("ok 1")); // the other's marker shows
    QCOMPARE(b.befehl(QStringLiteral("marker 3 2")), ok);                  // set over it knowingly
    QCOMPARE(marker(), QStringLiteral("2/2"));
    // a still shows 1 while 2 is stored. Setting the value that is already stored overwrites no
    // one's change and is accepted.
    QCOMPARE(a.befehl(QStringLiteral("marker 3 2")), ok); // the same marker meanwhile: nothing lost
    QCOMPARE(a.befehl(QStringLiteral("marker 3 4")), ok);
    // b last saw 2, but a has since stored 4, so b's 0 is refused.
    QCOMPARE(b.befehl(QStringLiteral("marker 3 0")), konflikt);
    QCOMPARE(marker(), QStringLiteral("4/4"));
    // The summary is compared only on PostgreSQL, where the trigger maintains it; the file run
    // skips this check.
    if (isPostgres(db))
        uebersichtPruefen(db);

    // Per case: the window, the record number passed to oeffnen (empty for the company tab), the
    // object name of the line edit, and the query that reads the stored value.
    const struct {
        const char *fenster, *nummer, *feld, *lesen;
    } faelle[] = {
        {"kunde", "1", "ed_name_ku", "select Name_KU from Kundenstamm where Firma = 1 and Kunde = 1"},
        {"artikel", "ANF", "ed_name_ar", "select Name_AR from Artikelstamm where Artikel = 'ANF'"},
        {"firma", "", "DBEdit3", "select Name_FI from Firmenstamm where Firma = 1"},
    };
    for (const auto &f : faelle) {
        const QString fenster = QLatin1String(f.fenster), feld = QLatin1String(f.feld);
        const QString oeffnen = QStringLiteral("oeffnen %1 %2").arg(fenster, QLatin1String(f.nummer));
        // Reads on the test's own connection, apart from both workstations.
        auto gespeichert = [&] { return wert(db, QLatin1String(f.lesen)).toString(); };
        QCOMPARE(a.befehl(oeffnen), ok);
        QCOMPARE(b.befehl(oeffnen), ok);
        QCOMPARE(a.befehl(QStringLiteral("tippen %1 %2 Erster Platz").arg(fenster, feld)), ok);
        QCOMPARE(a.befehl(QStringLiteral("speichern ") + fenster), ok);
        QCOMPARE(gespeichert(), QStringLiteral("Erster Platz"));
        // the second read the old value: refused, told, the typing kept
        QCOMPARE(b.befehl(QStringLiteral("tippen %1 %2 Zweiter Platz").arg(fenster, feld)), ok);
        QCOMPARE(b.befehl(QStringLiteral("speichern ") + fenster), konflikt);
        // The answer of "wert": the field's text, then the dataset state; Edit shows the typing is
        // still pending.
        const QString getippt = QStringLiteral("ok Zweiter Platz|Edit");
        QCOMPARE(b.befehl(QStringLiteral("wert %1 %2").arg(fenster, feld)), getippt);
        QCOMPARE(gespeichert(), QStringLiteral("Erster Platz"));
        // the first writes again meanwhile: the next save (closing the window,
        // leaving the company tab) is refused again, still keeping the typing
        if (fenster == QLatin1String("firma"))
            QCOMPARE(a.befehl(oeffnen), ok);
        QCOMPARE(a.befehl(QStringLiteral("tippen %1 %2 Dritter Platz").arg(fenster, feld)), ok);
        QCOMPARE(a.befehl(QStringLiteral("speichern ") + fenster), ok);
        // b's next save comes from closing the window, or for the company from leaving its tab
        // again. a has written meanwhile, so it must be refused again.
        QCOMPARE(b.befehl((fenster == QLatin1String("firma") ? QStringLiteral("speichern ")
                                                             : QStringLiteral("schliessen "))
                          + fenster),
                 konflikt);
        QCOMPARE(b.befehl(QStringLiteral("wert %1 %2").arg(fenster, feld)), getippt);
        QCOMPARE(gespeichert(), QStringLiteral("Dritter Platz"));
        // saved again after the message: written knowingly
        QCOMPARE(b.befehl(QStringLiteral("speichern ") + fenster), ok);
        QCOMPARE(gespeichert(), QStringLiteral("Zweiter Platz"));

        // Both workstations reopen the same record, then run kette without waiting for each other,
        // so their 12 saves each race.
        if (gleichzeitig) {
            QCOMPARE(a.befehl(oeffnen), ok);
            QCOMPARE(b.befehl(oeffnen), ok);
            const QString start = gespeichert();
            a.senden(QStringLiteral("kette %1 %2 A 12").arg(fenster, feld));
            b.senden(QStringLiteral("kette %1 %2 B 12").arg(fenster, feld));
            QStringList gelandet;
            int konflikte = 0;
            for (Arbeitsplatz *p : {&a, &b}) {
                // An answer looks like "ok 2|x>A-0|A-0>A-1": after "ok ", the first part is the
                // number refused and the rest are landed writes. With nothing landed it is just
                // "ok 12|", and SkipEmptyParts drops the empty tail.
                const QString aw = p->antwort();
                QVERIFY2(aw.startsWith(QLatin1String("ok ")), qPrintable(aw));
                const QStringList teile = aw.mid(3).split(QLatin1Char('|'), Qt::SkipEmptyParts);
                konflikte += teile.value(0).toInt();
                gelandet << teile.mid(1);
            }
            // Each of the 24 attempts (12 per workstation) either landed or was refused.
            QCOMPARE(gelandet.size() + konflikte, 24);
            qInfo("%s: %d written, %d refused", f.fenster, int(gelandet.size()), konflikte);
            ketteLueckenlos(start, gelandet, gespeichert());
            // A failing QVERIFY inside ketteLueckenlos only returns from that helper, so the test
            // stops here explicitly.
            if (QTest::currentTestFailed())
                return;
        }
        // The company is a tab of the main window, so only the master-data windows get closed.
        if (fenster != QLatin1String("firma")) {
            QCOMPARE(a.befehl(QStringLiteral("schliessen ") + fenster), ok);
            QCOMPARE(b.befehl(QStringLiteral("schliessen ") + fenster), ok);
        }
    }
}

} // namespace

// QtTest runs the private slots in declaration order and calls init() before each one.
class TestServerDb : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Slots named "datei…" work only on the file and run without a server; all others are
        // skipped when TestServer::vorhanden() is false.
        if (!QString::fromLatin1(QTest::currentTestFunction()).startsWith(QLatin1String("datei"))
            && !TestServer::vorhanden())
            QSKIP("kein PostgreSQL-Testserver (TVX_PG_HOST fehlt)");
    }

    // every table and column of the file, text rules as on the file
    void schemaUndTextregeln()
    {
        // Each server test copies the main file of fresh test data into a new server database with
        // ausDatei before opening it.
        TestProgrammordner p(TestProgrammordner::Daten::Testdaten, TestProgrammordner::Modul::NichtOeffnen);
        TestServer s;
        s.ausDatei(p.hauptDatei());
        QSqlDatabase db = s.oeffnen(QStringLiteral("schema"));
        QSqlDatabase datei =
            openSqlCipher(QStringLiteral("schema_datei"), p.hauptDatei(), Datenbank::Passwort);
        // For each table of the file, the server record must be non-empty, since an unknown table
        // gives an empty record, and must contain every column of the file. Extra server columns
        // are not checked.
        for (const QString &t : Datenbank::Tabellen(datei)) {
            const QSqlRecord a = datei.record(t), b = db.record(t);
            QVERIFY2(b.count() > 0, qPrintable(t));
            for (int i = 0; i < a.count(); ++i)
                QVERIFY2(b.contains(a.fieldName(i)), qPrintable(t + QLatin1Char('.') + a.fieldName(i)));
        }
        // Closed and removed so the connection name is free again for later slots.
        datei.close();
        QSqlDatabase::removeDatabase(QStringLiteral("schema_datei"));

        // Rows with umlauts at keys 900 and 901; the Kunde >= 900 filter keeps the existing test
        // data out of the counts.
        execSql(db, QStringLiteral(
                        "INSERT INTO Kundenstamm (Firma, Kunde, Name_KU) VALUES (1, 900, 'Jörg Müller'), "
                        "(1, 901, 'ÄRGER GmbH')"));
        const struct {
            const char *bedingung;
            int treffer;
        } faelle[] = {
            {"Name_KU = 'JÖRG MÜLLER'", 1}, // case ignored, umlauts included
            {"Name_KU like 'jörg m%'", 1},        {"Name_KU like '%müller'", 1},
            {"Name_KU like 'ärger%'", 1},         {"Name_KU like 'Jorg%'", 0}, // an umlaut is no plain vowel
            {"upper(Name_KU) = 'ÄRGER GMBH'", 1},
        };
        // Each condition is spliced into the count statement, and its text is the failure message.
        for (const auto &f : faelle)
            QVERIFY2(wert(db, QStringLiteral("select count(*) from Kundenstamm where Kunde >= 900 and %1")
                                  .arg(QString::fromUtf8(f.bedingung)))
                             .toInt()
                         == f.treffer,
                     f.bedingung);
        // lengths are enforced by the server as by the file
        QVERIFY_THROWS_EXCEPTION(
            EDatabaseError,
            execSql(db, QStringLiteral("INSERT INTO Artikelstamm (Artikel) VALUES ('1234567890123456')")));
        // date-times keep their wall-clock value
        const QDateTime t(QDate(2024, 3, 31), QTime(2, 30, 0)); // near a clock change
        // Written through a bound parameter and read back, the value must compare equal, with no
        // shift.
        const QDateTime s2(QDate(2024, 10, 27), QTime(23, 59, 59));
        execSql(
            db, QStringLiteral("INSERT INTO Protokoll (DatumZeit, Aufzeichnung) VALUES (:a, 'a'), (:b, 'b')"),
            {{QStringLiteral("a"), QDateTime(QDate(2024, 6, 14), QTime(10, 30))}, {QStringLiteral("b"), s2}});
        QCOMPARE(
            wert(db, QStringLiteral("select DatumZeit from Protokoll where Aufzeichnung = 'b'")).toDateTime(),
            s2);
        // Expects the two rows just inserted: a equals the bound value and passes >=, and b is
        // later.
        QCOMPARE(wert(db, QStringLiteral("select count(*) from Protokoll where DatumZeit >= :t"),
                      {{QStringLiteral("t"), QDateTime(QDate(2024, 6, 14), QTime(10, 30))}})
                     .toInt(),
                 2);
        Q_UNUSED(t);
    }

    // the server's trigger keeps the summary as the grouping gives it
    void uebersichtDurchTrigger()
    {
        TestProgrammordner p(TestProgrammordner::Daten::Testdaten, TestProgrammordner::Modul::NichtOeffnen);
        TestServer s;
        s.ausDatei(p.hauptDatei());
        QSqlDatabase db = s.oeffnen(QStringLiteral("uebersicht"));
        uebersichtPruefen(db);
        // A non-empty summary makes the comparison above meaningful, since two empty tables would
        // also agree.
        QVERIFY(wert(db, QStringLiteral("select count(*) from Rechnungsuebersicht")).toInt() > 0);
        // markers, a changed amount, a position gone, a cancelled one, new rows
        execSql(db, QStringLiteral("update Artikelpositionen set Farbmarkierung = 2, Hinweis = 'bezahlt' "
                                   "where Rechnung_nr = 3 and Periode_re = 20120101"));
        // After each kind of change, the trigger-kept summary must again match the grouping.
        uebersichtPruefen(db);
        execSql(db,
                QStringLiteral(
                    "update Artikelpositionen set Rechnungsbetrag = Rechnungsbetrag + 1 "
                    "where ID_Artikelpositionen = (select min(ID_Artikelpositionen) from Artikelpositionen "
                    "where Rechnung_nr = 5)"));
        uebersichtPruefen(db);
        execSql(db,
                QStringLiteral(
                    "delete from Artikelpositionen where ID_Artikelpositionen in "
                    "(select ID_Artikelpositionen from Artikelpositionen where Rechnung_nr = 2 limit 1)"));
        uebersichtPruefen(db);
        execSql(db, QStringLiteral("update Artikelpositionen set Status = 10 where Rechnung_nr = 6"));
        uebersichtPruefen(db);
        execSql(db, QStringLiteral("update Artikelpositionen set Hinweis = upper(Hinweis)")); // case only
        uebersichtPruefen(db);
        // With every position gone, the summary must be empty too.
        execSql(db, QStringLiteral("delete from Artikelpositionen"));
        QCOMPARE(wert(db, QStringLiteral("select count(*) from Rechnungsuebersicht")).toInt(), 0);
        // the overview's statement runs on the server
        QSqlQuery q = prepareQuery(db, Datenbank::UebersichtSql(db, true));
        q.bindValue(QStringLiteral(":pfirma"), 1);
        q.bindValue(QStringLiteral(":pdatum"), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        execQuery(q);
    }

    // four workstations issue 50 invoices each into one company and period
    void nummernMitVierArbeitsplaetzen()
    {
        // Small data set, so the numbers issued in the period start from an empty range.
        TestProgrammordner p(TestProgrammordner::Daten::Klein, TestProgrammordner::Modul::NichtOeffnen);
        TestServer s;
        s.ausDatei(p.hauptDatei());
        QList<QProcess *> prozesse;
        // Four workers are started before any is awaited, so they issue numbers at the same time,
        // 50 each.
        for (int i = 0; i < 4; ++i) {
            auto *pr = new QProcess(this);
            pr->start(arbeiter(), {s.zugang().datenbank, QStringLiteral("50")});
            prozesse << pr;
        }
        QSet<int> alle;
        // Each must exit with code 0 within 300 s and print "fertig" followed by its 50 numbers,
        // 51 words in all. The set catches a number issued twice across processes.
        for (QProcess *pr : std::as_const(prozesse)) {
            QVERIFY(pr->waitForFinished(300000));
            const QString aus = QString::fromUtf8(pr->readAllStandardOutput());
            QVERIFY2(pr->exitCode() == 0, qPrintable(QString::fromUtf8(pr->readAllStandardError())));
            const QStringList teile = aus.trimmed().split(QLatin1Char(' '));
            QCOMPARE(teile.value(0), QStringLiteral("fertig"));
            QCOMPARE(teile.size(), 51);
            for (const QString &n : teile.mid(1)) {
                QVERIFY2(!alle.contains(n.toInt()), qPrintable(QStringLiteral("Nummer %1 doppelt").arg(n)));
                alle.insert(n.toInt());
            }
            delete pr;
        }
        QSqlDatabase db = s.oeffnen(QStringLiteral("nummern"));
        // 200 distinct numbers with minimum 1 and maximum 200 means exactly 1 to 200, with no gap.
        QCOMPARE(alle.size(), 200);
        QCOMPARE(wert(db, QStringLiteral(
                              "select min(Rechnung_nr) from Artikelpositionen where Periode_re = 20240101"))
                     .toInt(),
                 1);
        QCOMPARE(wert(db, QStringLiteral(
                              "select max(Rechnung_nr) from Artikelpositionen where Periode_re = 20240101"))
                     .toInt(),
                 200);
        QCOMPARE(
            wert(db,
                 QStringLiteral(
                     "select count(distinct Rechnung_nr) from Artikelpositionen where Periode_re = 20240101"))
                .toInt(),
            200);
        // every invoice complete, every key once
        QCOMPARE(
            wert(db, QStringLiteral("select count(*) from (select Rechnung_nr from Artikelpositionen where "
                                    "Periode_re = 20240101 group by Rechnung_nr having count(*) <> 3 or "
                                    "count(distinct Position_X) <> 3) x"))
                .toInt(),
            0);
        // A count above its distinct count would mean an ID_Artikelpositionen was handed out
        // twice.
        QCOMPARE(
            wert(db, QStringLiteral(
                         "select count(*) - count(distinct ID_Artikelpositionen) from Artikelpositionen"))
                .toInt(),
            0);
        // Concurrent inserts must also leave the summary matching the grouping.
        uebersichtPruefen(db);
    }

    // kill -9 inside the transaction: no partial invoice, no lock left behind
    void abgeschossenerArbeitsplatz()
    {
        TestProgrammordner p(TestProgrammordner::Daten::Klein, TestProgrammordner::Modul::NichtOeffnen);
        TestServer s;
        s.ausDatei(p.hauptDatei());
        QProcess vorher;
        // Two invoices are issued first, so the next number is 3.
        vorher.start(arbeiter(), {s.zugang().datenbank, QStringLiteral("2")});
        QVERIFY(vorher.waitForFinished(60000) && vorher.exitCode() == 0);

        QProcess haengt;
        // With "haengen", the worker reports the number it has locked ("gesperrt 3") and then
        // waits inside its transaction.
        haengt.start(arbeiter(), {s.zugang().datenbank, QStringLiteral("1"), QStringLiteral("haengen")});
        QVERIFY(haengt.waitForReadyRead(60000));
        QCOMPARE(QString::fromUtf8(haengt.readLine()).trimmed(), QStringLiteral("gesperrt 3"));
        // a second workstation waits for the number meanwhile
        QProcess wartet;
        wartet.start(arbeiter(), {s.zugang().datenbank, QStringLiteral("1")});
        QVERIFY(wartet.waitForStarted());
        // The second worker must still be running after 1.5 s: it is blocked behind the held
        // number.
        QVERIFY(!wartet.waitForFinished(1500));
        haengt.kill(); // SIGKILL
        QVERIFY(haengt.waitForFinished(10000));
        // the server notices the lost connection and ends its transaction
        QVERIFY(wartet.waitForFinished(60000));
        QCOMPARE(wartet.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(wartet.readAllStandardOutput()).trimmed(), QStringLiteral("fertig 3"));

        QSqlDatabase db = s.oeffnen(QStringLiteral("kill"));
        // Three invoices of three positions each: the two from before plus the waiting worker's.
        // Nothing of the killed one remains.
        QCOMPARE(
            wert(db, QStringLiteral("select count(*) from Artikelpositionen where Periode_re = 20240101"))
                .toInt(),
            9);
        // No advisory lock may remain held by any session.
        QCOMPARE(
            wert(db, QStringLiteral("select count(*) from pg_locks where locktype = 'advisory'")).toInt(), 0);
        uebersichtPruefen(db);
    }

    // file -> server -> file: every row back; a non-empty target is refused
    void umzugHinUndZurueck()
    {
        TestProgrammordner p(TestProgrammordner::Daten::Testdaten, TestProgrammordner::Modul::NichtOeffnen);
        TestServer s;
        // The conversion tool is found under the build directory named by TVX_BINARY_DIR.
        const QString tool = qEnvironmentVariable("TVX_BINARY_DIR") + QStringLiteral("/tools/tvx-datenbank");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With PGPASSWORD removed, the tool cannot take the password from the environment and must
        // read it from standard input.
        env.remove(QStringLiteral("PGPASSWORD"));
        // Runs the tool, writes the password and a newline, closes input, and waits up to 120 s.
        // It returns the exit code and, if asked, stdout followed by stderr.
        auto lauf = [&](const QStringList &args, QString *aus = nullptr) {
            QProcess pr;
            pr.setProcessEnvironment(env);
            pr.start(tool, args);
            pr.waitForStarted();
            // the password comes on standard input, never as an argument
            pr.write(TestServer::passwort().toUtf8() + '\n');
            pr.closeWriteChannel();
            pr.waitForFinished(120000);
            if (aus)
                *aus = QString::fromUtf8(pr.readAllStandardOutput() + pr.readAllStandardError());
            return pr.exitCode();
        };
        QString aus;
        // The first move must succeed and report the row count of artikelpositionen.
        QVERIFY2(lauf({QStringLiteral("--ordner"), p.ordner(), QStringLiteral("--nach-postgres"), s.angabe()},
                      &aus)
                     == 0,
                 qPrintable(aus));
        QVERIFY2(aus.contains(QStringLiteral("artikelpositionen: 38 Zeilen")), qPrintable(aus));
        // The same target now holds data, so a second move must fail and say so.
        QVERIFY(lauf({QStringLiteral("--ordner"), p.ordner(), QStringLiteral("--nach-postgres"), s.angabe()},
                     &aus)
                != 0);
        QVERIFY2(aus.contains(QStringLiteral("nicht leer")), qPrintable(aus));
        // A connection string that itself carries a password must be refused.
        QVERIFY(lauf({QStringLiteral("--ordner"), p.ordner(), QStringLiteral("--nach-postgres"),
                      s.angabe() + QStringLiteral(" password=geheim")},
                     &aus)
                != 0);

        // The way back goes into a new file inside the program folder.
        const QString zurueck = p.pfad(QStringLiteral("zurueck.mdb"));
        QCOMPARE(
            lauf({QStringLiteral("--von-postgres"), s.angabe(), QStringLiteral("--datei"), zurueck}, &aus),
            0);
        QSqlDatabase a = openSqlCipher(QStringLiteral("umzug_a"), p.hauptDatei(), Datenbank::Passwort);
        QSqlDatabase b = openSqlCipher(QStringLiteral("umzug_b"), zurueck, Datenbank::Passwort);
        // For each table of the original file, the returned file must have the same row count and
        // checksum.
        for (const QString &t : Datenbank::Tabellen(a)) {
            const auto x = Datenbank::TabelleZaehlen(a, t), y = Datenbank::TabelleZaehlen(b, t);
            QCOMPARE(y.zeilen, x.zeilen);
            QVERIFY2(x.pruefsumme == y.pruefsumme, qPrintable(t));
        }
        a.close();
        b.close();
        QSqlDatabase::removeDatabase(QStringLiteral("umzug_a"));
        QSqlDatabase::removeDatabase(QStringLiteral("umzug_b"));
    }

    // the same edits on the file: two connections, as two workstations would open it
    void dateiOhneVerloreneAenderungen()
    {
        // The inner block destroys both connection handles before removeDatabase, which Qt needs
        // so the names are no longer in use.
        TestProgrammordner p(TestProgrammordner::Daten::Testdaten, TestProgrammordner::Modul::NichtOeffnen);
        {
            QSqlDatabase a = openSqlCipher(QStringLiteral("platz_a"), p.hauptDatei(), Datenbank::Passwort);
            QSqlDatabase b = openSqlCipher(QStringLiteral("platz_b"), p.hauptDatei(), Datenbank::Passwort);
            keineVerlorenenAenderungen(a, b);
            a.close();
            b.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("platz_a"));
        QSqlDatabase::removeDatabase(QStringLiteral("platz_b"));
    }

    // The same edits through two separately named server connections.
    void serverOhneVerloreneAenderungen()
    {
        TestProgrammordner p(TestProgrammordner::Daten::Testdaten, TestProgrammordner::Modul::NichtOeffnen);
        TestServer s;
        s.ausDatei(p.hauptDatei());
        keineVerlorenenAenderungen(s.oeffnen(QStringLiteral("platz_a")),
                                   s.oeffnen(QStringLiteral("platz_b")));
    }

    // two workstations, each the whole program in its own process
    void zweiArbeitsplaetzeAmServer()
    {
        // Server run: both workers connect to the copied database by name, and the racing saves
        // are included.
        TestProgrammordner p(TestProgrammordner::Daten::Testdaten, TestProgrammordner::Modul::NichtOeffnen);
        TestServer s;
        s.ausDatei(p.hauptDatei());
        zweiArbeitsplaetze(QStringLiteral("server"), s.zugang().datenbank,
                           s.oeffnen(QStringLiteral("plaetze")), true);
    }

    // the file serves one process at a time; the same steps one after the other
    void dateiZweiArbeitsplaetze()
    {
        // The file is used by one process at a time, so gleichzeitig is false. The target is the
        // program folder, and db only reads the stored values.
        TestProgrammordner p(TestProgrammordner::Daten::Testdaten, TestProgrammordner::Modul::NichtOeffnen);
        {
            QSqlDatabase db =
                openSqlCipher(QStringLiteral("plaetze_datei"), p.hauptDatei(), Datenbank::Passwort);
            zweiArbeitsplaetze(QStringLiteral("datei"), p.ordner(), db, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plaetze_datei"));
    }

    // an unreachable server: its own message with host and port, nothing opened
    void serverNichtErreichbar()
    {
        // Port 1 is expected to have nothing listening, so the connection is refused.
        Tdm_datenbank dm;
        PgZugang z = TestServer::verwaltung();
        z.port = 1;
        try {
            dm.Datenbank_Verbindung.OpenServer(z, TestServer::passwort());
            QFAIL("geöffnet");
        } catch (const EDatabaseError &e) {
            // The message must name the host and port and the refusal, and must not contain the
            // password.
            QVERIFY2(e.text().contains(QStringLiteral("127.0.0.1:1")), qPrintable(e.text()));
            QVERIFY2(e.text().contains(QStringLiteral("refused")), qPrintable(e.text()));
            QVERIFY(!e.text().contains(TestServer::passwort()));
        }
        // After a failed open, the connection must not be left connected.
        QVERIFY(!dm.Datenbank_Verbindung.Connected());
        // Fresh access data with the right port; only the wrong password remains, so the server
        // rejects the login.
        z = TestServer::verwaltung();
        try {
            dm.Datenbank_Verbindung.OpenServer(z, QStringLiteral("falsch"));
            QFAIL("geöffnet");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("password authentication failed")),
                     qPrintable(e.text()));
        }
    }
};

// Main without a GUI application; the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_GUILESS_MAIN(TestServerDb)
#include "tst_server.moc"
