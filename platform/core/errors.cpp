#include "platform/core/errors.h"
#include <QLocale>

namespace {
TvxError::TextLookup &lookupRef()
{
    static TvxError::TextLookup lookup;
    return lookup;
}
} // namespace

TvxError::TvxError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}

TvxError::TvxError(const char *key, const QString &german, const QStringList &args)
    : std::runtime_error(fill(german, args).toStdString()), m_key(QLatin1String(key)), m_text(german),
      m_args(args)
{
}

TvxError::TvxError(const char *key, const QString &german, QStringList args, int n, const TvxText &teil)
    : TvxError(key, german, [&] {
          if (n >= 1 && n <= args.size())
              args[n - 1] = fill(teil.german, teil.args);
          return args;
      }())
{
    if (n >= 1 && n <= m_args.size()) {
        m_teilIndex = n;
        m_teil = teil;
    }
}

void TvxError::setTextLookup(TextLookup lookup) { lookupRef() = std::move(lookup); }

QString TvxError::fill(const QString &templ, const QStringList &args)
{
    QString out;
    out.reserve(templ.size());
    for (qsizetype i = 0; i < templ.size(); ++i) {
        if (templ[i] == QLatin1Char('%') && i + 1 < templ.size() && templ[i + 1].isDigit()) {
            qsizetype j = i + 1;
            int n = 0;
            while (j < templ.size() && templ[j].isDigit() && n < 100)
                n = n * 10 + templ[j++].digitValue();
            if (n >= 1 && n <= args.size()) {
                out += args[n - 1];
                i = j - 1;
                continue;
            }
        }
        out += templ[i];
    }
    return out;
}

QString TvxError::germanText() const { return m_key.isEmpty() ? m_text : fill(m_text, m_args); }

QString TvxError::localText(const char *key, const QString &german, const QStringList &args)
{
    QString templ = lookupRef() ? lookupRef()(QLatin1String(key)) : QString();
    // a template edited by hand that lost a placeholder would drop information
    for (int n = 1; n <= args.size() && !templ.isEmpty(); ++n)
        if (german.contains(QLatin1Char('%') + QString::number(n))
            && !templ.contains(QLatin1Char('%') + QString::number(n)))
            templ.clear();
    return fill(templ.isEmpty() ? german : templ, args);
}

QString TvxError::text() const
{
    if (m_key.isEmpty())
        return m_text;
    QStringList args = m_args;
    if (m_teilIndex > 0)
        args[m_teilIndex - 1] = localText(m_teil.key, m_teil.german, m_teil.args);
    return localText(m_key.toLatin1().constData(), m_text, args);
}

EConvertError EConvertError::notInteger(const QString &s)
{
    return EConvertError("ui_1", QStringLiteral("'%1' ist kein gültiger Integerwert"), {s});
}

EConvertError EConvertError::notFloat(const QString &s)
{
    return EConvertError("ui_2", QStringLiteral("'%1' ist kein gültiger Gleitkommawert"), {s});
}

EConvertError EConvertError::notDate(const QString &s)
{
    return EConvertError("ui_3", QStringLiteral("'%1' ist kein gültiges Datum"), {s});
}

int strToInt(const QString &s)
{
    bool ok = false;
    const QString t = s.trimmed();
    int v = t.toInt(&ok, 10);
    if (!ok && t.startsWith(QLatin1Char('$'))) // hex as the original accepts it
        v = t.mid(1).toInt(&ok, 16);
    if (!ok)
        throw EConvertError::notInteger(s);
    return v;
}

double strToFloat(const QString &s)
{
    bool ok = false;
    const QString t = s.trimmed();
    QLocale loc;
    loc.setNumberOptions(QLocale::RejectGroupSeparator);
    double v = loc.toDouble(t, &ok);
    if (!ok)
        throw EConvertError::notFloat(s);
    return v;
}
