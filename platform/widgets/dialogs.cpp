/*
 * Routes every dialog through one replaceable Dialogs object: instance() returns the object given
 * to install, or the built-in QtDialogs while none is installed. QtDialogs shows Qt's standard
 * boxes and file dialogs over the window set with setParentWindow, or else over the active window.
 * ScriptedDialogs shows nothing: it appends one Record per call to shown and answers from its
 * queues.
 */
#include "platform/widgets/dialogs.h"
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace {
QtDialogs g_qt;
Dialogs *g_current = nullptr;
// QPointer turns null when the parent window is destroyed, so parentOrActive then falls back to
// the active window rather than to a dangling pointer.
QPointer<QWidget> g_parent;

QWidget *parentOrActive()
{
    if (g_parent)
        return g_parent;
    return QApplication::activeWindow();
}
} // namespace

Dialogs &Dialogs::instance() { return g_current ? *g_current : g_qt; }
void Dialogs::install(Dialogs *d) { g_current = d; }
void Dialogs::setParentWindow(QWidget *w) { g_parent = w; }
QWidget *Dialogs::parentWindow() { return parentOrActive(); }

static QString appTitle(const QString &title)
{
    // An empty title shows the application's display name instead.
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

void QtDialogs::message(const QString &text, const QString &title)
{
    QMessageBox::information(parentOrActive(), appTitle(title), text);
}

void QtDialogs::warning(const QString &text, const QString &title)
{
    QMessageBox::warning(parentOrActive(), appTitle(title), text);
}

void QtDialogs::error(const QString &text, const QString &title)
{
    QMessageBox::critical(parentOrActive(), appTitle(title), text);
}

bool QtDialogs::question(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QString(), text, QMessageBox::Yes | QMessageBox::No,
                    parentOrActive());
    // Yes is the default button, so pressing Enter answers Yes.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

QString QtDialogs::openFile(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(parentOrActive(), caption, dir, filter);
}

QString QtDialogs::saveFile(const QString &caption, const QString &path, const QString &filter)
{
    return QFileDialog::getSaveFileName(parentOrActive(), caption, path, filter);
}

QString QtDialogs::folder(const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parentOrActive(), caption, dir);
}

void ScriptedDialogs::message(const QString &text, const QString &title)
{
    shown.append({Kind::Info, title, text, {}});
}

void ScriptedDialogs::warning(const QString &text, const QString &title)
{
    shown.append({Kind::Warning, title, text, {}});
}

void ScriptedDialogs::error(const QString &text, const QString &title)
{
    shown.append({Kind::Error, title, text, {}});
}

bool ScriptedDialogs::question(const QString &text)
{
    // Questions are recorded with an empty title, matching the Qt box, which shows none.
    shown.append({Kind::Question, {}, text, {}});
    if (answers.isEmpty()) {
        unanswered << text;
        return false;
    }
    return answers.takeFirst();
}

QString ScriptedDialogs::openFile(const QString &caption, const QString &, const QString &filter)
{
    shown.append({Kind::OpenFile, {}, caption, filter});
    // openFile, saveFile and folder all take from the one files queue in call order; the dir and
    // path arguments are not used.
    return files.isEmpty() ? QString() : files.takeFirst();
}

QString ScriptedDialogs::saveFile(const QString &caption, const QString &, const QString &filter)
{
    shown.append({Kind::SaveFile, {}, caption, filter});
    return files.isEmpty() ? QString() : files.takeFirst();
}

QString ScriptedDialogs::folder(const QString &caption, const QString &)
{
    shown.append({Kind::Folder, {}, caption, {}});
    return files.isEmpty() ? QString() : files.takeFirst();
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    // Texts in the order they were shown, with captions for file dialogs.
    for (const Record &r : shown)
        out << r.text;
    return out;
}
