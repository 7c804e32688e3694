/*
 * Binds single form widgets to one field of a Dataset's current row. FieldBinding holds the shared
 * flow. Dataset resets, row moves, field changes and returns to Browse or Inactive call reload,
 * which hands the current value to the subclass's load. User edits call userChanged, which puts
 * the dataset into edit and writes widgetValue back. A value that fails to convert stays pending
 * until the widget loses focus or store is called. The flags m_loading, m_storing and m_pending
 * keep the two directions from feeding back into each other, and each widget subclass supplies
 * load, widgetValue and applyReadOnly.
 */
#include "platform/dataset/fieldbinding.h"
#include "platform/widgets/dialogs.h"
#include "platform/core/errors.h"
#include "platform/widgets/guarded.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/displayformat.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlField>
#include <QTextEdit>

namespace {
// An EAbort from an event handler ends the action without a message.
void guardedQuiet(const std::function<void()> &body)
{
    // EAbort is caught inside the body, so it never reaches guarded; every other exception passes
    // on to it.
    guarded([&] {
        try {
            body();
        } catch (const EAbort &) {
        }
    });
}
} // namespace

FieldBinding::FieldBinding(Dataset *ds, const QString &field, QWidget *widget)
    : QObject(widget), m_ds(ds), m_field(field), m_widget(widget)
{
    ds->attachBinding(this);
    connect(ds, &Dataset::resetDone, this, &FieldBinding::reload);
    connect(ds, &Dataset::currentRowChanged, this, &FieldBinding::reload);
    connect(ds, &Dataset::fieldChanged, this, &FieldBinding::onFieldChanged);
    connect(ds, &Dataset::stateChanged, this, [this](Dataset::State s) {
        if (s == Dataset::State::Browse || s == Dataset::State::Inactive)
            reload();
    });
    // Clearing m_ds when the dataset is destroyed lets each null check skip work and keeps the
    // destructor from calling detachBinding on a dead object.
    connect(ds, &QObject::destroyed, this, [this] { m_ds = nullptr; });
    // The filter watches the widget's focus-out to commit a pending, not yet converted value.
    widget->installEventFilter(this);
}

FieldBinding::~FieldBinding()
{
    if (m_ds)
        m_ds->detachBinding(this);
}

void FieldBinding::setReadOnly(bool on)
{
    m_readOnly = on;
    applyReadOnly(on);
}

int FieldBinding::fieldLength() const
{
    if (!m_ds || !m_ds->isOpen())
        return -1;
    const int i = m_ds->fieldIndex(m_field);
    if (i < 0)
        return -1;
    const QSqlField f = m_ds->record().field(i);
    // Only string fields report a length; any other type gives -1, which callers treat as no
    // limit.
    return f.metaType().id() == QMetaType::QString ? f.length() : -1;
}

void FieldBinding::reload()
{
    // While storing, the dataset echoing our own setValue must not overwrite what the user is
    // typing. Outside that, reloading discards any pending unconverted text.
    if (m_storing || !m_widget)
        return;
    m_pending = false;
    refresh();
}

void FieldBinding::refresh()
{
    // m_loading stops userChanged for widget signals fired by load itself, such as textChanged
    // from setPlainText.
    m_loading = true;
    const bool active = m_ds && m_ds->isOpen() && m_ds->hasField(m_field);
    QVariant v;
    // An empty dataset passes an invalid QVariant, which the widgets show as blank.
    if (active && !m_ds->isEmpty())
        v = m_ds->value(m_field);
    load(v, active);
    m_loading = false;
}

void FieldBinding::onFieldChanged(int index)
{
    if (m_storing || !m_ds || !m_ds->isOpen())
        return;
    // A negative index is taken as a change to every field.
    if (index < 0 || index == m_ds->fieldIndex(m_field))
        reload();
}

void FieldBinding::userChanged()
{
    if (m_loading || !m_ds)
        return;
    // An edit to a read-only, closed or unbound field is undone by reloading the dataset's value.
    if (m_readOnly || !m_ds->isOpen() || !m_ds->hasField(m_field)) {
        refresh(); // nothing to edit: show what the dataset holds
        return;
    }
    m_storing = true;
    try {
        m_ds->edit(); // keeps an insert; on an empty dataset starts one
    } catch (...) {
        m_storing = false;
        refresh();
        throw;
    }
    m_pending = true;
    // m_pending is set before setValue, so a failing conversion leaves it true and store retries
    // later.
    m_rejected = false;
    try {
        m_ds->setValue(m_field, widgetValue());
        m_pending = false;
    } catch (const TvxError &) {
        // half-typed number or date: keep the text, convert on leaving or post
        m_ds->markModified();
    }
    m_storing = false;
}

void FieldBinding::store()
{
    // Does nothing unless a conversion is still outstanding.
    if (!m_pending || !m_ds || !m_ds->isOpen())
        return;
    m_storing = true;
    try {
        m_ds->edit();
        m_ds->setValue(m_field, widgetValue());
    } catch (const EConvertError &) {
        // whoever asked shows it; leaving the field does not show it twice
        m_rejected = true;
        m_storing = false;
        throw;
    } catch (...) {
        m_storing = false;
        throw;
    }
    m_pending = false;
    m_storing = false;
}

bool FieldBinding::eventFilter(QObject *watched, QEvent *event)
{
    // Only a focus-out from the bound widget with pending text is handled. The event is never
    // consumed, since every path ends in QObject::eventFilter.
    if (watched != m_widget || event->type() != QEvent::FocusOut || !m_pending)
        return QObject::eventFilter(watched, event);
    // another window or a drop-down taking the focus is no exit from the field
    const Qt::FocusReason grund = static_cast<QFocusEvent *>(event)->reason();
    if (grund == Qt::ActiveWindowFocusReason || grund == Qt::PopupFocusReason)
        return QObject::eventFilter(watched, event);
    // A number or date that does not convert is told at once and the focus
    // stays in the field, so the field never shows a value the row does not hold.
    if (!m_rejected) {
        try {
            store();
        } catch (const EConvertError &e) {
            Dialogs::instance().error(e.text());
        } catch (...) {
            // The bare throw rethrows the exception caught here, so it reaches guarded the same
            // way handler exceptions do, with EAbort dropped.
            guardedQuiet([] { throw; });
        }
    }
    // Cleared so that the next focus-out tries to store again.
    m_rejected = false;
    if (m_pending && m_widget) {
        QPointer<QWidget> feld = m_widget;
        // Focus is restored on a later event-loop pass, after the current focus change finishes.
        // The QPointer skips this if the widget was deleted, hidden or disabled meanwhile, and the
        // text is selected for retyping.
        QTimer::singleShot(0, this, [feld] {
            if (!feld || !feld->isVisible() || !feld->isEnabled())
                return;
            feld->setFocus(Qt::OtherFocusReason);
            if (auto *le = qobject_cast<QLineEdit *>(feld))
                le->selectAll();
            else if (auto *c = qobject_cast<QComboBox *>(feld); c && c->lineEdit())
                c->lineEdit()->selectAll();
        });
    }
    return QObject::eventFilter(watched, event);
}

// ---- QLineEdit ----------------------------------------------------------------

LineEditBinding::LineEditBinding(Dataset *ds, const QString &field, QLineEdit *edit)
    : FieldBinding(ds, field, edit), m_edit(edit)
{
    connect(edit, &QLineEdit::textEdited, this, [this] { guardedQuiet([this] { userChanged(); }); });
    reload();
}

void LineEditBinding::setDisplayFormat(const QString &format)
{
    m_format = format;
    reload();
}

void LineEditBinding::load(const QVariant &value, bool active)
{
    const int len = fieldLength();
    // A string field's length caps the input; other fields fall back to 32767.
    m_edit->setMaxLength(len > 0 ? len : 32767);
    m_edit->setReadOnly(readOnly() || !active);
    m_edit->setText(displayText(value, m_format));
}

QVariant LineEditBinding::widgetValue() const { return m_edit->text(); }

void LineEditBinding::applyReadOnly(bool on) { m_edit->setReadOnly(on); }

// ---- QComboBox ----------------------------------------------------------------

ComboBoxBinding::ComboBoxBinding(Dataset *ds, const QString &field, QComboBox *combo)
    : FieldBinding(ds, field, combo), m_combo(combo)
{
    // activated fires only on user choice, not on setCurrentIndex from load, so loading never
    // writes back.
    connect(combo, &QComboBox::activated, this, [this] { guardedQuiet([this] { userChanged(); }); });
    if (combo->lineEdit())
        connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                [this] { guardedQuiet([this] { userChanged(); }); });
    reload();
}

void ComboBoxBinding::setValueList(const QList<QPair<QString, QVariant>> &items)
{
    m_valueList = true;
    m_combo->clear();
    for (const auto &it : items)
        m_combo->addItem(it.first, it.second);
    reload();
}

void ComboBoxBinding::load(const QVariant &value, bool active)
{
    // The combo is disabled only when the binding is both inactive and read-only.
    m_combo->setEnabled(active || !readOnly());
    if (m_valueList) {
        int found = -1;
        // Items match by data or by string form, so a stored integer 3 matches item data "3".
        if (value.isValid() && !value.isNull())
            for (int i = 0; i < m_combo->count(); ++i) {
                const QVariant d = m_combo->itemData(i);
                if (d == value || d.toString() == value.toString()) {
                    found = i;
                    break;
                }
            }
        // No match gives index -1, which leaves nothing selected.
        m_combo->setCurrentIndex(found);
        return;
    }
    if (QLineEdit *le = m_combo->lineEdit()) {
        const int len = fieldLength();
        le->setMaxLength(len > 0 ? len : 32767);
        le->setReadOnly(readOnly() || !active);
    }
    const QString text = displayText(value);
    if (m_combo->isEditable()) {
        m_combo->setEditText(text);
    } else {
        // Without a value list, a non-editable combo selects by shown text; text that is not in
        // the list gives -1.
        m_combo->setCurrentIndex(m_combo->findText(text));
    }
}

QVariant ComboBoxBinding::widgetValue() const
{
    // With no selection a value-list combo writes an invalid QVariant.
    if (m_valueList)
        return m_combo->currentIndex() >= 0 ? m_combo->currentData() : QVariant();
    return m_combo->currentText();
}

void ComboBoxBinding::applyReadOnly(bool on)
{
    if (QLineEdit *le = m_combo->lineEdit())
        le->setReadOnly(on);
}

// ---- QCheckBox ----------------------------------------------------------------

CheckBoxBinding::CheckBoxBinding(Dataset *ds, const QString &field, QCheckBox *box)
    : FieldBinding(ds, field, box), m_box(box)
{
    connect(box, &QCheckBox::clicked, this, [this] { guardedQuiet([this] { userChanged(); }); });
    reload();
}

void CheckBoxBinding::load(const QVariant &value, bool active)
{
    Q_UNUSED(active);
    bool on = false;
    if (value.isValid() && !value.isNull()) {
        bool ok = false;
        const int n = value.toInt(&ok);
        // Numeric values are checked when non-zero; other values use toBool, so "true" is checked.
        on = ok ? n != 0 : value.toBool();
    }
    m_box->setChecked(on);
}

// Written back as 1 or 0, matching how load reads numbers.
QVariant CheckBoxBinding::widgetValue() const { return m_box->isChecked() ? 1 : 0; }

// Read-only here means the box ignores mouse clicks.
void CheckBoxBinding::applyReadOnly(bool on) { m_box->setAttribute(Qt::WA_TransparentForMouseEvents, on); }

// ---- memo ---------------------------------------------------------------------

namespace {
QString fromStored(const QVariant &v)
{
    QString s = displayText(v);
    // Line breaks become LF for editing and are stored back as CRLF by toStored, so "a\r\nb"
    // becomes "a\nb" and then "a\r\nb" again.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}
QString toStored(QString s)
{
    // Existing CRLF pairs are normalised first so that they do not become "\r\r\n".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}
} // namespace

MemoBinding::MemoBinding(Dataset *ds, const QString &field, QPlainTextEdit *edit)
    : FieldBinding(ds, field, edit), m_plain(edit)
{
    connect(edit, &QPlainTextEdit::textChanged, this, [this] { guardedQuiet([this] { userChanged(); }); });
    reload();
}

MemoBinding::MemoBinding(Dataset *ds, const QString &field, QTextEdit *edit)
    : FieldBinding(ds, field, edit), m_text(edit)
{
    edit->setAcceptRichText(false);
    connect(edit, &QTextEdit::textChanged, this, [this] { guardedQuiet([this] { userChanged(); }); });
    reload();
}

void MemoBinding::load(const QVariant &value, bool active)
{
    const QString s = fromStored(value);
    if (m_plain) {
        m_plain->setReadOnly(readOnly() || !active);
        // Text is set only when it differs, which avoids resetting the cursor when the memo
        // already matches.
        if (m_plain->toPlainText() != s)
            m_plain->setPlainText(s);
    } else {
        m_text->setReadOnly(readOnly() || !active);
        if (m_text->toPlainText() != s)
            m_text->setPlainText(s);
    }
}

QVariant MemoBinding::widgetValue() const
{
    return toStored(m_plain ? m_plain->toPlainText() : m_text->toPlainText());
}

void MemoBinding::applyReadOnly(bool on)
{
    if (m_plain)
        m_plain->setReadOnly(on);
    else
        m_text->setReadOnly(on);
}

// ---- QDateEdit ----------------------------------------------------------------

DateEditBinding::DateEditBinding(Dataset *ds, const QString &field, QDateEdit *edit)
    : FieldBinding(ds, field, edit), m_edit(edit)
{
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setMinimumDate(QDate(1752, 9, 14));
    // The minimum date stands for NULL, and the special value text shows it blank.
    edit->setSpecialValueText(QStringLiteral(" ")); // the minimum shows as blank: NULL
    connect(edit, &QDateEdit::dateChanged, this, [this] {
        // dateChanged also fires from setDate in load. Requiring focus or an open calendar popup
        // limits write-backs to user changes.
        if (m_edit->hasFocus()
            || (m_edit->calendarPopup() && m_edit->calendarWidget() && m_edit->calendarWidget()->isVisible()))
            guardedQuiet([this] { userChanged(); });
    });
    reload();
}

void DateEditBinding::load(const QVariant &value, bool active)
{
    m_edit->setReadOnly(readOnly() || !active);
    const QDateTime dt = value.toDateTime();
    // A null or invalid value shows as the blank minimum date.
    m_edit->setDate(value.isNull() || !dt.isValid() ? m_edit->minimumDate() : dt.date());
}

QVariant DateEditBinding::widgetValue() const
{
    if (m_edit->date() == m_edit->minimumDate())
        return QVariant(QMetaType(QMetaType::QDateTime));
    // Only the date is kept; the time is always midnight.
    return QDateTime(m_edit->date(), QTime(0, 0));
}

void DateEditBinding::applyReadOnly(bool on) { m_edit->setReadOnly(on); }

// ---- QLabel -------------------------------------------------------------------

LabelBinding::LabelBinding(Dataset *ds, const QString &field, QLabel *label, const QString &format)
    : FieldBinding(ds, field, label), m_label(label), m_format(format)
{
    // Labels are made read-only up front, since they have no user edit signal to write back.
    setReadOnly(true);
    reload();
}

void LabelBinding::load(const QVariant &value, bool) { m_label->setText(displayText(value, m_format)); }

QVariant LabelBinding::widgetValue() const { return m_label->text(); }
