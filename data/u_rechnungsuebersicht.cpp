#include "data/u_rechnungsuebersicht.h"

#include "platform/core/errors.h"
#include "platform/sql/pgsql.h"
#include "platform/sql/sqlutil.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace Datenbank {

namespace {

// The columns a line is told apart by, and the ones it shows the largest of.
const QStringList kSchluessel{QStringLiteral("Firma"),       QStringLiteral("Periode_re"),
                              QStringLiteral("Rechnung_nr"), QStringLiteral("Rechnungsdatum"),
                              QStringLiteral("Kunde"),       QStringLiteral("Name_EKU"),
                              QStringLiteral("Status"),      QStringLiteral("ZahlungsStatus"),
                              QStringLiteral("Hinweis"),     QStringLiteral("Farbmarkierung")};
const QStringList kGroesste{QStringLiteral("ZahlungBis"), QStringLiteral("Rechnungsbetrag"),
                            QStringLiteral("Rechnungsbetrag_Bezahlt"), QStringLiteral("BezahltAm")};

// Comparisons take the collation of their left side: the summary's text
// columns are NOCASE like the positions', so a line groups as GROUP BY does.
QString gleich(const QString &links, const QString &zeile)
{
    QStringList teile;
    for (const QString &s : kSchluessel)
        teile << QStringLiteral("%1%2 IS %3.%2").arg(links, s, zeile);
    return teile.join(QStringLiteral(" AND "));
}

// The position enters its line: the line is created when missing, then counted
// and its maxima raised.
QString hinzu(const QString &z)
{
    QStringList werte, maxima;
    for (const QString &s : kSchluessel)
        werte << z + QLatin1Char('.') + s;
    for (const QString &m : kGroesste)
        maxima
            << QStringLiteral(
                   "%1 = CASE WHEN %2.%1 IS NOT NULL AND (%1 IS NULL OR %2.%1 > %1) THEN %2.%1 ELSE %1 END")
                   .arg(m, z);
    return QStringLiteral(
               "INSERT INTO Rechnungsuebersicht (%1, Positionen) SELECT %2, 0 WHERE %3.Rechnung_nr <> 0 "
               "AND %3.Status >= 50 AND NOT EXISTS (SELECT 1 FROM Rechnungsuebersicht WHERE %4); "
               "UPDATE Rechnungsuebersicht SET Positionen = Positionen + 1, %5 WHERE %4; ")
        .arg(kSchluessel.join(QStringLiteral(", ")), werte.join(QStringLiteral(", ")), z, gleich({}, z),
             maxima.join(QStringLiteral(", ")));
}

// The position leaves its line: uncounted, the line dropped when empty, and a
// maximum it held looked up again among the line's remaining positions.
QString weg(const QString &z)
{
    QStringList neu, betroffen;
    for (const QString &m : kGroesste) {
        neu << QStringLiteral(
                   "%1 = CASE WHEN %1 = %2.%1 THEN (SELECT MAX(p.%1) FROM Artikelpositionen p WHERE %3) "
                   "ELSE %1 END")
                   .arg(m, z, gleich(QStringLiteral("p."), z));
        betroffen << QStringLiteral("%1 = %2.%1").arg(m, z);
    }
    return QStringLiteral("UPDATE Rechnungsuebersicht SET Positionen = Positionen - 1 WHERE %1; "
                          "DELETE FROM Rechnungsuebersicht WHERE %1 AND Positionen <= 0; "
                          "UPDATE Rechnungsuebersicht SET %2 WHERE %1 AND (%3); ")
        .arg(gleich({}, z), neu.join(QStringLiteral(", ")), betroffen.join(QStringLiteral(" OR ")));
}

const char *const kBedingungNeu = "NEW.Rechnung_nr <> 0 AND NEW.Status >= 50";
const char *const kBedingungAlt = "OLD.Rechnung_nr <> 0 AND OLD.Status >= 50";

struct Objekt {
    QString typ, name, sql;
    bool nachFuellen = false; // created after the fill, which writes their work itself
};

// The customer's name and whether his record exists (the overview shows only
// lines whose customer has one) for the summary rows of one customer key,
// looked up afresh, so any order of changes to Kundenstamm ends right.
QString kundeAuffrischen(const QString &z)
{
    return QStringLiteral(
               "UPDATE Rechnungsuebersicht SET "
               "Name_KU = (SELECT k.Name_KU FROM Kundenstamm k WHERE k.Firma = Rechnungsuebersicht.Firma "
               "AND k.Kunde = Rechnungsuebersicht.Kunde), "
               "Kunde_vorhanden = EXISTS (SELECT 1 FROM Kundenstamm k WHERE k.Firma = "
               "Rechnungsuebersicht.Firma "
               "AND k.Kunde = Rechnungsuebersicht.Kunde) "
               "WHERE Firma = %1.Firma AND Kunde = %1.Kunde; ")
        .arg(z);
}

QList<Objekt> objekte()
{
    // the same declarations as the positions' columns (lengths checked for
    // every writer, text compared without regard to case)
    const QString tabelle = QStringLiteral("CREATE TABLE Rechnungsuebersicht (\n"
                                           "    Firma                   SMALLINT,\n"
                                           "    Periode_re              INTEGER,\n"
                                           "    Rechnung_nr             INTEGER,\n"
                                           "    Rechnungsdatum          DATETIME,\n"
                                           "    Kunde                   INTEGER,\n"
                                           "    Name_EKU                TEXT(50) COLLATE NOCASE\n"
                                           "        CONSTRAINT \"Rechnungsuebersicht.Name_EKU: höchstens 50 "
                                           "Zeichen\" CHECK (length(Name_EKU) <= 50),\n"
                                           "    Status                  SMALLINT,\n"
                                           "    ZahlungsStatus          TEXT(50) COLLATE NOCASE\n"
                                           "        CONSTRAINT \"Rechnungsuebersicht.ZahlungsStatus: "
                                           "höchstens 50 Zeichen\" CHECK (length(ZahlungsStatus) <= 50),\n"
                                           "    Hinweis                 TEXT(150) COLLATE NOCASE\n"
                                           "        CONSTRAINT \"Rechnungsuebersicht.Hinweis: höchstens 150 "
                                           "Zeichen\" CHECK (length(Hinweis) <= 150),\n"
                                           "    Farbmarkierung          SMALLINT,\n"
                                           "    ZahlungBis              DATETIME,\n"
                                           "    Rechnungsbetrag         DOUBLE,\n"
                                           "    Rechnungsbetrag_Bezahlt DOUBLE,\n"
                                           "    BezahltAm               DATETIME,\n"
                                           "    Positionen              INTEGER NOT NULL DEFAULT 0,\n"
                                           "    Name_KU                 TEXT(60) COLLATE NOCASE\n"
                                           "        CONSTRAINT \"Rechnungsuebersicht.Name_KU: höchstens 60 "
                                           "Zeichen\" CHECK (length(Name_KU) <= 60),\n"
                                           "    Kunde_vorhanden         SMALLINT NOT NULL DEFAULT 0\n"
                                           ")");
    const QString spalten = (kSchluessel + kGroesste).join(QStringLiteral(", "));
    return {
        {QStringLiteral("table"), QStringLiteral("Rechnungsuebersicht"), tabelle},
        // the overview's order, and the look-up of a line by the triggers
        {QStringLiteral("index"), QStringLiteral("Rechnungsuebersicht_Rechnung"),
         QStringLiteral("CREATE INDEX Rechnungsuebersicht_Rechnung ON Rechnungsuebersicht (Firma, "
                        "Periode_re, Rechnung_nr)")},
        {QStringLiteral("index"), QStringLiteral("Rechnungsuebersicht_Datum"),
         QStringLiteral(
             "CREATE INDEX Rechnungsuebersicht_Datum ON Rechnungsuebersicht (Firma, Rechnungsdatum)")},
        {QStringLiteral("trigger"), QStringLiteral("Rechnungsuebersicht_Einfuegen"),
         QStringLiteral(
             "CREATE TRIGGER Rechnungsuebersicht_Einfuegen AFTER INSERT ON Artikelpositionen WHEN %1 "
             "BEGIN %2END")
             .arg(QLatin1String(kBedingungNeu), hinzu(QStringLiteral("NEW")))},
        {QStringLiteral("trigger"), QStringLiteral("Rechnungsuebersicht_Aendern"),
         QStringLiteral("CREATE TRIGGER Rechnungsuebersicht_Aendern AFTER UPDATE OF %1 ON Artikelpositionen "
                        "WHEN (%2) OR (%3) BEGIN %4%5END")
             .arg(spalten, QLatin1String(kBedingungAlt), QLatin1String(kBedingungNeu),
                  weg(QStringLiteral("OLD")), hinzu(QStringLiteral("NEW")))},
        {QStringLiteral("trigger"), QStringLiteral("Rechnungsuebersicht_Loeschen"),
         QStringLiteral(
             "CREATE TRIGGER Rechnungsuebersicht_Loeschen AFTER DELETE ON Artikelpositionen WHEN %1 "
             "BEGIN %2END")
             .arg(QLatin1String(kBedingungAlt), weg(QStringLiteral("OLD")))},
        // the copy of the customer's name: a customer renamed, added or
        // deleted reaches his lines through this index
        {QStringLiteral("index"), QStringLiteral("Rechnungsuebersicht_Kunde"),
         QStringLiteral("CREATE INDEX Rechnungsuebersicht_Kunde ON Rechnungsuebersicht (Firma, Kunde)")},
        // a new line takes its customer's name; a row written with one keeps it
        {QStringLiteral("trigger"), QStringLiteral("Rechnungsuebersicht_Zeile"),
         QStringLiteral(
             "CREATE TRIGGER Rechnungsuebersicht_Zeile AFTER INSERT ON Rechnungsuebersicht "
             "WHEN NEW.Name_KU IS NULL AND NEW.Kunde_vorhanden = 0 BEGIN UPDATE Rechnungsuebersicht SET "
             "Name_KU = (SELECT k.Name_KU FROM Kundenstamm k WHERE k.Firma = NEW.Firma AND k.Kunde = "
             "NEW.Kunde), "
             "Kunde_vorhanden = EXISTS (SELECT 1 FROM Kundenstamm k WHERE k.Firma = NEW.Firma AND k.Kunde = "
             "NEW.Kunde) "
             "WHERE rowid = NEW.rowid; END"),
         true},
        {QStringLiteral("trigger"), QStringLiteral("Rechnungsuebersicht_KundeNeu"),
         QStringLiteral("CREATE TRIGGER Rechnungsuebersicht_KundeNeu AFTER INSERT ON Kundenstamm BEGIN %1END")
             .arg(kundeAuffrischen(QStringLiteral("NEW"))),
         true},
        // a rename that changes only the case is a change of the shown name
        {QStringLiteral("trigger"), QStringLiteral("Rechnungsuebersicht_KundeAendern"),
         QStringLiteral("CREATE TRIGGER Rechnungsuebersicht_KundeAendern AFTER UPDATE OF Firma, Kunde, "
                        "Name_KU ON Kundenstamm "
                        "WHEN OLD.Firma IS NOT NEW.Firma OR OLD.Kunde IS NOT NEW.Kunde "
                        "OR OLD.Name_KU IS NOT NEW.Name_KU COLLATE BINARY BEGIN %1%2END")
             .arg(kundeAuffrischen(QStringLiteral("OLD")), kundeAuffrischen(QStringLiteral("NEW"))),
         true},
        {QStringLiteral("trigger"), QStringLiteral("Rechnungsuebersicht_KundeLoeschen"),
         QStringLiteral(
             "CREATE TRIGGER Rechnungsuebersicht_KundeLoeschen AFTER DELETE ON Kundenstamm BEGIN %1END")
             .arg(kundeAuffrischen(QStringLiteral("OLD"))),
         true},
    };
}

void ausfuehren(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw EDatabaseError(
            QStringLiteral("Die Rechnungsübersicht der Datenbank kann nicht eingerichtet werden: "
                           "%1 bei: %2")
                .arg(sqlErrorText(q.lastError()), sql.simplified().left(120)),
            q.lastError().nativeErrorCode());
}

// ---- the server: one row trigger function in PL/pgSQL ----

// Null-safe equality of the line's columns. With schnell, the invoice columns
// are also compared plainly: the same rows when they are not null, and the
// invoice indexes of both tables can then be used (a null-safe comparison
// alone reads every row: seconds per position on a large database).
QString gleichServer(const QString &links, const QString &zeile, bool schnell)
{
    QStringList teile;
    if (schnell)
        for (const char *s : {"Firma", "Periode_re", "Rechnung_nr"})
            teile << QStringLiteral("%1%2 = %3.%2").arg(links, QLatin1String(s), zeile);
    for (const QString &s : kSchluessel)
        teile << QStringLiteral("%1%2 IS NOT DISTINCT FROM %3.%2").arg(links, s, zeile);
    return teile.join(QStringLiteral(" AND "));
}

QString tabelleServer()
{
    return QStringLiteral(
        "CREATE TABLE Rechnungsuebersicht (\n"
        "    Firma SMALLINT, Periode_re INTEGER, Rechnung_nr INTEGER, Rechnungsdatum timestamp(0), Kunde "
        "INTEGER,\n"
        "    Name_EKU citext CONSTRAINT \"Rechnungsuebersicht.Name_EKU: höchstens 50 Zeichen\" CHECK "
        "(length(Name_EKU) <= 50),\n"
        "    Status SMALLINT,\n"
        "    ZahlungsStatus citext CONSTRAINT \"Rechnungsuebersicht.ZahlungsStatus: höchstens 50 Zeichen\" "
        "CHECK (length(ZahlungsStatus) <= 50),\n"
        "    Hinweis citext CONSTRAINT \"Rechnungsuebersicht.Hinweis: höchstens 150 Zeichen\" CHECK "
        "(length(Hinweis) <= 150),\n"
        "    Farbmarkierung SMALLINT, ZahlungBis timestamp(0), Rechnungsbetrag double precision,\n"
        "    Rechnungsbetrag_Bezahlt double precision, BezahltAm timestamp(0), Positionen INTEGER NOT NULL "
        "DEFAULT 0,\n"
        "    Name_KU citext, Kunde_vorhanden SMALLINT NOT NULL DEFAULT 0\n"
        ")");
}

QString funktionServer()
{
    QStringList werte, maxima, betroffen, vergleich;
    for (const QString &s : kSchluessel)
        werte << QStringLiteral("NEW.") + s;
    for (const QString &m : kGroesste) {
        maxima << QStringLiteral("%1 = CASE WHEN NEW.%1 IS NOT NULL AND (%1 IS NULL OR NEW.%1 > %1) THEN "
                                 "NEW.%1 ELSE %1 END")
                      .arg(m);
        betroffen << QStringLiteral("%1 = OLD.%1").arg(m);
    }
    auto neu = [](bool schnell) {
        QStringList l;
        for (const QString &m : kGroesste)
            l << QStringLiteral("%1 = CASE WHEN %1 = OLD.%1 THEN (SELECT MAX(p.%1) FROM Artikelpositionen p "
                                "WHERE %2) ELSE %1 END")
                     .arg(m, gleichServer(QStringLiteral("p."), QStringLiteral("OLD"), schnell));
        return l.join(QStringLiteral(", "));
    };
    for (const QString &s : kSchluessel + kGroesste)
        // as text: a change of case alone is a change, as on the file
        vergleich << QStringLiteral("NEW.%1::text IS NOT DISTINCT FROM OLD.%1::text").arg(s);
    // The texts are taken from the newest position: a change of case alone
    // shows, as the grouping over the positions shows it.
    // Two workstations may touch the same line at once (markers): the line of
    // one invoice is kept by one transaction at a time, so "insert when
    // missing" cannot create it twice.
    const QString sperre = QStringLiteral("PERFORM pg_advisory_xact_lock(hashtextextended(concat_ws('/', "
                                          "%1.Firma, %1.Periode_re, %1.Rechnung_nr), 7));");
    auto alt = [&](bool schnell) {
        const QString g = gleichServer({}, QStringLiteral("OLD"), schnell);
        return QStringLiteral("UPDATE Rechnungsuebersicht SET Positionen = Positionen - 1 WHERE %1;\n"
                              "    DELETE FROM Rechnungsuebersicht WHERE %1 AND Positionen <= 0;\n"
                              "    UPDATE Rechnungsuebersicht SET %2 WHERE %1 AND (%3);\n")
            .arg(g, neu(schnell), betroffen.join(QStringLiteral(" OR ")));
    };
    auto dazu = [&](bool schnell) {
        const QString g = gleichServer({}, QStringLiteral("NEW"), schnell);
        return QStringLiteral("INSERT INTO Rechnungsuebersicht (%1, Positionen) SELECT %2, 0\n"
                              "      WHERE NOT EXISTS (SELECT 1 FROM Rechnungsuebersicht WHERE %3);\n"
                              "    UPDATE Rechnungsuebersicht SET Positionen = Positionen + 1, %4,\n"
                              "      Name_EKU = NEW.Name_EKU, ZahlungsStatus = NEW.ZahlungsStatus, Hinweis = "
                              "NEW.Hinweis WHERE %3;\n")
            .arg(kSchluessel.join(QStringLiteral(", ")), werte.join(QStringLiteral(", ")), g,
                 maxima.join(QStringLiteral(", ")));
    };
    return QStringLiteral(
               "CREATE OR REPLACE FUNCTION rechnungsuebersicht_pflegen() RETURNS trigger LANGUAGE plpgsql AS "
               "$tvx$\n"
               "BEGIN\n"
               "  IF TG_OP = 'UPDATE' AND %1 THEN RETURN NULL; END IF;\n"
               "  IF TG_OP IN ('UPDATE', 'DELETE') AND OLD.Rechnung_nr <> 0 AND OLD.Status >= 50 THEN\n"
               "    %2\n"
               "    IF OLD.Firma IS NOT NULL AND OLD.Periode_re IS NOT NULL THEN\n"
               "    %3"
               "    ELSE\n"
               "    %4"
               "    END IF;\n"
               "  END IF;\n"
               "  IF TG_OP IN ('INSERT', 'UPDATE') AND NEW.Rechnung_nr <> 0 AND NEW.Status >= 50 THEN\n"
               "    %5\n"
               "    IF NEW.Firma IS NOT NULL AND NEW.Periode_re IS NOT NULL THEN\n"
               "    %6"
               "    ELSE\n"
               "    %7"
               "    END IF;\n"
               "  END IF;\n"
               "  RETURN NULL;\n"
               "END\n"
               "$tvx$")
        .arg(vergleich.join(QStringLiteral(" AND ")), sperre.arg(QStringLiteral("OLD")), alt(true),
             alt(false), sperre.arg(QStringLiteral("NEW")), dazu(true), dazu(false));
}

bool uebersichtServer(QSqlDatabase db)
{
    const QStringList tabellen = [&] {
        QStringList t;
        for (const QString &n : db.tables(QSql::Tables))
            t << n.toLower();
        return t;
    }();
    if (!tabellen.contains(QStringLiteral("artikelpositionen")))
        return false;
    const bool neu = !tabellen.contains(QStringLiteral("rechnungsuebersicht"));
    TransactionGuard tx(db);
    QSqlQuery q(db);
    // the function is replaced every time: an older rule never survives an update
    ausfuehren(q, funktionServer());
    if (neu) {
        ausfuehren(q, tabelleServer());
        ausfuehren(q, QStringLiteral("CREATE INDEX Rechnungsuebersicht_Rechnung ON Rechnungsuebersicht "
                                     "(Firma, Periode_re, Rechnung_nr)"));
        ausfuehren(
            q, QStringLiteral(
                   "CREATE INDEX Rechnungsuebersicht_Datum ON Rechnungsuebersicht (Firma, Rechnungsdatum)"));
        ausfuehren(q,
                   QStringLiteral(
                       "CREATE TRIGGER rechnungsuebersicht_pflegen AFTER INSERT OR UPDATE OR DELETE "
                       "ON Artikelpositionen FOR EACH ROW EXECUTE FUNCTION rechnungsuebersicht_pflegen()"));
        // the customer's name copied as on the file, so both hold the same columns
        ausfuehren(q, QStringLiteral(
                          "CREATE INDEX Rechnungsuebersicht_Kunde ON Rechnungsuebersicht (Firma, Kunde)"));
        for (const QString &st : UebersichtKundeSchemaPostgres())
            ausfuehren(q, st);
        ausfuehren(q, UebersichtFuellenSql());
    }
    q.finish();
    tx.commit();
    return neu;
}

} // namespace

QStringList UebersichtSchema()
{
    QStringList l;
    for (const Objekt &o : objekte())
        l << o.sql;
    return l;
}

QString UebersichtFuellenSql()
{
    QStringList maxima;
    for (const QString &m : kGroesste)
        maxima << QStringLiteral("MAX(%1)").arg(m);
    const QString schluessel = kSchluessel.join(QStringLiteral(", "));
    return QStringLiteral("INSERT INTO Rechnungsuebersicht (%1, %2, Positionen, Name_KU, Kunde_vorhanden) "
                          "SELECT g.*, k.Name_KU, CASE WHEN k.Kunde IS NULL THEN 0 ELSE 1 END FROM (SELECT "
                          "%1, %3, COUNT(*) "
                          "FROM Artikelpositionen WHERE Rechnung_nr <> 0 AND Status >= 50 GROUP BY %1) g "
                          "LEFT JOIN Kundenstamm k ON k.Firma = g.Firma AND k.Kunde = g.Kunde")
        .arg(schluessel, kGroesste.join(QStringLiteral(", ")), maxima.join(QStringLiteral(", ")));
}

QStringList UebersichtKundeSchemaPostgres()
{
    // Row triggers after a statement see its final state (PostgreSQL runs them
    // at its end), so looking the customer up afresh is right in any order.
    const QString auffrischen = QStringLiteral(
        "UPDATE Rechnungsuebersicht u SET "
        "Name_KU = (SELECT k.Name_KU FROM Kundenstamm k WHERE k.Firma = u.Firma AND k.Kunde = u.Kunde), "
        "Kunde_vorhanden = CASE WHEN EXISTS (SELECT 1 FROM Kundenstamm k WHERE k.Firma = u.Firma "
        "AND k.Kunde = u.Kunde) THEN 1 ELSE 0 END "
        "WHERE u.Firma = %1.Firma AND u.Kunde = %1.Kunde;");
    return {
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION rechnungsuebersicht_zeile() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "BEGIN "
            "IF NEW.Name_KU IS NULL AND NEW.Kunde_vorhanden = 0 THEN "
            "NEW.Name_KU := (SELECT k.Name_KU FROM Kundenstamm k WHERE k.Firma = NEW.Firma AND k.Kunde = "
            "NEW.Kunde); "
            "NEW.Kunde_vorhanden := CASE WHEN EXISTS (SELECT 1 FROM Kundenstamm k WHERE k.Firma = NEW.Firma "
            "AND k.Kunde = NEW.Kunde) THEN 1 ELSE 0 END; "
            "END IF; "
            "RETURN NEW; "
            "END $$"),
        QStringLiteral("CREATE TRIGGER Rechnungsuebersicht_Zeile BEFORE INSERT ON Rechnungsuebersicht "
                       "FOR EACH ROW EXECUTE FUNCTION rechnungsuebersicht_zeile()"),
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION rechnungsuebersicht_kunde() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "BEGIN "
            "IF TG_OP <> 'INSERT' THEN %1 END IF; "
            "IF TG_OP <> 'DELETE' THEN %2 END IF; "
            "RETURN NULL; "
            "END $$")
            .arg(auffrischen.arg(QStringLiteral("OLD")), auffrischen.arg(QStringLiteral("NEW"))),
        QStringLiteral("CREATE TRIGGER Rechnungsuebersicht_KundeNeuWeg AFTER INSERT OR DELETE ON Kundenstamm "
                       "FOR EACH ROW EXECUTE FUNCTION rechnungsuebersicht_kunde()"),
        // the name compared as plain text: a rename of the case alone counts
        QStringLiteral(
            "CREATE TRIGGER Rechnungsuebersicht_KundeAendern AFTER UPDATE OF Firma, Kunde, Name_KU "
            "ON Kundenstamm FOR EACH ROW WHEN (OLD.Firma IS DISTINCT FROM NEW.Firma "
            "OR OLD.Kunde IS DISTINCT FROM NEW.Kunde OR OLD.Name_KU::text IS DISTINCT FROM "
            "NEW.Name_KU::text) "
            "EXECUTE FUNCTION rechnungsuebersicht_kunde()"),
    };
}

#define TVX_UEBERSICHT(DATUM)                                                                                \
    "select u.Firma, u.Rechnungsdatum, u.Periode_re, u.Rechnung_nr, u.Kunde, u.Name_EKU, u.Name_KU, "        \
    "u.Status, "                                                                                             \
    "u.ZahlungsStatus, u.Hinweis, u.Farbmarkierung, u.ZahlungBis, u.Rechnungsbetrag, "                       \
    "u.Rechnungsbetrag_Bezahlt, "                                                                            \
    "u.BezahltAm, RTRIM(LTRIM(coalesce(u.Name_EKU, ''))) || RTRIM(LTRIM(coalesce(u.Name_KU, ''))) as KANU "  \
    "from Rechnungsuebersicht u "                                                                            \
    "where u.Firma = :pfirma and u.Kunde_vorhanden <> 0 and " DATUM " >= :pdatum "                           \
    "order by u.Firma, u.Periode_re desc, u.Rechnung_nr desc"

// The customer's name is the summary's copy: one table read, no look-up per line.
const char *const SQL_Uebersicht = TVX_UEBERSICHT("u.Rechnungsdatum");
// "+" keeps the planner off the date index: the lines come in order through
// the invoice index, so the first screen needs no sort of all of them
const char *const SQL_UebersichtAlle = TVX_UEBERSICHT("+u.Rechnungsdatum");

#undef TVX_UEBERSICHT

QString UebersichtSql(const QSqlDatabase &db, bool alle)
{
    // The server chooses its plan itself (the "+" hint is the file's dialect):
    // with the name copy of the summary it walks the invoice index backwards
    // and sends the first lines at once, where a join with the customers made
    // it sort every line first.
    if (isPostgres(db))
        return QString::fromLatin1(SQL_Uebersicht);
    return QString::fromLatin1(alle ? SQL_UebersichtAlle : SQL_Uebersicht);
}

bool UebersichtEinrichten(QSqlDatabase db)
{
    if (isPostgres(db))
        return uebersichtServer(db);
    QHash<QString, QString> vorhanden; // "type/name" lower-case -> sql
    bool positionen = false, kunden = false;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        execQuery(q, QStringLiteral("select type, name, sql, tbl_name from sqlite_master"));
        while (q.next()) {
            const QString name = q.value(1).toString();
            const QString tabelle = q.value(3).toString();
            if (q.value(0).toString() == QLatin1String("table")
                && name.compare(QLatin1String("Artikelpositionen"), Qt::CaseInsensitive) == 0)
                positionen = true;
            if (q.value(0).toString() == QLatin1String("table")
                && name.compare(QLatin1String("Kundenstamm"), Qt::CaseInsensitive) == 0)
                kunden = true;
            if (name.startsWith(QLatin1String("Rechnungsuebersicht"), Qt::CaseInsensitive)
                || tabelle.compare(QLatin1String("Rechnungsuebersicht"), Qt::CaseInsensitive) == 0)
                vorhanden.insert(q.value(0).toString() + QLatin1Char('/') + name.toLower(),
                                 q.value(2).toString().simplified());
        }
        q.finish();
    }
    if (positionen) {
        // the local file has a positions table of its own, without invoices
        QSqlQuery info(db);
        execQuery(info, QStringLiteral("PRAGMA table_info(Artikelpositionen)"));
        QStringList spalten;
        while (info.next())
            spalten << info.value(1).toString();
        info.finish();
        for (const QString &s : kSchluessel + kGroesste)
            positionen = positionen && spalten.contains(s, Qt::CaseInsensitive);
    }
    if (!positionen || !kunden)
        return false;
    const QList<Objekt> soll = objekte();
    bool aktuell = vorhanden.size() == soll.size();
    for (const Objekt &o : soll)
        aktuell =
            aktuell && vorhanden.value(o.typ + QLatin1Char('/') + o.name.toLower()) == o.sql.simplified();
    if (aktuell)
        return false;

    TransactionGuard tx(db);
    QSqlQuery q(db);
    for (auto it = vorhanden.cbegin(); it != vorhanden.cend(); ++it)
        if (it.key().startsWith(QLatin1String("trigger/")))
            ausfuehren(q, QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(it.key().mid(8)));
    ausfuehren(q, QStringLiteral("DROP TABLE IF EXISTS Rechnungsuebersicht"));
    for (const Objekt &o : soll)
        if (!o.nachFuellen)
            ausfuehren(q, o.sql);
    ausfuehren(q, UebersichtFuellenSql());
    for (const Objekt &o : soll)
        if (o.nachFuellen)
            ausfuehren(q, o.sql);
    q.finish();
    tx.commit();
    return true;
}

} // namespace Datenbank
