/*
 * Persists the settings record in QSettings and binds it to the controls of a form. A table of
 * EinstellungDef entries pairs each control name with a storage kind and a member pointer. laden()
 * and speichern() walk that table against QSettings, while FormStorage walks it against the form's
 * widgets, connecting each found control's change signal so edits land in the shared record at
 * once. anzeigen() pushes the record into the controls and reads them back, and restore() and
 * save() wrap these passes with defaults and window placement.
 */
#include "services/u_einstellungen.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QWidget>

#include "platform/widgets/radiogroup.h"

// The property name becomes the key suffix, e.g. ed_anzahl_re with Value gives the key
// "ed_anzahl_re_Value"; a Kind outside the enum yields an empty string.
QString EinstellungDef::property() const
{
    switch (kind) {
    case Text:
        return QStringLiteral("Text");
    case Value:
        return QStringLiteral("Value");
    case Lines:
        return QStringLiteral("Lines");
    case Checked:
        return QStringLiteral("Checked");
    case ItemIndex:
        return QStringLiteral("ItemIndex");
    }
    return {};
}

const QList<EinstellungDef> &persistierteEinstellungen()
{
    using D = EinstellungDef;
    using E = TEinstellungen;
    // Built once on first call and shared. The kind fixes the key suffix and the Lines storage
    // layout, while the variant alternative of the member pointer decides how a value is
    // converted; the table's order is the order of every pass below.
    static const QList<EinstellungDef> defs = {
        {QStringLiteral("ed_markergruen"), D::Text, &E::markergruen},
        {QStringLiteral("ed_markerrot1"), D::Text, &E::markerrot1},
        {QStringLiteral("ed_markerrot2"), D::Text, &E::markerrot2},
        {QStringLiteral("ed_markerrot3"), D::Text, &E::markerrot3},
        {QStringLiteral("ed_markerrot"), D::Text, &E::markerrot},
        {QStringLiteral("ed_markergelb"), D::Text, &E::markergelb},
        {QStringLiteral("ed_markerblau"), D::Text, &E::markerblau},
        {QStringLiteral("ed_markerneutral"), D::Text, &E::markerneutral},
        {QStringLiteral("cb_drucker_re"), D::Text, &E::drucker},
        {QStringLiteral("cb_papier_re"), D::Text, &E::papier},
        {QStringLiteral("cb_zufuhr_re"), D::Text, &E::zufuhr},
        {QStringLiteral("ed_anzahl_re"), D::Value, &E::anzahl},
        {QStringLiteral("ed_pdf_ablage_faktura"), D::Text, &E::pdfAblage},
        {QStringLiteral("ed_subject_re"), D::Text, &E::betreff},
        {QStringLiteral("me_body_re"), D::Lines, &E::mailtext},
        {QStringLiteral("re_kopftextvorschlag_re"), D::Lines, &E::kopftextvorschlag},
        {QStringLiteral("re_fusstextvorschlag_re"), D::Lines, &E::fusstextvorschlag},
        {QStringLiteral("re_fusstext_re"), D::Lines, &E::fusstext},
        {QStringLiteral("ed_mwst_a"), D::Text, &E::mwstA},
        {QStringLiteral("ed_mwst_b"), D::Text, &E::mwstB},
        {QStringLiteral("ed_mwst_c"), D::Text, &E::mwstC},
        {QStringLiteral("ed_mwst_d"), D::Text, &E::mwstD},
        {QStringLiteral("cb_bildeinszueins"), D::Checked, &E::bildEinsZuEins},
        {QStringLiteral("ed_periode_re"), D::Text, &E::periode},
        {QStringLiteral("rg_sprache"), D::ItemIndex, &E::sprache},
        {QStringLiteral("cb_layout_re"), D::Text, &E::layout},
        {QStringLiteral("ed_gutschrifttext_re"), D::Text, &E::gutschrifttext},
        {QStringLiteral("me_laender"), D::Lines, &E::laender},
        {QStringLiteral("cb_rappenrundung"), D::Checked, &E::rappenrundung},
        {QStringLiteral("cb_girocode"), D::Checked, &E::girocode},
        {QStringLiteral("cb_erechnung"), D::Checked, &E::erechnung},
        {QStringLiteral("ed_bearbeiter_re"), D::Text, &E::bearbeiter},
        {QStringLiteral("cb_firmenkopf_re"), D::Checked, &E::firmenkopf},
        {QStringLiteral("cb_gsmtpvoranstellen"), D::Checked, &E::smtpVoranstellen},
        {QStringLiteral("cb_schluesselbund"), D::Checked, &E::schluesselbund},
        {QStringLiteral("cb_ersterstart"), D::Checked, &E::ersterStart},
        {QStringLiteral("ed_waehrung"), D::Text, &E::waehrung},
    };
    return defs;
}

namespace {
// Accepts only 1, 0, true and false after trimming and lower-casing: " TRUE " gives true with ok
// set, while "yes" gives false with ok cleared, so the caller keeps its current value.
bool readBool(const QString &text, bool *ok)
{
    const QString s = text.trimmed().toLower();
    *ok = true;
    if (s == QLatin1String("1") || s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("0") || s == QLatin1String("false"))
        return false;
    *ok = false;
    return false;
}

// std::get throws std::bad_variant_access when T is not the held alternative, so callers test
// holds_alternative first or rely on the table pairing Lines with QStringList members.
template <class T> T &feld(TEinstellungen &e, const EinstellungDef &d)
{
    return e.*std::get<T TEinstellungen::*>(d.feld);
}
template <class T> const T &feld(const TEinstellungen &e, const EinstellungDef &d)
{
    return e.*std::get<T TEinstellungen::*>(d.feld);
}

// The record's value as the store writes it: text for everything but Lines.
QString alsText(const TEinstellungen &e, const EinstellungDef &d)
{
    if (std::holds_alternative<QString TEinstellungen::*>(d.feld))
        return feld<QString>(e, d);
    if (std::holds_alternative<int TEinstellungen::*>(d.feld))
        return QString::number(feld<int>(e, d));
    // A bool is written as "1" or "0", which readBool accepts back; an int goes through
    // QString::number, e.g. 3 gives "3".
    if (std::holds_alternative<bool TEinstellungen::*>(d.feld))
        return feld<bool>(e, d) ? QStringLiteral("1") : QStringLiteral("0");
    // Only a QStringList member reaches this line. speichern() stores lists item by item instead,
    // so this joined form serves the controls.
    return feld<QStringList>(e, d).join(QLatin1Char('\n'));
}
} // namespace

void TEinstellungen::laden(QSettings &st, const QString &abschnitt)
{
    for (const EinstellungDef &d : persistierteEinstellungen()) {
        if (d.kind == EinstellungDef::Lines) {
            // Each Lines setting has its own group, e.g. "Tfrm_main.me_laender_Lines", holding
            // Count and Item0, Item1 and so on.
            st.beginGroup(abschnitt + QLatin1Char('.') + d.key());
            bool ok = false;
            const int count = st.value(QStringLiteral("Count")).toString().trimmed().toInt(&ok);
            // The list is replaced only when Count is present and parses as a non-negative
            // integer; otherwise the current lines stay. A missing item reads as an empty line, so
            // Count=3 without Item2 gives a third, empty line, and items past 100000 are not read.
            if (ok && count >= 0 && st.contains(QStringLiteral("Count"))) {
                QStringList lines;
                for (int i = 0; i < count && i < 100000; ++i)
                    lines << st.value(QStringLiteral("Item%1").arg(i)).toString().trimmed();
                feld<QStringList>(*this, d) = lines;
            }
            st.endGroup();
            continue;
        }
        st.beginGroup(abschnitt);
        const QVariant v = st.value(d.key());
        st.endGroup();
        // A key absent from the store gives an invalid QVariant and leaves the member at its
        // current value.
        if (!v.isValid())
            continue;
        const QString s = v.toString().trimmed();
        bool ok = true;
        // String members take the trimmed text as it is; int and bool members change only when it
        // parses, so "abc" stored for ed_anzahl_re keeps the current copy count.
        if (std::holds_alternative<QString TEinstellungen::*>(d.feld)) {
            feld<QString>(*this, d) = s;
        } else if (std::holds_alternative<int TEinstellungen::*>(d.feld)) {
            const int n = s.toInt(&ok);
            if (ok)
                feld<int>(*this, d) = n;
        } else if (std::holds_alternative<bool TEinstellungen::*>(d.feld)) {
            const bool b = readBool(s, &ok);
            if (ok)
                feld<bool>(*this, d) = b;
        }
    }
}

void TEinstellungen::speichern(QSettings &st, const QString &abschnitt) const
{
    for (const EinstellungDef &d : persistierteEinstellungen()) {
        if (d.kind == EinstellungDef::Lines) {
            const QStringList &lines = feld<QStringList>(*this, d);
            // Removing the group first drops items left from a longer earlier list: cutting 5
            // stored lines to 2 would otherwise leave Item2 to Item4 behind.
            st.remove(abschnitt + QLatin1Char('.') + d.key());
            st.beginGroup(abschnitt + QLatin1Char('.') + d.key());
            // Count is written as text, which laden() parses back through toString().
            st.setValue(QStringLiteral("Count"), QString::number(lines.size()));
            for (int i = 0; i < lines.size(); ++i)
                st.setValue(QStringLiteral("Item%1").arg(i), lines[i].trimmed());
            st.endGroup();
            continue;
        }
        st.beginGroup(abschnitt);
        st.setValue(d.key(), alsText(*this, d).trimmed());
        st.endGroup();
    }
}

namespace {
// Reads the control into the record; false when the control is of no kind the
// setting can live in.
bool vomSteuerelement(QObject *o, const EinstellungDef &d, TEinstellungen &e)
{
    // Collects the control's text first; the member's type then decides which controls qualify:
    // text controls and spin boxes for strings, text controls for lines, check boxes for bools,
    // and spin boxes and radio groups for ints.
    QString text;
    bool hatText = true;
    if (auto *le = qobject_cast<QLineEdit *>(o))
        text = le->text();
    else if (auto *c = qobject_cast<QComboBox *>(o))
        text = c->currentText();
    else if (auto *p = qobject_cast<QPlainTextEdit *>(o))
        text = p->toPlainText();
    else if (auto *t = qobject_cast<QTextEdit *>(o))
        text = t->toPlainText();
    else
        hatText = false;

    if (std::holds_alternative<QString TEinstellungen::*>(d.feld)) {
        // A spin box feeding a string member gives its value as decimal text.
        if (auto *s = qobject_cast<QSpinBox *>(o))
            text = QString::number(s->value());
        else if (!hatText)
            return false;
        feld<QString>(e, d) = text;
    } else if (std::holds_alternative<QStringList TEinstellungen::*>(d.feld)) {
        if (!hatText)
            return false;
        // Splitting at newlines turns an empty editor into one empty line, not an empty list.
        feld<QStringList>(e, d) = text.split(QLatin1Char('\n'));
    } else if (std::holds_alternative<bool TEinstellungen::*>(d.feld)) {
        auto *cb = qobject_cast<QCheckBox *>(o);
        if (!cb)
            return false;
        feld<bool>(e, d) = cb->isChecked();
    } else {
        // An int member takes only a spin box value or a radio group index; a line edit holding
        // digits does not qualify.
        if (auto *s = qobject_cast<QSpinBox *>(o))
            feld<int>(e, d) = s->value();
        else if (auto *r = qobject_cast<TRadioGroup *>(o))
            feld<int>(e, d) = r->itemIndex();
        else
            return false;
    }
    return true;
}

void insSteuerelement(QObject *o, const EinstellungDef &d, const TEinstellungen &e)
{
    // Converted once through alsText; the check box and radio group branches read the member
    // directly instead.
    const QString text = alsText(e, d);
    if (auto *le = qobject_cast<QLineEdit *>(o)) {
        le->setText(text);
    } else if (auto *c = qobject_cast<QComboBox *>(o)) {
        // An editable combo box takes any text. A fixed one gets the text appended as a new item
        // when it is not among its entries, so a stored value outside the list still shows.
        if (c->isEditable()) {
            c->setEditText(text);
        } else {
            int i = c->findText(text);
            if (i < 0) {
                c->addItem(text);
                i = c->count() - 1;
            }
            c->setCurrentIndex(i);
        }
    } else if (auto *s = qobject_cast<QSpinBox *>(o)) {
        // toInt() gives 0 for text that does not parse, and the spin box clamps the value to its
        // range.
        s->setValue(text.toInt());
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(o)) {
        p->setPlainText(text);
    } else if (auto *t = qobject_cast<QTextEdit *>(o)) {
        t->setPlainText(text);
    } else if (auto *cb = qobject_cast<QCheckBox *>(o)) {
        cb->setChecked(feld<bool>(e, d));
    } else if (auto *r = qobject_cast<TRadioGroup *>(o)) {
        r->setItemIndex(feld<int>(e, d));
    }
}

QObject *steuerelement(QWidget *form, const QString &name)
{
    if (!form)
        return nullptr;
    // The form itself is matched by name before its descendants are searched.
    if (form->objectName() == name)
        return form;
    return form->findChild<QObject *>(name);
}
} // namespace

FormStorage::FormStorage(QWidget *form, TEinstellungen &einstellungen, const QString &section)
    : m_form(form), m_einstellungen(einstellungen), m_section(section)
{
}

FormStorage::~FormStorage()
{
    // Cuts every change and destroyed connection made by binden(); their lambdas capture this, so
    // a control outliving this object would otherwise call into it.
    for (const QMetaObject::Connection &c : std::as_const(m_verbindungen))
        QObject::disconnect(c);
}

QString FormStorage::organisation()
{
    const QString exe = QCoreApplication::applicationFilePath();
    // completeBaseName() drops only the last suffix, e.g. "/opt/app/rechnung.bin" gives
    // "rechnung"; the fixed name is used only when that comes out empty.
    const QString base = QFileInfo(exe).completeBaseName();
    return base.isEmpty() ? QStringLiteral("torvanex") : base;
}

void FormStorage::binden()
{
    for (const EinstellungDef &d : persistierteEinstellungen()) {
        QObject *o = steuerelement(m_form, d.component);
        // m_gebunden keeps a control from being connected twice, since binden() runs again on each
        // anzeigen().
        if (!o || m_gebunden.contains(o))
            continue;
        m_gebunden.insert(o);
        // The lambda holds its own copy of d, so it does not depend on the table entry it was made
        // from.
        auto uebernehmen = [this, o, d] { vomSteuerelement(o, d, m_einstellungen); };
        QMetaObject::Connection c;
        if (auto *le = qobject_cast<QLineEdit *>(o))
            c = QObject::connect(le, &QLineEdit::textChanged, uebernehmen);
        else if (auto *cb = qobject_cast<QComboBox *>(o))
            c = QObject::connect(cb, &QComboBox::currentTextChanged, uebernehmen);
        else if (auto *sp = qobject_cast<QSpinBox *>(o))
            c = QObject::connect(sp, &QSpinBox::valueChanged, uebernehmen);
        else if (auto *p = qobject_cast<QPlainTextEdit *>(o))
            c = QObject::connect(p, &QPlainTextEdit::textChanged, uebernehmen);
        else if (auto *t = qobject_cast<QTextEdit *>(o))
            c = QObject::connect(t, &QTextEdit::textChanged, uebernehmen);
        else if (auto *k = qobject_cast<QCheckBox *>(o))
            c = QObject::connect(k, &QCheckBox::toggled, uebernehmen);
        else if (auto *r = qobject_cast<TRadioGroup *>(o))
            c = QObject::connect(r, &TRadioGroup::itemIndexChanged, uebernehmen);
        m_verbindungen << c;
        // a control gone before the form forgets its binding
        m_verbindungen << QObject::connect(o, &QObject::destroyed, [this, o] { m_gebunden.remove(o); });
    }
}

void FormStorage::anzeigen()
{
    binden();
    const TEinstellungen stand = m_einstellungen; // a control's echo must not overwrite the next one's value
    for (const EinstellungDef &d : persistierteEinstellungen())
        if (QObject *o = steuerelement(m_form, d.component))
            insSteuerelement(o, d, stand);
    // what a control cannot hold (a spin box's range, a radio group's items) reads back as the control shows
    // it
    for (const EinstellungDef &d : persistierteEinstellungen())
        if (QObject *o = steuerelement(m_form, d.component))
            vomSteuerelement(o, d, m_einstellungen);
}

void FormStorage::restore()
{
    // Reset to the member defaults first, so settings missing from the store fall back to the
    // initial values rather than to what the record held before.
    m_einstellungen = TEinstellungen();
    // Organisation and application name are both the executable's base name, so one per-user store
    // exists per program name.
    QSettings st(organisation(), organisation());
    m_einstellungen.laden(st, m_section);
    anzeigen();
}

void FormStorage::save()
{
    QSettings st(organisation(), organisation());
    m_einstellungen.speichern(st, m_section);
    if (m_form) {
        st.beginGroup(m_section);
        // the placement of the window: its client rectangle and whether maximised
        const QRect r = m_form->isMaximized() ? m_form->normalGeometry() : m_form->geometry();
        st.setValue(QStringLiteral("Left"), r.x());
        st.setValue(QStringLiteral("Top"), r.y());
        st.setValue(QStringLiteral("Width"), r.width());
        st.setValue(QStringLiteral("Height"), r.height());
        // Maximized is stored as 1 or 0, the same form the bool settings use.
        st.setValue(QStringLiteral("Maximized"), m_form->isMaximized() ? 1 : 0);
        st.endGroup();
    }
    // sync() flushes the store to disk before this function returns.
    st.sync();
}
