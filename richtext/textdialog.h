#pragma once
#include <QDialog>
#include <QFont>
#include <QString>

class QHBoxLayout;
class QPushButton;

// What the header text and the text entry dialogs share: modal, an editor in
// Arial in which Tab types a tab, the transfer and close buttons captioned from
// the dialog's language section, and the window geometry kept between runs.
//
// A dialog builds its editor with editorBauen and its button row with
// knoepfeBauen, lays them out, then calls spracheAnmelden; gezeigt runs each
// time the program shows it.
class TTextdialog : public QDialog {
    Q_OBJECT
public:
    // keeps the geometry for the next showing
    void done(int result) override;

protected:
    // section: the language section; storage: the settings group of the geometry
    TTextdialog(const QString &objectName, const QString &section, const QString &storage, QWidget *parent);

    template <class Editor> Editor *editorBauen(const QString &name)
    {
        auto *e = new Editor(this);
        e->setObjectName(name);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(13);
        e->setFont(f);
        e->setTabChangesFocus(false);
        return e;
    }
    // Transfer (taking the width) and close. Enter belongs to the editor: the
    // buttons act only when clicked or focused.
    QHBoxLayout *knoepfeBauen();
    // The captions follow the user's language from here on; the controls must exist.
    void spracheAnmelden();

    void showEvent(QShowEvent *e) override;
    // The program shows the dialog (not a spontaneous show of the window system).
    virtual void gezeigt() = 0;

    QPushButton *m_transfer = nullptr;
    QPushButton *m_close = nullptr;

private:
    QString m_section, m_storage;
    bool m_placed = false;
};
