#pragma once
#include "richtext/textdialog.h"

#include <QStringList>
#include <optional>

class QPlainTextEdit;
class QPushButton;

// The header text dialog: edits the header or the closing text of the invoice
// under capture as plain lines. It works on a copy; only the transfer button
// hands the lines back (uebergeben()), so closing the dialog any other way
// leaves the caller's text untouched.
//
// The caller sets caption and transfer button text each time, puts its lines
// into the editor and shows the dialog modally; KopftextBearbeiten() below
// does exactly that.
//
// Components: me_kopftext (editor), btn_uebergeben, btn_close. Language
// section "Kopftexte".
class Tfrm_kopftext : public TTextdialog {
    Q_OBJECT
public:
    explicit Tfrm_kopftext(QWidget *parent = nullptr);
    ~Tfrm_kopftext() override;

    void setTransferCaption(const QString &caption);
    // Lines as a memo holds them: one per line, empty lines included.
    void setLines(const QStringList &lines);
    QStringList lines() const;

    // The lines of the last transfer; empty while the dialog is shown and after
    // it was closed without one.
    const std::optional<QStringList> &uebergeben() const { return m_uebergeben; }

    QPlainTextEdit *editor() const { return m_editor; }
    QPushButton *transferButton() const { return m_transfer; }

protected:
    void gezeigt() override;

private:
    void transfer();

    QPlainTextEdit *m_editor;
    std::optional<QStringList> m_uebergeben;
};

// The one instance, created at start-up (frm_kopftext).
extern Tfrm_kopftext *frm_kopftext;

// Runs the dialog for one text: title and button caption as given, the lines
// to edit in and out. Returns true when the user transferred (lines replaced),
// false when he closed the dialog otherwise (lines as they were).
bool KopftextBearbeiten(Tfrm_kopftext *dialog, QStringList &lines, const QString &caption,
                        const QString &transferCaption);
