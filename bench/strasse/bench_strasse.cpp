// The road of an invoice on the large database (1 000 000 positions), each step
// beside the least work the database itself must do, in the same round:
//  floor: deriving the key of the encrypted file and showing an empty window;
//  (a) issuing a 100-position capture ("Drucken" without the print job); bare:
//      one BEGIN IMMEDIATE transaction with the number query, the key query and
//      the 100 row inserts (the summary rows its triggers keep included: the
//      file's triggers run for every writer of these rows) and the same header
//      and footer texts as the program's rows, once through the program's
//      driver and once through SQLite's own interface with the values bound
//      directly and its statements compiled once for the whole run (the
//      driver keeps the program's too), the floor of the database's work;
//  (b) the overview, both choices of "Rechnungen anzeigen": its first screen on
//      the screen, against the floor; all its lines read, against the summary
//      rows read bare through the driver; a marker and a cancellation with the
//      reopening.
// Every figure is wall and processor time; ratios are taken per round (program
// and bare measured back to back) and given as median and range, never as a
// difference of medians.
//
//   bench_strasse [--ordner <Ordner>] [--runden N] [--teil a|b]
// The database of --ordner (generated there when missing) is copied into a
// temporary folder first, so the runs do not grow it. For looking closer:
//   TVX_ZERLEGEN=1     the save taken apart (checks, number, rows, end, commit)
//   TVX_PLAN=1         the overview query's plan

#include "tests/support/erfassungsumgebung.h"
#include "services/u_global.h"
#include "services/u_strings.h"
#include "bench/data/grossedatenbank.h"
#include "bench/support/boden.h"
#include "bench/support/messung.h"
#include "capture/u_ausstellen.h"
#include "capture/u_erfassung.h"
#include "capture/u_rechnungsnummer.h"
#include "data/datenbankanlage.h"
#include "data/u_dm_datenbank.h"
#include "output/u_storno.h"
#include "einvoice/u_erechnung.h"
#include "output/u_uebersicht.h"
#include "data/u_rechnungsuebersicht.h"
#include "platform/dataset/datagrid.h"
#include "platform/sql/sqlcipherdriver.h"
#include "platform/core/clock.h"
#include "tests/support/scripteddialogs.h"
#include "platform/widgets/radiogroup.h"
#include "platform/dataset/dataset.h"
#include "platform/sql/sqlutil.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

using namespace bench;

double ms(const std::function<void()> &f) { return messen(f).wand; }

// The floor of everything the program shows: the key of the encrypted file
// derived (a new connection reading its first page) and an empty window shown.
Zeit boden(const QString &datei)
{
    return messen([&] { schluesselUndLeeresFenster({datei}, Datenbank::Passwort); });
}

// 100 capture rows of articles spread over the article table, customer 1.
void erfassen(TErfassung &e, int anzahl, int runde)
{
    e.ed_kunde_re->setText(QStringLiteral("1"));
    e.btn_kopfok_stammkunde_reClick();
    Dataset &t = *e.tbl_rechnungerfassen;
    for (int i = 0; i < anzahl; ++i) {
        if (i > 0)
            t.append();
        else
            t.edit();
        t.setValue(QStringLiteral("Artikel"),
                   QStringLiteral("A%1").arg(1 + (runde * 7919 + i * 397) % 50000, 6, 10, QLatin1Char('0')));
        t.setValue(QStringLiteral("Menge"), 1.0 + i % 4);
        t.setValue(QStringLiteral("Preis"), 10.0 + i);
        t.setValue(QStringLiteral("Text"), QStringLiteral("Position %1").arg(i + 1));
        t.post();
    }
}

// The columns a saved row receives (new-row defaults and the save's fields).
QStringList zeilenSpalten()
{
    QStringList c{QStringLiteral("ID_Artikelpositionen"),
                  QStringLiteral("Firma"),
                  QStringLiteral("Periode_ls"),
                  QStringLiteral("Periode_re"),
                  QStringLiteral("Periode_au"),
                  QStringLiteral("Periode_bv"),
                  QStringLiteral("Lieferschein_nr"),
                  QStringLiteral("Auftrag_nr"),
                  QStringLiteral("Barverkauf_nr"),
                  QStringLiteral("Rechnung_nr"),
                  QStringLiteral("Position_X"),
                  QStringLiteral("Kunde"),
                  QStringLiteral("Status"),
                  QStringLiteral("Periode_au_merken"),
                  QStringLiteral("Auftrag_nr_merken"),
                  QStringLiteral("Rechnungsdatum"),
                  QStringLiteral("Valutadatum"),
                  QStringLiteral("Auftragsdatum"),
                  QStringLiteral("Lieferdatum"),
                  QStringLiteral("Benutzerdatum"),
                  QStringLiteral("Erfassungzeit"),
                  QStringLiteral("Artikel"),
                  QStringLiteral("Text"),
                  QStringLiteral("Name_EKU"),
                  QStringLiteral("Strasse_Hnr_EKU"),
                  QStringLiteral("PLZ_EKU"),
                  QStringLiteral("Ort_EKU"),
                  QStringLiteral("Lieferadresse_EKU"),
                  QStringLiteral("Benutzer"),
                  QStringLiteral("Aktionen"),
                  QStringLiteral("Identifikation"),
                  QStringLiteral("Hinweis"),
                  QStringLiteral("Leistungszeitraum"),
                  QStringLiteral("Benutzersession"),
                  QStringLiteral("Info"),
                  QStringLiteral("Menge"),
                  QStringLiteral("Preis"),
                  QStringLiteral("Rabatt"),
                  QStringLiteral("Einkaufspreis"),
                  QStringLiteral("Rechnungsbetrag"),
                  QStringLiteral("BereitsGeliefert"),
                  QStringLiteral("BereitsVerrechnet"),
                  QStringLiteral("LS_RE_TeilMenge"),
                  QStringLiteral("ArtikelName"),
                  QStringLiteral("Zusatztext1"),
                  QStringLiteral("Kopftext"),
                  QStringLiteral("Fusstext"),
                  QStringLiteral("ZahlungsStatus")};
    for (int i = 1; i <= 30; ++i)
        c << QStringLiteral("Menge%1").arg(i);
    return c;
}

// The least the database must do for the save: in one write transaction the
// number query and the 100 inserts (with the indexes and the summary the file's
// triggers keep), prepared once; no article look-ups, no key query per row.
// The insert of one saved row: a placeholder for each of the columns.
QString einfuegeText(const QStringList &spalten)
{
    return QStringLiteral("INSERT INTO Artikelpositionen (%1) VALUES (%2)")
        .arg(spalten.join(QStringLiteral(", ")), sqlPlaceholders(spalten.size()));
}

// The capture table's columns both bare saves copy into a row.
struct Erfassungsspalten {
    explicit Erfassungsspalten(Dataset &t)
        : artikel(t.fieldIndex(QStringLiteral("Artikel"))), menge(t.fieldIndex(QStringLiteral("Menge"))),
          preis(t.fieldIndex(QStringLiteral("Preis"))), rabatt(t.fieldIndex(QStringLiteral("Rabatt"))),
          ek(t.fieldIndex(QStringLiteral("Einkaufspreis"))), text(t.fieldIndex(QStringLiteral("Text"))),
          name(t.fieldIndex(QStringLiteral("ArtikelName"))),
          zusatz(t.fieldIndex(QStringLiteral("Zusatztext1"))), info(t.fieldIndex(QStringLiteral("Info")))
    {
    }
    int artikel, menge, preis, rabatt, ek, text, name, zusatz, info;
};

void barSpeichern(TErfassung &e, int periode)
{
    QSqlDatabase db = dm_datenbank->Datenbank_Verbindung.db();
    Dataset &t = *e.tbl_rechnungerfassen;
    const QStringList spalten = zeilenSpalten();
    TransactionGuard transaktion(db);
    QSqlQuery nummerQ =
        prepareQuery(db, QStringLiteral("select Max(Rechnung_nr) as LetzteRENummer from "
                                        "Artikelpositionen where Firma =:pfirma and Periode_re =:pperiode"));
    nummerQ.bindValue(QStringLiteral(":pfirma"), 1);
    nummerQ.bindValue(QStringLiteral(":pperiode"), periode);
    execQuery(nummerQ);
    const int nummer = nummerQ.next() ? nummerQ.value(0).toInt() + 1 : -1;
    nummerQ.finish();
    QSqlQuery idQ(db);
    execQuery(idQ, QStringLiteral("SELECT MAX(ID_Artikelpositionen) FROM Artikelpositionen"));
    int id = idQ.next() ? idQ.value(0).toInt() : 0;
    idQ.finish();
    QSqlQuery ins = prepareQuery(db, einfuegeText(spalten));
    const Erfassungsspalten sp(t);
    const QDateTime tag(e.ed_datum_re->date(), QTime(0, 0));
    const QDateTime null(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime jetzt = Clock::now();
    const QString kopf = memoText(e.re_kopftext_re), fuss = memoText(e.re_fusstext_re);
    for (int z = 0; z < t.recordCount(); ++z) {
        const QString artikel = t.valueAt(z, sp.artikel).toString();
        if (artikel.trimmed().isEmpty())
            continue;
        const QVariantList werte{++id,
                                 1,
                                 0,
                                 periode,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 nummer,
                                 z + 1,
                                 e.ed_kunde_re->text().toInt(),
                                 50,
                                 0,
                                 0,
                                 tag,
                                 tag,
                                 null,
                                 tag,
                                 jetzt,
                                 jetzt,
                                 artikel,
                                 t.valueAt(z, sp.text),
                                 QString(),
                                 QString(),
                                 QString(),
                                 QString(),
                                 QString(),
                                 QString(),
                                 QString(),
                                 QStringLiteral("RECHNUNG"),
                                 QString(),
                                 QString(),
                                 QString(),
                                 t.valueAt(z, sp.info),
                                 t.valueAt(z, sp.menge),
                                 t.valueAt(z, sp.preis),
                                 t.valueAt(z, sp.rabatt),
                                 t.valueAt(z, sp.ek),
                                 0.0,
                                 0.0,
                                 0.0,
                                 0.0,
                                 t.valueAt(z, sp.name),
                                 t.valueAt(z, sp.zusatz),
                                 kopf,
                                 fuss,
                                 QStringLiteral("Keine Zahlung")};
        for (int i = 0; i < werte.size(); ++i)
            ins.bindValue(i, werte[i]);
        for (int i = werte.size(); i < spalten.size(); ++i)
            ins.bindValue(i, 0.0);
        execQuery(ins);
    }
    transaktion.commit();
}

// The same save with nothing between the values and the database: SQLite's
// own interface on the program's connection (same file, journal and
// durability), the values bound straight from the capture.
// The bare saves' statements, compiled once for all of them, as the driver
// keeps the program's.
struct RohAnweisungen {
    std::vector<std::pair<QByteArray, sqlite3_stmt *>> liste;
    ~RohAnweisungen()
    {
        for (auto &a : liste)
            sqlite3_finalize(a.second);
    }
};

void barSpeichernRoh(TErfassung &e, int periode, RohAnweisungen &anweisungen)
{
    QSqlDatabase db = dm_datenbank->Datenbank_Verbindung.db();
    auto *h = static_cast<sqlite3 *>(db.driver()->handle().value<void *>());
    Dataset &t = *e.tbl_rechnungerfassen;
    auto pruefen = [h](int rc, int erwartet) {
        if (rc != erwartet)
            throw TvxError(QStringLiteral("sqlite: ") + QString::fromUtf8(sqlite3_errmsg(h)));
    };
    auto vorbereiten = [&](const QByteArray &sql) {
        for (auto &a : anweisungen.liste)
            if (a.first == sql)
                return a.second;
        sqlite3_stmt *st = nullptr;
        pruefen(sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr), SQLITE_OK);
        anweisungen.liste.emplace_back(sql, st);
        return st;
    };
    const QStringList spalten = zeilenSpalten();
    pruefen(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt *nummerQ = vorbereiten("select Max(Rechnung_nr) from Artikelpositionen where Firma = ?1 "
                                        "and Periode_re = ?2");
    sqlite3_bind_int(nummerQ, 1, 1);
    sqlite3_bind_int(nummerQ, 2, periode);
    pruefen(sqlite3_step(nummerQ), SQLITE_ROW);
    const int nummer = sqlite3_column_int(nummerQ, 0) + 1;
    sqlite3_reset(nummerQ);
    sqlite3_stmt *idQ = vorbereiten("SELECT MAX(ID_Artikelpositionen) FROM Artikelpositionen");
    pruefen(sqlite3_step(idQ), SQLITE_ROW);
    int id = sqlite3_column_int(idQ, 0);
    sqlite3_reset(idQ);
    sqlite3_stmt *ins = vorbereiten(einfuegeText(spalten).toUtf8());
    const Erfassungsspalten sp(t);
    const QByteArray tag = QDateTime(e.ed_datum_re->date(), QTime(0, 0))
                               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                               .toUtf8();
    const QByteArray null("1899-12-30 00:00:00");
    const QByteArray jetzt = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    const int kunde = e.ed_kunde_re->text().toInt();
    auto text = [ins](int i, const QByteArray &b) {
        sqlite3_bind_text(ins, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    };
    auto wert = [&](int i, const QVariant &v) { text(i, v.toString().toUtf8()); };
    // the values every row shares are bound once (bindings stay across runs);
    // each row binds only its own: key, position, times and capture fields
    int i = 0;
    for (int v : {0, 1, 0, periode, 0, 0, 0, 0, 0, nummer, 0, kunde, 50, 0, 0})
        sqlite3_bind_int(ins, ++i, v);
    for (const QByteArray *d : {&tag, &tag, &null, &tag, &jetzt, &jetzt})
        text(++i, *d);
    ++i; // Artikel
    ++i; // Text
    for (int k = 0; k < 7; ++k)
        text(++i, QByteArray(""));
    text(++i, QByteArray("RECHNUNG"));
    for (int k = 0; k < 3; ++k)
        text(++i, QByteArray(""));
    const int iInfo = ++i;
    const int iMenge = i + 1;
    i += 4;
    for (int k = 0; k < 4; ++k)
        sqlite3_bind_double(ins, ++i, 0.0);
    const int iName = ++i;
    ++i; // Zusatztext1
    const QByteArray kopf = memoText(e.re_kopftext_re).toUtf8(), fuss = memoText(e.re_fusstext_re).toUtf8();
    text(++i, kopf);
    text(++i, fuss);
    text(++i, QByteArray("Keine Zahlung"));
    while (i < spalten.size())
        sqlite3_bind_double(ins, ++i, 0.0);
    for (int z = 0; z < t.recordCount(); ++z) {
        const QString artikel = t.valueAt(z, sp.artikel).toString();
        if (artikel.trimmed().isEmpty())
            continue;
        sqlite3_reset(ins);
        sqlite3_bind_int(ins, 1, ++id);
        sqlite3_bind_int(ins, 11, z + 1);
        // Benutzerdatum and Erfassungzeit: the time of the row
        text(20, jetzt);
        text(21, jetzt);
        text(22, artikel.toUtf8());
        wert(23, t.valueAt(z, sp.text));
        wert(iInfo, t.valueAt(z, sp.info));
        int m = iMenge;
        for (int c : {sp.menge, sp.preis, sp.rabatt, sp.ek})
            sqlite3_bind_double(ins, m++, t.valueAt(z, c).toDouble());
        wert(iName, t.valueAt(z, sp.name));
        wert(iName + 1, t.valueAt(z, sp.zusatz));
        pruefen(sqlite3_step(ins), SQLITE_DONE);
    }
    sqlite3_reset(ins);
    pruefen(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
}

// The three saves of a round must store the same rows, or the bare side would
// be spared work: every column but the key, the number, the row times and the
// article (each capture has its own) agrees with the program's invoice.
void gleicheZeilen(const QSqlDatabase &db, int periode, int programmNummer, std::initializer_list<int> bare)
{
    const QSet<QString> eigene{QStringLiteral("id_artikelpositionen"), QStringLiteral("rechnung_nr"),
                               QStringLiteral("benutzerdatum"), QStringLiteral("erfassungzeit"),
                               QStringLiteral("artikel")};
    auto zeilen = [&](int nummer) {
        QSqlQuery q = prepareQuery(db, QStringLiteral("select * from Artikelpositionen where Firma = 1 and "
                                                      "Periode_re = :p and Rechnung_nr = :n order by Position_X"));
        q.bindValue(QStringLiteral(":p"), periode);
        q.bindValue(QStringLiteral(":n"), nummer);
        execQuery(q);
        QList<QSqlRecord> r;
        while (q.next())
            r << q.record();
        return r;
    };
    const QList<QSqlRecord> programm = zeilen(programmNummer);
    for (int n : bare) {
        const QList<QSqlRecord> bar = zeilen(n);
        if (bar.size() != programm.size())
            throw TvxError(QStringLiteral("a bare save stored %1 rows, the program %2")
                               .arg(bar.size())
                               .arg(programm.size()));
        for (int z = 0; z < bar.size(); ++z)
            for (int c = 0; c < bar[z].count(); ++c)
                if (!eigene.contains(bar[z].fieldName(c).toLower()) && bar[z].value(c) != programm[z].value(c))
                    throw TvxError(QStringLiteral("a bare save stored another %1 than the program")
                                       .arg(bar[z].fieldName(c)));
    }
}

// The least the database must read for every line: the company's summary rows
// in their order, read bare through the driver to the last value.
int barUebersicht(const QDate &datum)
{
    QSqlQuery q = prepareQuery(
        dm_datenbank->Datenbank_Verbindung.db(),
        QStringLiteral("select * from Rechnungsuebersicht where Firma = :pfirma and "
                       "%1Rechnungsdatum >= :pdatum order by Firma, Periode_re desc, Rechnung_nr desc")
            .arg(datum.year() < 1900 ? QStringLiteral("+") : QString()));
    q.setForwardOnly(true);
    q.bindValue(QStringLiteral(":pfirma"), 1);
    q.bindValue(QStringLiteral(":pdatum"), datum);
    execQuery(q);
    const int n = alleWerteLesen(q);
    q.finish();
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QString quelle;
    int runden = 7;
    QString teil = QStringLiteral("ab"); // --teil a: issuing only, b: overview only
    const QStringList a = app.arguments();
    for (int i = 1; i + 1 < a.size(); ++i) {
        if (a[i] == QLatin1String("--ordner"))
            quelle = a[i + 1];
        else if (a[i] == QLatin1String("--teil"))
            teil = a[i + 1];
        else if (a[i] == QLatin1String("--runden"))
            runden = qMax(1, a[i + 1].toInt());
    }
    QTemporaryDir erzeugt, arbeit;
    if (quelle.isEmpty())
        quelle = erzeugt.path();
    try {
        if (!QFile::exists(QDir(quelle).filePath(Datenbank::HauptDatei))) {
            QDir().mkpath(quelle);
            std::printf("generating the large database in %s ...\n", qPrintable(quelle));
            std::fflush(stdout);
            GrosseDatenbankErzeugen(quelle);
        }
        for (const QString &f : {Datenbank::HauptDatei, Datenbank::LokalDatei})
            if (!QFile::copy(QDir(quelle).filePath(f), arbeit.filePath(f)))
                throw TvxError(QStringLiteral("cannot copy ") + f);

        Tfrm_strings strings;
        frm_strings = &strings;
        setProgrammordner(arbeit.path());
        AktuelleFirma = 1;
        ScopedScriptedDialogs dialoge;
        Tdm_datenbank dm;
        dm.VerbindungenOeffnen(arbeit.path());
        QSqlDatabase db = dm.Datenbank_Verbindung.db();
        {
            QSqlQuery q(db);
            execQuery(
                q, QStringLiteral("select (select count(*) from Artikelpositionen), count(*) from "
                                  "(select distinct Firma, Periode_re, Rechnung_nr from Artikelpositionen)"));
            q.next();
            std::printf("database: %d positions, %d invoices; %d rounds, medians\n", q.value(0).toInt(),
                        q.value(1).toInt(), runden);
        }

        const QString hauptDatei = QDir(arbeit.path()).filePath(Datenbank::HauptDatei);
        std::vector<Zeit> boeden;
        for (int r = 0; r < runden; ++r)
            boeden.push_back(boden(hauptDatei));
        std::printf("floor: key derivation + empty window        wall %8.1f ms  cpu %8.1f ms\n",
                    median(feld(boeden, false)), median(feld(boeden, true)));

        // (a) issuing: the program's save and the bare one alternate on equal captures
        QWidget seite;
        RohAnweisungen rohAnweisungen;
        TTestumgebung umgebung;
        TTestausstellung ohneDruck;
        auto *e = new TErfassung(&seite, umgebung, ohneDruck);
        // on the screen as at the desk: the progress bar paints as the rows go
        seite.resize(1100, 750);
        seite.show();
        app.processEvents();
        const int periode = e->ed_periode_re->text().toInt();
        Reihe ausstellen, ausstellenRoh;
        // The three saves of a round (program, bare through the driver, bare
        // through SQLite) run in each of their six orders in turn, so none of
        // them always finds the caches as one particular other left them.
        enum { Programm, Bar, Roh };
        const int reihenfolgen[6][3] = {{Programm, Bar, Roh}, {Bar, Roh, Programm}, {Roh, Programm, Bar},
                                        {Programm, Roh, Bar}, {Roh, Bar, Programm}, {Bar, Programm, Roh}};
        for (int r = 0; teil.contains(QLatin1Char('a')) && r < runden; ++r) {
            Zeit zeit[3];
            int nummer[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                const int art = reihenfolgen[r % 6][k];
                erfassen(*e, 100, 3 * r + k);
                nummer[art] = RechnungsnummerErmitteln(1, periode);
                if (art == Programm) {
                    zeit[art] =
                        messen([&] { btn_rechnungdruckenClick(*e, e->btn_rechnungdrucken, ohneDruck); });
                } else {
                    zeit[art] = messen([&] {
                        if (art == Bar)
                            barSpeichern(*e, periode);
                        else
                            barSpeichernRoh(*e, periode, rohAnweisungen);
                    });
                    // the program's save closes the capture itself
                    e->ErfassungBeenden();
                    e->KopfFreigeben();
                }
                if (!dialoge.texts().isEmpty() || RechnungsnummerErmitteln(1, periode) != nummer[art] + 1)
                    throw TvxError(QStringLiteral("a save did not store its invoice: ")
                                   + dialoge.texts().join(QStringLiteral(" | ")));
            }
            gleicheZeilen(db, periode, nummer[Programm], {nummer[Bar], nummer[Roh]});
            ausstellen.add(zeit[Programm], zeit[Bar]);
            ausstellenRoh.add(zeit[Programm], zeit[Roh]);
        }
        if (teil.contains(QLatin1Char('a'))) {
            bericht("issue 100 positions (no print job)", ausstellen, 1.2, "bare");
            bericht("issue 100 positions, against SQLite's API", ausstellenRoh, 0, "sqlite");
        }
        if (qEnvironmentVariableIsSet("TVX_ZERLEGEN")) {
            for (int r = 0; r < 3; ++r) {
                erfassen(*e, 100, 100 + r);
                int per = 0;
                const double t1 = ms([&] { ErfassungPruefen(*e, kAusstellenTexte, per); });
                TransactionGuard g(db);
                const double t2 = ms([&] { RechnungsnummerErmitteln(1, per); });
                const double t3 =
                    ms([&] { PositionenUebertragen(*e, TPositionsziel::Rechnung, per, 999999); });
                const double t4 = ms([&] {
                    e->ErfassungBeenden();
                    e->KopfFreigeben();
                });
                const double t5 = ms([&] { g.commit(); });
                TArtikelDaten art;
                const double t6 = ms([&] {
                    for (int i = 0; i < 100; ++i)
                        LadeArtikel(QStringLiteral("A000123"), art);
                });
                const double t7 = ms([&] {
                    for (int i = 0; i < 100; ++i)
                        NeueIdPositionen();
                });
                const double t8 = ms([&] {
                    for (int i = 0; i < 100; ++i)
                        e->pb_re->setValue(i);
                });
                std::printf("  100x LadeArtikel %.1f  100x NeueId %.1f  100x progress %.1f\n", t6, t7, t8);
                std::printf("  checks %.1f  number %.1f  rows %.1f  end %.1f  commit %.1f ms\n", t1, t2, t3,
                            t4, t5);
            }
        }

        // (b) the overview, shown in its grid
        QWidget tab;
        tab.resize(1100, 750);
        EInvoice::Ausgabe erechnungen;
        auto *u = new TUebersicht(&tab, umgebung.werte, erechnungen);
        tab.show();
        app.processEvents();
        Dataset &uq = *u->qry_rechnungen_uebersicht;
        // on the screen: the grid painted, without the idle reading that follows
        auto zeigen = [&] { u->gr_rechnungen->viewport()->repaint(); };
        if (qEnvironmentVariableIsSet("TVX_PLAN")) {
            QSqlQuery q = prepareQuery(db, QStringLiteral("explain query plan ")
                                               + QString::fromLatin1(Datenbank::SQL_Uebersicht));
            q.bindValue(QStringLiteral(":pfirma"), 1);
            q.bindValue(QStringLiteral(":pdatum"), QDate(1899, 12, 30));
            execQuery(q);
            while (q.next())
                std::printf("plan: %s\n", qPrintable(q.value(3).toString()));
        }
        for (int auswahl : {0, 1}) {
            if (!teil.contains(QLatin1Char('b')))
                break;
            u->rg_anzeige_re->setItemIndex(auswahl);
            const QDate datum = auswahl == 1 ? Clock::today().addDays(-180) : QDate(1899, 12, 30);
            const QString name = auswahl == 1 ? QStringLiteral("6 months") : QStringLiteral("all");
            Reihe erste, alle;
            int zeilen = 0, barZeilen = 0;
            for (int r = 0; r < runden; ++r) {
                // the previous round's list is released on a worker thread once
                // the reopened one is shown; its processor time would count for
                // whatever is measured next
                QTest::qWait(300);
                QThreadPool::globalInstance()->waitForDone();
                const Zeit b0 = boden(hauptDatei);
                const Zeit p0 = messen([&] {
                    u->Oeffnen();
                    zeigen();
                });
                erste.add(p0, b0);
                uq.close();
                QTest::qWait(300);
                QThreadPool::globalInstance()->waitForDone();
                const Zeit p1 = messen([&] {
                    u->Oeffnen();
                    uq.fetchAll();
                    zeigen();
                });
                zeilen = uq.recordCount();
                const Zeit b1 = messen([&] { barZeilen = barUebersicht(datum); });
                alle.add(p1, b1);
            }
            if (zeilen != barZeilen)
                throw TvxError(QStringLiteral("overview lines differ: %1 / %2").arg(zeilen).arg(barZeilen));
            bericht(QStringLiteral("overview first screen, %1").arg(name).toUtf8().constData(), erste, 2.0,
                    "floor", auswahl == 0 ? 150 : 0);
            bericht(QStringLiteral("overview all %1 lines, %2").arg(zeilen).arg(name).toUtf8().constData(),
                    alle, 1.5, "bare");
        }
        if (teil.contains(QLatin1Char('b'))) {
            u->rg_anzeige_re->setItemIndex(0);
            u->Oeffnen();
            std::vector<Zeit> marker, storno, stornoSchreiben;
            for (int r = 0; r < runden; ++r) {
                uq.setRow(20 + r);
                marker.push_back(messen([&] {
                    u->MarkerSetzen(1 + r % 7);
                    zeigen();
                }));
                uq.setRow(40 + r);
                const int firma = uq.asInteger(QStringLiteral("Firma")),
                          per = uq.asInteger(QStringLiteral("Periode_re")),
                          nr = uq.asInteger(QStringLiteral("Rechnung_nr"));
                stornoSchreiben.push_back(messen([&] { StornoSchreiben(firma, per, nr); }));
                storno.push_back(messen([&] {
                    u->Oeffnen();
                    zeigen();
                }));
            }
            bericht("marker, written and the overview reopened", marker, 100);
            bericht("cancellation written (its rows, no document)", stornoSchreiben, 1e9);
            bericht("overview reopened after the cancellation", storno, 100);
        }
        delete u;
        delete e;
        frm_strings = nullptr;
        return 0;
    } catch (const TvxError &x) {
        std::fprintf(stderr, "error: %s\n", qPrintable(x.text()));
        return 1;
    }
}
