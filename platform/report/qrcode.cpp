#include "platform/report/measure.h"

#include "platform/core/errors.h"

#include <QHash>

#include <qrencode.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rpt::detail {

namespace {

// Versions 7 to 13, 21, 23, 25 ... have an alignment pattern in the very centre
// of the symbol; a mark drawn there hides it, and readers that rely on it (zbar
// among them) then fail although the error correction could cope.
bool centreHasAlignment(int version)
{
    if (version < 7)
        return false;
    const int n = version * 4 + 17;
    const int centre = n / 2;
    // positions of the alignment patterns of this version (ISO/IEC 18004 Annex E)
    const int count = version / 7 + 2;
    const int last = n - 7;
    const int parts = 2 * (count - 1);
    const int step = version == 32 ? 26 : (n - 13 + parts - 1) / parts * 2;
    for (int i = 0; i < count; ++i) {
        const int pos = i == 0 ? 6 : last - (count - 1 - i) * step;
        if (pos == centre)
            return true;
    }
    return false;
}

} // namespace

QrSymbol qrSymbol(const QString &text, bool keepCentreFree)
{
    // both passes and every device draw the same symbol: encode each text once
    static QHash<QString, QrSymbol> cache;
    const QString key = (keepCentreFree ? QStringLiteral("1") : QStringLiteral("0")) + text;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QByteArray utf8 = text.toUtf8();
    // byte mode throughout: a reader must get the bytes back exactly, and the
    // payment standards ask for level M
    QRcode *code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M);
    for (int v = code ? code->version : 40;
         keepCentreFree && code && centreHasAlignment(code->version) && v < 40;) {
        v = std::max(v + 1, 14);
        QRcode_free(code);
        code = QRcode_encodeString8bit(utf8.constData(), v, QR_ECLEVEL_M);
    }
    if (!code)
        throw TvxError("pf_43", QStringLiteral("QR-Code nicht erzeugbar (%1 Bytes): %2"),
                       {QString::number(utf8.size()), QString::fromLocal8Bit(std::strerror(errno))});
    QrSymbol s;
    s.modules = code->width;
    // dark modules as rectangles: horizontal runs, a run repeated in the next row
    // grows downwards; few rectangles make a small PDF and a quick paint
    QHash<quint32, qsizetype> offen; // (x, length) of the previous row -> rectangle
    for (int y = 0; y < code->width; ++y) {
        QHash<quint32, qsizetype> jetzt;
        int x = 0;
        while (x < code->width) {
            if (!(code->data[y * code->width + x] & 1)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < code->width && (code->data[y * code->width + end] & 1))
                ++end;
            const quint32 lauf = quint32(x) << 16 | quint32(end - x);
            const auto oben = offen.constFind(lauf);
            if (oben != offen.constEnd()) {
                s.rects[*oben].setHeight(s.rects[*oben].height() + 1);
                jetzt.insert(lauf, *oben);
            } else {
                s.rects.append(QRectF(x, y, end - x, 1));
                jetzt.insert(lauf, s.rects.size() - 1);
            }
            x = end;
        }
        offen = std::move(jetzt);
    }
    QRcode_free(code);
    if (cache.size() >= 64)
        cache.clear();
    cache.insert(key, s);
    return s;
}

} // namespace rpt::detail
