#include "Screen.h"

#include <QApplication>
#include <QCursor>
#include <QRegion>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

Qt::CursorShape ShapeOf(TCursor cursor)
{
    return cursor == crHourGlass ? Qt::WaitCursor : Qt::ArrowCursor;
}

TScreen theScreen;

}  // namespace

TScreen* const Screen = &theScreen;

void TScreen::SetCursor(TCursor cursor)
{
    if (cursor == cursor_)
        return;
    // One override at most, so that saving and restoring in any nesting
    // never leaves a stale cursor on Qt's override stack.
    if (cursor_ != crDefault)
        QApplication::restoreOverrideCursor();
    if (cursor != crDefault)
        QApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
    cursor_ = cursor;
}

// ---------------------------------------------------------------- window rectangles

namespace {

// Rectangles in 64-bit numbers: a stored corner plus a stored size may pass
// what an int holds.
struct Box {
    qint64 left, top, width, height;
    qint64 Right() const { return left + width; }  // one past the last column
    qint64 Bottom() const { return top + height; }
};

Box BoxOf(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

qint64 OverlapArea(const Box& a, const Box& b)
{
    const qint64 w = std::min(a.Right(), b.Right()) - std::max(a.left, b.left);
    const qint64 h = std::min(a.Bottom(), b.Bottom()) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Whether the screens together cover all of `strip`.
bool Covered(const Box& strip, const QList<QRect>& available)
{
    // Beyond what QRegion holds no screen lies anyway.
    constexpr qint64 Far = qint64(1) << 24;
    if (strip.width <= 0 || strip.height <= 0 || strip.left < -Far || strip.top < -Far || strip.Right() > Far ||
        strip.Bottom() > Far)
        return false;
    QRegion rest(QRect(int(strip.left), int(strip.top), int(strip.width), int(strip.height)));
    for (const QRect& screen : available)
        rest -= screen;
    return rest.isEmpty();
}

// `value` moved the least way into [low, high]; `low` when the range is empty.
qint64 Into(qint64 value, qint64 low, qint64 high)
{
    return high < low ? low : std::clamp(value, low, high);
}

}  // namespace

QRect FitWindowOnScreens(QPoint framePos, QSize clientSize, QMargins frame, QSize minimum, int titleHeight,
                         const QList<QRect>& available)
{
    if (available.isEmpty())
        return QRect(framePos, clientSize);
    const qint64 extraW = frame.left() + frame.right();
    const qint64 extraH = frame.top() + frame.bottom();
    const Box stored{framePos.x(), framePos.y(), std::max<qint64>(clientSize.width(), 0) + extraW,
                     std::max<qint64>(clientSize.height(), 0) + extraH};

    // The screen it stood mostly on; the primary one when none.
    Box screen = BoxOf(available.first());
    qint64 best = 0;
    for (const QRect& r : available) {
        const qint64 area = OverlapArea(stored, BoxOf(r));
        if (area > best) {
            best = area;
            screen = BoxOf(r);
        }
    }

    // The frame fits the screen; the minimum size wins over a smaller screen.
    const qint64 width = std::max<qint64>(std::min<qint64>(clientSize.width(), screen.width - extraW), minimum.width());
    const qint64 height =
        std::max<qint64>(std::min<qint64>(clientSize.height(), screen.height - extraH), minimum.height());
    Box placed{stored.left, stored.top, width + extraW, height + extraH};

    const Box titleBar{placed.left, placed.top, placed.width, std::max(titleHeight, frame.top())};
    if (!Covered(titleBar, available)) {
        placed.left = Into(placed.left, screen.left, screen.Right() - placed.width);
        placed.top = Into(placed.top, screen.top, screen.Bottom() - placed.height);
    }
    return QRect(int(placed.left), int(placed.top), int(width), int(height));
}

QRect FitWindowOnScreen(QPoint framePos, QSize clientSize, QMargins frame, QSize minimum)
{
    QList<QRect> available;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        available << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            available << screen->availableGeometry();
    }
    const int titleHeight = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return FitWindowOnScreens(framePos, clientSize, frame, minimum, titleHeight, available);
}
