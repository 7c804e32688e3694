#pragma once
// What the customer and the article window share: the window frame itself
// (TStammfenster, driven by a TStammBeschreibung), the record navigator, the
// letter bar, the bullet pictures of the marker values, the gradient button
// bars, the window's key rules (Enter moves on, function keys) and the per-user
// storage of placement and free captions.

#include "platform/dataset/datagrid.h"

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QWidget>
#include <functional>

class ComboBoxBinding;
class DataGrid;
class Dataset;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QTabWidget;
class QToolButton;
class QUrl;
class TBuchstabenleiste;
class TDatensatzNavigator;
class TFensterSpeicher;
class TFensterTasten;

// Bullet picture 1 to 8 (16 x 16); a null pixmap for any other number.
QPixmap Aufzaehlungszeichen(int nummer);
// Grid column painter: the cell is cleared and the bullet of the value is drawn
// 4 pixels from the left edge and 1 pixel below the top; 0 draws nothing.
CellPainter AufzaehlungsMaler();
// Fills a non-editable combo with the marker values 0 to 8 and their bullets;
// returns the value list for a ComboBoxBinding.
QList<QPair<QString, QVariant>> MarkierungsWerte();
void MarkierungsBilderSetzen(QComboBox *combo);

// The group list of a search panel (GruppenlisteSql: "all groups" first) and
// its combo. Opening reopens the list, keeps the chosen group chosen and fills
// the combo; with no rows the combo shows the "all groups" text as placeholder.
void GruppenlisteAufbauen(Dataset *liste, const QString &tabelle, const QString &nummer, const QString &name);
void GruppenlisteOeffnen(Dataset *liste, QComboBox *wahl, const QString &tabelle, const QString &nummer,
                         const QString &name);
void GruppenwahlFuellen(Dataset *liste, QComboBox *wahl, const QString &nummer, const QString &name);
// Name and number of every group of an open group table for a lookup binding,
// leaving out a row that is being inserted.
QList<QPair<QString, QVariant>> GruppenWerte(Dataset *tabelle, const QString &nummer, const QString &name);

// The record navigator: first, previous page, previous, next, next page, last
// and the copy button (hidden unless switched on). It moves the dataset it is
// given; a page is the number of rows the attached grid shows.
class TDatensatzNavigator : public QFrame {
    Q_OBJECT
public:
    explicit TDatensatzNavigator(QWidget *parent = nullptr);
    void setDataset(Dataset *ds, QAbstractItemView *grid = nullptr);
    Dataset *dataset() const { return m_ds; }
    void setKopierenSichtbar(bool on);
    bool kopierenSichtbar() const;
    QToolButton *knopf(const QString &name) const;

    // After the user confirmed the copy question.
    std::function<void()> onKopieren;
    // The navigator's own question before a copy.
    static QString kopierfrage();

private:
    void bewegen(int wie);
    int seite() const;
    Dataset *m_ds = nullptr;
    QAbstractItemView *m_grid = nullptr;
    QToolButton *m_kopieren = nullptr;
};

// The letter bar: 26 buttons "  A" .. "  Z" tagged 1 to 26 (objectName FA .. FZ)
// and "Alle" tagged 27 (Falle).
class TBuchstabenleiste : public QFrame {
    Q_OBJECT
public:
    explicit TBuchstabenleiste(QWidget *parent = nullptr);
    static QString buchstabe(int tag); // "A" .. "Z", empty for 27
signals:
    void gewaehlt(int tag);
};

// A bar painted with a vertical gradient.
QFrame *Verlaufsleiste(const QString &name, const QColor &oben, const QColor &unten, QWidget *parent);
// Tabs drawn as buttons.
void TabsAlsKnoepfe(QTabWidget *tabs);

// The key rules of a master-data window: Enter moves to the next control
// except in the multi-line fields named; the function keys run their actions.
// The filter sees every key of the window first.
class TFensterTasten : public QObject {
    Q_OBJECT
public:
    TFensterTasten(QWidget *fenster, QSet<QString> mehrzeilig);
    QHash<int, std::function<void()>> tasten; // Qt::Key -> action
protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    QWidget *m_fenster;
    QSet<QString> m_mehrzeilig;
};

// Moves the focus of the window to the next control of the tab order.
void NaechstesFeld(QWidget *fenster);

// Keeps a field at its resting colour while it has the focus (fields that do
// not take the focus colour).
void OhneFokusfarbe(QWidget *feld);

// A caption the user can overwrite: a borderless edit on the page colour.
QLineEdit *Beschriftungsfeld(const QString &name, const QString &text, QWidget *parent);

// Per-user store of a window (group = class name): placement, check boxes,
// texts and lines under "<component>_<property>".
class TFensterSpeicher {
public:
    explicit TFensterSpeicher(const QString &gruppe) : m_gruppe(gruppe) {}
    void platzierungLaden(QWidget *fenster) const;
    void platzierungSpeichern(const QWidget *fenster) const;
    QVariant wert(const QString &schluessel, const QVariant &vorgabe) const;
    void setzen(const QString &schluessel, const QVariant &wert) const;
    QStringList zeilen(const QString &schluessel, const QStringList &vorgabe) const;
    void zeilenSetzen(const QString &schluessel, const QStringList &zeilen) const;

private:
    QString m_gruppe;
};

// The desktop shell's "open" verb (tests put a recorder in its place).
extern std::function<bool(const QUrl &)> UrlOeffnen;

// Runs a step whose failure is to be ignored.
void Ignorieren(const std::function<void()> &schritt);

// A component name with its German caption.
struct TBeschriftung {
    const char *name;
    const char *text;
};

// What sets one master-data window apart inside the shared frame: its tables
// and fields, the names and captions of the shared components, and the keys of
// its texts in the message repository. Names are the components' object names,
// which the language files address.
struct TStammBeschreibung {
    // the window
    const char *klasse; // group of the per-user store
    const char *objekt; // object name of the window
    const char *titel;
    const char *sprachfenster; // section of the language files
    QSize groesse, mindestgroesse;
    int gitterhoehe; // least height of the grid area
    int seitenhoehe; // height of the page area
    int knopfbreite; // least width of the record buttons

    // the records: table (or a statement over it), key field, sorting on opening
    const char *tabelle;
    const char *tabellenSql; // nullptr: the table itself
    const char *nummer;
    const char *sortierung;
    // the groups
    const char *gruppentabelle, *gruppennummer, *gruppenname;
    const char *sqlLetzteGruppe; // the highest group number
    // How many issued invoices use the record; ":Feld" is the record's field.
    const char *sqlAufRechnung;

    // object names of the datasets, the record grid and the page control
    const char *tblDaten, *tblGruppen, *mtGruppen, *grDaten, *pcSeiten;
    // the search panel
    TBeschriftung suchbegriff, gruppenwahl;
    const char *btnAlle;
    // the two pages and their tab captions
    const char *tsDaten, *tabDaten;
    const char *tsGruppen, *tabGruppen;
    // the group page
    const char *edGruppenNr, *edGruppenName;
    TBeschriftung gruppeNr, gruppeName, gruppeAuto;
    // the record buttons before the first page change
    const char *neuText, *loeschenText, *uebergebenText;

    // message repository: log texts of a deletion, group grid titles
    const char *protokollDatensatz, *protokollGruppe;
    const char *spalteGruppennummer, *spalteGruppenname;
    // record button captions of the record page
    const char *knopfNeu, *knopfLoeschen;
    // the last group cannot go; deletion questions; the record is on an invoice
    const char *letzteGruppe, *frageGruppe, *frageDatensatz, *aufRechnung;

    // A new record or group drops a pending edit of the other table first.
    bool andereBearbeitungVerwerfen;
    // Without automatic group numbers a new group starts in the number field.
    bool gruppennummerZuerst;
};

// The frame of a master-data window: a grid of records or groups with the
// search panel (text, group choice, "all") and the letter bar, a page control
// with the record page, the group page and whatever the window adds, the record
// navigator with new/accept/delete/cancel, and the closing bar with hand-over
// and close. One modeless window for the life of the process, shown and hidden.
//
// A subclass builds its record page and binds its own fields in the hooks;
// its constructor calls aufbauen() once its own members are set.
class TStammfenster : public QWidget {
    Q_OBJECT
public:
    ~TStammfenster() override;

    // ---- data ----------------------------------------------------------------
    Dataset *tbl_daten = nullptr;   // the records
    Dataset *tbl_gruppen = nullptr; // the groups, edited on the group page
    Dataset *mt_gruppen = nullptr;  // the search panel's group list, "all groups" first

    // ---- controls --------------------------------------------------------------
    QTabWidget *pc_seiten = nullptr;
    QWidget *ts_daten = nullptr, *ts_gruppen = nullptr;
    QTabWidget *pc_zusatz = nullptr;
    QWidget *ts_sonstiges = nullptr;
    DataGrid *gr_daten = nullptr, *gr_gruppen = nullptr;

    // shared fields of the record page; the subclass places them
    QLineEdit *ed_suchbegriff = nullptr;
    QComboBox *cb_gruppe = nullptr, *cb_markierung = nullptr;
    QCheckBox *cb_sichtbar = nullptr;
    QDateEdit *ed_anlagedatum = nullptr, *ed_benutzerdatum = nullptr;
    QLineEdit *ed_sonstiges[5] = {};
    QLineEdit *ed_sonstiges_caption[5] = {};

    QLineEdit *ed_gruppe_nr = nullptr, *ed_gruppe_name = nullptr;
    QCheckBox *cb_gruppennummer_auto = nullptr;

    QLineEdit *ed_suche = nullptr;
    QComboBox *cb_gruppenwahl = nullptr;
    QPushButton *btn_alle = nullptr;
    TBuchstabenleiste *pnl_buchstaben = nullptr;

    TDatensatzNavigator *nav_datensatz = nullptr;
    QPushButton *btn_neu = nullptr, *btn_uebernehmen = nullptr, *btn_loeschen = nullptr,
                *btn_cancel = nullptr;
    QPushButton *btn_close = nullptr, *btn_uebergeben = nullptr;

    // ---- handlers ------------------------------------------------------------------
    void FormShow();
    void FormClose();
    void SeiteGewechselt();
    void btn_neuClick();
    void btn_uebernehmenClick();
    void btn_loeschenClick();
    void btn_cancelClick();
    void btn_alleClick();
    void Buchstabe(int tag);
    void SucheAusfuehren();
    void NeuerDatensatz();
    void NeueGruppe();
    void Kopieren();
    // A new record, or one without a search term, takes the first 20 characters
    // of the field as its search term.
    void SuchbegriffSetzen(const QString &feld);

protected:
    TStammfenster(const TStammBeschreibung &b, QWidget *parent);

    // Builds the window, binds it and loads the stored settings; the subclass's
    // constructor calls it once. mehrzeilig: fields where Enter stays in the field.
    void aufbauen(const QSet<QString> &mehrzeilig);

    // ---- hooks -----------------------------------------------------------------------
    virtual QWidget *datenseiteBauen() = 0;
    // Pages after the group page.
    virtual void seitenErgaenzen() {}
    virtual void datengitterEinrichten() = 0;
    // Binds the fields the frame does not know.
    virtual void bindenEigene() = 0;
    virtual void neueZeile(Dataset &ds) = 0;
    // The filter of the records for a group and a search text; empty: none.
    virtual QString filter(int gruppe, const QString &suchtext) const = 0;
    // After a new record was appended.
    virtual void neueNummer() {}
    virtual QList<Dataset *> weitereDatenmengen() const { return {}; }
    // On opening: before the records are read, and once everything is open.
    virtual void vorOeffnen() {}
    virtual void nachOeffnen() {}
    // The capture's picker of these records, reread when the window closes.
    virtual Dataset *picker() const = 0;
    // A page the frame does not know became current; the search panel, the
    // grids and the navigator are switched off then.
    virtual void andereSeiteGezeigt() {}
    virtual void seiteVerlassen() {}
    virtual void einstellungenLadenEigene(const TFensterSpeicher &) {}
    virtual void einstellungenSpeichernEigene(const TFensterSpeicher &) {}

    // Fields the subclass names: the number field (a copy starts there), the
    // field a new record or the opened window starts in, and the fields whose
    // leaving sets the search term.
    QLineEdit *m_nummernfeld = nullptr;
    QWidget *m_startfeld = nullptr;
    QWidget *m_neuFeld = nullptr;
    void suchbegriffAus(QLineEdit *feld, const QString &feldname);
    TFensterTasten *m_tasten = nullptr;

    bool aufGruppenSeite() const;
    bool aufDatenseite() const;
    // The record page: a grid of fields at the left (returned), the side
    // pages pc_zusatz at the right; rand is the top and bottom margin.
    QGridLayout *feldraster(QWidget *seite, int rand, int abstand, int zeilenabstand);
    void zusatzseiten(QWidget *seite, int breite);
    // A side page with the side pages' margins and row spacing; L is its layout.
    template <class L> L *zusatzseite(QWidget *&seite, const char *name)
    {
        seite = benannt(new QWidget, name);
        auto *l = new L(seite);
        l->setContentsMargins(6, 6, 6, 6);
        zeilenabstand(l);
        return l;
    }
    // The side page ts_sonstiges: the five free fields with their captions in
    // the first five rows of its grid.
    QGridLayout *sonstigesSeite(int beschriftungsbreite);
    void filterSetzen(const QString &filtertext);
    static void zeilenabstand(QLayout *l);
    void gruppenlisteOeffnen();
    void gruppenLookupFuellen();

    static bool bearbeitet(const Dataset *ds);
    template <class T> static T *benannt(T *w, const char *name)
    {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }
    static QLabel *beschriftung(const char *name, const char *text, QWidget *buddy, QWidget *parent);
    static QLabel *beschriftung(const TBeschriftung &b, QWidget *buddy, QWidget *parent);
    static QLineEdit *feld(const char *name, QWidget *parent, const QColor &ruhe = QColor());
    static QDateEdit *datumsfeld(const char *name, QWidget *parent);
    static QPushButton *knopf(const char *name, const char *text, QStyle::StandardPixmap bild,
                              QWidget *parent);
    static const QColor clMoneyGreen, clSkyBlue, clInfoBk;

    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

    const TStammBeschreibung m_b;

private:
    void bauen();
    QWidget *bauenGruppenSeite();
    void binden();
    void gruppenlisteAufbauen();
    void gruppeGewaehlt();
    void sucheFreigeben(bool an);
    bool aufRechnung() const;
    void einstellungenLaden();
    void einstellungenSpeichern();

    ComboBoxBinding *m_gruppeBindung = nullptr;
    QHash<QObject *, QString> m_suchbegriffQuellen;
    bool m_geschlossen = true;
};
