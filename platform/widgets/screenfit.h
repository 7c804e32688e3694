#pragma once
// Keeps windows inside the usable part of the screen (QScreen::availableGeometry:
// without task bars and docks), whatever the screen size, scaling or a screen
// that has changed since a position was saved.
#include <QMargins>
#include <QRect>
#include <QSize>

class QObject;
class QScrollArea;
class QWidget;

namespace ScreenFit {

// The available area of the screen a window is on (by its centre), else of
// the primary screen.
QRect availableArea(const QWidget *window);

// The window frame's margins: the real ones once the window manager has drawn
// it, an estimate of a title bar and border before that (none on platforms
// without decorations).
QMargins frameMargins(const QWidget *window);

// The largest size of a window whose frame fits the available area.
QSize room(const QWidget *window);

// Shrinks the window so that its frame fits the available area (never below
// its minimum size) and moves the frame inside the area.
void fit(QWidget *window);

// Centres the window on the anchor window (or on the available area when
// there is none or it is hidden), then fits it.
void centreOn(QWidget *window, const QWidget *anchor);

// Keeps a panel of a designed width at that width, or wider while its
// contents cannot show whole in it (a longer caption in another language).
void widthAtLeast(QWidget *panel, int width);

// A scroll area holding a window's content that scrolls only where the screen
// is smaller than the content's least size (a laptop at 125 %): the window's
// least size is the content's (at least `least`, the designed one), never
// more than the screen's usable area, so elsewhere nothing scrolls and the
// window looks as without it. The content is never squeezed below its
// layout's least size.
QScrollArea *scrollingContent(QWidget *content, QWidget *parent, QSize least = {});

// From now on every window of the application is fitted whenever it is shown;
// a window shown for the first time without a position of its own is centred
// on its parent window or, for a window without a parent, on the main window.
// The filter lives as long as the main window.
void install(QWidget *mainWindow);

} // namespace ScreenFit
