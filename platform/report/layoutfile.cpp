// The layout file: JSON, described in LAYOUT.md.
//
// {
//   "format": "tvx-report-layout", "version": 1,
//   "page":     { "paper": "A4", "width": 210, "height": 297,
//                 "marginTop": 6.35, "marginBottom": 6.35, "marginLeft": 0, "marginRight": 0 },
//   "bands":    { "<band>":    { "height": 37.3, "visible": true, "dynamicHeight": false, "keepTogether":
//   false } }, "regions":  { "<region>":  { "band": "...", "left": 0, "top": 0, "width": 0, "height": 0,
//                                "visible": true, "keepTogether": false, "shiftRelativeTo": "<item>" } },
//   "elements": { "<element>": { "band": "...", "region": "...", "left": 0, "top": 0, "width": 0, "height":
//   0,
//                                "font": { "family": "Arial", "size": 10, "bold": false, "italic": false,
//                                          "underline": false },
//                                "alignment": "left|center|right|justify", "visible": true,
//                                "color": "#000000", "text": "...", "field": "...", "format": "...",
//                                "grows": true, "wordWrap": true, "fill": "#e9e7e2", "pen": "#000000",
//                                "penWidth": 0.2, "cornerRadius": 2, "lineGap": 0.6,
//                                "pictureMode": "stretchKeepAspect|stretch|ownSize", "center": false,
//                                "resetGroup": "...", "shiftRelativeTo": "<item>" } },
//   "texts":    { "<name>": "..." }
// }
// Every attribute is optional; what the file leaves out keeps its current value.
#include "platform/report/report.h"

#include "platform/core/errors.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <optional>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace rpt {
namespace {

// This is the value the root's "format" key must have when present; "version" is never read.
const char *kFormat = "tvx-report-layout";

// Reads one object's attributes; with apply false it only checks them, so a
// bad file is rejected before anything changes.
std::optional<ElementKind> kindFromName(const QString &n);

// loadLayoutJson runs this reader twice on the same root object. The first pass has m_apply false:
// it type-checks attributes and resolves names without writing to the report. The second pass
// repeats every check and writes. The reading methods are const; the only state they change is
// m_neu.
class Reader {
public:
    Reader(Report &r, QString origin, bool apply) : m_r(r), m_origin(std::move(origin)), m_apply(apply) {}

    // Throws TvxError pf_21 with a message naming the source, the object being read and the nested
    // text. Because it never returns, callers go on only with valid input.
    [[noreturn]] void fail(const QString &where, const TvxText &what) const
    {
        throw TvxError("pf_21", QStringLiteral("Berichtslayout %1: %2: %3"), {m_origin, where, QString()}, 3,
                       what);
    }

    // An absent key keeps the target. A present key must be a finite JSON number in both passes,
    // so "height": "5" is rejected before anything changes.
    void number(const QJsonObject &o, const char *key, double &target, const QString &where) const
    {
        if (!o.contains(QLatin1String(key)))
            return;
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            fail(where,
                 TvxText{"pf_150", QStringLiteral("\"%1\" muss eine Zahl sein"), {QLatin1String(key)}});
        if (m_apply)
            target = v.toDouble();
    }
    void boolean(const QJsonObject &o, const char *key, bool &target, const QString &where) const
    {
        if (!o.contains(QLatin1String(key)))
            return;
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool())
            fail(where,
                 TvxText{"pf_151", QStringLiteral("\"%1\" muss true oder false sein"), {QLatin1String(key)}});
        if (m_apply)
            target = v.toBool();
    }
    // Unlike number and boolean, this writes the target in both passes and reports whether the key
    // was present. Callers therefore read into locals and copy to the report only when m_apply is
    // set.
    bool string(const QJsonObject &o, const char *key, QString &target, const QString &where) const
    {
        if (!o.contains(QLatin1String(key)))
            return false;
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            fail(where, TvxText{"pf_152", QStringLiteral("\"%1\" muss ein Text sein"), {QLatin1String(key)}});
        target = v.toString();
        return true;
    }
    // An empty string is allowed and stores an invalid QColor. layoutJson writes an unset colour
    // the same way, so "" reads back as no colour.
    void color(const QJsonObject &o, const char *key, QColor &target, const QString &where) const
    {
        QString s;
        if (!string(o, key, s, where))
            return;
        QColor c;
        if (!s.isEmpty()) {
            c = QColor::fromString(s);
            if (!c.isValid())
                fail(where,
                     TvxText{"pf_153", QStringLiteral("\"%1\": keine Farbe: %2"), {QLatin1String(key), s}});
        }
        if (m_apply)
            target = c;
    }
    // Returns the item to shift relative to. That is the current one when the key is absent, null
    // for an empty name, and otherwise the named item, which must not be the item itself.
    Item *anchor(const QJsonObject &o, Item &self, const QString &where) const
    {
        QString s;
        if (!string(o, "shiftRelativeTo", s, where))
            return self.shiftRelativeTo;
        if (s.isEmpty())
            return nullptr;
        Item *a = m_r.findItem(s);
        // checking: an element the file itself adds is known only once it is applied
        if (!a && !m_apply && m_neu.contains(s) && s != self.name)
            return nullptr;
        if (!a || a == &self)
            fail(where, TvxText{"pf_154", QStringLiteral("\"shiftRelativeTo\": unbekannt: %1"), {s}});
        return a;
    }

    // Shared by regions and elements. It reads position, size and visibility, and maps "pages"
    // through the fixed name table; an unknown name fails.
    void geometry(const QJsonObject &o, Item &it, const QString &where) const
    {
        number(o, "left", it.left, where);
        number(o, "top", it.top, where);
        number(o, "width", it.width, where);
        number(o, "height", it.height, where);
        boolean(o, "visible", it.visible, where);
        QString p;
        if (string(o, "pages", p, where)) {
            static const QHash<QString, PageSet> namen = {
                {QStringLiteral("all"), PageSet::All},     {QStringLiteral("first"), PageSet::First},
                {QStringLiteral("later"), PageSet::Later}, {QStringLiteral("notLast"), PageSet::NotLast},
                {QStringLiteral("last"), PageSet::Last},   {QStringLiteral("none"), PageSet::None}};
            if (!namen.contains(p))
                fail(where, TvxText{"pf_155",
                                    QStringLiteral(
                                        "\"pages\": all, first, later, notLast, last oder none, nicht %1"),
                                    {p}});
            if (m_apply)
                it.pages = namen.value(p);
        }
    }

    void page(const QJsonObject &o) const
    {
        PageSetup &p = m_r.page;
        const QString w = QStringLiteral("page");
        // The paper name is read into a copy because string writes its target in the checking pass
        // too.
        QString paper = p.paperName;
        string(o, "paper", paper, w);
        if (m_apply)
            p.paperName = paper;
        number(o, "width", p.width, w);
        number(o, "height", p.height, w);
        number(o, "marginTop", p.marginTop, w);
        number(o, "marginBottom", p.marginBottom, w);
        number(o, "marginLeft", p.marginLeft, w);
        number(o, "marginRight", p.marginRight, w);
    }

    // Bands are only adjusted, never created or renamed; the key in "bands" is the band's name.
    void band(Band &b, const QJsonObject &o) const
    {
        const QString w = b.name();
        number(o, "height", b.height, w);
        boolean(o, "visible", b.visible, w);
        boolean(o, "dynamicHeight", b.dynamicHeight, w);
        boolean(o, "keepTogether", b.keepTogether, w);
    }

    void region(Region &r, const QJsonObject &o) const
    {
        const QString w = r.name;
        QString bandName;
        // A region stays in its band, so "band" may only repeat the current band's name.
        if (string(o, "band", bandName, w) && bandName != r.band()->name())
            fail(w,
                 TvxText{"pf_156", QStringLiteral("ein Bereich wechselt das Band nicht (%1)"), {bandName}});
        geometry(o, r, w);
        boolean(o, "keepTogether", r.keepTogether, w);
        Item *a = anchor(o, r, w);
        if (m_apply)
            r.shiftRelativeTo = a;
    }

    // Moves the element first if its band or region changes, then reads the remaining attributes.
    // In the checking pass, e can be a local Element for an element the file creates.
    void element(Element &e, const QJsonObject &o) const
    {
        const QString w = e.name;
        Band *toBand = e.band();
        Region *toRegion = e.region();
        QString s;
        if (string(o, "band", s, w)) {
            toBand = m_r.findBand(s);
            if (!toBand)
                fail(w, TvxText{"pf_157", QStringLiteral("unbekanntes Band: %1"), {s}});
            // Changing the band drops the region unless "region" names one in the new band.
            if (toBand != e.band())
                toRegion = nullptr;
        }
        if (string(o, "region", s, w)) {
            // An empty "region" puts the element directly in the band. A named region must lie in
            // the target band, taken from "band" or else the current one.
            toRegion = s.isEmpty() ? nullptr : m_r.findRegion(s);
            if (!s.isEmpty() && !toRegion)
                fail(w, TvxText{"pf_158", QStringLiteral("unbekannter Bereich: %1"), {s}});
            if (toRegion && toRegion->band() != toBand)
                fail(w, TvxText{"pf_29",
                                QStringLiteral("Bereich %1 liegt nicht im Band %2"),
                                {s, toBand->name()}});
        }
        // adopt runs only in the apply pass and only when the band or region actually changes,
        // before the geometry is read.
        if (m_apply && (toBand != e.band() || toRegion != e.region()))
            toBand->adopt(e, toRegion);
        geometry(o, e, w);

        // The font starts from the current one, so {"bold": true} changes only boldness. When the
        // file gives no size, the size check still applies to the current size.
        if (o.contains(QLatin1String("font"))) {
            const QJsonValue fv = o.value(QLatin1String("font"));
            if (!fv.isObject())
                fail(w, TvxText{"pf_159", QStringLiteral("\"font\" muss ein Objekt sein")});
            const QJsonObject f = fv.toObject();
            QFont font = e.font;
            QString family = font.family();
            double size = font.pointSizeF();
            bool bold = font.bold(), italic = font.italic(), underline = font.underline();
            string(f, "family", family, w + QStringLiteral(".font"));
            number(f, "size", size, w + QStringLiteral(".font"));
            boolean(f, "bold", bold, w + QStringLiteral(".font"));
            boolean(f, "italic", italic, w + QStringLiteral(".font"));
            boolean(f, "underline", underline, w + QStringLiteral(".font"));
            if (size <= 0)
                fail(w, TvxText{"pf_160", QStringLiteral("Schriftgröße muss größer als 0 sein")});
            font.setFamily(family);
            font.setPointSizeF(size);
            font.setBold(bold);
            font.setItalic(italic);
            font.setUnderline(underline);
            if (m_apply)
                e.font = font;
        }
        // Only the horizontal flag is stored, and any word other than the four fails.
        if (string(o, "alignment", s, w)) {
            Qt::Alignment a;
            if (s == QLatin1String("left"))
                a = Qt::AlignLeft;
            else if (s == QLatin1String("right"))
                a = Qt::AlignRight;
            else if (s == QLatin1String("center"))
                a = Qt::AlignHCenter;
            else if (s == QLatin1String("justify"))
                a = Qt::AlignJustify;
            else
                fail(w, TvxText{"pf_161",
                                QStringLiteral("\"alignment\": left, center, right oder justify, nicht %1"),
                                {s}});
            if (m_apply)
                e.alignment = a;
        }
        color(o, "color", e.color, w);
        color(o, "fill", e.fillColor, w);
        color(o, "pen", e.penColor, w);
        // text, field, format and resetGroup are stored exactly as given, empty strings included.
        QString t;
        if (string(o, "text", t, w) && m_apply)
            e.text = t;
        if (string(o, "field", t, w) && m_apply)
            e.field = t;
        if (string(o, "format", t, w) && m_apply)
            e.displayFormat = t;
        if (string(o, "resetGroup", t, w) && m_apply)
            e.resetGroup = t;
        boolean(o, "grows", e.grows, w);
        boolean(o, "carryForward", e.carryForward, w);
        // Only these four names are known, and they map to the SystemVar values.
        if (string(o, "systemVar", s, w)) {
            static const QHash<QString, SystemVar> namen = {
                {QStringLiteral("pageNumber"), SystemVar::PageNumber},
                {QStringLiteral("pageCount"), SystemVar::PageCount},
                {QStringLiteral("printDate"), SystemVar::PrintDate},
                {QStringLiteral("printDateTime"), SystemVar::PrintDateTime}};
            if (!namen.contains(s))
                fail(w, TvxText{"pf_162", QStringLiteral("\"systemVar\": unbekannt: %1"), {s}});
            if (m_apply)
                e.systemVar = namen.value(s);
        }
        boolean(o, "wordWrap", e.wordWrap, w);
        boolean(o, "center", e.center, w);
        number(o, "penWidth", e.penWidth, w);
        number(o, "cornerRadius", e.cornerRadius, w);
        number(o, "lineGap", e.lineGap, w);
        if (string(o, "pictureMode", s, w)) {
            PictureMode m;
            if (s == QLatin1String("stretchKeepAspect"))
                m = PictureMode::StretchKeepAspect;
            else if (s == QLatin1String("stretch"))
                m = PictureMode::Stretch;
            else if (s == QLatin1String("ownSize"))
                m = PictureMode::OwnSize;
            else
                fail(w, TvxText{"pf_163", QStringLiteral("\"pictureMode\": unbekannt: %1"), {s}});
            if (m_apply)
                e.pictureMode = m;
        }
        Item *a = anchor(o, e, w);
        if (m_apply)
            e.shiftRelativeTo = a;
    }

    // Reads page, bands, regions, elements and texts in that order. Bands and regions the report
    // does not know are skipped without error.
    void all(const QJsonObject &root) const
    {
        // A missing section reads as an empty object; a present one that is not an object fails.
        auto section = [&](const char *key) {
            const QJsonValue v = root.value(QLatin1String(key));
            if (!v.isUndefined() && !v.isObject())
                fail(QLatin1String(key), TvxText{"pf_164", QStringLiteral("muss ein Objekt sein")});
            return v.toObject();
        };
        auto entry = [&](const QJsonValue &v, const QString &name) {
            if (!v.isObject())
                fail(name, TvxText{"pf_164", QStringLiteral("muss ein Objekt sein")});
            return v.toObject();
        };
        if (root.contains(QLatin1String("page")))
            page(section("page"));
        const QJsonObject bands = section("bands");
        for (auto it = bands.begin(); it != bands.end(); ++it)
            if (Band *b = m_r.findBand(it.key()))
                band(*b, entry(it.value(), it.key()));
        const QJsonObject regions = section("regions");
        for (auto it = regions.begin(); it != regions.end(); ++it)
            if (Region *r = m_r.findRegion(it.key()))
                region(*r, entry(it.value(), it.key()));
        const QJsonObject elements = section("elements");
        // names the report does not know, with a kind and a band: new elements
        // of the layout (a text, a field, a sum, a line, ...), all created
        // before any attribute is applied, so they may follow one another
        for (auto it = elements.begin(); it != elements.end(); ++it) {
            const QJsonObject o = entry(it.value(), it.key());
            QString art, bandName;
            // An element the report already has keeps its kind even if the file names another. An
            // unknown name without "kind" is skipped here and again in the second loop.
            if (m_r.findElement(it.key()) || !string(o, "kind", art, it.key()))
                continue;
            const auto k = kindFromName(art);
            if (!k)
                fail(it.key(), TvxText{"pf_165", QStringLiteral("\"kind\": unbekannt: %1"), {art}});
            if (!string(o, "band", bandName, it.key()) || !m_r.findBand(bandName))
                fail(it.key(),
                     TvxText{"pf_166", QStringLiteral("ein neues Element braucht ein bekanntes Band")});
            // findItem covers regions as well, so a new element may not take a region's name.
            if (m_r.findItem(it.key()))
                fail(it.key(), TvxText{"pf_167", QStringLiteral("der Name ist schon vergeben")});
            m_neu.insert(it.key());
            // Only the apply pass creates elements. The checking pass records the name in m_neu so
            // that anchor and the second loop accept it.
            if (m_apply)
                m_r.findBand(bandName)->addElement(it.key(), *k, {});
        }
        for (auto it = elements.begin(); it != elements.end(); ++it) {
            const QJsonObject o = entry(it.value(), it.key());
            if (Element *e = m_r.findElement(it.key())) {
                element(*e, o);
            } else if (m_neu.contains(it.key())) {
                // During checking the new element does not exist yet, so its attributes are
                // checked on a local Element that is then dropped. In the apply pass, findElement
                // finds the real one.
                Element probe;
                probe.name = it.key();
                element(probe, o);
            }
        }
        // Each entry must be a string and is passed by key to setLayoutText.
        const QJsonObject texts = section("texts");
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (!it.value().isString())
                fail(QStringLiteral("texts.") + it.key(),
                     TvxText{"pf_168", QStringLiteral("muss ein Text sein")});
            if (m_apply)
                m_r.setLayoutText(it.key(), it.value().toString());
        }
    }

private:
    Report &m_r;
    QString m_origin;
    bool m_apply;
    // mutable because all reading methods are const; each Reader fills its own set.
    mutable QSet<QString> m_neu; // elements the file adds
};

// Tests right, then center, then justify. A value with none of these flags, AlignLeft included,
// writes "left".
QString alignmentName(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignJustify)
        return QStringLiteral("justify");
    return QStringLiteral("left");
}

QString kindName(ElementKind k)
{
    switch (k) {
    case ElementKind::Label:
        return QStringLiteral("label");
    case ElementKind::DataText:
        return QStringLiteral("dataText");
    case ElementKind::Variable:
        return QStringLiteral("variable");
    case ElementKind::Sum:
        return QStringLiteral("sum");
    case ElementKind::SystemVar:
        return QStringLiteral("systemVar");
    case ElementKind::Memo:
        return QStringLiteral("memo");
    case ElementKind::RichText:
        return QStringLiteral("richText");
    case ElementKind::Picture:
        return QStringLiteral("picture");
    case ElementKind::Rect:
        return QStringLiteral("rect");
    case ElementKind::RoundRect:
        return QStringLiteral("roundRect");
    case ElementKind::Line:
        return QStringLiteral("line");
    case ElementKind::DoubleLine:
        return QStringLiteral("doubleLine");
    case ElementKind::QrCode:
        return QStringLiteral("qrCode");
    }
    return {};
}

// Finds the kind by comparing each listed kind's kindName with n. Matching is case-sensitive, and
// an unknown name gives nullopt.
std::optional<ElementKind> kindFromName(const QString &n)
{
    for (ElementKind k :
         {ElementKind::Label, ElementKind::DataText, ElementKind::Variable, ElementKind::Sum,
          ElementKind::SystemVar, ElementKind::Memo, ElementKind::RichText, ElementKind::Picture,
          ElementKind::Rect, ElementKind::RoundRect, ElementKind::Line, ElementKind::DoubleLine})
        if (kindName(k) == n)
            return k;
    return std::nullopt;
}

// An invalid colour becomes an empty string, which Reader::color reads back as an invalid colour.
QString colorName(const QColor &c) { return c.isValid() ? c.name() : QString(); }

double mm(double v) { return std::round(v * 1000.0) / 1000.0; }

} // namespace

// Parses the JSON, checks the format tag, then runs the Reader twice. The first pass throws on any
// bad value before the report changes, and the second applies the values. origin only names the
// source in messages; an empty one shows as "(Text)".
void Report::loadLayoutJson(const QByteArray &json, const QString &origin)
{
    const QString where = origin.isEmpty() ? QStringLiteral("(Text)") : origin;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError)
        throw TvxError("pf_22", QStringLiteral("Berichtslayout %1 ist kein gültiges JSON: %2 (Zeichen %3)"),
                       {where, err.errorString(), QString::number(err.offset)});
    if (!doc.isObject())
        throw TvxError("pf_23", QStringLiteral("Berichtslayout %1 ist kein gültiges JSON-Objekt"), {where});
    const QJsonObject root = doc.object();
    const QJsonValue fmt = root.value(QLatin1String("format"));
    // A missing "format" is accepted. A non-string value reads as empty and fails.
    if (!fmt.isUndefined() && fmt.toString() != QLatin1String(kFormat))
        throw TvxError("pf_24", QStringLiteral("Berichtslayout %1: unbekanntes Format %2"),
                       {where, fmt.toString()});
    Reader(*this, where, false).all(root);
    Reader(*this, where, true).all(root);
}

void Report::loadLayout(const QString &file)
{
    QFile f(file);
    // isFile reports a missing path or a directory separately from a file that exists but cannot
    // be opened.
    if (!QFileInfo(file).isFile())
        throw TvxError("pf_25", QStringLiteral("Berichtslayout nicht gefunden: %1"), {file});
    if (!f.open(QIODevice::ReadOnly))
        throw TvxError("pf_26", QStringLiteral("Berichtslayout nicht lesbar: %1 (%2)"),
                       {file, f.errorString()});
    loadLayoutJson(f.readAll(), file);
}

// Writes the page, then every band with its regions and elements, then the layout texts, as
// indented JSON. Band, region and element geometry goes through mm(), while page values are
// written as they are. Each element carries kind and band, which the reader needs to create an
// element the report lacks.
QByteArray Report::layoutJson() const
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), QLatin1String(kFormat));
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("page"), QJsonObject{{QStringLiteral("paper"), page.paperName},
                                                    {QStringLiteral("width"), page.width},
                                                    {QStringLiteral("height"), page.height},
                                                    {QStringLiteral("marginTop"), page.marginTop},
                                                    {QStringLiteral("marginBottom"), page.marginBottom},
                                                    {QStringLiteral("marginLeft"), page.marginLeft},
                                                    {QStringLiteral("marginRight"), page.marginRight}});
    QJsonObject bands, regions, elements;
    for (const auto &b : m_bands) {
        bands.insert(b->name(), QJsonObject{{QStringLiteral("height"), mm(b->height)},
                                            {QStringLiteral("visible"), b->visible},
                                            {QStringLiteral("dynamicHeight"), b->dynamicHeight},
                                            {QStringLiteral("keepTogether"), b->keepTogether}});
        // Each region is written with its band's name, which the reader requires to match the
        // region's band.
        for (const Region *r : b->regions()) {
            regions.insert(r->name, QJsonObject{{QStringLiteral("band"), b->name()},
                                                {QStringLiteral("left"), mm(r->left)},
                                                {QStringLiteral("top"), mm(r->top)},
                                                {QStringLiteral("width"), mm(r->width)},
                                                {QStringLiteral("height"), mm(r->height)},
                                                {QStringLiteral("visible"), r->visible},
                                                {QStringLiteral("keepTogether"), r->keepTogether},
                                                {QStringLiteral("shiftRelativeTo"),
                                                 r->shiftRelativeTo ? r->shiftRelativeTo->name : QString()}});
        }
        for (const Element *e : b->elements()) {
            QJsonObject o{{QStringLiteral("kind"), kindName(e->kind)},
                          {QStringLiteral("band"), b->name()},
                          {QStringLiteral("region"), e->region() ? e->region()->name : QString()},
                          {QStringLiteral("left"), mm(e->left)},
                          {QStringLiteral("top"), mm(e->top)},
                          {QStringLiteral("width"), mm(e->width)},
                          {QStringLiteral("height"), mm(e->height)},
                          {QStringLiteral("visible"), e->visible},
                          {QStringLiteral("shiftRelativeTo"),
                           e->shiftRelativeTo ? e->shiftRelativeTo->name : QString()}};
            // Which attributes are written depends on the kind. Pictures get mode and centring,
            // shapes get pen, width and fill, and every other kind gets the text attributes.
            switch (e->kind) {
            case ElementKind::Picture:
                o.insert(QStringLiteral("pictureMode"),
                         e->pictureMode == PictureMode::Stretch   ? QStringLiteral("stretch")
                         : e->pictureMode == PictureMode::OwnSize ? QStringLiteral("ownSize")
                                                                  : QStringLiteral("stretchKeepAspect"));
                o.insert(QStringLiteral("center"), e->center);
                break;
            case ElementKind::Rect:
            case ElementKind::RoundRect:
            case ElementKind::Line:
            case ElementKind::DoubleLine:
                o.insert(QStringLiteral("pen"), colorName(e->penColor));
                o.insert(QStringLiteral("penWidth"), e->penWidth);
                o.insert(QStringLiteral("fill"), colorName(e->fillColor));
                if (e->kind == ElementKind::RoundRect)
                    o.insert(QStringLiteral("cornerRadius"), e->cornerRadius);
                if (e->kind == ElementKind::DoubleLine)
                    o.insert(QStringLiteral("lineGap"), e->lineGap);
                break;
            default:
                o.insert(QStringLiteral("font"),
                         QJsonObject{{QStringLiteral("family"), e->font.family()},
                                     {QStringLiteral("size"), e->font.pointSizeF()},
                                     {QStringLiteral("bold"), e->font.bold()},
                                     {QStringLiteral("italic"), e->font.italic()},
                                     {QStringLiteral("underline"), e->font.underline()}});
                o.insert(QStringLiteral("alignment"), alignmentName(e->alignment));
                o.insert(QStringLiteral("color"), colorName(e->color));
                // Text kinds write fill only when it is set; shapes always write it, as empty when
                // unset.
                if (e->fillColor.isValid())
                    o.insert(QStringLiteral("fill"), colorName(e->fillColor));
                o.insert(QStringLiteral("text"), e->text);
                if (!e->field.isEmpty())
                    o.insert(QStringLiteral("field"), e->field);
                if (!e->displayFormat.isEmpty())
                    o.insert(QStringLiteral("format"), e->displayFormat);
                // grows is written only for memo and rich text, and resetGroup only for sums.
                if (e->kind == ElementKind::Memo || e->kind == ElementKind::RichText)
                    o.insert(QStringLiteral("grows"), e->grows);
                if (e->kind == ElementKind::Sum)
                    o.insert(QStringLiteral("resetGroup"), e->resetGroup);
            }
            elements.insert(e->name, o);
        }
    }
    root.insert(QStringLiteral("bands"), bands);
    root.insert(QStringLiteral("regions"), regions);
    root.insert(QStringLiteral("elements"), elements);
    QJsonObject texts;
    for (auto it = m_texts.begin(); it != m_texts.end(); ++it)
        texts.insert(it.key(), it.value());
    root.insert(QStringLiteral("texts"), texts);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves the old layout in place.
void Report::saveLayout(const QString &file) const
{
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(layoutJson()) < 0 || !f.commit())
        throw TvxError("pf_27", QStringLiteral("Berichtslayout nicht schreibbar: %1 (%2)"),
                       {file, f.errorString()});
}

} // namespace rpt
