#include "app/u_kennwortdialog.h"
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_schluesselbund.h"
#include "services/u_sicherung.h"
#include "services/u_strings.h"
#include "data/datenbankanlage.h"
#include "data/u_dm_datenbank.h"
#include "data/u_kennwort.h"
#include "output/u_ecodes.h"
#include "platform/widgets/dialogs.h"
#include "platform/core/errors.h"
#include "platform/sql/sqlutil.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QVBoxLayout>

std::function<QString(int versuch)> KennwortAbfrage;

namespace {

template <class T> T *benannt(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLineEdit *kennwortfeld(QWidget *parent, const char *name)
{
    auto *e = benannt(new QLineEdit(parent), name);
    e->setEchoMode(QLineEdit::Password);
    // no copy of the password through the clipboard or the undo history
    e->setContextMenuPolicy(Qt::NoContextMenu);
    e->setMinimumWidth(260);
    return e;
}

void feldWischen(QLineEdit *e)
{
    if (!e)
        return;
    QString t = e->text();
    e->clear();
    Kennwort::wischen(t);
}

QLabel *hinweisLabel(QWidget *parent)
{
    auto *l = benannt(new QLabel(parent), "lbl_hinweis");
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #b00000;"));
    l->hide();
    return l;
}

void knoepfe(QDialog *d, QVBoxLayout *v, QPushButton *&ok, QPushButton *&abbruch)
{
    auto *box = new QDialogButtonBox(d);
    ok = benannt(box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "btn_ok");
    abbruch = benannt(box->addButton(txt("kw_14"), QDialogButtonBox::RejectRole), "btn_abbruch");
    ok->setDefault(true);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    v->addWidget(box);
}

void zeigenHinweis(QLabel *l, const QString &text)
{
    l->setText(text);
    l->setVisible(!text.isEmpty());
}

QString konto() { return Programmordner() + Datenbank::HauptDatei; }

// Only a program folder whose user chose a password is asked for one: a file
// that does not open with the shipped password is otherwise just damaged.
const QString kVermerk = QStringLiteral("Datenbank/EigenesKennwort");

void vermerken()
{
    QSettings st(FormStorage::organisation(), FormStorage::organisation());
    st.setValue(kVermerk, true);
}

} // namespace

bool EigenesKennwortVermerkt()
{
    QSettings st(FormStorage::organisation(), FormStorage::organisation());
    return st.value(kVermerk, false).toBool();
}

QString KennwortPruefen(const QString &kennwort, const QString &wiederholt)
{
    if (kennwort.size() < Kennwort::Mindestlaenge)
        return txt("kw_6").arg(Kennwort::Mindestlaenge);
    if (kennwort != wiederholt)
        return txt("kw_7");
    return {};
}

// ---- the password dialog -----------------------------------------------------

Tdlg_kennwort::Tdlg_kennwort(Art art, QWidget *parent) : QDialog(parent), m_art(art)
{
    setObjectName(QStringLiteral("dlg_kennwort"));
    setWindowTitle(txt("kw_1"));
    setModal(true);
    auto *v = new QVBoxLayout(this);
    auto *text = new QLabel(art == Art::Abfrage ? txt("kw_2") : txt("kw_12"), this);
    text->setWordWrap(true);
    v->addWidget(text);
    auto *f = new QFormLayout;
    if (art == Art::Aendern) {
        ed_altes_kennwort = kennwortfeld(this, "ed_altes_kennwort");
        f->addRow(txt("kw_9"), ed_altes_kennwort);
    }
    ed_kennwort = kennwortfeld(this, "ed_kennwort");
    f->addRow(art == Art::Abfrage ? txt("kw_35") : txt("kw_4").arg(Kennwort::Mindestlaenge), ed_kennwort);
    if (art == Art::Aendern) {
        ed_kennwort2 = kennwortfeld(this, "ed_kennwort2");
        f->addRow(txt("kw_5"), ed_kennwort2);
        cb_schluesselbund = benannt(new QCheckBox(txt("kw_8"), this), "cb_schluesselbund");
        f->addRow(QString(), cb_schluesselbund);
    }
    v->addLayout(f);
    lbl_hinweis = hinweisLabel(this);
    v->addWidget(lbl_hinweis);
    knoepfe(this, v, btn_ok, btn_abbruch);
}

void Tdlg_kennwort::accept()
{
    if (m_art == Art::Aendern) {
        const QString fehler = KennwortPruefen(ed_kennwort->text(), ed_kennwort2->text());
        if (!fehler.isEmpty()) {
            zeigenHinweis(lbl_hinweis, fehler);
            ed_kennwort->setFocus();
            return;
        }
    }
    QDialog::accept();
}

void Tdlg_kennwort::wischen()
{
    feldWischen(ed_altes_kennwort);
    feldWischen(ed_kennwort);
    feldWischen(ed_kennwort2);
}

QString ServerKennwortFragen(const QString &beschreibung, int versuch, QWidget *parent)
{
    if (KennwortAbfrage)
        return KennwortAbfrage(versuch);
    Tdlg_kennwort d(Tdlg_kennwort::Art::Abfrage, parent);
    zeigenHinweis(d.lbl_hinweis, versuch > 1
                                     ? txt("kw_3") + QLatin1Char('\n') + txt("kw_60").arg(beschreibung)
                                     : txt("kw_60").arg(beschreibung));
    QString eingabe;
    if (d.exec() == QDialog::Accepted)
        eingabe = d.ed_kennwort->text();
    d.wischen();
    return eingabe;
}

bool ServerKennwortFuerStart(const QString &beschreibung, bool schluesselbund, QWidget *parent,
                             const std::function<bool(const QString &)> &oeffnen)
{
    const QString eintrag = QStringLiteral("server:") + beschreibung;
    if (schluesselbund) {
        QString gespeichert = Schluesselbund::lesen(eintrag);
        const bool ok = !gespeichert.isEmpty() && oeffnen(gespeichert);
        Kennwort::wischen(gespeichert);
        if (ok)
            return true;
    }
    for (int versuch = 1; versuch <= 3; ++versuch) {
        QString eingabe = ServerKennwortFragen(beschreibung, versuch, parent);
        if (eingabe.isEmpty())
            return false;
        const bool ok = oeffnen(eingabe);
        if (ok && schluesselbund) {
            QString fehler;
            Schluesselbund::speichern(eintrag, eingabe, &fehler);
        }
        Kennwort::wischen(eingabe);
        if (ok)
            return true;
    }
    return false;
}

bool KennwortFuerStart(bool fragen, bool schluesselbund, QWidget *parent,
                       const std::function<bool(const QString &)> &oeffnen)
{
    // each try is a real opening: a separate probe would cost a second key derivation
    if (!fragen)
        return oeffnen(Datenbank::Passwort);
    if (schluesselbund) {
        QString gespeichert = Schluesselbund::lesen(konto());
        const bool ok = !gespeichert.isEmpty() && oeffnen(gespeichert);
        Kennwort::wischen(gespeichert);
        if (ok)
            return true;
    }
    bool altesVersucht = false;
    for (int versuch = 1; versuch <= 3; ++versuch) {
        QString eingabe;
        if (KennwortAbfrage) {
            eingabe = KennwortAbfrage(versuch);
        } else {
            Tdlg_kennwort d(Tdlg_kennwort::Art::Abfrage, parent);
            if (versuch > 1)
                zeigenHinweis(d.lbl_hinweis, txt("kw_3"));
            if (d.exec() == QDialog::Accepted)
                eingabe = d.ed_kennwort->text();
            d.wischen();
        }
        if (eingabe.isEmpty())
            return false;
        const bool ok = oeffnen(eingabe);
        Kennwort::wischen(eingabe);
        if (ok)
            return true;
        // a file still on the shipped password (an older backup put back) opens too
        if (!altesVersucht) {
            altesVersucht = true;
            if (oeffnen(Datenbank::Passwort))
                return true;
        }
    }
    return false;
}

// ---- changing the password -----------------------------------------------------

bool KennwortAendern(QWidget *parent, bool schluesselbund)
{
    if (!dm_datenbank || !dm_datenbank->Datenbank_Verbindung.Connected())
        throw TvxError(txt("kw_11").arg(QString()));
    Tdlg_kennwort d(Tdlg_kennwort::Art::Aendern, parent);
    d.cb_schluesselbund->setChecked(schluesselbund);
    struct Wischen {
        Tdlg_kennwort &d;
        ~Wischen() { d.wischen(); }
    } wischen{d};
    for (;;) {
        if (d.exec() != QDialog::Accepted)
            return schluesselbund;
        // the old password proves that the user may change it
        if (d.ed_altes_kennwort->text() == Kennwort::aktuell())
            break;
        zeigenHinweis(d.lbl_hinweis, txt("kw_3"));
        d.ed_altes_kennwort->setFocus();
    }
    QString neu = d.ed_kennwort->text();
    try {
        Kennwort::aendern(dm_datenbank->Datenbank_Verbindung, dm_datenbank->Datenbank_Verbindung_Lokal, neu);
    } catch (const TvxError &e) {
        Kennwort::wischen(neu);
        Protokollieren(txt("kw_11").arg(e.text()).left(150));
        Dialogs::instance().warning(txt("kw_11").arg(e.text()));
        return schluesselbund;
    }
    // the connection strings carry the password for a later reopening
    if (!dm_datenbank->Datenbank_Verbindung.IstServer())
        dm_datenbank->Datenbank_Verbindung.ConnectionString = HauptVerbindungstext(Programmordner());
    dm_datenbank->Datenbank_Verbindung_Lokal.ConnectionString = LokalVerbindungstext(Programmordner());
    bool behalten = d.cb_schluesselbund->isChecked();
    QString fehler;
    if (behalten && !Schluesselbund::speichern(konto(), neu, &fehler)) {
        behalten = false;
        Dialogs::instance().warning(txt("kw_13").arg(fehler));
    } else if (!behalten) {
        Schluesselbund::entfernen(konto());
    }
    Kennwort::wischen(neu);
    vermerken();
    Protokollieren(txt("kw_10"));
    Dialogs::instance().message(txt("kw_10"));
    return behalten;
}

// ---- first start of an installed program ---------------------------------------

Tfrm_ersteinrichtung::Tfrm_ersteinrichtung(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_ersteinrichtung"));
    setWindowTitle(txt("kw_20"));
    setModal(true);
    auto *v = new QVBoxLayout(this);
    auto *text = new QLabel(txt("kw_21"), this);
    text->setWordWrap(true);
    v->addWidget(text);
    auto *firma = benannt(new QGroupBox(txt("kw_36"), this), "gb_firma");
    auto *f = new QFormLayout(firma);
    auto feld = [&](QLineEdit *&e, const char *name, const char *label, int laenge) {
        e = benannt(new QLineEdit(firma), name);
        e->setMaxLength(laenge);
        e->setMinimumWidth(300);
        f->addRow(txt(label), e);
    };
    feld(ed_firma, "ed_firma", "kw_22", 50);
    feld(ed_strasse, "ed_strasse", "kw_23", 50);
    feld(ed_plz, "ed_plz", "kw_24", 20);
    feld(ed_ort, "ed_ort", "kw_25", 50);
    feld(ed_land, "ed_land", "kw_26", 100);
    feld(ed_uid, "ed_uid", "kw_27", 20);
    feld(ed_steuernummer, "ed_steuernummer", "kw_28", 30);
    feld(ed_iban, "ed_iban", "kw_29", 42);
    feld(ed_bic, "ed_bic", "kw_30", 11);
    v->addWidget(firma);
    auto *schutz = benannt(new QGroupBox(txt("kw_1"), this), "gb_kennwort");
    auto *k = new QFormLayout(schutz);
    ed_kennwort = kennwortfeld(schutz, "ed_kennwort");
    k->addRow(txt("kw_4").arg(Kennwort::Mindestlaenge), ed_kennwort);
    ed_kennwort2 = kennwortfeld(schutz, "ed_kennwort2");
    k->addRow(txt("kw_5"), ed_kennwort2);
    cb_schluesselbund = benannt(new QCheckBox(txt("kw_8"), schutz), "cb_schluesselbund");
    k->addRow(QString(), cb_schluesselbund);
    v->addWidget(schutz);
    lbl_hinweis = hinweisLabel(this);
    v->addWidget(lbl_hinweis);
    knoepfe(this, v, btn_ok, btn_abbruch);
}

void Tfrm_ersteinrichtung::wischen()
{
    feldWischen(ed_kennwort);
    feldWischen(ed_kennwort2);
}

void Tfrm_ersteinrichtung::accept()
{
    QStringList fehlt;
    const struct {
        QLineEdit *e;
        const char *label;
    } pflicht[] = {{ed_firma, "kw_22"}, {ed_strasse, "kw_23"}, {ed_plz, "kw_24"},
                   {ed_ort, "kw_25"},   {ed_land, "kw_26"},    {ed_iban, "kw_29"}};
    for (const auto &p : pflicht)
        if (p.e->text().trimmed().isEmpty())
            fehlt << txt(p.label);
    QString fehler;
    if (!fehlt.isEmpty())
        fehler = txt("kw_31").arg(fehlt.join(QStringLiteral(", ")));
    else if (ed_uid->text().trimmed().isEmpty() && ed_steuernummer->text().trimmed().isEmpty())
        fehler = txt("kw_32");
    else if (!EInvoice::IbanGueltig(ed_iban->text()))
        fehler = txt("kw_33");
    else
        fehler = KennwortPruefen(ed_kennwort->text(), ed_kennwort2->text());
    if (!fehler.isEmpty()) {
        zeigenHinweis(lbl_hinweis, fehler);
        return;
    }

    const QString ordner = Programmordner();
    QString kennwort = ed_kennwort->text();
    Datenbank::Anlagebericht bericht;
    try {
        bericht = Datenbank::DatenbankenAnlegen(ordner, Datenbank::Inhalt::Grundbestand, false, {}, kennwort);
        const QString name = QStringLiteral("tvx_ersteinrichtung");
        {
            QSqlDatabase db = openSqlCipher(name, ordner + Datenbank::HauptDatei, kennwort);
            QString iban = ed_iban->text().toUpper();
            iban.remove(QLatin1Char(' '));
            const QString ort = ed_plz->text().trimmed() + QLatin1Char(' ') + ed_ort->text().trimmed();
            execSql(
                db,
                QStringLiteral(
                    "insert into Firmenstamm (Firma, Name_FI, Anschrift_FI, Strasse_FI, PLZ_FI, Ort_FI, "
                    "Land_FI, UStIdNr_FI, Steuernummer_FI, IBAN_FI, BIC_FI, Waehrungskuerzel) values "
                    "(1, :name, :anschrift, :strasse, :plz, :ort, :land, :uid, :stnr, :iban, :bic, '')"),
                {{QStringLiteral("name"), ed_firma->text().trimmed()},
                 {QStringLiteral("anschrift"), ed_strasse->text().trimmed() + QStringLiteral("\r\n") + ort},
                 {QStringLiteral("strasse"), ed_strasse->text().trimmed()},
                 {QStringLiteral("plz"), ed_plz->text().trimmed()},
                 {QStringLiteral("ort"), ed_ort->text().trimmed()},
                 {QStringLiteral("land"), ed_land->text().trimmed()},
                 {QStringLiteral("uid"), ed_uid->text().trimmed()},
                 {QStringLiteral("stnr"), ed_steuernummer->text().trimmed()},
                 {QStringLiteral("iban"), iban},
                 {QStringLiteral("bic"), ed_bic->text().trimmed().toUpper()}});
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    } catch (const TvxError &e) {
        Kennwort::wischen(kennwort);
        // a half set-up program folder would skip this dialog next time
        for (const QString &f : std::as_const(bericht.angelegt))
            QFile::remove(ordner + f);
        zeigenHinweis(lbl_hinweis, txt("kw_34").arg(e.text()));
        return;
    }
    Kennwort::setAktuell(kennwort);
    vermerken();
    if (cb_schluesselbund->isChecked()) {
        QString fehler2;
        if (!Schluesselbund::speichern(konto(), kennwort, &fehler2)) {
            cb_schluesselbund->setChecked(false);
            Dialogs::instance().warning(txt("kw_13").arg(fehler2));
        }
    }
    Kennwort::wischen(kennwort);
    QDialog::accept();
}

bool ErsteinrichtungAusfuehren(QWidget *parent, bool *schluesselbund)
{
    Tfrm_ersteinrichtung f(parent);
    const bool ok = f.exec() == QDialog::Accepted;
    if (schluesselbund)
        *schluesselbund = ok && f.cb_schluesselbund->isChecked();
    f.wischen();
    return ok;
}
