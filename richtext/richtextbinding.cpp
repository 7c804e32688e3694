/*
 * Shows a memo field's RTF in a QTextEdit and hands the editor's content back to the field binding
 * as RTF. load refills the document only when the field text differs from the one last shown or
 * written, and widgetValue records what it writes, so reloading the value just handed over leaves
 * the editor as it is.
 */
#include "richtext/richtextbinding.h"

#include "platform/widgets/guarded.h"
#include "platform/rtf/rtf.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

RichTextBinding::RichTextBinding(Dataset *ds, const QString &field, QTextEdit *edit)
    : FieldBinding(ds, field, edit), m_edit(edit)
{
    edit->setAcceptRichText(true);
    connect(edit, &QTextEdit::textChanged, this, [this] { guarded([this] { userChanged(); }); });
    reload();
}

void RichTextBinding::load(const QVariant &value, bool active)
{
    m_edit->setReadOnly(readOnly() || !active);
    const QString text = value.isNull() ? QString() : value.toString();
    if (m_hasShown && text == m_shown)
        return;
    Rtf::read(text, m_edit->document());
    m_edit->moveCursor(QTextCursor::Start); // a freshly shown text starts at its beginning
    m_shown = text;
    m_hasShown = true;
}

QVariant RichTextBinding::widgetValue() const
{
    const QTextDocument *doc = m_edit->document();
    // Content with only whitespace is written as an empty string, not as RTF markup.
    const QString text = doc->toPlainText().trimmed().isEmpty() ? QStringLiteral("") : Rtf::write(doc);
    m_shown = text;
    m_hasShown = true;
    return text;
}

void RichTextBinding::applyReadOnly(bool on) { m_edit->setReadOnly(on); }
