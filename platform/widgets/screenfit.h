#pragma once
// Keeps windows inside the usable part of the screen (QScreen::availableGeometry:
// without task bars and docks), whatever the screen size, scaling or a screen
// that has changed since a position was saved.
#include <QMargins>
#include <QRect>

class QObject;
class QWidget;

namespace ScreenFit {

// The available area of the screen a window is on (by its centre), else of
// the primary screen.
QRect availableArea(const QWidget *window);

// The window frame's margins: the real ones once the window manager has drawn
// it, an estimate of a title bar and border before that (none on platforms
// without decorations).
QMargins frameMargins(const QWidget *window);

// Shrinks the window so that its frame fits the available area (never below
// its minimum size) and moves the frame inside the area.
void fit(QWidget *window);

// Centres the window on the anchor window (or on the available area when
// there is none or it is hidden), then fits it.
void centreOn(QWidget *window, const QWidget *anchor);

// Keeps a panel of a designed width at that width, or wider while its
// contents cannot show whole in it (a longer caption in another language).
void widthAtLeast(QWidget *panel, int width);

// From now on every window of the application is fitted whenever it is shown;
// a window shown for the first time without a position of its own is centred
// on its parent window or, for a window without a parent, on the main window.
// The filter lives as long as the main window.
void install(QWidget *mainWindow);

} // namespace ScreenFit
