#pragma once
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <variant>

class QObject;
class QWidget;
class QSettings;

// The user's settings as one plain record. The logic receives it as
// `const TEinstellungen &`; the main window owns the live one and keeps it in
// step with the controls of its settings tabs. The member initialisers are the
// shipped defaults.
struct TEinstellungen {
    // legend texts of the overview's colour markers
    QString markergruen = QStringLiteral("Bezahlt");
    QString markerrot1 = QStringLiteral("1 Mahnung");
    QString markerrot2 = QStringLiteral("2 Mahnung");
    QString markerrot3 = QStringLiteral("3 Mahnung");
    QString markerrot = QStringLiteral("Uneinbringbar");
    QString markergelb = QStringLiteral("Sonstiges 1");
    QString markerblau = QStringLiteral("Sonstiges 2");
    QString markerneutral = QStringLiteral("Neutral");
    // invoice printing; blank printer, paper or bin means the CUPS default
    QString drucker;
    QString papier;
    QString zufuhr;
    int anzahl = 1;    // copies
    QString pdfAblage; // folder of filed PDFs, as typed (may carry quotes)
    // the invoice mail
    QString betreff = QStringLiteral("Rechnung von Firma MOSKERA");
    QStringList mailtext{QStringLiteral("Hiermit übersenden wir ihnen die Rechnung zu ihrer Bestellung."),
                         QString(), QString()};
    // texts proposed for a new invoice
    QStringList kopftextvorschlag{
        QStringLiteral("Herzlichen Dank für ihr Vertrauen in unsere Dienstleistungen.")};
    QStringList fusstextvorschlag{QStringLiteral("Bitte den Betrag innerhalb von 14 Tagen überweisen")};
    QStringList fusstext{QString()};
    // VAT rates A to D as typed: converted where they are used, so a bad entry
    // stops that action with the conversion error naming the text
    QString mwstA = QStringLiteral("20");
    QString mwstB = QStringLiteral("10");
    QString mwstC = QStringLiteral("13");
    QString mwstD = QStringLiteral("0");
    bool bildEinsZuEins = false; // logo in its own size instead of fitted
    QString periode = QStringLiteral("20120101");
    int sprache = 0; // interface language index
    QString layout = QStringLiteral("Standard");
    QString gutschrifttext = QStringLiteral("Gutschrift Nr.");
    QStringList laender{QStringLiteral("Italy"),       QStringLiteral("Germany"),
                        QStringLiteral("Austria"),     QStringLiteral("France"),
                        QStringLiteral("Switzerland"), QStringLiteral("United States"),
                        QStringLiteral("Canada"),      QStringLiteral("Europe")};
    bool rappenrundung = false;
    bool girocode = false;
    // on for the German interface; the first start sets it by the chosen language
    bool erechnung = true;
    QString bearbeiter;
    bool firmenkopf = true;
    bool smtpVoranstellen = false;
    bool schluesselbund = false;
    bool ersterStart = true;
    QString waehrung = QStringLiteral("€");

    // Reads every stored value over the current ones; a value of the wrong kind
    // or a missing one leaves the member as it is.
    void laden(QSettings &st, const QString &abschnitt = QStringLiteral("Tfrm_main"));
    void speichern(QSettings &st, const QString &abschnitt = QStringLiteral("Tfrm_main")) const;

    bool operator==(const TEinstellungen &) const = default;
};

// A persisted setting: stored under "<component>_<property>" in the section
// Tfrm_main; a Lines property lives in its own section
// "Tfrm_main.<component>_Lines" as Count/Item%d. The component is the name of
// the control the setting is edited in.
struct EinstellungDef {
    enum Kind { Text, Value, Lines, Checked, ItemIndex };
    using Feld = std::variant<QString TEinstellungen::*, int TEinstellungen::*, bool TEinstellungen::*,
                              QStringList TEinstellungen::*>;
    QString component;
    Kind kind;
    Feld feld;
    QString property() const;
    QString key() const { return component + QLatin1Char('_') + property(); }
};

const QList<EinstellungDef> &persistierteEinstellungen();

// The per-user store: QSettings, organisation = base name of the executable.
// Binds a form's controls to a settings record the way a data-aware control is
// bound to its field: every edit lands in the record at once, and anzeigen()
// writes the record back into the controls. A setting whose control does not
// exist (yet) lives in the record alone.
// Values are trimmed of surrounding blanks when written and when read.
class FormStorage {
public:
    FormStorage(QWidget *form, TEinstellungen &einstellungen,
                const QString &section = QStringLiteral("Tfrm_main"));
    ~FormStorage();
    FormStorage(const FormStorage &) = delete;
    FormStorage &operator=(const FormStorage &) = delete;
    void restore(); // defaults first, then the stored values; binds and fills the controls
    void save();    // the record and the form's placement
    // Writes the record into the controls, binding controls created since.
    void anzeigen();
    static QString organisation();

private:
    void binden();

    QWidget *m_form;
    TEinstellungen &m_einstellungen;
    QString m_section;
    QSet<QObject *> m_gebunden;
    QList<QMetaObject::Connection> m_verbindungen;
};
