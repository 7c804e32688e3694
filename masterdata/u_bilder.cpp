/*
 * Resolves an article picture reference against the program's picture folder and shows it in a
 * QLabel. BildEinpassen picks the box size: the natural size when the picture fits, otherwise the
 * largest size of the same proportions, and the label then stretches the pixmap to that size.
 * BildLaden resets the label first, so every early return leaves an empty box.
 */
#include "masterdata/u_bilder.h"

#include "services/u_global.h"

#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

#include <cmath>

QString Bilderordner() { return Bilderordner(Programmordner()); }

TBildmass BildEinpassen(int breite, int hoehe, int maxBreite, int maxHoehe)
{
    TBildmass m{breite, hoehe, false};
    // Non-positive sizes come back unchanged with gestreckt false.
    if (breite <= 0 || hoehe <= 0 || maxBreite <= 0 || maxHoehe <= 0)
        return m;
    if (hoehe <= maxHoehe && breite <= maxBreite)
        return m;
    m.gestreckt = true;
    const double r = double(hoehe) / double(breite);
    // std::rint rounds halves to the even neighbour in the default rounding mode
    if (r >= double(maxHoehe) / double(maxBreite)) {
        m.hoehe = maxHoehe;
        m.breite = int(std::rint(m.hoehe / r));
    } else {
        m.breite = maxBreite;
        m.hoehe = int(std::rint(m.breite * r));
    }
    return m;
}

void BildLaden(const QString &referenz, QLabel *box, int maxBreite, int maxHoehe)
{
    if (!box)
        return;
    box->clear();
    box->setScaledContents(false);
    box->setFixedSize(0, 0); // the box sizes itself to what it shows
    const QString datei = BildpfadAufloesen(referenz, Bilderordner());
    if (datei.isEmpty() || maxBreite <= 0 || maxHoehe <= 0)
        return;
    QImageReader leser(datei);
    leser.setDecideFormatFromContent(true);
    const QImage bild = leser.read();
    if (bild.isNull() || bild.width() == 0 || bild.height() == 0)
        return;
    const TBildmass m = BildEinpassen(bild.width(), bild.height(), maxBreite, maxHoehe);
    box->setScaledContents(m.gestreckt);
    box->setFixedSize(m.breite, m.hoehe);
    box->setPixmap(QPixmap::fromImage(bild));
}
