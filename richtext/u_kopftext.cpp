/*
 * Builds the plain-text header dialog on TTextdialog and runs one edit round through it. The
 * constructor places the editor above the button row. On each showing, gezeigt() clears the last
 * result. The transfer button copies the editor's lines into m_uebergeben before accept(), and
 * KopftextBearbeiten() reads that optional after exec() to decide whether the caller's lines
 * change.
 */
#include "richtext/u_kopftext.h"

#include "platform/widgets/guarded.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_kopftext *frm_kopftext = nullptr;

Tfrm_kopftext::Tfrm_kopftext(QWidget *parent)
    : TTextdialog(QStringLiteral("frm_kopftext"), QStringLiteral("Kopftexte"),
                  QStringLiteral("Tfrm_kopftext"), parent)
{
    setWindowTitle(QStringLiteral("Kopftext erfassen"));

    m_editor = editorBauen<QPlainTextEdit>(QStringLiteral("me_kopftext"));
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    QHBoxLayout *buttons = knoepfeBauen();
    auto *l = new QVBoxLayout(this);
    l->addWidget(m_editor, 1);
    l->addLayout(buttons);
    resize(560, 320);

    connect(m_transfer, &QPushButton::clicked, this, [this] { guarded([this] { transfer(); }); });
    spracheAnmelden();
}

Tfrm_kopftext::~Tfrm_kopftext()
{
    // Clears the global only when it points at this instance, so destroying some other dialog
    // leaves it as it is.
    if (frm_kopftext == this)
        frm_kopftext = nullptr;
}

void Tfrm_kopftext::setTransferCaption(const QString &caption) { m_transfer->setText(caption); }

void Tfrm_kopftext::setLines(const QStringList &lines) { m_editor->setPlainText(lines.join(u'\n')); }

QStringList Tfrm_kopftext::lines() const
{
    const QString text = m_editor->toPlainText();
    // An empty editor yields no lines; split() would return one empty line here, so setLines({})
    // followed by lines() gives back an empty list.
    if (text.isEmpty())
        return {};
    return text.split(u'\n');
}

void Tfrm_kopftext::transfer()
{
    m_uebergeben = lines();
    accept();
}

void Tfrm_kopftext::gezeigt()
{
    // Reset on each showing, so a transfer from an earlier round is not reported when this round
    // closes without one.
    m_uebergeben.reset();
    m_editor->setFocus(Qt::OtherFocusReason);
}

bool KopftextBearbeiten(Tfrm_kopftext *dialog, QStringList &lines, const QString &caption,
                        const QString &transferCaption)
{
    dialog->setWindowTitle(caption);
    dialog->setTransferCaption(transferCaption);
    dialog->setLines(lines);
    dialog->exec();
    if (!dialog->uebergeben())
        return false;
    lines = *dialog->uebergeben();
    return true;
}
