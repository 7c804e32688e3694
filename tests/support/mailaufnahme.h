/*
 * Writes a small shell script into a temporary folder and installs it as Mail's command for as
 * long as the object lives. When run, the script saves each argument it gets into a file and exits
 * with the chosen code. gelaufen() and argumente() read that file back.
 */
#pragma once
// A stand-in for xdg-email that records its arguments, NUL-separated, and
// ends with the given exit code. Tests that link the mail hand-over only.
#include "platform/mail/mail.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct Mailaufnahme {
    QTemporaryDir dir;
    // dir is declared before skript and datei, so it already exists when their initializers call
    // filePath.
    QString skript = dir.filePath(QStringLiteral("xdg-email"));
    QString datei = dir.filePath(QStringLiteral("argumente"));
    explicit Mailaufnahme(int exitCode = 0)
    {
        QFile f(skript);
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1'\nexit %2\n")
                        .arg(datei)
                        .arg(exitCode)
                        .toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Mail::setBefehl(skript);
    }
    // Hands Mail an empty command again, so later tests do not run a script whose folder is
    // already gone.
    ~Mailaufnahme() { Mail::setBefehl({}); }
    bool gelaufen() const { return QFile::exists(datei); }
    QStringList argumente() const
    {
        QFile f(datei);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList l = QString::fromUtf8(f.readAll()).split(QChar(0));
        // printf ends every argument with a NUL, so split leaves one empty last element, which is
        // dropped here.
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
};
