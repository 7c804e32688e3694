#pragma once
// The dialogs around the database password: asking for it at start-up,
// choosing a new one, and the first start of an installed program, which also
// takes the company's data a legal invoice needs.
#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tdlg_kennwort : public QDialog {
    Q_OBJECT
public:
    enum class Art { Abfrage, Aendern };
    explicit Tdlg_kennwort(Art art, QWidget *parent = nullptr);

    QLineEdit *ed_altes_kennwort = nullptr; // Aendern only
    QLineEdit *ed_kennwort = nullptr;
    QLineEdit *ed_kennwort2 = nullptr;      // Aendern only
    QCheckBox *cb_schluesselbund = nullptr; // Aendern only
    QLabel *lbl_hinweis = nullptr;
    QPushButton *btn_ok = nullptr;
    QPushButton *btn_abbruch = nullptr;

    void accept() override; // checks a new password before closing
    void wischen();         // empties the fields, overwriting their text

private:
    Art m_art;
};

class Tfrm_ersteinrichtung : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_ersteinrichtung(QWidget *parent = nullptr);

    QLineEdit *ed_firma = nullptr, *ed_strasse = nullptr, *ed_plz = nullptr, *ed_ort = nullptr,
              *ed_land = nullptr, *ed_uid = nullptr, *ed_steuernummer = nullptr, *ed_iban = nullptr,
              *ed_bic = nullptr, *ed_kennwort = nullptr, *ed_kennwort2 = nullptr;
    QCheckBox *cb_schluesselbund = nullptr;
    QLabel *lbl_hinweis = nullptr;
    QPushButton *btn_ok = nullptr;
    QPushButton *btn_abbruch = nullptr;

    void accept() override; // checks the entries, creates the databases, stores the company
    void wischen();
};

// A text a new password must pass, or an empty text when it is acceptable.
QString KennwortPruefen(const QString &kennwort, const QString &wiederholt);

// Opens the main file with the right password: without fragen the shipped one;
// otherwise the one kept in the key store (when the user chose that), then the
// one the user types (three tries; the shipped one is tried once as well).
// oeffnen opens with a password and tells whether it fitted. false: none fitted.
bool KennwortFuerStart(bool fragen, bool schluesselbund, QWidget *parent,
                       const std::function<bool(const QString &)> &oeffnen);
// The same for the main database on a server (beschreibung names it:
// user@host:port/database): the key store entry of that server when the user
// chose the key store, then up to three typed passwords; one that opened is
// kept in the key store when chosen. No shipped password is tried.
bool ServerKennwortFuerStart(const QString &beschreibung, bool schluesselbund, QWidget *parent,
                             const std::function<bool(const QString &)> &oeffnen);
// One question for the server's password (the test hook KennwortAbfrage too);
// empty: cancelled.
QString ServerKennwortFragen(const QString &beschreibung, int versuch, QWidget *parent);

// true once the user set a password of his own for this program's databases
bool EigenesKennwortVermerkt();

// For tests: replaces the question at start-up; gets the try (1-3), returns
// the typed password or an empty text for "Abbrechen".
extern std::function<QString(int versuch)> KennwortAbfrage;

// "Datenbank-Kennwort ändern": asks, re-keys both files, keeps or removes the
// key-store entry. Messages in the interface language. Returns whether the
// key store holds the password now (schluesselbund when nothing changed).
bool KennwortAendern(QWidget *parent, bool schluesselbund);

// First start of an installed program without databases: the set-up dialog.
// true when the databases now exist and the password is set.
bool ErsteinrichtungAusfuehren(QWidget *parent, bool *schluesselbund);
