#pragma once
// Issuing the captured invoice ("Drucken", "Email ") and the row copy it shares
// with the capture preview.
//
// The capture library cannot reach the output routine (the output library builds
// on the capture), so the document, the mail hand-over and the preview come in
// through a TAusstellung given to the capture tab when it is created; the
// application passes the output library's, tests pass their own.

#include <QHash>
#include <QString>
#include <QVariant>
#include <QStringList>
#include <functional>

class Dataset;
class QPlainTextEdit;
class QPushButton;
class TErfassung;
struct TEinstellungen;

// What the document run reports back to the save.
struct TAusgabeFolge {
    bool erzeugt = false; // a document was rendered and checked
    // Sends the rendered document out (spools it, moves the PDF under its final
    // name) and returns the files it placed. Called only after the commit, so no
    // document ever leaves for an invoice that is not stored; unset: nothing to do.
    std::function<QStringList()> zustellen;
};

class TAusstellung {
public:
    virtual ~TAusstellung() = default;
    // Renders the document of the stored invoice, inside the transaction, for
    // the printer (email false) or as PDF for the e-mail folder (email true),
    // and checks all it can (printer set up, folder writable, file complete)
    // without sending anything out. Errors propagate.
    virtual TAusgabeFolge rechnungAusgeben(const TEinstellungen &einstellungen, int firma, int periode_re,
                                           int rechnung_nr, bool email) = 0;
    // Empties the e-mail folder before the PDF is written.
    virtual void emailOrdnerLeeren() = 0;
    // Checks before the commit that the customer's mail can be prepared
    // (record there, address valid).
    virtual void mailPruefen(int firma, int kunde) = 0;
    // Hands the message with its attachments to the mail program, after the commit.
    virtual void rechnungMailen(int firma, int kunde, const QString &betreff, const QStringList &dateien,
                                const QString &text) = 0;
    // "Vorschau": the captured positions as a preview document.
    virtual void vorschauZeigen(TErfassung &e) = 0;
};

// The handler of both footer buttons; tells them apart by the button.
// After a successful delivery the capture tab emits TErfassung::zugestellt.
void btn_rechnungdruckenClick(TErfassung &e, QPushButton *knopf, TAusstellung &a);

// ---- shared with the preview ------------------------------------------------------

// Message keys of the checks before the transaction (the preview has its own).
struct TPruefTexte {
    const char *nichtOffen, *leer, *ungueltig, *periode;
    bool firmaZweiteilig; // issuing: sm_34 + two line breaks + sm_35; preview: sm_42
};
extern const TPruefTexte kAusstellenTexte;
extern const TPruefTexte kVorschauTexte;

// Steps before the transaction: the table open, a pending row posted (a refused
// post ends with EAbort), rows present, at least one with an article, the
// company record, the period an integer, the VAT settings readable (their
// conversion error propagates). Shows the message and returns false on a failed
// check; the period on success.
bool ErfassungPruefen(TErfassung &e, const TPruefTexte &texte, int &periode);

// qry_positionen_vorhanden: a capture row with a non-blank article exists.
bool PositionenVorhanden();
extern const QString SQL_qry_positionen_vorhanden;

// Appends one row of the main database per capture row with an article into
// Artikelpositionen (invoice) or ArtikelpositionenVorschau (preview: Status -1
// and SessionKennung), numbered by their ordinal among all capture rows, and
// advances pb_re. Unknown article: ETestException ex_5 + number. The customer
// number is converted here (EConvertError).
enum class TPositionsziel { Rechnung, Vorschau };
void PositionenUebertragen(TErfassung &e, TPositionsziel ziel, int periode_re, int rechnung_nr);

// A header or footer memo as every saved row keeps it: each line ended by CR LF.
QString memoText(const QPlainTextEdit *memo);

// One new row of qry_re_positionen: values by column of the written table,
// names matched ignoring case; a name the table lacks is dropped.
class TNeueZeile {
public:
    explicit TNeueZeile(const QStringList &tabellenspalten);
    bool hasField(const QString &name) const;
    void setValue(const QString &name, const QVariant &wert);
    QStringList spalten() const;          // the columns set, in the order first set
    QVariantList werte() const;           // their values, in that order
    int index(const QString &name) const; // position in spalten(), -1 when not set
    void leeren();                        // no column set

private:
    QHash<QString, QString> m_tabelle; // lower-case name -> the table's spelling
    QHash<QString, int> m_index;       // lower-case name -> position in m_spalten
    QStringList m_spalten;
    QVariantList m_werte;
};

// The new-row defaults of both tables (qry_re_positionenNewRecord).
void qry_re_positionenNewRecord(TNeueZeile &z);

// The failure path inside the transaction: sm_38 + text shown, the log entry
// (key ps_13 or sm_45) + text written; a log failure is ignored.
void TransaktionsfehlerMelden(const QString &fehler, const char *protokollText);

// A failure after the commit: the invoice is stored, its document did not go
// out. Says so (zu_1/zu_2 with the reason, and that the overview can send it
// again) and logs it; a log failure is ignored.
void ZustellfehlerMelden(int rechnung_nr, bool email, const QString &fehler);
