/*
 * Converts between a field's text, either RTF or plain, and a QTextDocument, and turns field text
 * into plain text. read() and toPlainText() send RTF through the parser, which reports runs,
 * paragraph marks and the end to a Sink: DocumentSink builds blocks through a QTextCursor, and
 * PlainSink builds a string. Plain input skips the parser and goes through plainLines(). write()
 * runs a Writer, which first gathers the font and colour tables from the same fragments it later
 * writes. It then emits control words only where alignment or character format differs from what
 * it last wrote, and tracks whether the next literal needs a separating space.
 */
#include "platform/rtf/rtf.h"

#include "platform/rtf/rtfparser.h"

#include <QFont>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace Rtf {

using namespace detail;

namespace {

// Right and left carry AlignAbsolute so they keep their side under a right-to-left layout; centre
// and justify have no side. AlignLeft and any unlisted value fall through to the final return.
Qt::Alignment toQt(Align a)
{
    switch (a) {
    case AlignRight:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case AlignCenter:
        return Qt::AlignHCenter;
    case AlignJustify:
        return Qt::AlignJustify;
    case AlignLeft:
        break;
    }
    return Qt::AlignLeft | Qt::AlignAbsolute;
}

// The family is set only when non-empty, and the colours only when valid, so an unknown font or an
// automatic colour leaves the document's default in place. Size and the four flags are always set,
// so every run carries explicit values.
QTextCharFormat toQt(const RunFormat &f)
{
    QTextCharFormat c;
    if (!f.family.isEmpty())
        c.setFontFamilies(QStringList{f.family});
    c.setFontPointSize(f.points);
    c.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    c.setFontItalic(f.italic);
    c.setFontUnderline(f.underline);
    c.setFontStrikeOut(f.strike);
    if (f.foreground.isValid())
        c.setForeground(f.foreground);
    if (f.background.isValid())
        c.setBackground(f.background);
    return c;
}

// A final paragraph mark followed by nothing does not open another
// paragraph: a rich edit ends every paragraph with \par, the last included.
class DocumentSink : public Sink {
public:
    // read() clears the document first, so the cursor starts in its single empty block.
    explicit DocumentSink(QTextDocument *doc) : cursor_(doc) {}

    // Text after a paragraph mark first opens the block that mark deferred.
    void text(const QString &t, const RunFormat &f) override
    {
        openPending();
        cursor_.insertText(t, toQt(f));
        blockEmpty_ = false;
    }
    // The mark only closes the current block; the next block is inserted lazily by text() or
    // another mark. So "a\par b\par" gives two blocks, because finish() sees the pending flag and
    // adds nothing.
    void paragraph(Align a, const RunFormat &f) override
    {
        openPending();
        closeBlock(a, f);
        pending_ = true;
    }
    // Input whose last paragraph has no mark still gets that block's alignment and format here.
    void finish(Align a, const RunFormat &f) override
    {
        if (!pending_)
            closeBlock(a, f);
    }

private:
    void openPending()
    {
        if (!pending_)
            return;
        cursor_.insertBlock();
        blockEmpty_ = true;
        pending_ = false;
    }
    // Replaces the whole block format, so alignment is the only block property that survives.
    void closeBlock(Align a, const RunFormat &f)
    {
        QTextBlockFormat b;
        b.setAlignment(toQt(a));
        cursor_.setBlockFormat(b);
        // An empty paragraph keeps its mark's format: its height follows the size.
        if (blockEmpty_) {
            cursor_.setBlockCharFormat(toQt(f));
        }
    }

    QTextCursor cursor_;
    // A mark has closed the current block and its successor has not been inserted yet.
    bool pending_ = false;
    // True until text lands in the current block; the document's initial block counts as empty.
    bool blockEmpty_ = true;
};

// Paragraph marks become newlines with the same deferral as DocumentSink, so a trailing mark adds
// no newline.
class PlainSink : public Sink {
public:
    void text(const QString &t, const RunFormat &) override
    {
        // A newline owed by an earlier mark goes before the text.
        if (pending_)
            out.append(u'\n');
        pending_ = false;
        for (QChar c : t) {
            if (c.unicode() == 0x2028)
                out.append(u'\n');
            else if (c.unicode() == 0x00A0)
                out.append(u' ');
            else
                out.append(c);
        }
    }
    // A second mark in a row writes the owed newline at once. So "a\par\par b" traces to "a",
    // pending, "\n" plus pending, then "\n" and "b", giving "a\n\nb".
    void paragraph(Align, const RunFormat &) override
    {
        if (pending_)
            out.append(u'\n');
        pending_ = true;
    }
    // A newline still owed at the end is dropped.
    void finish(Align, const RunFormat &) override {}

    QString out;

private:
    bool pending_ = false;
};

QString plainLines(const QString &text)
{
    QString t = text;
    // CRLF must be replaced before lone CR, or each CRLF would become two line feeds; "a\r\nb\rc"
    // becomes "a\nb\nc".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    // Same character rules as for RTF text: no C0 controls besides tab and
    // line feed, no lone surrogates, none of the document's marker code points.
    t.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != '\t' && u != '\n') || u == 0xFFFC || (u >= 0xFDD0 && u <= 0xFDEF)
               || u == 0xFFFE || u == 0xFFFF;
    });
    // Only line feeds split blocks under setPlainText, so a paragraph separator is kept as a line
    // break inside its block, as the parser does.
    t.replace(QChar(0x2029), QChar(0x2028));
    repairSurrogates(t);
    return t;
}

// --- writer -----------------------------------------------------------------

QString familyOf(const QTextCharFormat &f, const QTextDocument *doc)
{
    // Formats without an explicit family fall back to the document default, so such runs share
    // that font-table entry.
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return doc->defaultFont().family();
}

// Precedence: explicit points, then pixels at 0.75 pt per pixel, then the default font's points,
// then its pixels. For example, 16 px gives 12 pt, which is 24 half-points.
int halfPointsOf(const QTextCharFormat &f, const QTextDocument *doc)
{
    double pt;
    if (f.hasProperty(QTextFormat::FontPointSize))
        pt = f.fontPointSize();
    else if (f.hasProperty(QTextFormat::FontPixelSize))
        pt = f.intProperty(QTextFormat::FontPixelSize) * 0.75;
    else if (doc->defaultFont().pointSizeF() > 0)
        pt = doc->defaultFont().pointSizeF();
    else
        pt = doc->defaultFont().pixelSize() * 0.75;
    // The result rounds to the nearest half-point and is clamped to 1..3276, the same ceiling the
    // parser applies; 10.25 pt gives 21.
    const long hp = std::lround(pt * 2);
    return int(std::clamp<long>(hp, 1, 3276));
}

// NoBrush yields an invalid colour, meaning automatic. Other colours are converted to RGB so that
// equal colours compare equal in the table and expose red, green and blue.
QColor colourOf(const QBrush &b) { return b.style() == Qt::NoBrush ? QColor() : b.color().toRgb(); }

// The character state last written. Font and size start at -1, a value no real run has, so the
// first run always writes \f and \fs. The colours and flags start at RTF's defaults, so they are
// written only when they differ.
struct WriteFormat {
    int font = -1, halfPoints = -1, fg = 0, bg = 0;
    bool bold = false, italic = false, underline = false, strike = false;
};

class Writer {
public:
    explicit Writer(const QTextDocument *doc) : doc_(doc) {}

    QString run()
    {
        collectTables();
        out_ += QLatin1String("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl");
        for (int i = 0; i < fonts_.size(); ++i) {
            out_ += QStringLiteral("{\\f%1\\fnil\\fcharset0 ").arg(i);
            QString name = fonts_[i];
            // A ';' ends a font-table entry, so it is stripped from names; text() escapes
            // backslashes and braces.
            name.remove(u';');
            text(name);
            out_ += QLatin1String(";}");
        }
        out_ += QLatin1String("}\r\n");
        if (!colours_.isEmpty()) {
            // The empty first entry takes index 0 for automatic colour, which is why format() adds
            // 1 to table positions.
            out_ += QLatin1String("{\\colortbl ;");
            for (const QColor &c : colours_)
                out_ += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
            out_ += QLatin1String("}\r\n");
        }
        out_ += QLatin1String("\\viewkind4\\uc1");
        needDelim_ = true;
        // -1 matches no alignment, so the first block always writes \pard.
        int align = -1;
        for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
            const int a = alignOf(b.blockFormat());
            // \pard resets paragraph properties, so it is written only when alignment changes;
            // otherwise the previous paragraph's settings carry over.
            if (a != align) {
                word(QStringLiteral("\\pard"));
                if (a == AlignRight)
                    word(QStringLiteral("\\qr"));
                if (a == AlignCenter)
                    word(QStringLiteral("\\qc"));
                if (a == AlignJustify)
                    word(QStringLiteral("\\qj"));
                align = a;
            }
            bool any = false;
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                if (!frag.isValid() || frag.length() == 0)
                    continue;
                format(frag.charFormat());
                text(frag.text());
                any = true;
            }
            // An empty block still writes its block character format, so the paragraph's height
            // survives a round trip through DocumentSink.
            if (!any)
                format(b.charFormat());
            word(QStringLiteral("\\par"));
            out_ += QLatin1String("\r\n");
            // The line break already ends the preceding control word.
            needDelim_ = false;
        }
        out_ += QLatin1String("}\r\n");
        return out_;
    }

private:
    static int alignOf(const QTextBlockFormat &f)
    {
        // Centre is tested before justify and right. Left, unset and AlignAbsolute-only all give
        // AlignLeft.
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            return AlignCenter;
        if (a & Qt::AlignJustify)
            return AlignJustify;
        if (a & Qt::AlignRight)
            return AlignRight; // also AlignTrailing: documents here are left-to-right
        return AlignLeft;
    }

    void collectTables()
    {
        // Families and colours are recorded in first-seen order, over exactly the fragments and
        // empty blocks that run() formats, so every lookup in format() finds its entry.
        auto note = [this](const QTextCharFormat &f) {
            const QString fam = familyOf(f, doc_);
            if (!fonts_.contains(fam))
                fonts_.append(fam);
            for (const QColor &c : {colourOf(f.foreground()), colourOf(f.background())})
                if (c.isValid() && !colours_.contains(c))
                    colours_.append(c);
        };
        for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
            bool any = false;
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                if (!it.fragment().isValid() || it.fragment().length() == 0)
                    continue;
                note(it.fragment().charFormat());
                any = true;
            }
            if (!any)
                note(b.charFormat());
        }
        // Guarantees that \f0, which the header names as \deff0, exists.
        if (fonts_.isEmpty())
            fonts_.append(doc_->defaultFont().family());
    }

    // Writes only the control words whose value differs from cur_. For example, going from plain
    // 12 pt to bold 12 pt writes just "\b". Weights above Medium count as bold.
    void format(const QTextCharFormat &f)
    {
        WriteFormat w;
        w.font = int(fonts_.indexOf(familyOf(f, doc_)));
        w.halfPoints = halfPointsOf(f, doc_);
        const QColor fg = colourOf(f.foreground()), bg = colourOf(f.background());
        w.fg = fg.isValid() ? int(colours_.indexOf(fg)) + 1 : 0;
        w.bg = bg.isValid() ? int(colours_.indexOf(bg)) + 1 : 0;
        w.bold = f.fontWeight() > QFont::Medium;
        w.italic = f.fontItalic();
        w.underline = f.fontUnderline();
        w.strike = f.fontStrikeOut();

        if (w.fg != cur_.fg)
            word(QStringLiteral("\\cf%1").arg(w.fg));
        if (w.bg != cur_.bg)
            word(QStringLiteral("\\highlight%1").arg(w.bg));
        if (w.bold != cur_.bold)
            word(w.bold ? QStringLiteral("\\b") : QStringLiteral("\\b0"));
        if (w.italic != cur_.italic)
            word(w.italic ? QStringLiteral("\\i") : QStringLiteral("\\i0"));
        if (w.underline != cur_.underline)
            word(w.underline ? QStringLiteral("\\ul") : QStringLiteral("\\ulnone"));
        if (w.strike != cur_.strike)
            word(w.strike ? QStringLiteral("\\strike") : QStringLiteral("\\strike0"));
        if (w.font != cur_.font)
            word(QStringLiteral("\\f%1").arg(w.font));
        if (w.halfPoints != cur_.halfPoints)
            word(QStringLiteral("\\fs%1").arg(w.halfPoints));
        cur_ = w;
    }

    // Marks that a following literal needs a space, so that "\b" followed by "x" becomes "\b x"
    // rather than the control word "\bx", and "\fs24" followed by "5" does not extend the
    // parameter.
    void word(const QString &w)
    {
        out_ += w;
        needDelim_ = true;
    }

    void literal(QChar c)
    {
        if (needDelim_)
            out_ += u' ';
        needDelim_ = false;
        out_ += c;
    }

    void text(const QString &t)
    {
        // Escapes and control symbols end the preceding control word by themselves, so they clear
        // needDelim_ without adding a space.
        for (const QChar ch : t) {
            const char16_t c = ch.unicode();
            switch (c) {
            case '\\':
            case '{':
            case '}':
                out_ += u'\\';
                out_ += ch;
                needDelim_ = false;
                continue;
            case '\t':
                word(QStringLiteral("\\tab"));
                continue;
            case 0x2028:
            case 0x2029:
                word(QStringLiteral("\\line"));
                continue;
            case 0x00A0:
                out_ += QLatin1String("\\~");
                needDelim_ = false;
                continue;
            case 0x00AD:
                out_ += QLatin1String("\\-");
                needDelim_ = false;
                continue;
            case 0x2011:
                out_ += QLatin1String("\\_");
                needDelim_ = false;
                continue;
            case 0xFFFC:
            case 0xFDD0:
            case 0xFDD1:
                continue; // objects and frame markers
            default:
                break;
            }
            // Remaining C0 controls, including CR and LF, are dropped; tab was handled above.
            if (c < 0x20)
                continue;
            if (c < 0x7F) {
                literal(ch);
                continue;
            }
            const int b = unicodeToCp1252(c);
            if (b >= 0) {
                out_ += QStringLiteral("\\'%1").arg(b, 2, 16, QLatin1Char('0'));
            } else {
                out_ += QStringLiteral("\\u%1?").arg(c > 32767 ? int(c) - 65536 : int(c));
            }
            needDelim_ = false;
        }
    }

    const QTextDocument *doc_;
    QStringList fonts_;
    QList<QColor> colours_;
    WriteFormat cur_;
    QString out_;
    bool needDelim_ = false;
};

} // namespace

// Detection is by exact, case-sensitive prefix only; leading whitespace makes the text plain.
bool isRtf(const QString &fieldText) { return fieldText.startsWith(QLatin1String("{\\rtf")); }

void read(const QString &fieldText, QTextDocument *doc)
{
    // Undo is switched off for the load and then restored, so the load is not an undo step. The
    // document is marked unmodified afterwards.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    if (!isRtf(fieldText)) {
        doc->setPlainText(plainLines(fieldText));
    } else {
        doc->clear();
        QTextCursor c(doc);
        c.beginEditBlock();
        DocumentSink sink(doc);
        parse(fieldText, sink);
        c.endEditBlock();
    }
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
}

QString write(const QTextDocument *doc) { return Writer(doc).run(); }

// For plain input, the NBSP and line-separator replacements repeat what PlainSink does for RTF
// text, so both paths yield the same characters.
QString toPlainText(const QString &fieldText)
{
    if (!isRtf(fieldText)) {
        QString t = plainLines(fieldText);
        t.replace(QChar(0x00A0), u' ');
        t.replace(QChar(0x2028), u'\n');
        return t;
    }
    PlainSink sink;
    parse(fieldText, sink);
    return sink.out;
}

} // namespace Rtf
