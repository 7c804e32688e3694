/*
 * Turns a filter text into a FilterNode tree and tests rows against it. A hand-written lexer
 * yields tokens: parentheses, quoted strings, #dates#, bare or [bracketed] names, numbers, signs
 * and comparison operators. A recursive-descent parser builds Or, And, Not, IsNull, Like and
 * Compare nodes over Literal and FieldRef operands, and refuses nesting deeper than kMaxDepth.
 * Callers call parseFilter, then resolveFilterFields to turn names into column indexes, then
 * evaluateFilter once per row. NULL never satisfies a comparison, and every syntax error throws
 * TvxError through fail with a 1-based position.
 */
#include "platform/dataset/filterexpr.h"
#include "platform/core/errors.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Once the text is used up, the lexer returns End on every later call.
enum class Tok { End, Ident, String, Number, Date, Op, LParen, RParen };

struct Token {
    Tok kind = Tok::End;
    QString text;   // identifier / string content / operator
    QVariant value; // numbers and dates
    // Index of the token's first character, after any skipped whitespace; every error message is
    // positioned from it.
    int pos = 0;
};

// Tries the formats in order on the trimmed text and returns the first valid result. When no
// format matches, the result is an invalid QDateTime, which callers check.
QDateTime parseDateText(const QString &s)
{
    const QString t = s.trimmed();
    static const char *const formats[] = {
        "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm",    "dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd HH:mm:ss",
        "yyyy-MM-dd",          "MM/dd/yyyy HH:mm:ss", "MM/dd/yyyy", "M/d/yyyy"};
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    return {};
}

// Declared noreturn, so callers can use it as the last statement of a branch or switch case
// without a return; pos is 0-based and is shown as pos + 1.
[[noreturn]] void fail(const QString &text, int pos, const TvxText &what)
{
    // a message box cannot show a filter of many kilobytes
    const QString gezeigt = text.size() > 200 ? text.left(200) + QChar(0x2026) : text;
    // one arg() call: a '%1' inside the filter text must stay as typed
    throw TvxError("pf_18", QStringLiteral("Ungültiger Filter \"%1\": %2 an Position %3"),
                   {gezeigt, QString(), QString::number(pos + 1)}, 2, what);
}

// Keeps only a reference to the text, so the string must outlive the lexer; next() produces one
// token per call and advances m_i past it.
class Lexer {
public:
    explicit Lexer(const QString &s) : m_s(s) {}

    Token next()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
        Token t;
        t.pos = m_i;
        // At the end, kind stays End and pos equals the text size.
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s[m_i];
        if (c == QLatin1Char('(')) {
            ++m_i;
            t.kind = Tok::LParen;
        } else if (c == QLatin1Char(')')) {
            ++m_i;
            t.kind = Tok::RParen;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // string literal, the quote doubled inside
            const QChar q = c;
            ++m_i;
            QString v;
            for (;;) {
                // An unterminated string is reported at its opening quote, not at the end of the
                // text.
                if (m_i >= m_s.size())
                    fail(m_s, t.pos,
                         TvxText{"pf_130",
                                 QStringLiteral("Zeichenkette ohne schließendes Anführungszeichen")});
                if (m_s[m_i] == q) {
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == q) {
                        v += q;
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                v += m_s[m_i++];
            }
            t.kind = Tok::String;
            t.text = v;
        } else if (c == QLatin1Char('#')) {
            // The text between the two '#' must match one of parseDateText's formats; both errors
            // point at the opening '#'.
            const int end = m_s.indexOf(QLatin1Char('#'), m_i + 1);
            if (end < 0)
                fail(m_s, t.pos, TvxText{"pf_131", QStringLiteral("Datum ohne schließendes #")});
            const QDateTime dt = parseDateText(m_s.mid(m_i + 1, end - m_i - 1));
            if (!dt.isValid())
                fail(m_s, t.pos, TvxText{"pf_132", QStringLiteral("ungültiges Datum")});
            m_i = end + 1;
            t.kind = Tok::Date;
            t.value = dt;
        } else if (c == QLatin1Char('[')) {
            // Everything up to the first ']' counts as the name, spaces included, so names with
            // blanks or names like [and] can be written.
            const int end = m_s.indexOf(QLatin1Char(']'), m_i + 1);
            if (end < 0)
                fail(m_s, t.pos, TvxText{"pf_133", QStringLiteral("Feldname ohne schließende Klammer")});
            t.kind = Tok::Ident;
            t.text = m_s.mid(m_i + 1, end - m_i - 1).trimmed();
            // Any valid value marks the token as bracketed; isKeyword tests exactly this.
            t.value = true; // bracketed: never a keyword
            m_i = end + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit())) {
            int k = m_i;
            while (k < m_s.size() && m_s[k].isDigit())
                ++k;
            if (k < m_s.size() && m_s[k] == QLatin1Char('.')) {
                ++k;
                while (k < m_s.size() && m_s[k].isDigit())
                    ++k;
            }
            // The exponent is taken only if a digit follows 'e', an optional sign or both;
            // otherwise k stays before the 'e'.
            if (k < m_s.size() && (m_s[k] == QLatin1Char('e') || m_s[k] == QLatin1Char('E'))) {
                int e = k + 1;
                if (e < m_s.size() && (m_s[e] == QLatin1Char('+') || m_s[e] == QLatin1Char('-')))
                    ++e;
                if (e < m_s.size() && m_s[e].isDigit()) {
                    k = e;
                    while (k < m_s.size() && m_s[k].isDigit())
                        ++k;
                }
            }
            // Rejects a number that runs straight into a name character, e.g. "12abc", or "1e"
            // whose 'e' was not consumed above.
            if (k < m_s.size() && (m_s[k].isLetter() || m_s[k] == QLatin1Char('_')))
                fail(m_s, t.pos, TvxText{"pf_134", QStringLiteral("ungültige Zahl")});
            const QString num = m_s.mid(m_i, k - m_i);
            bool ok = false;
            // "12" stays a LongLong 12. Text with a fraction or exponent, like "1.5" or "1e3",
            // becomes a double, and so does a digit run too long for qlonglong.
            const qlonglong iv = num.toLongLong(&ok);
            t.value = ok ? QVariant(iv) : QVariant(num.toDouble());
            t.kind = Tok::Number;
            m_i = k;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int k = m_i;
            while (k < m_s.size() && (m_s[k].isLetterOrNumber() || m_s[k] == QLatin1Char('_')))
                ++k;
            t.kind = Tok::Ident;
            t.text = m_s.mid(m_i, k - m_i);
            m_i = k;
        } else {
            // Two-character operators come before their one-character prefixes, so "<=" is not
            // split into "<" and "=".
            static const char *const ops[] = {"<>", "<=", ">=", "!=", "==", "=", "<", ">"};
            for (const char *op : ops) {
                const QLatin1String o(op);
                if (QStringView(m_s).mid(m_i).startsWith(o)) {
                    t.kind = Tok::Op;
                    t.text = o;
                    m_i += o.size();
                    return t;
                }
            }
            // A sign is its own Op token; parseOperand accepts it only directly before a number,
            // with any whitespace between.
            if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
                t.kind = Tok::Op;
                t.text = c;
                ++m_i;
                return t;
            }
            // Any other character, e.g. '*' or ',', ends parsing with an error at its position.
            fail(m_s, t.pos, TvxText{"pf_135", QStringLiteral("unerwartetes Zeichen '%1'"), {QString(c)}});
        }
        return t;
    }

private:
    const QString &m_s;
    int m_i = 0;
};

// Case-insensitive, so AND, And and and all match; a bracketed name never does.
bool isKeyword(const Token &t, const char *kw)
{
    return t.kind == Tok::Ident && !t.value.isValid()
           && t.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
}

// Grammar: or := and ('or' and)*, and := not ('and' not)*, not := 'not' not | primary, primary :=
// '(' or ')' | operand followed by IS [NOT] NULL, [NOT] LIKE operand or an operator and operand.
// AND therefore binds tighter than OR, and both associate to the left.
class Parser {
public:
    // Reads the first token at once, so m_tok always holds the lookahead; lexer errors in that
    // first token already throw from here.
    explicit Parser(const QString &s) : m_text(s), m_lex(s) { advance(); }

    std::shared_ptr<FilterNode> parseAll()
    {
        auto n = parseOr();
        // The whole text must be consumed: "a = 1 b" fails at b.
        if (m_tok.kind != Tok::End)
            fail(m_text, m_tok.pos, TvxText{"pf_136", QStringLiteral("unerwartetes \"%1\""), {tokenText()}});
        return n;
    }

private:
    void advance() { m_tok = m_lex.next(); }

    // Rebuilds a token for error messages only; quotes inside a string are not doubled again.
    QString tokenText() const
    {
        switch (m_tok.kind) {
        case Tok::String:
            return QLatin1Char('\'') + m_tok.text + QLatin1Char('\'');
        case Tok::Number:
        case Tok::Date:
            return m_tok.value.toString();
        case Tok::LParen:
            return QStringLiteral("(");
        case Tok::RParen:
            return QStringLiteral(")");
        case Tok::End:
            return QString();
        default:
            return m_tok.text;
        }
    }

    // Parsing and evaluating recurse once per level, so a deeply nested or very
    // long chained filter would overflow the stack; no sensible filter needs more.
    static constexpr int kMaxDepth = 256;

    void tooDeep(int pos) const
    {
        fail(m_text, pos,
             TvxText{"pf_137",
                     QStringLiteral("der Filter ist zu tief verschachtelt (höchstens %1 Ebenen)"),
                     {QString::number(kMaxDepth)}});
    }

    // sets n's depth from its children; a tree deeper than kMaxDepth is refused
    std::shared_ptr<FilterNode> tree(std::shared_ptr<FilterNode> n, int pos) const
    {
        int d = 0;
        for (const auto &c : n->children)
            d = std::max(d, c->depth);
        n->depth = d + 1;
        if (n->depth > kMaxDepth)
            tooDeep(pos);
        return n;
    }

    // Counts the parser's own recursion through '(' and 'not'. Parentheses create no node, so only
    // this guard stops "((((a=1))))" from recursing without limit. The destructor also runs when
    // fail throws.
    struct Nesting {
        Parser &p;
        Nesting(Parser &parser, int pos) : p(parser)
        {
            if (++p.m_nesting > kMaxDepth)
                p.tooDeep(pos);
        }
        ~Nesting() { --p.m_nesting; }
    };

    static std::shared_ptr<FilterNode> make(FilterNode::Kind k)
    {
        auto n = std::make_shared<FilterNode>();
        n->kind = k;
        return n;
    }

    std::shared_ptr<FilterNode> parseOr()
    {
        auto left = parseAnd();
        while (isKeyword(m_tok, "or")) {
            const int pos = m_tok.pos;
            advance();
            auto n = make(FilterNode::Or);
            // The braced list is evaluated left to right, so the right operand is parsed after
            // left is captured.
            n->children = {left, parseAnd()};
            left = tree(n, pos);
        }
        return left;
    }

    std::shared_ptr<FilterNode> parseAnd()
    {
        auto left = parseNot();
        while (isKeyword(m_tok, "and")) {
            const int pos = m_tok.pos;
            advance();
            auto n = make(FilterNode::And);
            n->children = {left, parseNot()};
            left = tree(n, pos);
        }
        return left;
    }

    std::shared_ptr<FilterNode> parseNot()
    {
        // Calls itself, so "not not a = 1" nests one Not per keyword, and each level passes
        // through the guard.
        if (isKeyword(m_tok, "not")) {
            const int pos = m_tok.pos;
            Nesting guard(*this, pos);
            advance();
            auto n = make(FilterNode::Not);
            n->children = {parseNot()};
            return tree(n, pos);
        }
        return parsePrimary();
    }

    std::shared_ptr<FilterNode> parsePrimary()
    {
        if (m_tok.kind == Tok::LParen) {
            const int pos = m_tok.pos;
            Nesting guard(*this, pos);
            advance();
            auto n = parseOr();
            // If the text ended, the missing ')' is reported at the '(' it belongs to; otherwise
            // it is reported at the token found instead.
            if (m_tok.kind != Tok::RParen)
                fail(m_text, m_tok.kind == Tok::End ? pos : m_tok.pos,
                     TvxText{"pf_138", QStringLiteral("fehlende schließende Klammer")});
            advance();
            return n;
        }
        auto left = parseOperand();
        // IS NOT NULL sets negate on the same node instead of wrapping it in a Not.
        if (isKeyword(m_tok, "is")) {
            advance();
            auto n = make(FilterNode::IsNull);
            if (isKeyword(m_tok, "not")) {
                n->negate = true;
                advance();
            }
            if (!isKeyword(m_tok, "null"))
                fail(m_text, m_tok.pos, TvxText{"pf_139", QStringLiteral("NULL erwartet")});
            advance();
            n->children = {left};
            return n;
        }
        bool notLike = false;
        // After an operand, 'not' is only allowed as the start of NOT LIKE.
        if (isKeyword(m_tok, "not")) {
            notLike = true;
            advance();
            if (!isKeyword(m_tok, "like"))
                fail(m_text, m_tok.pos, TvxText{"pf_140", QStringLiteral("LIKE erwartet")});
        }
        if (isKeyword(m_tok, "like")) {
            advance();
            auto n = make(FilterNode::Like);
            n->children = {left, parseOperand()};
            // "x not like 'a%'" becomes Not(Like); NULL x then makes Like false and the Not true.
            if (notLike) {
                auto neg = make(FilterNode::Not);
                neg->children = {n};
                return neg;
            }
            return n;
        }
        // Signs are Op tokens but not comparison operators, so they are refused here.
        if (m_tok.kind != Tok::Op || m_tok.text == QLatin1String("-") || m_tok.text == QLatin1String("+"))
            fail(m_text, m_tok.pos,
                 m_tok.kind == Tok::End ? TvxText{"pf_141", QStringLiteral("Vergleich unvollständig")}
                                        : TvxText{"pf_142",
                                                  QStringLiteral("Vergleichsoperator erwartet statt \"%1\""),
                                                  {tokenText()}});
        auto n = make(FilterNode::Compare);
        const QString op = m_tok.text;
        // The checks above leave only the six listed operators, so the final else always means
        // ">=".
        if (op == QLatin1String("=") || op == QLatin1String("=="))
            n->op = FilterNode::Eq;
        else if (op == QLatin1String("<>") || op == QLatin1String("!="))
            n->op = FilterNode::Ne;
        else if (op == QLatin1String("<"))
            n->op = FilterNode::Lt;
        else if (op == QLatin1String(">"))
            n->op = FilterNode::Gt;
        else if (op == QLatin1String("<="))
            n->op = FilterNode::Le;
        else
            n->op = FilterNode::Ge;
        advance();
        n->children = {left, parseOperand()};
        return n;
    }

    std::shared_ptr<FilterNode> parseOperand()
    {
        auto n = make(FilterNode::Literal);
        // A sign works only on a number literal. "-5" stays LongLong -5 and "-1.5" stays a double;
        // "-x" or "-'a'" fails.
        if (m_tok.kind == Tok::Op && (m_tok.text == QLatin1String("-") || m_tok.text == QLatin1String("+"))) {
            const bool minus = m_tok.text == QLatin1String("-");
            advance();
            if (m_tok.kind != Tok::Number)
                fail(m_text, m_tok.pos, TvxText{"pf_143", QStringLiteral("Zahl erwartet")});
            const QVariant v = m_tok.value;
            n->literal = !minus                                     ? v
                         : v.metaType().id() == QMetaType::LongLong ? QVariant(-v.toLongLong())
                                                                    : QVariant(-v.toDouble());
            advance();
            return n;
        }
        switch (m_tok.kind) {
        case Tok::String:
            n->literal = m_tok.text;
            break;
        case Tok::Number:
        case Tok::Date:
            n->literal = m_tok.value;
            break;
        case Tok::Ident:
            // The null keyword yields an invalid literal. "x = null" is therefore false for every
            // row, because compareValues returns nullopt; IS NULL is the test that works.
            if (isKeyword(m_tok, "null")) {
                n->literal = QVariant();
                break;
            }
            // Keywords cannot be bare operands; putting them in brackets makes them field names.
            if (isKeyword(m_tok, "and") || isKeyword(m_tok, "or") || isKeyword(m_tok, "not")
                || isKeyword(m_tok, "like") || isKeyword(m_tok, "is"))
                fail(m_text, m_tok.pos,
                     TvxText{
                         "pf_144", QStringLiteral("Feldname oder Wert erwartet statt \"%1\""), {m_tok.text}});
            // fieldIndex stays unset until resolveFilterFields fills it.
            n->kind = FilterNode::FieldRef;
            n->fieldName = m_tok.text;
            break;
        case Tok::End:
            fail(m_text, m_tok.pos, TvxText{"pf_145", QStringLiteral("Feldname oder Wert fehlt")});
        default:
            fail(
                m_text, m_tok.pos,
                TvxText{"pf_144", QStringLiteral("Feldname oder Wert erwartet statt \"%1\""), {tokenText()}});
        }
        advance();
        return n;
    }

    const QString &m_text;
    Lexer m_lex;
    Token m_tok;
    // Number of '(' and 'not' levels open at the moment, kept by Nesting.
    int m_nesting = 0;
};

// Bool counts as numeric, so true and false compare as 1 and 0.
bool isNumeric(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isDate(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QDateTime || v.metaType().id() == QMetaType::QDate;
}

// Numeric types convert directly. Text is trimmed and tried first in the C locale, then in the
// current locale, so "1,5" becomes 1.5 where a comma is the decimal separator. Text like "abc"
// yields nullopt.
std::optional<double> numberOf(const QVariant &v)
{
    if (isNumeric(v))
        return v.toDouble();
    const QString s = v.toString().trimmed();
    bool ok = false;
    double d = s.toDouble(&ok);
    if (!ok)
        d = QLocale().toDouble(s, &ok);
    if (!ok)
        return std::nullopt;
    return d;
}

// One collator per thread, rebuilt when the default locale's name changes; an empty cached name
// forces the first build.
const QCollator &textCollator()
{
    static thread_local QCollator collator;
    static thread_local QString name;
    const QString current = QLocale().name();
    if (name != current || name.isEmpty()) {
        collator = QCollator(QLocale());
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        name = current;
    }
    return collator;
}

// <0, 0, >0; nullopt when either side is NULL or they cannot be compared
std::optional<int> compareValues(const QVariant &a, const QVariant &b, bool equalityOnly)
{
    // A variant holding a null value, such as a null QString, also counts as NULL here.
    if (a.isNull() || b.isNull() || !a.isValid() || !b.isValid())
        return std::nullopt;
    // Numbers win when both sides convert: 10 against "9" gives 1, where text would order "10"
    // before "9". If one side does not convert, it goes on to the date and text rules.
    if (isNumeric(a) || isNumeric(b)) {
        const auto x = numberOf(a), y = numberOf(b);
        if (x && y)
            return *x < *y ? -1 : (*x > *y ? 1 : 0);
    }
    // If either side is a date, both must yield a valid date-time, or the pair is incomparable;
    // there is no fallback to text.
    if (isDate(a) || isDate(b)) {
        const QDateTime x = isDate(a) ? a.toDateTime() : parseDateText(a.toString());
        const QDateTime y = isDate(b) ? b.toDateTime() : parseDateText(b.toString());
        if (x.isValid() && y.isValid())
            return x < y ? -1 : (x > y ? 1 : 0);
        return std::nullopt;
    }
    const QString x = a.toString(), y = b.toString();
    // Eq and Ne only need equality, so plain case folding replaces the slower collator; ordering
    // uses the locale collator without case.
    if (equalityOnly)
        return x.toCaseFolded() == y.toCaseFolded() ? 0 : 1;
    return textCollator().compare(x, y);
}

// Filters run over every cached row on each keystroke of a search field, so
// values are looked at in place: no QVariant or QString copies per row.
template <class Row> const QVariant &operandValue(const FilterNode &n, const Row &row)
{
    if (n.kind == FilterNode::FieldRef)
        return row(n.fieldIndex);
    return n.literal;
}

// Points into the variant's own storage to avoid a copy; any non-string variant gives nullptr.
const QString *stringIn(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QString ? static_cast<const QString *>(v.constData()) : nullptr;
}

// text starts with an already case-folded prefix; ASCII without the Unicode tables
bool startsWithFolded(const QString &text, const QString &prefix)
{
    if (text.size() < prefix.size())
        return false;
    const QChar *t = text.constData();
    const QChar *p = prefix.constData();
    for (qsizetype i = 0, n = prefix.size(); i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c < 128) {
            const char16_t f = c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c;
            if (f != p[i].unicode())
                return false;
        } else if (t[i].toCaseFolded() != p[i]) {
            return false;
        }
    }
    return true;
}

bool isIntegral(const QVariant &v)
{
    const int id = v.metaType().id();
    return id == QMetaType::Int || id == QMetaType::LongLong;
}

// Reads the storage directly, so it is only valid for the Int or LongLong variants that isIntegral
// admits.
qlonglong integralOf(const QVariant &v)
{
    return v.metaType().id() == QMetaType::Int ? *static_cast<const int *>(v.constData())
                                               : *static_cast<const qlonglong *>(v.constData());
}

// Prepares the pattern on first use and caches it on the const node. A NULL pattern gives nullptr,
// which makes LIKE false for every row.
const FilterNode::LikePattern *preparedLike(const FilterNode &node)
{
    if (!node.likePattern) {
        const QVariant &lit = node.children[1]->literal;
        if (lit.isNull() || !lit.isValid())
            return nullptr;
        auto lp = std::make_shared<FilterNode::LikePattern>();
        lp->folded = lit.toString().toCaseFolded();
        const qsizetype star = lp->folded.indexOf(QLatin1Char('%'));
        // prefixOnly holds when the only '%' is the last character and there is no '_': "abc%"
        // gives prefix "abc", while "a%b%" takes the general matcher.
        lp->prefixOnly = star == lp->folded.size() - 1 && !lp->folded.contains(QLatin1Char('_'));
        if (lp->prefixOnly)
            lp->prefix = lp->folded.left(star);
        node.likePattern = lp;
    }
    return node.likePattern.get();
}

// And and Or short-circuit. Not simply inverts, so "not x = 1" is true for rows where x is NULL.
template <class Row> bool evaluate(const FilterNode &node, const Row &row)
{
    switch (node.kind) {
    case FilterNode::And:
        return evaluate(*node.children[0], row) && evaluate(*node.children[1], row);
    case FilterNode::Or:
        return evaluate(*node.children[0], row) || evaluate(*node.children[1], row);
    case FilterNode::Not:
        return !evaluate(*node.children[0], row);
    case FilterNode::IsNull: {
        const QVariant &v = operandValue(*node.children[0], row);
        // The comparison with negate flips the result for IS NOT NULL.
        return (v.isNull() || !v.isValid()) != node.negate;
    }
    case FilterNode::Like: {
        const QVariant &v = operandValue(*node.children[0], row);
        // A literal pattern is folded once, through the cache; a pattern taken from a field is
        // folded again for every row.
        if (node.children[1]->kind == FilterNode::Literal) {
            const FilterNode::LikePattern *lp = preparedLike(node);
            if (!lp)
                return false;
            if (const QString *text = stringIn(v)) {
                if (text->isNull())
                    return false;
                return lp->prefixOnly ? startsWithFolded(*text, lp->prefix)
                                      : likeMatchesFolded(text->toCaseFolded(), lp->folded);
            }
            if (v.isNull() || !v.isValid())
                return false;
            // Non-string values are matched on their text: 123 LIKE '12%' is true.
            const QString t = v.toString();
            return lp->prefixOnly ? startsWithFolded(t, lp->prefix)
                                  : likeMatchesFolded(t.toCaseFolded(), lp->folded);
        }
        const QVariant &p = operandValue(*node.children[1], row);
        if (v.isNull() || p.isNull() || !v.isValid() || !p.isValid())
            return false;
        return likeMatches(v.toString(), p.toString());
    }
    case FilterNode::Compare: {
        const QVariant &a = operandValue(*node.children[0], row);
        const QVariant &b = operandValue(*node.children[1], row);
        int c = 0;
        // Two integers are compared exactly, without going through double, so values beyond 2^53
        // keep their order.
        if (isIntegral(a) && isIntegral(b) && !a.isNull() && !b.isNull()) {
            const qlonglong x = integralOf(a), y = integralOf(b);
            c = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            const auto r = compareValues(a, b, node.op == FilterNode::Eq || node.op == FilterNode::Ne);
            // An incomparable pair is false under every operator, Ne included, so "x <> 1" also
            // drops rows where x is NULL.
            if (!r)
                return false;
            c = *r;
        }
        switch (node.op) {
        case FilterNode::Eq:
            return c == 0;
        case FilterNode::Ne:
            return c != 0;
        case FilterNode::Lt:
            return c < 0;
        case FilterNode::Gt:
            return c > 0;
        case FilterNode::Le:
            return c <= 0;
        case FilterNode::Ge:
            return c >= 0;
        }
        return false;
    }
    case FilterNode::Literal:
    case FilterNode::FieldRef: {
        // a bare operand: true when it is a non-zero number
        const auto d = numberOf(operandValue(node, row));
        return d && *d != 0;
    }
    }
    return false;
}

} // namespace

// Blank text gives nullptr, meaning no filter, which callers must handle; any syntax error throws
// TvxError.
std::shared_ptr<FilterNode> parseFilter(const QString &text)
{
    if (text.trimmed().isEmpty())
        return nullptr;
    Parser p(text);
    return p.parseAll();
}

// Every FieldRef in the tree must resolve before evaluateFilter runs, because evaluation indexes
// rows with fieldIndex as is. The first unknown name throws.
void resolveFilterFields(FilterNode &node, const std::function<int(const QString &)> &lookup)
{
    if (node.kind == FilterNode::FieldRef) {
        node.fieldIndex = lookup(node.fieldName);
        if (node.fieldIndex < 0)
            throw TvxError("pf_19", QStringLiteral("Filter: Feld '%1' nicht gefunden"), {node.fieldName});
    }
    for (auto &c : node.children)
        resolveFilterFields(*c, lookup);
}

bool evaluateFilter(const FilterNode &node, const QVector<QVariant> &row)
{
    // row.at needs each resolved index to be within the row vector.
    return evaluate(node, [&row](int f) -> const QVariant & { return row.at(f); });
}

bool likeMatches(const QString &text, const QString &pattern)
{
    return likeMatchesFolded(text.toCaseFolded(), pattern.toCaseFolded());
}

// '_' matches exactly one character and '%' matches any run, the empty run included; there is no
// escape. Trace for "abcbd" LIKE "a%bd": after a, '%' first tries b then d against c, fails, and
// lets '%' absorb more characters until "bd" matches at the end.
bool likeMatchesFolded(const QString &s, const QString &p)
{
    // greedy wildcard match with backtracking to the last '%'
    int si = 0, pi = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == QLatin1Char('_') || (p[pi] != QLatin1Char('%') && p[pi] == s[si]))) {
            ++si;
            ++pi;
        } else if (pi < p.size() && p[pi] == QLatin1Char('%')) {
            starP = pi++;
            starS = si;
        } else if (starP >= 0) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Trailing '%' characters still match the empty rest of the text.
    while (pi < p.size() && p[pi] == QLatin1Char('%'))
        ++pi;
    return pi == p.size();
}
