/*
 * Keeps top-level windows inside the usable screen area. availableArea and frameMargins feed room,
 * which gives the largest client size whose frame still fits. fit clamps a window's size to room
 * and then slides its frame into the area, and centreOn places a window over an anchor before
 * handing it to fit. install adds an application-wide filter that calls these on each Show of a
 * top-level Window or Dialog, and re-centres a newly opened window on Resize for a short while.
 * One more filter holds a panel at a width grown to its content, and a scroll area subclass
 * reports a least size capped at room.
 */
#include "platform/widgets/screenfit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace ScreenFit {

QRect availableArea(const QWidget *window)
{
    const QScreen *s = nullptr;
    if (window) {
        // The screen under the frame's centre wins, so a window spanning two screens counts as
        // being on the one holding its middle; off every screen, the widget's own screen is used.
        s = QGuiApplication::screenAt(window->frameGeometry().center());
        if (!s)
            s = window->screen();
    }
    if (!s)
        s = QGuiApplication::primaryScreen();
    // The fixed 1024 by 768 area is used only when there is no screen at all.
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

QMargins frameMargins(const QWidget *window)
{
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    // Each margin is the gap between the client geometry and the frame geometry on that side.
    const QMargins real(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    // Zero margins on a hidden window mean the window manager has not framed it yet; a visible
    // window's margins are taken as they are, even when zero.
    if (!real.isNull() || window->isVisible())
        return real;
    // not decorated yet: a window manager will add a title bar and a border
    const QString platform = QGuiApplication::platformName();
    // Only X11 (xcb) and Wayland get an estimate; elsewhere an unframed hidden window is taken to
    // have no frame.
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")))
        return {};
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    // Worked: a style title bar height of 18 is raised to 24, so the margins are 4, 28, 4, 4.
    return {4, qMax(title, 24) + 4, 4, 4};
}

QSize room(const QWidget *window)
{
    const QRect area = availableArea(window);
    const QMargins m = frameMargins(window);
    // Worked: an area of 1920 by 1040 with margins 4, 28, 4, 4 leaves 1912 by 1008 for the client
    // area.
    return {area.width() - m.left() - m.right(), area.height() - m.top() - m.bottom()};
}

void fit(QWidget *window)
{
    // Maximised and full-screen windows are sized by the window system and left alone.
    if (!window || window->isMaximized() || window->isFullScreen())
        return;
    // the size the layout will give it before it is placed, not after
    if (window->layout())
        window->layout()->activate();
    const QRect area = availableArea(window);
    const QMargins m = frameMargins(window);
    QSize size = window->size();
    // The least size is the larger of the minimum size and its hint, but never above the maximum
    // size.
    const QSize least =
        window->minimumSize().expandedTo(window->minimumSizeHint()).boundedTo(window->maximumSize());
    // Shrinking to room comes first and the least size wins afterwards, so a window whose least
    // size exceeds the room stays larger than the area.
    size = size.boundedTo(room(window)).expandedTo(least);
    if (size != window->size())
        window->resize(size);
    // the frame inside the area; a window larger than the area keeps its top-left corner visible
    QRect frame(window->pos(),
                QSize(size.width() + m.left() + m.right(), size.height() + m.top() + m.bottom()));
    // Right and bottom are pulled in before left and top are pushed out, so a frame larger than
    // the area ends up with its left and top edges on the area's edges.
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    // For a window, pos and move refer to the frame's top-left corner, so the frame rectangle's
    // corner is passed on directly.
    if (frame.topLeft() != window->pos())
        window->move(frame.topLeft());
}

void centreOn(QWidget *window, const QWidget *anchor)
{
    if (!window)
        return;
    if (window->layout())
        window->layout()->activate();
    const QMargins m = frameMargins(window);
    const QSize outer(window->width() + m.left() + m.right(), window->height() + m.top() + m.bottom());
    // An absent or hidden anchor centres the window on the available area instead.
    const QRect around = anchor && anchor->isVisible() ? anchor->frameGeometry() : availableArea(window);
    QRect frame(QPoint(), outer);
    frame.moveCenter(around.center());
    window->move(frame.topLeft());
    // fit afterwards pulls a frame centred over an anchor near a screen edge back inside the area.
    fit(window);
}

namespace {

// Event filter parented to the panel that fixes the panel's width at the designed width or the
// content's least width, whichever is larger.
class Mindestbreite : public QObject {
public:
    Mindestbreite(QWidget *panel, int breite) : QObject(panel), m_panel(panel), m_breite(breite)
    {
        anpassen();
    }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        // Any of these events can change the content's least width, so the width is recomputed on
        // each.
        if (obj == m_panel
            && (ev->type() == QEvent::LayoutRequest || ev->type() == QEvent::Show
                || ev->type() == QEvent::FontChange || ev->type() == QEvent::StyleChange))
            anpassen();
        // The event is always passed on.
        return false;
    }

private:
    void anpassen()
    {
        const int inhalt = m_panel->layout() ? m_panel->layout()->totalMinimumSize().width()
                                             : m_panel->minimumSizeHint().width();
        const int b = qMax(m_breite, inhalt);
        // Only a changed width is applied, so repeated layout requests with unchanged content
        // leave the panel untouched.
        if (m_panel->minimumWidth() != b || m_panel->maximumWidth() != b)
            m_panel->setFixedWidth(b);
    }
    QWidget *m_panel;
    int m_breite;
};

// Application-wide event filter parented to the main window, so it is deleted with it.
class Filter : public QObject {
public:
    explicit Filter(QWidget *main) : QObject(main), m_main(main) {}

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        // Only Show and Resize of widgets are looked at, and every path returns false, so no event
        // is swallowed.
        if ((ev->type() != QEvent::Show && ev->type() != QEvent::Resize) || !obj->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(obj);
        if (!w->isWindow())
            return false;
        if (ev->type() == QEvent::Resize) {
            // a window that grows while it opens (pages filled, panels widened
            // for their captions) stays centred
            if (m_oeffnend.contains(w) && w->isVisible())
                centreOn(w, m_oeffnend.value(w));
            return false;
        }
        const Qt::WindowType type = w->windowType();
        // Tool windows, popups and other window types are left where they are.
        if (type != Qt::Window && type != Qt::Dialog)
            return false;
        // The main window is fitted on every show but never centred.
        if (w == m_main) {
            fit(w);
            return false;
        }
        // a dialog with a parent is placed over it by Qt itself
        const bool placedByQt = qobject_cast<QDialog *>(w) && w->parentWidget();
        // Centring happens once per window: the tvxPlaced property marks a window shown before,
        // WA_Moved one positioned by code, and a parented QDialog is left to Qt.
        if (!w->property("tvxPlaced").toBool() && !w->testAttribute(Qt::WA_Moved) && !placedByQt) {
            // The anchor is the parent's top-level window, or the main window for a window without
            // a parent.
            QWidget *anchor = w->parentWidget() ? w->parentWidget()->window() : m_main.data();
            if (anchor == w)
                anchor = nullptr;
            centreOn(w, anchor);
            // The anchor is remembered so that Resize events during the opening re-centre on the
            // same window.
            m_oeffnend.insert(w, anchor);
            // once more when the window system has it: a move before that may be overtaken
            QTimer::singleShot(0, this, [this, fenster = QPointer<QWidget>(w)] {
                if (fenster && m_oeffnend.contains(fenster) && fenster->isVisible())
                    centreOn(fenster, m_oeffnend.value(fenster));
            });
            // After 500 ms the window counts as opened and later resizes no longer re-centre it;
            // the raw pointer is used only as the hash key.
            QTimer::singleShot(500, this, [this, w] { m_oeffnend.remove(w); });
        } else {
            // Windows shown again, moved by code or placed by Qt are only kept inside the area.
            fit(w);
        }
        w->setProperty("tvxPlaced", true);
        return false;
    }

private:
    QPointer<QWidget> m_main;
    QHash<QWidget *, QPointer<QWidget>> m_oeffnend; // windows opening, and what they centre on
};

} // namespace

// The filter is parented to the panel and lives as long as it.
void widthAtLeast(QWidget *panel, int width) { panel->installEventFilter(new Mindestbreite(panel, width)); }

// Each call installs one more filter on the application.
void install(QWidget *mainWindow) { qApp->installEventFilter(new Filter(mainWindow)); }

namespace {
// Scroll area whose minimum size hint follows its content's least size, capped at the room of its
// window so that the window never needs to outgrow the screen.
class Rahmen : public QScrollArea {
public:
    Rahmen(QWidget *parent, QSize least) : QScrollArea(parent), m_least(least) {}
    QSize minimumSizeHint() const override
    {
        QSize n =
            (widget() ? widget()->minimumSizeHint() : QScrollArea::minimumSizeHint()).expandedTo(m_least);
        const QSize r = room(window());
        // a scroll bar in one direction takes room in the other
        const int balken = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // Worked: content of 800 by 1200 in a room of 1900 by 1000 needs a vertical bar, so with a
        // bar extent of 16 the hint becomes 816 by 1200, then bounded to 816 by 1000.
        if (n.height() > r.height())
            n.rwidth() += balken;
        if (n.width() > r.width())
            n.rheight() += balken;
        return n.boundedTo(r);
    }

protected:
    // the content's least size changes as it is built and translated
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Layout requests from the content make the area announce its new hint, so the window's
        // least size follows.
        if (o == widget() && e->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(o, e);
    }

private:
    QSize m_least;
};
} // namespace

QScrollArea *scrollingContent(QWidget *content, QWidget *parent, QSize least)
{
    auto *rahmen = new Rahmen(parent, least);
    rahmen->setFrameShape(QFrame::NoFrame);
    // A resizable widget is stretched to the viewport and scrolls only once the viewport is
    // smaller than the content's least size.
    rahmen->setWidgetResizable(true);
    rahmen->setWidget(content);
    return rahmen;
}

} // namespace ScreenFit
