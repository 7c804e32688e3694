/*
 * Builds the rich-text entry dialog, with a formatting toolbar above a QTextEdit and the button
 * row, and binds the editor to a dataset field through RichTextBinding. setDataSource() replaces
 * the binding and refreshes the toolbar from the bound text, and gezeigt() focuses the editor and
 * refreshes again. done() lets the binding store pending text before the dialog closes, whichever
 * way it ends.
 */
#include "richtext/u_texteerfassen.h"

#include "services/u_strings.h"
#include "platform/widgets/guarded.h"
#include "platform/dataset/dataset.h"
#include "richtext/richtextbinding.h"
#include "richtext/trichtexttoolbar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

Tfrm_texteerfassen *frm_texteerfassen = nullptr;

Tfrm_texteerfassen::Tfrm_texteerfassen(QWidget *parent)
    : TTextdialog(QStringLiteral("frm_texteerfassen"), QStringLiteral("Texterfassen"),
                  QStringLiteral("Tfrm_texteerfassen"), parent)
{
    setWindowTitle(txt("lbl_texteerfassen"));

    m_editor = editorBauen<QTextEdit>(QStringLiteral("rt_text"));
    m_editor->setAcceptRichText(true);
    m_editor->setReadOnly(true); // until a data source is bound

    m_toolbar = new TRichTextToolbar(m_editor, TRichTextToolbar::Rows::One, this);
    m_toolbar->setObjectName(QStringLiteral("FormatBar"));
    m_toolbar->fontNameCombo()->setFixedWidth(268);

    QHBoxLayout *buttons = knoepfeBauen();
    buttons->setContentsMargins(6, 6, 6, 6);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(m_toolbar);
    l->addWidget(m_editor, 1);
    l->addLayout(buttons);
    resize(640, 360);

    // The transfer button only accepts; done() stores the bound text on every close path, so no
    // separate transfer step runs here.
    connect(m_transfer, &QPushButton::clicked, this, &QDialog::accept);
    spracheAnmelden();
}

Tfrm_texteerfassen::~Tfrm_texteerfassen()
{
    if (frm_texteerfassen == this)
        frm_texteerfassen = nullptr;
}

void Tfrm_texteerfassen::setDataSource(Dataset *ds, const QString &field)
{
    // The old binding is deleted before the new one is made, so at most one binding writes into
    // the editor. Being a QPointer, m_binding also reads nullptr if the binding is destroyed
    // elsewhere.
    delete m_binding;
    m_binding = nullptr;
    if (!ds) {
        m_editor->clear();
        // Without a source there is nothing to edit into, so the editor is emptied and locked
        // again as in the constructor.
        m_editor->setReadOnly(true);
        return;
    }
    m_binding = new RichTextBinding(ds, field, m_editor);
    m_toolbar->refresh();
}

Dataset *Tfrm_texteerfassen::dataSource() const { return m_binding ? m_binding->dataset() : nullptr; }

void Tfrm_texteerfassen::gezeigt()
{
    m_editor->setFocus(Qt::OtherFocusReason);
    m_toolbar->refresh();
}

void Tfrm_texteerfassen::storePending()
{
    // Leaving the editor hands its text to the row; closing counts as leaving.
    if (m_binding)
        guarded([this] { m_binding->store(); });
}

void Tfrm_texteerfassen::done(int result)
{
    // Stores before the base class closes, so the last edit reaches the row whether the dialog
    // ends by accept, reject or the window's close button.
    storePending();
    TTextdialog::done(result);
}
