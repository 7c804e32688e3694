#include "capture/u_ausstellen.h"

#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sicherung.h"
#include "services/u_strings.h"
#include "capture/u_erfassung.h"
#include "capture/u_geld.h"
#include "capture/u_rechnungsnummer.h"
#include "data/u_dm_datenbank.h"
#include "platform/core/clock.h"
#include "platform/widgets/dialogs.h"
#include "platform/core/errors.h"
#include "platform/dataset/dataset.h"
#include "platform/sql/pgsql.h"
#include "platform/sql/sqlutil.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <optional>
#include <QPushButton>
#include <QSqlQuery>
#include <QSet>
#include <QSqlRecord>

#include <algorithm>
#include <vector>

const QString SQL_qry_positionen_vorhanden = QStringLiteral(
    "select Artikelpositionen.* from Artikelpositionen where RTRIM(LTRIM(Artikelpositionen.Artikel))<> ''");

const TPruefTexte kAusstellenTexte{"sm_24", "sm_25", "sm_26", "sm_36", true};
const TPruefTexte kVorschauTexte{"sm_39", "sm_40", "sm_41", "sm_43", false};

namespace {

void zeigen(const QString &text) { Dialogs::instance().message(text); }

QDateTime tagOhneZeit(const QDate &d) { return QDateTime(d, QTime(0, 0)); }

// The bar follows every row, but takes its value and is painted at most ten
// times a second: the save does not yield, so each painted step is a
// synchronous repaint of the footer, dearer than writing several rows, and
// each new value is announced to the accessibility layer. A shorter save is
// not painted in between: the bar takes the reached position at the end,
// after a failure too, and the window's next paint shows it.
class Fortschritt {
public:
    explicit Fortschritt(QProgressBar *balken) : m_balken(balken), m_wert(balken->value())
    {
        m_balken->setUpdatesEnabled(false);
        m_uhr.start();
    }
    ~Fortschritt()
    {
        m_balken->setValue(m_wert);
        m_balken->setUpdatesEnabled(true);
    }
    Fortschritt(const Fortschritt &) = delete;
    Fortschritt &operator=(const Fortschritt &) = delete;
    void weiter()
    {
        ++m_wert;
        if (m_uhr.elapsed() >= 100) {
            m_balken->setValue(m_wert);
            m_balken->setUpdatesEnabled(true);
            m_balken->repaint();
            m_balken->setUpdatesEnabled(false);
            m_uhr.restart();
        }
    }

private:
    QProgressBar *m_balken;
    int m_wert;
    QElapsedTimer m_uhr;
};

} // namespace

QString memoText(const QPlainTextEdit *memo)
{
    const QString t = memo->toPlainText();
    if (t.isEmpty())
        return {};
    QString ergebnis;
    for (const QString &zeile : t.split(QLatin1Char('\n')))
        ergebnis += zeile + QStringLiteral("\r\n");
    return ergebnis;
}

bool PositionenVorhanden()
{
    QSqlQuery q = prepareQuery(dm_datenbank->Datenbank_Verbindung_Lokal.db(), SQL_qry_positionen_vorhanden);
    execQuery(q);
    const bool da = q.next();
    q.finish();
    return da;
}

bool ErfassungPruefen(TErfassung &e, const TPruefTexte &texte, int &periode)
{
    Dataset *t = e.tbl_rechnungerfassen;
    // nothing captured yet
    if (!t || !t->isOpen()) {
        zeigen(txt(texte.nichtOffen));
        return false;
    }
    // the article check may refuse it (EAbort, already told)
    if (t->state() == Dataset::State::Edit || t->state() == Dataset::State::Insert)
        t->post();
    // no rows at all
    if (t->isEmpty()) {
        zeigen(txt(texte.leer));
        return false;
    }
    // rows, but none with an article
    if (!PositionenVorhanden()) {
        zeigen(txt(texte.ungueltig));
        return false;
    }
    // the document needs the company record
    TFirmenDaten firma;
    LadeFirma(AktuelleFirma, firma);
    if (!firma.Gefunden) {
        zeigen(texte.firmaZweiteilig ? txt("sm_34") + QStringLiteral("\n\n") + txt("sm_35") : txt("sm_42"));
        return false;
    }
    // the period must be a number
    try {
        periode = strToInt(e.ed_periode_re->text());
    } catch (const EConvertError &) {
        zeigen(txt(texte.periode));
        return false;
    }
    // a rate text that is no number stops here with its conversion error
    MwstSaetzeLaden(e.einstellungen());
    return true;
}

TNeueZeile::TNeueZeile(const QStringList &tabellenspalten)
{
    for (const QString &s : tabellenspalten)
        m_tabelle.insert(s.toLower(), s);
}

bool TNeueZeile::hasField(const QString &name) const { return m_tabelle.contains(name.toLower()); }

void TNeueZeile::setValue(const QString &name, const QVariant &wert)
{
    const QString schluessel = name.toLower();
    const auto spalte = m_tabelle.constFind(schluessel);
    if (spalte == m_tabelle.constEnd())
        return;
    const auto i = m_index.constFind(schluessel);
    if (i != m_index.constEnd()) {
        m_werte[*i] = wert;
        return;
    }
    m_index.insert(schluessel, int(m_spalten.size()));
    m_spalten << *spalte;
    m_werte << wert;
}

QStringList TNeueZeile::spalten() const { return m_spalten; }

QVariantList TNeueZeile::werte() const { return m_werte; }

int TNeueZeile::index(const QString &name) const { return m_index.value(name.toLower(), -1); }

void TNeueZeile::leeren()
{
    m_index.clear();
    m_spalten.clear();
    m_werte.clear();
}

void qry_re_positionenNewRecord(TNeueZeile &ds)
{
    for (const char *n : {"ID_Artikelpositionen", "Firma", "Periode_ls", "Periode_re", "Periode_au",
                          "Periode_bv", "Lieferschein_nr", "Auftrag_nr", "Barverkauf_nr", "Rechnung_nr",
                          "Position_X", "Kunde", "Status", "Periode_au_merken", "Auftrag_nr_merken"})
        ds.setValue(QString::fromLatin1(n), 0);
    const QDateTime null(QDate(1899, 12, 30), QTime(0, 0));
    for (const char *n : {"Rechnungsdatum", "Valutadatum", "Auftragsdatum"})
        ds.setValue(QString::fromLatin1(n), null);
    ds.setValue(QStringLiteral("Lieferdatum"), tagOhneZeit(Clock::today()));
    ds.setValue(QStringLiteral("Benutzerdatum"), Clock::now());
    ds.setValue(QStringLiteral("Erfassungzeit"), Clock::now());
    for (const char *n : {"Artikel", "Text", "Name_EKU", "Strasse_Hnr_EKU", "PLZ_EKU", "Ort_EKU",
                          "Lieferadresse_EKU", "Benutzer", "Aktionen", "Identifikation", "Hinweis",
                          "Leistungszeitraum", "Benutzersession", "Info"})
        ds.setValue(QString::fromLatin1(n), QString());
    for (const char *n : {"Menge", "Preis", "Rabatt", "Einkaufspreis", "Rechnungsbetrag", "BereitsGeliefert",
                          "BereitsVerrechnet", "LS_RE_TeilMenge"})
        ds.setValue(QString::fromLatin1(n), 0.0);
    for (int i = 1; i <= 30; ++i)
        ds.setValue(QStringLiteral("Menge%1").arg(i), 0.0);
}

static QString ArtikelVergleichsform(const QString &artikel)
{
    // the article column compares NOCASE: ASCII letters only
    QString s = artikel;
    for (QChar &c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return s;
}

// below the engine's limit of bound values per statement
constexpr int kArtikelJeAbfrage = 500;

static QSet<QString> VorhandeneArtikel(const QSqlDatabase &db, const QStringList &artikel)
{
    QSet<QString> gefragt, gefunden;
    for (const QString &a : artikel)
        gefragt.insert(a);
    const QStringList liste(gefragt.cbegin(), gefragt.cend());
    constexpr int kStueck = kArtikelJeAbfrage;
    for (int von = 0; von < liste.size(); von += kStueck) {
        const int n = qMin(kStueck, int(liste.size()) - von);
        QSqlQuery q = prepareQuery(
            db,
            QStringLiteral("select Artikel from Artikelstamm where Artikel in (%1)").arg(sqlPlaceholders(n)));
        for (int i = 0; i < n; ++i)
            q.bindValue(i, liste[von + i]);
        execQuery(q);
        while (q.next())
            gefunden.insert(ArtikelVergleichsform(q.value(0).toString()));
        q.finish();
    }
    return gefunden;
}

// The usual case, all articles there, in one counted row instead of one row
// per article. The article column compares without case (at least ASCII case),
// so the articles found, counted distinct, reach the number of the asked ones
// folded to ASCII lower case only when every asked one has its row. Unsure
// (more than one statement's worth, or a count short): false, and the caller
// looks closer.
static bool AlleArtikelVorhanden(const QSqlDatabase &db, const QStringList &artikel)
{
    QStringList gefaltet;
    gefaltet.reserve(artikel.size());
    for (const QString &a : artikel)
        gefaltet << ArtikelVergleichsform(a);
    std::sort(gefaltet.begin(), gefaltet.end());
    gefaltet.erase(std::unique(gefaltet.begin(), gefaltet.end()), gefaltet.end());
    if (gefaltet.isEmpty() || gefaltet.size() > kArtikelJeAbfrage)
        return gefaltet.isEmpty();
    QSqlQuery q = prepareQuery(db, QStringLiteral("select count(distinct Artikel) from Artikelstamm where "
                                                  "Artikel in (%1)")
                                       .arg(sqlPlaceholders(gefaltet.size())));
    for (int i = 0; i < gefaltet.size(); ++i)
        q.bindValue(i, gefaltet[i]);
    execQuery(q);
    const bool alle = q.next() && q.value(0).toLongLong() == gefaltet.size();
    q.finish();
    return alle;
}

void PositionenUebertragen(TErfassung &e, TPositionsziel ziel, int periode_re, int rechnung_nr)
{
    const bool vorschau = ziel == TPositionsziel::Vorschau;
    const QString tabelle =
        vorschau ? QStringLiteral("ArtikelpositionenVorschau") : QStringLiteral("Artikelpositionen");
    QSqlDatabase db = dm_datenbank->Datenbank_Verbindung.db();
    Dataset &t = *e.tbl_rechnungerfassen;

    // the rows are read by index, so the position panel does not follow
    // every row (and the user's current row stays where it was)
    e.pb_re->setValue(0);
    e.pb_re->setMaximum(t.recordCount());
    e.pb_re->setVisible(true);

    // qry_re_positionen: every row sets the same columns, so one prepared
    // insert serves the whole invoice (a dataset would prepare it per row)
    QStringList tabellenspalten;
    const QSqlRecord satz = db.record(katalogName(db, tabelle));
    for (int i = 0; i < satz.count(); ++i)
        tabellenspalten << satz.fieldName(i);
    if (tabellenspalten.isEmpty())
        throw EDatabaseError(QStringLiteral("Tabelle %1 nicht gefunden").arg(tabelle));
    TNeueZeile zeile(tabellenspalten);
    QSqlQuery einfuegen(db);

    const QDateTime datum = tagOhneZeit(e.ed_datum_re->date());
    const QString kopftext = memoText(e.re_kopftext_re);
    const QString fusstext = memoText(e.re_fusstext_re);
    QStringList felder{QStringLiteral("Artikel"),       QStringLiteral("Menge"),
                       QStringLiteral("Preis"),         QStringLiteral("Rabatt"),
                       QStringLiteral("Einkaufspreis"), QStringLiteral("Text"),
                       QStringLiteral("ArtikelName"),   QStringLiteral("Zusatztext1")};
    if (!vorschau)
        felder << QStringLiteral("Info");

    // the written table's columns, resolved once for all rows
    std::vector<int> spalten;
    for (const QString &f : felder)
        spalten.push_back(t.fieldIndex(f));
    const int artikelSpalte = t.fieldIndex(QStringLiteral("Artikel"));
    const int zeilen = t.recordCount();
    // every article checked before the first row is written; the first
    // missing one in capture order is reported, as row by row
    QStringList artikelListe;
    int anzahl = 0;
    for (int z = 0; z < zeilen; ++z) {
        const QString artikel = t.valueAt(z, artikelSpalte).toString();
        if (!artikel.trimmed().isEmpty()) {
            artikelListe << artikel;
            ++anzahl;
        }
    }
    if (!AlleArtikelVorhanden(db, artikelListe)) {
        const QSet<QString> vorhanden = VorhandeneArtikel(db, artikelListe);
        for (const QString &artikel : std::as_const(artikelListe))
            if (!vorhanden.contains(ArtikelVergleichsform(artikel)))
                throw ETestException(txt("ex_5") + artikel);
    }
    // the keys once for the invoice: the write transaction keeps them ours
    int id = anzahl == 0 ? 0 : vorschau ? NeueIdsVorschau(anzahl) : NeueIdsPositionen(anzahl);

    // Every row sets the same columns in the same order: the row is built once
    // with what all rows share, and each row changes only its own values.
    if (anzahl > 0) {
        qry_re_positionenNewRecord(zeile);
        zeile.setValue(QStringLiteral("Periode_re"), periode_re);
        zeile.setValue(QStringLiteral("Firma"), AktuelleFirma);
        zeile.setValue(QStringLiteral("Rechnung_nr"), rechnung_nr);
        zeile.setValue(QStringLiteral("Position_X"), 0);
        zeile.setValue(QStringLiteral("Lieferdatum"), datum);
        zeile.setValue(QStringLiteral("Rechnungsdatum"), datum);
        zeile.setValue(QStringLiteral("Valutadatum"), datum);
        zeile.setValue(QStringLiteral("Kunde"), strToInt(e.ed_kunde_re->text()));
        for (const QString &f : std::as_const(felder))
            zeile.setValue(f, QVariant());
        zeile.setValue(QStringLiteral("Kopftext"), kopftext);
        zeile.setValue(QStringLiteral("Fusstext"), fusstext);
        zeile.setValue(QStringLiteral("Aktionen"), QString());
        zeile.setValue(QStringLiteral("Erfassungzeit"), QVariant());
        zeile.setValue(QStringLiteral("Status"), vorschau ? -1 : 50);
        zeile.setValue(QStringLiteral("Identifikation"), QStringLiteral("RECHNUNG"));
        zeile.setValue(QStringLiteral("Leistungszeitraum"), QString());
        zeile.setValue(QStringLiteral("ZahlungsStatus"), QStringLiteral("Keine Zahlung"));
        if (vorschau)
            zeile.setValue(QStringLiteral("BenutzerSession"), SessionKennung);
        zeile.setValue(QStringLiteral("ID_Artikelpositionen"), 0);
        const QStringList eingefuegteSpalten = zeile.spalten();
        einfuegen = prepareQuery(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(tabelle, eingefuegteSpalten.join(QStringLiteral(", ")),
                                              sqlPlaceholders(eingefuegteSpalten.size())));
    }
    // where each row's own values go; -1: the written table lacks the column
    const int iPosition = zeile.index(QStringLiteral("Position_X"));
    const int iErfassung = zeile.index(QStringLiteral("Erfassungzeit"));
    const int iBenutzerdatum = zeile.index(QStringLiteral("Benutzerdatum"));
    const int iId = zeile.index(QStringLiteral("ID_Artikelpositionen"));
    std::vector<int> ziele;
    for (const QString &f : std::as_const(felder))
        ziele.push_back(zeile.index(f));
    // bound values stay bound from one execution to the next: the shared ones
    // are bound once, each row rebinds only its own
    const QVariantList gemeinsam = zeile.werte();
    for (int i = 0; i < gemeinsam.size(); ++i)
        einfuegen.bindValue(i, gemeinsam[i]);
    auto setzen = [&einfuegen](int i, const QVariant &v) {
        if (i >= 0)
            einfuegen.bindValue(i, v);
    };

    Fortschritt fortschritt(e.pb_re);
    for (int z = 0; z < zeilen; ++z) {
        const QString artikel = t.valueAt(z, artikelSpalte).toString();
        if (!artikel.trimmed().isEmpty()) {
            setzen(iPosition, z + 1);
            for (size_t i = 0; i < ziele.size(); ++i)
                setzen(ziele[i], t.valueAt(z, spalten[i]));
            const QDateTime jetzt = Clock::now();
            setzen(iBenutzerdatum, jetzt);
            setzen(iErfassung, jetzt);
            setzen(iId, id++);
            execQuery(einfuegen);
        }
        fortschritt.weiter();
    }
    // the last batch of rows
    einfuegen.finish();
}

void TransaktionsfehlerMelden(const QString &fehler, const char *protokollText)
{
    zeigen(txt("sm_38") + fehler);
    Protokollieren(txt(protokollText) + fehler);
}

void ZustellfehlerMelden(int rechnung_nr, bool email, const QString &fehler)
{
    const QString text = txt(email ? "zu_2" : "zu_1").arg(QString::number(rechnung_nr), fehler)
                         + QLatin1Char('\n') + txt(email ? "zu_9" : "zu_8");
    zeigen(text);
    Protokollieren(text.left(150));
}

void btn_rechnungdruckenClick(TErfassung &e, QPushButton *knopf, TAusstellung &a)
{
    const bool email = knopf == e.btn_rechnung_mailen;
    int periode = 0;
    if (!ErfassungPruefen(e, kAusstellenTexte, periode))
        return;

    // one transaction from the number to the commit; the document is rendered
    // and checked inside it, but leaves the house only after the commit
    int nummer = 0;
    TAusgabeFolge folge;
    // begun inside the try: a database locked by another program is reported
    // like any other failure of the transaction
    std::optional<TransactionGuard> transaktion;
    auto zurueck = [&] {
        if (transaktion)
            transaktion->rollback();
    };
    try {
        transaktion.emplace(dm_datenbank->Datenbank_Verbindung.db());
        nummer = RechnungsnummerErmitteln(AktuelleFirma, periode);
        if (nummer == -1)
            throw ETestException(txt("ex_4"));
        PositionenUebertragen(e, TPositionsziel::Rechnung, periode, nummer);
        if (email)
            a.emailOrdnerLeeren();
        folge = a.rechnungAusgeben(e.einstellungen(), AktuelleFirma, periode, nummer, email);
        // an invoice nobody saw is not stored (its customer row is gone, say)
        if (!folge.erzeugt)
            throw ETestException(txt("ex_7"));
        if (email)
            a.mailPruefen(AktuelleFirma, strToInt(e.ed_kunde_re->text()));
        transaktion->commit();
    } catch (const EAbort &) {
        zurueck();
        throw;
    } catch (const TvxError &x) {
        zurueck();
        TransaktionsfehlerMelden(x.text(), "ps_13");
        return;
    } catch (const std::exception &x) {
        zurueck();
        TransaktionsfehlerMelden(QString::fromLocal8Bit(x.what()), "ps_13");
        return;
    }

    // the invoice is stored: the capture is done with it, whatever becomes of its document
    const int kunde = strToInt(e.ed_kunde_re->text());
    e.ErfassungBeenden();
    e.KopfFreigeben();
    try {
        const QStringList dateien = folge.zustellen ? folge.zustellen() : QStringList();
        if (email)
            a.rechnungMailen(AktuelleFirma, kunde, e.einstellungen().betreff, dateien,
                             e.einstellungen().mailtext.join(QStringLiteral("\r\n")));
        emit e.zugestellt(nummer, email);
    } catch (const TvxError &x) {
        ZustellfehlerMelden(nummer, email, x.text());
    } catch (const std::exception &x) {
        ZustellfehlerMelden(nummer, email, QString::fromLocal8Bit(x.what()));
    }
    e.ed_kunde_re->setFocus();
}
