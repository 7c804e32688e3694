/*
 * Copies every table of one database into an empty target database and proves the copy by
 * comparing, table by table, the row counts and an order-independent checksum of both sides; it
 * also parses a server connection text. TabelleZaehlen reads the given columns in sorted order,
 * turns each value into driver-independent text through wertAnhaengen, hashes each row with
 * SHA-256 and adds the hashes up. DatenbankKopieren checks the target first, then copies in one
 * transaction, fills the summary once on the server, sets a sequence, and commits only after every
 * table has passed the comparison.
 */
#include "data/u_serverumzug.h"
#include "data/datenbankanlage.h"
#include "data/u_rechnungsuebersicht.h"
#include "platform/core/errors.h"
#include "platform/sql/pgsql.h"
#include "platform/sql/sqlcipherdriver.h"
#include "platform/sql/sqlutil.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Datenbank {

namespace {

// One value as text that is the same whichever driver read it.
void wertAnhaengen(QByteArray &out, const QVariant &v)
{
    // A null becomes the marker \N rather than empty text, so a null and an empty string give
    // different row texts.
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        // Every number and boolean goes through a double with 17 significant digits, so an integer
        // read by one driver and a double read by the other (5 and 5.0) both give "5", and true
        // gives "1".
        out += QByteArray::number(v.toDouble(), 'g', 17);
        return;
    case QMetaType::QDateTime:
        out += v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        return;
    case QMetaType::QDate:
        // A date gets a midnight time, so a date read by one driver matches a timestamp at
        // midnight read by the other.
        out += v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
        return;
    default:
        out += v.toString().toUtf8();
    }
}

// The column names are lower-cased so source and target names compare equal whatever case each
// database reports; an unknown table gives an empty list.
QStringList spaltenVon(QSqlDatabase db, const QString &tabelle)
{
    QStringList s;
    const QSqlRecord r = db.record(katalogName(db, tabelle));
    for (int i = 0; i < r.count(); ++i)
        s << r.fieldName(i).toLower();
    return s;
}

} // namespace

Tabellenstand TabelleZaehlen(QSqlDatabase db, const QString &tabelle, QStringList spalten)
{
    Tabellenstand st;
    st.tabelle = tabelle.toLower();
    // With no columns given, this database's own columns are counted; with none found the table
    // does not exist and the call throws.
    if (spalten.isEmpty())
        spalten = spaltenVon(db, tabelle);
    if (spalten.isEmpty())
        throw EDatabaseError(QStringLiteral("Tabelle %1 nicht gefunden").arg(tabelle));
    spalten.sort(); // the same order on both sides, whatever order the columns have
    QSqlQuery q(db);
    q.setForwardOnly(true);
    execQuery(q, QStringLiteral("SELECT %1 FROM %2").arg(spalten.join(QStringLiteral(", ")), tabelle));
    // sum of the rows' hashes: independent of the order the rows come in
    quint64 summe[4] = {0, 0, 0, 0};
    QByteArray zeile;
    while (q.next()) {
        zeile.clear();
        for (int i = 0; i < spalten.size(); ++i) {
            wertAnhaengen(zeile, q.value(i));
            // The separator after each value keeps ("ab", "c") and ("a", "bc") from giving the
            // same row text.
            zeile += '\x1f';
        }
        const QByteArray h = QCryptographicHash::hash(zeile, QCryptographicHash::Sha256);
        // The 32-byte digest is split into four big-endian 64-bit words, each added with
        // wraparound; addition ignores row order but counts a duplicated row twice.
        for (int k = 0; k < 4; ++k) {
            quint64 teil = 0;
            for (int b = 0; b < 8; ++b)
                teil = teil << 8 | uchar(h[k * 8 + b]);
            summe[k] += teil;
        }
        ++st.zeilen;
    }
    q.finish();
    QByteArray roh;
    for (quint64 t : summe)
        roh += QByteArray::number(t, 16).rightJustified(16, '0');
    st.pruefsumme = roh;
    return st;
}

QList<Tabellenstand> DatenbankKopieren(QSqlDatabase quelle, QSqlDatabase ziel)
{
    const QString uebersicht = UebersichtTabelle.toLower();
    QStringList tabellen = Tabellen(quelle);
    // SQLite's own tables are not copied.
    tabellen.removeIf([](const QString &t) { return t.startsWith(QLatin1String("sqlite_")); });
    tabellen.sort();
    const QStringList zielTabellen = Tabellen(ziel);
    // Any target table with a row stops the copy before anything is written.
    for (const QString &t : zielTabellen) {
        QSqlQuery q(ziel);
        execQuery(q, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(t));
        if (q.next())
            throw TvxError(
                QStringLiteral("Die Zieldatenbank ist nicht leer (Tabelle %1 hat Zeilen).").arg(t));
    }
    // Every source table must exist in the target; extra target tables are allowed.
    for (const QString &t : std::as_const(tabellen))
        if (!zielTabellen.contains(t))
            throw TvxError(QStringLiteral("Die Zieldatenbank hat keine Tabelle %1.").arg(t));

    // Every throw from here on leaves before the commit.
    TransactionGuard tx(ziel);
    const bool server = isPostgres(ziel);
    auto ausfuehren = [&](const QString &sql) {
        QSqlQuery q(ziel);
        execQuery(q, sql);
        q.finish();
    };
    // The summary is filled once from all positions at the end instead of by
    // its row triggers a million times over; the rollback of a failed copy
    // brings the triggers back with everything else.
    if (server)
        for (const QString &t : zielTabellen)
            ausfuehren(QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER USER").arg(t));
    for (const QString &t : std::as_const(tabellen)) {
        // The summary is not copied; on the server it is filled at the end, elsewhere its triggers
        // fill it during the copy.
        if (t == uebersicht)
            continue;
        const QStringList spalten = spaltenVon(quelle, t);
        const QStringList zielSpalten = spaltenVon(ziel, t);
        // Each source column must exist in the target; target columns the source lacks are left
        // out of the insert.
        for (const QString &s : spalten)
            if (!zielSpalten.contains(s))
                throw TvxError(QStringLiteral("Die Zieldatenbank hat keine Spalte %1.%2.").arg(t, s));
        QSqlQuery lesen(quelle);
        lesen.setForwardOnly(true);
        execQuery(lesen, QStringLiteral("SELECT %1 FROM %2").arg(spalten.join(QStringLiteral(", ")), t));
        if (isPostgres(ziel)) {
            // one stream per table: a million rows would otherwise be a million round trips
            pgKopieren(ziel, t, spalten, [&](QVariantList &werte) {
                if (!lesen.next())
                    return false;
                werte.resize(spalten.size());
                for (int i = 0; i < spalten.size(); ++i)
                    werte[i] = lesen.value(i);
                return true;
            });
            lesen.finish();
            continue;
        }
        // Without the server, one prepared insert per row, bound by position in the same column
        // order as the select.
        QSqlQuery schreiben = prepareQuery(
            ziel, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(t, spalten.join(QStringLiteral(", ")), sqlPlaceholders(spalten.size())));
        while (lesen.next()) {
            for (int i = 0; i < spalten.size(); ++i)
                schreiben.bindValue(i, lesen.value(i));
            execQuery(schreiben);
        }
        lesen.finish();
        schreiben.finish();
    }
    if (server) {
        if (zielTabellen.contains(uebersicht)) {
            // The summary is emptied and then filled from all copied positions and customers in
            // one statement, before the triggers are switched back on.
            ausfuehren(QStringLiteral("DELETE FROM %1").arg(uebersicht));
            ausfuehren(UebersichtFuellenSql());
        }
        for (const QString &t : zielTabellen)
            ausfuehren(QStringLiteral("ALTER TABLE %1 ENABLE TRIGGER USER").arg(t));
    }
    if (server && zielTabellen.contains(QStringLiteral("artikelpositionenvorschau"))) {
        QSqlQuery q(ziel);
        // Copied rows carry their IDs without advancing the sequence, so it is set to the largest
        // ID plus one, false making that the next value handed out: with a maximum of 41 the next
        // is 42, with an empty table 1.
        execQuery(q, QStringLiteral("SELECT setval('artikelpositionenvorschau_schluessel', "
                                    "coalesce((SELECT max(ID_Artikelpositionen) FROM "
                                    "ArtikelpositionenVorschau), 0) + 1, false)"));
        q.finish();
    }

    QList<Tabellenstand> bericht;
    for (const QString &t : std::as_const(tabellen)) {
        // the target may have columns an older file lacks
        const QStringList spalten = spaltenVon(quelle, t);
        const Tabellenstand a = TabelleZaehlen(quelle, t, spalten);
        const Tabellenstand b = TabelleZaehlen(ziel, t, spalten);
        // A differing count or checksum throws, which discards the whole copy.
        if (a.zeilen != b.zeilen)
            throw TvxError(QStringLiteral("Tabelle %1: %2 Zeilen gelesen, %3 im Ziel.")
                               .arg(t, QString::number(a.zeilen), QString::number(b.zeilen)));
        if (a.pruefsumme != b.pruefsumme)
            throw TvxError(QStringLiteral("Tabelle %1: die Prüfsumme im Ziel weicht ab.").arg(t));
        bericht << b;
    }
    tx.commit();
    return bericht;
}

// Reads key=value pairs, each value single-quoted with backslash escapes or unquoted up to the
// next whitespace: "host=db port=5433 dbname='a b'" gives host db, port 5433, database "a b".
PgZugang ServerangabeZerlegen(const QString &text)
{
    PgZugang z;
    // Host and database start empty so that an absent key is detected below; port and user keep
    // their defaults.
    z.host.clear();
    z.datenbank.clear();
    static const QRegularExpression teilRe(QStringLiteral(R"((\w+)\s*=\s*(?:'((?:[^'\\]|\\.)*)'|(\S*)))"));
    auto it = teilRe.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString key = m.captured(1).toLower();
        // Group 2 is set for a quoted value, even an empty '', and group 3 otherwise.
        QString wert = m.capturedStart(2) >= 0 ? m.captured(2) : m.captured(3);
        wert.replace(QStringLiteral("\\'"), QStringLiteral("'"))
            .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        if (key == QLatin1String("password"))
            throw TvxError(
                QStringLiteral("Das Kennwort gehört nicht in die Verbindungsangabe (es wäre in der "
                               "Prozessliste zu sehen); es kommt aus PGPASSWORD oder von der Eingabe."));
        if (key == QLatin1String("host") || key == QLatin1String("hostaddr"))
            z.host = wert;
        else if (key == QLatin1String("port")) {
            bool ok = false;
            z.port = wert.toInt(&ok);
            // The port must be a whole number from 1 to 65535.
            if (!ok || z.port < 1 || z.port > 65535)
                throw TvxError(QStringLiteral("Der Port \"%1\" ist keine Portnummer.").arg(wert));
        } else if (key == QLatin1String("dbname"))
            z.datenbank = wert;
        else if (key == QLatin1String("user"))
            z.benutzer = wert;
        else
            throw TvxError(QStringLiteral("Unbekannte Verbindungsangabe \"%1\".").arg(key));
    }
    // Without a host the local machine is used, but a database name is required.
    if (z.host.isEmpty())
        z.host = QStringLiteral("localhost");
    if (z.datenbank.isEmpty())
        throw TvxError(QStringLiteral("Die Verbindungsangabe nennt keine Datenbank (dbname=…)."));
    return z;
}

} // namespace Datenbank
