#pragma once
#include <functional>
#include <stdexcept>
#include <QString>
#include <QStringList>

// A text of the message repository that is part of another message (the detail
// of a parse error): its key, German template and arguments.
struct TvxText {
    const char *key = nullptr;
    QString german;
    QStringList args = {};
};

// Base of every error the program raises itself; carries a user-readable text.
//
// This layer sits below the message repository, so an error it raises carries
// a key of the repository, the German template and its arguments (%1, %2, ...)
// instead of a finished text. text() looks the template up at the moment the
// text is shown, through the look-up the repository's owner installs; without
// one, or where the looked-up template lacks a placeholder of the German one (a
// language file edited by hand), the German template stands.
class TvxError : public std::runtime_error {
public:
    // A finished text: already in the user's language, or a driver's message.
    explicit TvxError(const QString &text);
    TvxError(const char *key, const QString &german, const QStringList &args = {});
    // As above; argument n (1-based) is the text `teil`, looked up as well.
    TvxError(const char *key, const QString &german, QStringList args, int n, const TvxText &teil);

    QString text() const;
    QString key() const { return m_key; }
    QString germanText() const;
    QStringList args() const { return m_args; }

    // Template for a key, empty when there is none; set once at start-up.
    using TextLookup = std::function<QString(const QString &key)>;
    static void setTextLookup(TextLookup lookup);
    // A keyed text in the user's language now, for messages that leave as plain
    // text (a QSqlError cannot carry a key).
    static QString localText(const char *key, const QString &german, const QStringList &args = {});
    // The template with %1, %2, ... replaced in one pass, so a placeholder
    // inside an argument stays as it is.
    static QString fill(const QString &templ, const QStringList &args);

private:
    QString m_key;
    QString m_text; // the German template when keyed
    QStringList m_args;
    int m_teilIndex = 0; // 1-based argument that is m_teil; 0: none
    TvxText m_teil;
};

// A text that does not convert to a number or date; the message names the text.
class EConvertError : public TvxError {
public:
    using TvxError::TvxError;
    static EConvertError notInteger(const QString &s);
    static EConvertError notFloat(const QString &s);
    static EConvertError notDate(const QString &s);
};

// A database statement failed; the text is the driver's message.
class EDatabaseError : public TvxError {
public:
    EDatabaseError(const QString &text, const QString &nativeCode = {}) : TvxError(text), m_code(nativeCode)
    {
    }
    EDatabaseError(const char *key, const QString &german, const QStringList &args = {},
                   const QString &nativeCode = {})
        : TvxError(key, german, args), m_code(nativeCode)
    {
    }
    QString nativeCode() const { return m_code; }

private:
    QString m_code;
};

// A silent abort: the handler that raised it has already told the user.
class EAbort : public TvxError {
public:
    EAbort() : TvxError(QStringLiteral("Vorgang abgebrochen")) {}
};

// Strict conversions as the original platform performs them: surrounding blanks
// allowed, anything else raises EConvertError.
int strToInt(const QString &s);
double strToFloat(const QString &s); // locale decimal separator
