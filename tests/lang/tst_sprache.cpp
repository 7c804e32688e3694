/*
 * Exercises the language layer: the built-in German string repository, loading translation files
 * by index into registered windows, grids and report layouts, platform error texts shown in the
 * chosen language, and the country/language picker dialog. Before each test, init makes a fresh
 * temporary program folder, a new global frm_strings repository and a fake main window registered
 * under the section Main. After each test, cleanup releases them again. Tests that need real
 * translations copy the shipped ini files from the source tree named by TVX_SOURCE_DIR. Others
 * write small Selftrans.ini files in Windows-1252 and load index 4, which lays those keys over
 * whatever texts are current.
 */
#include <algorithm>
#include <functional>
#include <optional>
#include <memory>

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "services/u_land.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "platform/widgets/dialogs.h"
#include "platform/core/errors.h"
#include "platform/widgets/guarded.h"
#include "platform/core/safefile.h"
#include "platform/dataset/filterexpr.h"
#include "platform/report/report.h"
#include "platform/sql/sqlutil.h"
#include "platform/ini/inifile.h"
#include "tests/support/scripteddialogs.h"

// A radio group as the windows use it: items replaceable as one list.
class FakeRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
public:
    using QGroupBox::QGroupBox;
    // The items property is what listCount and englishThenGerman read back after a load to see
    // whether the list was replaced.
    QStringList items() const { return m_items; }
    void setItems(const QStringList &i) { m_items = i; }

private:
    // Starts with two German items, so a load that leaves the list alone is visible as an
    // unchanged list.
    QStringList m_items{QStringLiteral("Alle Rechnungen"), QString::fromUtf8("jünger als 6 Monate")};
};

// A grid that takes its titles itself.
class TitledGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    // Q_INVOKABLE makes this callable by name through the meta-object. This grid has no model, and
    // gridTitles still expects the map filled after a load, so titles reach it through this method
    // rather than through header data.
    Q_INVOKABLE void setColumnTitle(int column, const QString &title) { titles[column] = title; }
    // Keyed by column index; a column titled twice keeps the last title.
    QMap<int, QString> titles;
};

namespace {

// Creates a child of parent and names it, because lookups and ini keys go by object name. The
// QObject parent owns the new widget, so the caller never deletes it.
template <class T> T *add(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    // A parent without a layout, such as the QDialog in childWindowsNotSearched, only parents the
    // widget and does not lay it out.
    if (parent->layout())
        parent->layout()->addWidget(w);
    return w;
}

// The main window's components of each kind, built the way the real window must.
std::unique_ptr<QWidget> fakeMain()
{
    auto w = std::make_unique<QWidget>();
    w->setObjectName(QStringLiteral("frm_main"));
    // windowTitles checks that this title is unchanged after both German and French loads, so the
    // main window's own title is not among the translated texts.
    w->setWindowTitle(QStringLiteral("TORVANEX 01.01.2024"));
    new QVBoxLayout(w.get());
    auto *pc = add<QTabWidget>(w.get(), "pc_main");
    // Tab texts start as "?" so that a test reading tabText(i) sees the translation written by tab
    // index.
    for (const char *ts : {"ts_erfassung", "ts_uebersicht", "ts_artikel"}) {
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(ts));
        pc->addTab(page, QStringLiteral("?"));
    }
    // le_1 is a plain label; englishThenGerman expects its text to become the translated caption.
    add<QLabel>(w.get(), "le_1");
    add<QPushButton>(w.get(), "btn_hilfe");
    add<QPushButton>(w.get(), "btn_rechnung_mailen");
    add<QCheckBox>(w.get(), "cb_rappenrundung");
    add<QCheckBox>(w.get(), "cb_girocode");
    add<FakeRadioGroup>(w.get(), "rg_anzeige_re");
    // labelled controls, one per way of finding the label
    add<QLineEdit>(w.get(), "ls_1");
    // The label that belongs to ls_1 is found by the _label suffix; labelCaptionTargets expects
    // the caption here while the line edit's own text stays empty.
    add<QLabel>(w.get(), "ls_1_label");
    add<QLabel>(w.get(), "ls_6");
    add<QGroupBox>(w.get(), "ls_17");
    auto *subject = add<QLineEdit>(w.get(), "ls_19");
    // ls_19's label is found only through the buddy link, since its name does not follow the
    // suffix pattern.
    add<QLabel>(w.get(), "buddy_of_ls_19")->setBuddy(subject);
    auto *overview = add<QTableView>(w.get(), "gr_rechnungen");
    // Seven columns with column 0 preset to "M". gridTitles expects column 0 kept and columns 1,
    // 2, 5 and 6 translated.
    auto *model = new QStandardItemModel(0, 7, overview);
    model->setHeaderData(0, Qt::Horizontal, QStringLiteral("M"));
    overview->setModel(model);
    add<TitledGrid>(w.get(), "gr_kunden_re");
    add<QTableView>(w.get(), "gr_artikeln_re"); // no model yet
    return w;
}

// Secondary windows get a layout so that add() places children in it; each test registers them
// under its own section name.
std::unique_ptr<QWidget> fakeWindow(const char *name, const char *title)
{
    auto w = std::make_unique<QWidget>();
    w->setObjectName(QLatin1String(name));
    w->setWindowTitle(QLatin1String(title));
    new QVBoxLayout(w.get());
    return w;
}

// Empty when the variable is unset; the copies and file opens built from it then fail their
// QVERIFY.
QString sourceDir() { return qEnvironmentVariable("TVX_SOURCE_DIR"); }

// The order matches Sprache::fileName indexes 0 to 3 as listed in fileNames_data.
const char *const kShipped[] = {"Sprache.ini", "Englisch.ini", "France.ini", "Spanish.ini"};

} // namespace

// QtTest runs each private slot as one test, with init before and cleanup after it; a slot ending
// in _data supplies the rows for the slot of the same name.
class TstSprache : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void repositoryDefaults_data();
    void repositoryDefaults();
    void repositoryWithoutInstance();
    void fileNames_data();
    void fileNames();

    void shippedFilesComplete_data();
    void shippedFilesComplete();
    void germanFileKeepsExactDefaults();

    void englishThenGerman();
    void selfTranslationLackingKeyKeepsEnglish();
    void trailingBlankTrimmedQuotedKept();
    void listCount();
    void missingSelftransChangesNothing();
    void minusOneLoadsSprache();
    void negativeFormVersionSkipsSection();
    void unknownComponentsSkipped();
    void labelCaptionTargets();
    void childWindowsNotSearched();
    void gridTitles();
    void windowTitles();
    void reports();
    void reportLayoutErrorStopsBeforeLabels();
    void platformErrorsInUserLanguage();
    void driverAndParseDetailsInUserLanguage();

    void landPreselection_data();
    void landPreselection();
    void landTakeOver();
    void landClosedWithoutChoice();
    void firstStartDefaults();

private:
    void writeIni(const QString &name, const QString &text);
    void copyShipped();
    QWidget *main() const { return m_main.get(); }
    // Searches all descendants of the main window by object name and returns null when none
    // matches.
    template <class T> T *in(const char *name) const { return m_main->findChild<T *>(QLatin1String(name)); }

    // Held by pointer so each test gets a new directory; destroying the QTemporaryDir removes the
    // folder and every ini written into it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_main;
};

void TstSprache::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Clearing first drops any window or report registered by an earlier test, whose widgets or
    // captured locals no longer exist.
    Sprache::clearRegistry();
    Sprache::setProgramFolder(m_dir->path());
    frm_strings = new Tfrm_strings;
    // Tests start from the German tax abbreviation; englishThenGerman expects a load to change it
    // to VAT and back.
    MwStKuerzel = QStringLiteral("MwSt");
    m_main = fakeMain();
    // Registered under Main, the section name used by the ini files for these components.
    Sprache::registerWindow(QStringLiteral("Main"), m_main.get());
}

void TstSprache::cleanup()
{
    m_main.reset();
    delete frm_strings;
    frm_strings = nullptr;
    Sprache::clearRegistry();
    // The program folder is emptied before the temporary directory is removed, so no path into a
    // deleted folder stays set.
    Sprache::setProgramFolder(QString());
    m_dir.reset();
}

void TstSprache::writeIni(const QString &name, const QString &text)
{
    // Written in Windows-1252 like the shipped files. The lossless flag turns false when the text
    // holds a character outside that code page, and the test fails at that point. Characters such
    // as ü and ä are inside it.
    QFile f(m_dir->filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    bool lossless = false;
    f.write(encodeCp1252(text, &lossless));
    QVERIFY(lossless);
}

void TstSprache::copyShipped()
{
    // QFile::copy does not overwrite an existing file; this holds because each test starts with an
    // empty directory.
    for (const char *n : kShipped)
        QVERIFY(QFile::copy(sourceDir() + QStringLiteral("/install/") + QLatin1String(n),
                            m_dir->filePath(QLatin1String(n))));
}

// label, exact German caption
void TstSprache::repositoryDefaults_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    // The label doubles as the row name, so a failing row names its label.
    const auto row = [](const char *l, const char *t) {
        QTest::newRow(l) << QString::fromLatin1(l) << QString::fromUtf8(t);
    };
    row("sko_1", "MwSt");
    row("sk_3", "K O P F T E X T    Ü B E R G E B E N");
    // The trailing apostrophe, like the trailing blanks in other rows, belongs to the text and
    // must match exactly.
    row("sk_4", "Abschlusstext erstellen'");
    row("sk_15", "Storno von Rechnung Nr. ");
    row("sk_18", "_RechnungNr_");
    row("sm_1", "mindestens eine Artikelgruppe muß verbleiben!");
    // Two adjacent literals form one string with no separator added between them.
    row("sm_37", "MWST existiert nicht!Überprüfen Sie in den Firmenstammdaten ob eine MWST hinterlegt ist "
                 "die für dieses Valutadatum greift!");
    row("sm_38", "Transaktion wurde zurückgesetzt!Fehler ");
    row("sm_49", "Sämtliche Statsitiken wirklich löschen?");
    row("sm_55", "Position kann nicht abgespeichert werde!Artikel existiert nicht.");
    row("ps_12", "Emailpfad für PDFs zuordnen ");
    row("ps_16", "Fehler autom. Sicherung: ");
    row("am_3", "Kunde wirklich löschen ?");
    row("ex_5", "Artikel nicht vorhanden!Transaktion wird abgebrochen  ");
    row("lbl_main", "TORVANEX");
    row("lbl_datenbankinitialisieren", "Datenbank leeren");
    row("gr_rechnungen_rechnungsnummer", "Rech.Nr.");
    row("gr_kunden_strassehausnummer", "Strasse_Hnr");
    row("gr_rechnungenk_hinweis", "Hinweis");
    row("rlbl_artikel", "Artikel NR");
    row("rlbl_netto", "Netto ");
    row("rlbl_netto_c", "Netto");
    row("rlbl_uid", "Kunden UID:");
}

void TstSprache::repositoryDefaults()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    // Compares the static default, the instance's current text, the free txt() lookup and the
    // label list, which must all agree before any file is loaded.
    QCOMPARE(Tfrm_strings::germanDefault(label), text);
    QCOMPARE(frm_strings->text(label), text);
    // txt takes a C string, hence the conversion of the label to Latin-1.
    QCOMPARE(txt(label.toLatin1().constData()), text);
    QVERIFY(frm_strings->labels().contains(label));
}

void TstSprache::repositoryWithoutInstance()
{
    const QStringList labels = frm_strings->labels();
    // the 172 texts of the original repository and four of our own, besides the
    // texts of the e-invoice (ei_, eu_), of document delivery (zu_) and of the
    // database password and first start (kw_), of the interface's own messages (ui_),
    // of the payment codes (zt_) and of the platform layer's errors (pf_)
    const auto erechnung = std::count_if(labels.begin(), labels.end(), [](const QString &l) {
        // Every label with one of these prefixes is left out of the count, so texts added under
        // them do not change the number checked below.
        return l.startsWith(QLatin1String("ei_")) || l.startsWith(QLatin1String("eu_"))
               || l.startsWith(QLatin1String("zu_")) || l.startsWith(QLatin1String("kw_"))
               || l.startsWith(QLatin1String("ui_")) || l.startsWith(QLatin1String("zt_"))
               || l.startsWith(QLatin1String("pf_"));
    });
    // and five labels of the window-envelope layout
    QCOMPARE(labels.size() - int(erechnung), 181);
    // QVERIFY2 prints the label that is missing.
    for (const char *own : {"sk_20", "sm_56", "sm_57", "am_7", "rlbl_leistungsdatum", "rlbl_uebertrag_kopf",
                            "rlbl_uebertrag_fuss", "rlbl_seite_folge", "rlbl_seite_fuss"})
        QVERIFY2(labels.contains(QLatin1String(own)), own);
    // The label list keeps a fixed order that starts with sko_1.
    QCOMPARE(labels.first(), QStringLiteral("sko_1"));
    QCOMPARE(labels.count(QStringLiteral("sm_13")), 0); // sm_13..sm_16 do not exist

    // setText on a known label changes what the free txt() lookup returns.
    frm_strings->setText(QStringLiteral("sm_7"), QStringLiteral("changed"));
    QCOMPARE(txt("sm_7"), QStringLiteral("changed"));
    // The expected warning must occur, or the test fails; txt then returns the label itself as its
    // text.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown label sm_99"));
    QCOMPARE(txt("sm_99"), QStringLiteral("sm_99"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown label sm_99"));
    // Setting an unknown label warns as well and does not add the label.
    frm_strings->setText(QStringLiteral("sm_99"), QStringLiteral("x"));
    QVERIFY(!frm_strings->hasLabel(QStringLiteral("sm_99")));

    delete frm_strings;
    frm_strings = nullptr;
    // With no repository instance, txt falls back to the built-in German default, not the value
    // set above.
    QCOMPARE(txt("sm_7"), QStringLiteral("Verbindung zur Datenbank fehlgeschlagen!"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown label nope"));
    QCOMPARE(txt("nope"), QStringLiteral("nope"));
    // Recreated so that cleanup has an instance to delete.
    frm_strings = new Tfrm_strings;
}

void TstSprache::fileNames_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("file");
    QTest::newRow("0") << 0 << "Sprache.ini";
    QTest::newRow("1") << 1 << "Englisch.ini";
    QTest::newRow("2") << 2 << "France.ini";
    QTest::newRow("3") << 3 << "Spanish.ini";
    QTest::newRow("4") << 4 << "Selftrans.ini";
    QTest::newRow("5") << 5 << "Sprache.ini";
    // The index wraps like a byte: -1 becomes 255 and 256 becomes 0. Any index past 4, like 5 or
    // 255, names Sprache.ini.
    QTest::newRow("-1 is 255") << -1 << "Sprache.ini";
    QTest::newRow("256 is byte 0") << 256 << "Sprache.ini";
    QTest::newRow("257 is byte 1") << 257 << "Englisch.ini";
}

void TstSprache::fileNames()
{
    QFETCH(int, index);
    QFETCH(QString, file);
    QCOMPARE(Sprache::fileName(index), file);
}

void TstSprache::shippedFilesComplete_data()
{
    QTest::addColumn<QString>("file");
    // One row per shipped file, named after it.
    for (const char *n : kShipped)
        QTest::newRow(n) << QString::fromLatin1(n);
}

// Every key every window reads is in the file, the file is clean Windows-1252,
// and it holds no key the windows do not read (a misspelt key would go unnoticed).
void TstSprache::shippedFilesComplete()
{
    QFETCH(QString, file);
    QFile f(sourceDir() + QStringLiteral("/install/") + file);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    const QByteArray bytes = f.readAll();
    QString text;
    // The strict decoder fails on bytes that Windows-1252 does not define.
    QVERIFY(decodeCp1252Strict(bytes, &text));
    QVERIFY(!text.contains(QChar(0xFFFD)));
    QVERIFY2(!text.contains(QString::fromUtf8("Ã")), "UTF-8 written as Windows-1252");
    // A UTF-8 byte order mark at the start would show the file was saved in the wrong encoding.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));

    const IniFile ini = IniFile::parse(bytes);
    // For each section the loader knows, expected collects the keys it reads. These are later
    // compared with the keys the file actually holds.
    for (const QString &section : Sprache::sectionNames()) {
        QStringList expected;
        for (const Sprache::Key &k : Sprache::keys(section)) {
            // Item lists live in their own subsection, section.key, so they are checked here and
            // left out of the section's key set.
            if (k.property == QLatin1String("Items")) {
                const auto items = ini.readStringList(section + u'.' + k.key);
                // Each list must hold exactly two non-blank items.
                QVERIFY2(items && items->size() == 2, qPrintable(section + u' ' + k.key));
                for (const QString &i : *items)
                    QVERIFY(!i.trimmed().isEmpty());
                continue;
            }
            // Keys are compared in lower case; listCount shows the loader matches section names
            // without regard to case.
            expected << k.key.toLower();
            const auto v = ini.value(section, k.key);
            QVERIFY2(v, qPrintable(file + u' ' + section + u' ' + k.key));
            QVERIFY2(!v->trimmed().isEmpty(), qPrintable(section + u' ' + k.key));
            // a blank the German text ends with joins it to what follows it
            // ("Rechnung Nr. " + number): the translation keeps one, quoted
            if (k.german.endsWith(u' '))
                QVERIFY2(v->endsWith(u' '), qPrintable(file + u' ' + section + u' ' + k.key + u' ' + *v));
            // Each of %1 and %2 must appear in the translation exactly when it appears in the
            // German text. For example, the German "Page %1 of %2" style footer needs both in
            // every language.
            for (const QString &platz : {QStringLiteral("%1"), QStringLiteral("%2")})
                QVERIFY2(k.german.contains(platz) == v->contains(platz),
                         qPrintable(file + u' ' + k.key + u' ' + platz));
        }
        QStringList present;
        for (const QString &k : ini.keys(section))
            present << k.toLower();
        // Both lists are sorted so the comparison finds missing and extra keys alike, whatever the
        // file's order.
        present.sort();
        expected.sort();
        QCOMPARE(present, expected);
    }
}

// Loading the German file gives exactly the built-in texts, trailing blanks
// included: the shipped file quotes them.
void TstSprache::germanFileKeepsExactDefaults()
{
    copyShipped();
    // English is loaded first, so the German load has to overwrite every text rather than leave
    // the defaults in place.
    SpracheLaden(1);
    QCOMPARE(txt("sm_38"), QStringLiteral("Transaction has been rolled back! Error "));
    SpracheLaden(0);
    for (const QString &label : frm_strings->labels())
        QCOMPARE(frm_strings->text(label), Tfrm_strings::germanDefault(label));

    // The file itself must hold each German default character for character, not only produce it
    // after loading.
    const IniFile ini = IniFile::load(m_dir->filePath(QStringLiteral("Sprache.ini")));
    for (const QString &section : Sprache::sectionNames())
        for (const Sprache::Key &k : Sprache::keys(section))
            if (k.property != QLatin1String("Items"))
                QCOMPARE(ini.value(section, k.key).value_or(QString()), k.german);
}

void TstSprache::englishThenGerman()
{
    copyShipped();
    SpracheLaden(1);
    QCOMPARE(txt("sm_7"), QStringLiteral("Connection to the database failed!"));
    // The load also updates the global tax abbreviation, not only the repository and widgets.
    QCOMPARE(MwStKuerzel, QStringLiteral("VAT"));
    QCOMPARE(in<QPushButton>("btn_hilfe")->text(), QStringLiteral("Help"));
    QCOMPARE(in<QLabel>("le_1")->text(), QStringLiteral("Customer no."));
    auto *pc = in<QTabWidget>("pc_main");
    QCOMPARE(pc->tabText(0), QStringLiteral("Entry"));
    // The doubled ampersand is Qt's escape for one literal & in a tab text, where a single one
    // would mark a shortcut key.
    QCOMPARE(pc->tabText(2), QStringLiteral("Articles && Customers"));
    QCOMPARE(in<QCheckBox>("cb_rappenrundung")->text(), QStringLiteral("Swiss rounding (0.05)"));
    QCOMPARE(in<QCheckBox>("cb_girocode")->text(), QStringLiteral("Print GiroCode on invoices"));
    QCOMPARE(txt("zt_2"), QStringLiteral("Payment part"));
    QCOMPARE(in<FakeRadioGroup>("rg_anzeige_re")->title(), QStringLiteral("Show invoices"));
    QCOMPARE(in<FakeRadioGroup>("rg_anzeige_re")->items(),
             (QStringList{QStringLiteral("All invoices"), QStringLiteral("Younger than 6 months")}));
    // The trailing blank of the caption survives the load.
    QCOMPARE(in<QPushButton>("btn_rechnung_mailen")->text(), QStringLiteral("E-mail "));

    SpracheLaden(3);
    QCOMPARE(txt("sko_1"), QStringLiteral("IVA"));
    QCOMPARE(in<QLabel>("ls_1_label")->text(), QString::fromUtf8("Configuración de impresión de facturas"));

    // Loading index 0 after others restores every text and global that the earlier loads changed.
    SpracheLaden(0);
    QCOMPARE(txt("sm_7"), QStringLiteral("Verbindung zur Datenbank fehlgeschlagen!"));
    QCOMPARE(MwStKuerzel, QStringLiteral("MwSt"));
    QCOMPARE(pc->tabText(1), QString::fromUtf8("Übersicht"));
    QCOMPARE(in<QPushButton>("btn_rechnung_mailen")->text(), QStringLiteral("Email "));
    // The German items come from germanAnzeigeItems and not from the widget's initial list.
    QCOMPARE(in<FakeRadioGroup>("rg_anzeige_re")->items(), Sprache::germanAnzeigeItems());
}

void TstSprache::selfTranslationLackingKeyKeepsEnglish()
{
    copyShipped();
    SpracheLaden(1);
    // Selftrans.ini holds only one Strings key, plus a Main key for btn_close, which the main
    // window does not have.
    writeIni(QStringLiteral("Selftrans.ini"),
             QStringLiteral(
                 "[Strings]\nsm_7_Caption=Keine Verbindung, Leute!\n[Main]\nbtn_close_Caption=Tschüss\n"));
    // Index 4 lays its keys over the current English texts; keys it lacks keep their English
    // value.
    SpracheLaden(4);
    QCOMPARE(txt("sm_7"), QStringLiteral("Keine Verbindung, Leute!"));
    QCOMPARE(txt("sm_8"), QStringLiteral("Connection to the local database failed!"));
    QCOMPARE(in<QPushButton>("btn_hilfe")->text(), QStringLiteral("Help"));
}

void TstSprache::trailingBlankTrimmedQuotedKept()
{
    // Three forms of the same case: an unquoted trailing blank, a value in double quotes with a
    // trailing blank, and a value in single quotes.
    writeIni(QStringLiteral("Selftrans.ini"),
             QStringLiteral(
                 "[Strings]\nps_16_Caption=Fehler autom. Sicherung: \nsm_38_Caption=\"Zurückgesetzt: \"\n"
                 "sm_22_Caption='Erledigt'\n[Main]\nbtn_hilfe_Caption=\"Hilfe!\"\n"));
    SpracheLaden(4);
    // The unquoted trailing blank is trimmed.
    QCOMPARE(txt("ps_16"), QStringLiteral("Fehler autom. Sicherung:"));
    // Inside quotes the blank is kept and the quotes are removed.
    QCOMPARE(txt("sm_38"), QString::fromUtf8("Zurückgesetzt: "));
    QCOMPARE(txt("sm_22"), QStringLiteral("Erledigt"));
    QCOMPARE(in<QPushButton>("btn_hilfe")->text(), QStringLiteral("Hilfe!"));
}

void TstSprache::listCount()
{
    auto *rg = in<FakeRadioGroup>("rg_anzeige_re");
    const QStringList before = rg->items();
    // Count=0 is taken as no list, so the items stay as they were even though Item0 is present.
    writeIni(QStringLiteral("Selftrans.ini"),
             QStringLiteral("[Main.rg_anzeige_re_Items]\nCount=0\nItem0=weg\n"));
    SpracheLaden(4);
    QCOMPARE(rg->items(), before);

    // The section name differs in case from the first file. Count=1 caps the list at one item, so
    // Item1 is ignored.
    writeIni(QStringLiteral("Selftrans.ini"),
             QStringLiteral("[main.RG_ANZEIGE_RE_ITEMS]\nCount=1\nItem0=Nur eine Zeile\nItem1=zweite\n"));
    SpracheLaden(4);
    QCOMPARE(rg->items(), QStringList{QStringLiteral("Nur eine Zeile")});
}

void TstSprache::missingSelftransChangesNothing()
{
    copyShipped();
    // Only the four shipped files are copied, so Selftrans.ini does not exist when index 4 is
    // loaded below.
    SpracheLaden(2);
    const QString before = txt("sm_38");
    const QString tab = in<QTabWidget>("pc_main")->tabText(0);
    SpracheLaden(4);
    QCOMPARE(txt("sm_38"), before);
    QCOMPARE(in<QTabWidget>("pc_main")->tabText(0), tab);
    // Confirms the French load really ran, so the unchanged values above come from the French load
    // and not from untouched defaults.
    QCOMPARE(tab, QStringLiteral("Saisie"));
    QCOMPARE(MwStKuerzel, QStringLiteral("TVA"));
}

void TstSprache::minusOneLoadsSprache()
{
    writeIni(QStringLiteral("Sprache.ini"), QStringLiteral("[Strings]\nsm_22_Caption=aus Sprache.ini\n"));
    writeIni(QStringLiteral("Englisch.ini"), QStringLiteral("[Strings]\nsm_22_Caption=from Englisch.ini\n"));
    // -1 wraps to 255, which names Sprache.ini.
    SpracheLaden(-1);
    QCOMPARE(txt("sm_22"), QStringLiteral("aus Sprache.ini"));
    SpracheLaden(257);
    QCOMPARE(txt("sm_22"), QStringLiteral("from Englisch.ini"));
    // Index 7 names no file of its own and falls back to Sprache.ini.
    SpracheLaden(7);
    QCOMPARE(txt("sm_22"), QStringLiteral("aus Sprache.ini"));
}

void TstSprache::negativeFormVersionSkipsSection()
{
    // FormVersion=-1 makes the loader skip the whole Main section, while a positive FormVersion in
    // Strings does not.
    writeIni(QStringLiteral("Selftrans.ini"),
             QStringLiteral("[Main]\nFormVersion=-1\nbtn_hilfe_Caption=Help\n[Strings]\nFormVersion=3\nsm_22_"
                            "Caption=Done\n"));
    // The button gets a known German text first, so any write from the skipped section would show.
    in<QPushButton>("btn_hilfe")->setText(QStringLiteral("Hilfe"));
    SpracheLaden(4);
    QCOMPARE(in<QPushButton>("btn_hilfe")->text(), QStringLiteral("Hilfe"));
    QCOMPARE(txt("sm_22"), QStringLiteral("Done"));
}

void TstSprache::unknownComponentsSkipped()
{
    // This window has only btn_close. The ini below also names a component the window lacks, one
    // the key table does not list, and an unknown string label.
    auto w = fakeWindow("frm_kopftext", "Kopftext erfassen");
    add<QPushButton>(w.get(), "btn_close");
    Sprache::registerWindow(QStringLiteral("Kopftexte"), w.get());
    writeIni(QStringLiteral("Selftrans.ini"),
             QStringLiteral("[Kopftexte]\nbtn_uebergeben_Caption=fehlt im Fenster\nbtn_close_Caption=Zu\n"
                            "btn_unbekannt_Caption=nicht in der Liste\n[Strings]\nsm_99_Caption=nope\n"
                            "sm_22_Caption=ok\n"));
    SpracheLaden(4); // no warning either: the table decides what is read
    QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("btn_close"))->text(), QStringLiteral("Zu"));
    QCOMPARE(txt("sm_22"), QStringLiteral("ok"));
    QVERIFY(!frm_strings->hasLabel(QStringLiteral("sm_99")));

    w.reset(); // a destroyed window is no longer loaded
    SpracheLaden(4);
    // Once the widget is gone, the registry no longer returns it under its section name.
    QVERIFY(!Sprache::window(QStringLiteral("Kopftexte")));
}

void TstSprache::labelCaptionTargets()
{
    // Each key reaches a label by a different route: the sibling named with _label, the label
    // itself, a group box title, and the buddy label.
    writeIni(QStringLiteral("Selftrans.ini"),
             QStringLiteral(
                 "[Main]\nls_1_LabelCaption=Eins\nls_6_LabelCaption=Sechs\nls_17_LabelCaption=Siebzehn\n"
                 "ls_19_LabelCaption=Neunzehn\n"));
    SpracheLaden(4);
    QCOMPARE(in<QLabel>("ls_1_label")->text(), QStringLiteral("Eins"));
    QCOMPARE(in<QLineEdit>("ls_1")->text(), QString());
    QCOMPARE(in<QLabel>("ls_6")->text(), QStringLiteral("Sechs"));
    QCOMPARE(in<QGroupBox>("ls_17")->title(), QStringLiteral("Siebzehn"));
    QCOMPARE(in<QLabel>("buddy_of_ls_19")->text(), QStringLiteral("Neunzehn"));
}

// A dialog parented to a window has a section of its own; its components do not
// shadow the window's, even when they come first and lie shallower.
void TstSprache::childWindowsNotSearched()
{
    auto w = fakeWindow("frm_datenbankinitialisieren", "x");
    // The dialog is a child of the window, and its button is created before the window's own one.
    auto *dialog = new QDialog(w.get());
    auto *foreign = add<QPushButton>(dialog, "btn_schliessen");
    foreign->setText(QStringLiteral("Dialog"));
    auto *bar = add<QWidget>(w.get(), "pnl_fuss");
    new QVBoxLayout(bar);
    // The window's own button lies two panels deep, below the dialog's in the tree.
    auto *own = add<QPushButton>(add<QWidget>(bar, "pnl_innen"), "btn_schliessen");
    Sprache::registerWindow(QStringLiteral("Datenbankinitialisieren"), w.get());
    writeIni(QStringLiteral("Selftrans.ini"),
             QStringLiteral("[Datenbankinitialisieren]\nbtn_schliessen_Caption=Zu\n"));
    SpracheLaden(4);
    QCOMPARE(own->text(), QStringLiteral("Zu"));
    QCOMPARE(foreign->text(), QStringLiteral("Dialog"));
}

void TstSprache::gridTitles()
{
    copyShipped();
    SpracheLaden(1);
    auto *overview = in<QTableView>("gr_rechnungen");
    const auto header = [overview](int c) {
        return overview->model()->headerData(c, Qt::Horizontal).toString();
    };
    // Column 0 keeps its preset title; only the titled columns are overwritten.
    QCOMPARE(header(0), QStringLiteral("M"));
    QCOMPARE(header(1), QStringLiteral("Date"));
    QCOMPARE(header(2), QStringLiteral("Inv. no."));
    QCOMPARE(header(6), QStringLiteral("Note"));

    auto *picker = in<TitledGrid>("gr_kunden_re");
    QCOMPARE(picker->titles.value(0), QStringLiteral("Customer"));
    QCOMPARE(picker->titles.value(1), QStringLiteral("Name"));

    // a grid that gets its model after the load takes the titles over
    auto *articles = in<QTableView>("gr_artikeln_re");
    // The model is attached only after the load, with two columns.
    auto *model = new QStandardItemModel(0, 2, articles);
    articles->setModel(model);
    // Titles are not applied to a model that arrives later on their own; this call applies the
    // current language's titles.
    Sprache::applyColumnTitles(articles);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Article"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));

    SpracheLaden(0);
    // Column 5 also gets a title, in German here.
    QCOMPARE(header(5), QStringLiteral("Re.betrag"));
}

void TstSprache::windowTitles()
{
    // Both windows start with titles that differ from every translation, so the checks below show
    // that the load set them.
    auto artikel = fakeWindow("frm_artikelstammdaten", "ARTIKELSTAMMDATEN");
    auto init = fakeWindow("frm_datenbankinitialisieren", "initialise database");
    auto header = add<QLabel>(init.get(), "lbl_head");
    Sprache::registerWindow(QStringLiteral("Artikelstamm"), artikel.get());
    Sprache::registerWindow(QStringLiteral("Datenbankinitialisieren"), init.get());
    copyShipped();
    // A German load sets both window titles and the header label of the initialisation window.
    SpracheLaden(0);
    QCOMPARE(artikel->windowTitle(), QStringLiteral("Artikelstammdaten"));
    QCOMPARE(init->windowTitle(), QStringLiteral("Datenbank leeren"));
    QCOMPARE(header->text(),
             QString::fromUtf8("Hier können sie die Datenbank für einen Neuanfang initialisieren."));
    QCOMPARE(main()->windowTitle(), QStringLiteral("TORVANEX 01.01.2024"));
    SpracheLaden(2);
    QCOMPARE(artikel->windowTitle(), QStringLiteral("Fichier des articles"));
    QCOMPARE(main()->windowTitle(), QStringLiteral("TORVANEX 01.01.2024"));
}

void TstSprache::reports()
{
    QStringList calls;
    for (int order : {1, 0}) { // registered out of order, run invoice report first
        Sprache::registerReport(
            order, {[&calls, order](const QString &file) {
                        calls << QStringLiteral("layout%1 %2").arg(order).arg(QFileInfo(file).fileName());
                        // Every report is handed the invoice layout file under the Reports folder
                        // of the program folder.
                        QVERIFY(file.endsWith(QLatin1String("/Reports/Rechnung.rtm")));
                    },
                    [&calls, order](const QString &label, const QString &caption) {
                        calls << QStringLiteral("%1 %2=%3").arg(order).arg(label, caption);
                    }});
    }
    copyShipped();
    SpracheLaden(1);
    // 29 labels of the invoice layout and 5 of the window-envelope layout
    QCOMPARE(calls.size(), 2 + 2 * 34);
    // Both layouts load before any label, report 0 first, even though 1 was registered first. Then
    // each report's 34 labels run as one block, so report 1's first label sits at index 2 + 34 =
    // 36.
    QCOMPARE(calls[0], QStringLiteral("layout0 Rechnung.rtm"));
    QCOMPARE(calls[1], QStringLiteral("layout1 Rechnung.rtm"));
    QCOMPARE(calls[2], QStringLiteral("0 rlbl_artikel=Article no."));
    QVERIFY(calls.contains(QStringLiteral("0 rlbl_seite=Page")));
    QVERIFY(calls.contains(QStringLiteral("0 rlbl_seite_fuss=Page %1 of %2")));
    QVERIFY(calls.contains(QStringLiteral("1 rlbl_uebertrag_fuss=Carried forward")));
    QCOMPARE(calls[2 + 34], QStringLiteral("1 rlbl_artikel=Article no."));
    QCOMPARE(calls.last(), QStringLiteral("1 rlbl_uid=Customer VAT ID:"));
}

void TstSprache::reportLayoutErrorStopsBeforeLabels()
{
    QStringList labels;
    // The layout callback throws, so the load must stop before any label of this report is set.
    Sprache::registerReport(
        0, {[](const QString &file) { throw TvxError(QStringLiteral("cannot read ") + file); },
            [&labels](const QString &l, const QString &) { labels << l; }});
    copyShipped();
    bool thrown = false;
    try {
        SpracheLaden(1);
    } catch (const TvxError &e) {
        thrown = true;
        // The error text names the layout file that failed.
        QVERIFY(e.text().contains(QLatin1String("Rechnung.rtm")));
    }
    QVERIFY(thrown);
    // The label callback never ran.
    QVERIFY(labels.isEmpty());
    // the steps before the layout have run
    QCOMPARE(txt("sm_7"), QStringLiteral("Connection to the database failed!"));
    QCOMPARE(MwStKuerzel, QStringLiteral("VAT"));
}

// Errors the platform layer raises reach the error box in the language the
// user chose, also when the language changed after the error was raised; a
// hand-edited translation that lost a placeholder falls back to German.
void TstSprache::platformErrorsInUserLanguage()
{
    copyShipped();
    // The file holds only the 8 bytes of "%PDF-1.4", which checkPdf reports as incomplete with
    // that byte count.
    const QString kaputt = m_dir->filePath(QStringLiteral("halb.pdf"));
    {
        QFile f(kaputt);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
    }
    // The messages show the path with native separators.
    const QString pfad = QDir::toNativeSeparators(kaputt);
    // Error boxes are captured rather than shown, so their text can be read.
    ScopedScriptedDialogs d;
    // Runs one step through guarded, which catches the error and shows it, and returns the text of
    // the last box shown.
    const auto gezeigt = [&d](const std::function<void()> &schritt) {
        d.clear();
        guarded(schritt);
        return d.lastText();
    };
    const auto pdf = [&] { SafeFile::checkPdf(kaputt); };
    // A word that is not a number makes strToInt fail.
    const auto zahl = [] { strToInt(QStringLiteral("zwölf")); };
    // An exception that is not a TvxError is shown with the generic unknown-error text.
    const auto fremd = [] { throw 42; };

    SpracheLaden(1);
    QCOMPARE(gezeigt(pdf), pfad + QStringLiteral(": PDF incomplete (8 bytes)"));
    QCOMPARE(gezeigt(zahl), QString::fromUtf8("'zwölf' is not a valid whole number"));
    QCOMPARE(gezeigt(fremd), QStringLiteral("Unknown error"));
    SpracheLaden(2);
    // The French message puts a blank before the colon.
    QCOMPARE(gezeigt(pdf), pfad + QStringLiteral(" : PDF incomplet (8 octets)"));

    // raised in English, shown after the switch to German
    std::optional<TvxError> gefangen;
    SpracheLaden(1);
    try {
        pdf();
    } catch (const TvxError &e) {
        // The error object is kept and its text is read only after the language changes.
        gefangen = e;
    }
    QVERIFY(gefangen);
    SpracheLaden(0);
    // text() builds the message when it is called, so it comes out in German although the error
    // was raised under English.
    QCOMPARE(gefangen->text(), pfad + QString::fromUtf8(": PDF unvollständig (8 Bytes)"));
    QCOMPARE(gezeigt(fremd), QStringLiteral("Unbekannter Fehler"));

    // pf_53 gets a text without the path and byte count, and pf_52 gets one that needs no
    // placeholders. The PDF message below stays German, while the unknown-error box takes the new
    // text.
    writeIni(QStringLiteral("Selftrans.ini"),
             QStringLiteral("[Strings]\npf_53_Caption=PDF kaputt\npf_52_Caption=Rätselhafter Fehler\n"));
    SpracheLaden(4);
    QCOMPARE(gezeigt(pdf), pfad + QString::fromUtf8(": PDF unvollständig (8 Bytes)"));
    QCOMPARE(gezeigt(fremd), QString::fromUtf8("Rätselhafter Fehler"));
}

void TstSprache::landPreselection_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("index");
    // Each row gives a system language and the list index the picker should preselect.
    QTest::newRow("German") << int(QLocale::German) << 0;
    QTest::newRow("English") << int(QLocale::English) << 1;
    QTest::newRow("French") << int(QLocale::French) << 2;
    QTest::newRow("Spanish") << int(QLocale::Spanish) << 3;
    // A language without a file of its own, such as Italian, preselects English.
    QTest::newRow("Italian") << int(QLocale::Italian) << 1;
    // The Austrian locale reports German as its language and so preselects index 0.
    QTest::newRow("Austrian locale") << int(QLocale(QStringLiteral("de_AT")).language()) << 0;
}

void TstSprache::landPreselection()
{
    QFETCH(int, language);
    QFETCH(int, index);
    // The static preselection and the shown dialog must agree.
    QCOMPARE(Tfrm_land::vorauswahl(QLocale::Language(language)), index);
    Tfrm_land land;
    land.setSystemLanguage(QLocale::Language(language));
    land.show();
    // The dialog must be on screen before its preselection is read.
    QVERIFY(QTest::qWaitForWindowExposed(&land));
    QCOMPARE(land.itemIndex(), index);
    land.close();
}

void TstSprache::landTakeOver()
{
    Tfrm_land land;
    // The picker's own texts are fixed and do not depend on the loaded language.
    QCOMPARE(land.windowTitle(), QStringLiteral("Country/Land"));
    auto *ok = land.findChild<QPushButton *>(QStringLiteral("btn_uebernehmen"));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral(" OK - Take Over"));
    auto *rg = land.findChild<QGroupBox *>(QStringLiteral("rg_sprache"));
    QVERIFY(rg);
    QStringList items;
    // The radio buttons are expected in creation order, one per language index.
    for (auto *b : rg->findChildren<QRadioButton *>())
        items << b->text();
    QCOMPARE(items, (QStringList{"Deutsch", "English", QString::fromUtf8("Français"),
                                 QString::fromUtf8("Español")}));
    // The country image must have loaded.
    QVERIFY(land.findChild<QLabel *>(QStringLiteral("img_land"))->pixmap().width() > 0);

    // -7 is no language index, so any call of the target overwrites it.
    int target = -7;
    land.setUebernahmeZiel([&target](int i) { target = i; });
    land.setSystemLanguage(QLocale::German);
    land.show();
    QVERIFY(QTest::qWaitForWindowExposed(&land));
    QCOMPARE(land.itemIndex(), 0);
    // keyboard: arrows move the choice, Enter takes it over
    QTRY_VERIFY(rg->findChildren<QRadioButton *>().at(0)->hasFocus());
    // Each Down arrow moves focus and choice to the next button: 0, then 1, then 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(land.itemIndex(), 2);
    // Return takes over the choice: the target gets 2, and the dialog hides and reports Accepted.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(target, 2);
    QVERIFY(!land.isVisible());
    QCOMPARE(land.result(), int(QDialog::Accepted));

    // mouse: pick Español, click the button
    land.show();
    QVERIFY(QTest::qWaitForWindowExposed(&land));
    QCOMPARE(land.itemIndex(), 0); // preselected again at every showing
    auto *es = land.findChild<QRadioButton *>(QStringLiteral("rg_sprache_item3"));
    // The click lands near the left edge at half height, where the radio indicator sits.
    QTest::mouseClick(es, Qt::LeftButton, {}, QPoint(6, es->height() / 2));
    // The spy is created after the radio click, so it counts only the take-over by the button.
    QSignalSpy spy(&land, &Tfrm_land::uebernommen);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(target, 3);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 3);
}

void TstSprache::landClosedWithoutChoice()
{
    Tfrm_land land;
    int target = -7;
    land.setUebernahmeZiel([&target](int i) { target = i; });
    land.show();
    QVERIFY(QTest::qWaitForWindowExposed(&land));
    // Escape closes the dialog without a take-over, so the target keeps -7.
    QTest::keyClick(&land, Qt::Key_Escape);
    QVERIFY(!land.isVisible());
    QCOMPARE(target, -7);
}

void TstSprache::firstStartDefaults()
{
    // Index 0 gives the German first-start defaults.
    QCOMPARE(ErststartVorgabenFuer(0).waehrung, QString::fromUtf8("€"));
    QCOMPARE(ErststartVorgabenFuer(0).fusstextvorschlag,
             QString::fromUtf8("Bitte den Betrag innerhalb von 14 Tagen überweisen."));
    QCOMPARE(ErststartVorgabenFuer(3).waehrung, QString::fromUtf8("€"));
    QCOMPARE(ErststartVorgabenFuer(3).markerrot, QStringLiteral("Inconbrables"));
    QCOMPARE(
        ErststartVorgabenFuer(2).fusstextvorschlag,
        QString::fromUtf8("Sil vous plaît transférer le montant dans les 14 jours suivant le transfert."));
    // The English defaults use USD as the currency.
    QCOMPARE(ErststartVorgabenFuer(1).waehrung, QStringLiteral("USD"));
    QCOMPARE(ErststartVorgabenFuer(1).markergruen, QStringLiteral("Payed"));
    // Index 4 gets the English defaults, as does -1 below.
    QCOMPARE(ErststartVorgabenFuer(4).body, QStringLiteral("Attached the invoice for you."));
    QCOMPARE(ErststartVorgabenFuer(-1).subject, QStringLiteral("Invoice from Company MOSKERA"));
}

// Generates main(), which creates the application object and runs every private slot. The slot
// defined below is declared in the class, so defining it after this macro does not matter.
QTEST_MAIN(TstSprache)
// The database driver's own messages and the details of a filter or layout
// error speak the user's language; a detail is looked up when shown, like the
// message around it.
void TstSprache::driverAndParseDetailsInUserLanguage()
{
    copyShipped();
    ScopedScriptedDialogs d;
    const auto gezeigt = [&d](const std::function<void()> &schritt) {
        d.clear();
        guarded(schritt);
        return d.lastText();
    };
    // The file does not exist, so opening it fails with the driver's message.
    const QString fehlt = m_dir->filePath(QStringLiteral("fehlt.mdb"));
    // A named connection, so that it can be removed at the end.
    const auto oeffnen = [&] { openSqlCipher(QStringLiteral("tvx_sprache"), fehlt, QStringLiteral("x")); };
    // The quote is never closed. It is the ninth character of Firma = 'abc, counting from one,
    // hence position 9 in the message.
    const auto filter = [] { parseFilter(QStringLiteral("Firma = 'abc")); };
    // The page value is a number where an object is required.
    const auto layout = [] { rpt::Report().loadLayoutJson(R"({"page": 5})", QStringLiteral("r.rtm")); };

    SpracheLaden(1);
    // Only the start is compared, since more text can follow the message.
    const QString englisch = gezeigt(oeffnen);
    QVERIFY2(englisch.startsWith(QStringLiteral("The database %1 cannot be opened: the file does not exist")
                                     .arg(QDir::toNativeSeparators(fehlt))),
             qPrintable(englisch));
    QCOMPARE(gezeigt(filter),
             QStringLiteral("Invalid filter \"Firma = 'abc\": string without a closing quote at position 9"));
    QCOMPARE(gezeigt(layout), QStringLiteral("Report layout r.rtm: page: must be an object"));
    SpracheLaden(3);
    QCOMPARE(gezeigt(filter),
             QString::fromUtf8("Filtro no válido \"Firma = 'abc\": cadena sin comilla de cierre en "
                               "la posición 9"));

    // raised in English, shown after the switch to German: the detail follows
    SpracheLaden(1);
    std::optional<TvxError> gefangen;
    try {
        filter();
    } catch (const TvxError &e) {
        gefangen = e;
    }
    QVERIFY(gefangen);
    SpracheLaden(0);
    QCOMPARE(gefangen->text(), QString::fromUtf8("Ungültiger Filter \"Firma = 'abc\": Zeichenkette ohne "
                                                 "schließendes Anführungszeichen an Position 9"));
    QVERIFY(gezeigt(oeffnen).contains(
        QString::fromUtf8("kann nicht geöffnet werden: die Datei ist nicht vorhanden")));
    // The named connection is removed after every object using it is gone, so the next test starts
    // without it.
    QSqlDatabase::removeDatabase(QStringLiteral("tvx_sprache"));
}

#include "tst_sprache.moc"
