#pragma once
#include <QString>

#include "data/u_bildpfad.h"

// Article pictures in the windows: the program's own picture folder, and how a
// picture is fitted into its box. Where a reference points is the data layer's
// rule (data/u_bildpfad.h).

// The picture folder of the program folder, with a trailing separator.
QString Bilderordner();

class QLabel;
class QSize;

// How a picture of the given natural size is shown in a box of at most
// maxBreite x maxHoehe: at its natural size when it fits, otherwise stretched
// to the largest size of the same proportions (halves round to even).
// gestreckt tells which of the two.
struct TBildmass {
    int breite = 0;
    int hoehe = 0;
    bool gestreckt = false;
};
TBildmass BildEinpassen(int breite, int hoehe, int maxBreite, int maxHoehe);

// Shows the picture the reference resolves to in the box, fitted as above; an
// empty box when it resolves to nothing, cannot be read or the maximum is not
// positive. Reports nothing.
void BildLaden(const QString &referenz, QLabel *box, int maxBreite = 260, int maxHoehe = 160);
