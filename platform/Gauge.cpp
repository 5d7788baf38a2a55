#include "Gauge.h"

#include "SysUtils.h"

#include <QPainter>

TCGauge::TCGauge(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(20, 10);
    // The bar fills every pixel of itself, so an immediate repaint need not
    // draw the window and its frame beneath it first; that is most of what
    // a repaint costs while the adding loops run.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int TCGauge::PercentDone() const
{
    const qint64 range = static_cast<qint64>(maxValue_) - minValue_;
    if (range <= 0)
        return 0;
    return static_cast<int>((static_cast<qint64>(progress_) - minValue_) * 100 / range);
}

void TCGauge::SetMaxValue(int value)
{
    if (value == 0 || value == maxValue_)
        return;
    if (value < minValue_)
        throw Exception(QStringLiteral("Gauge maximum below its minimum"));
    const int before = PercentDone();
    maxValue_ = value;
    if (progress_ > maxValue_)
        progress_ = maxValue_;
    Changed(before);
}

void TCGauge::SetProgress(int value)
{
    const int before = PercentDone();
    progress_ = qBound(minValue_, value, maxValue_);
    Changed(before);
}

void TCGauge::SetShowText(bool show)
{
    if (show == showText_)
        return;
    showText_ = show;
    update();
}

void TCGauge::SetForeColor(const QColor& color)
{
    foreColor_ = color;
    update();
}

void TCGauge::Changed(int oldPercent)
{
    // The callers' loops do not return to the event loop, so a queued
    // update would only show once they are done.
    const int percent = PercentDone();
    if (percent == oldPercent || !isVisible())
        return;
    if (showText_) {
        repaint();
        return;
    }
    // The bar alone moves every few files of a scan, far more often than a
    // screen shows a new picture: within a frame's time of the last
    // immediate repaint the change waits for the next one (or for the event
    // loop), which paints whatever is due.
    if (barPainted_.isValid() && !barPainted_.hasExpired(BarRepaintMs)) {
        update();
        return;
    }
    barPainted_.start();
    // Without the text, only the bar between its old end and its new one
    // changes: repainting that strip alone spares filling the rest again, a
    // few thousand times over during a scan. Whatever else is waiting to be
    // painted (a colour or text setting changed, the gauge shown again) is
    // painted with it, as every immediate repaint paints all that is due.
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const int from = inner.width() * qMin(oldPercent, percent) / 100;
    const int to = inner.width() * qMax(oldPercent, percent) / 100;
    repaint(QRect(inner.left() + from, inner.top(), qMax(to - from, 1), inner.height()));
}

void TCGauge::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    // The one-pixel frame as four filled strips: the same pixels as an
    // outlined rectangle, at a small part of its cost, which counts when
    // the adding loops repaint the bar a few thousand times.
    const QColor frame = palette().color(QPalette::Dark);
    const QRect all = rect();
    painter.fillRect(QRect(all.left(), all.top(), all.width(), 1), frame);
    painter.fillRect(QRect(all.left(), all.bottom(), all.width(), 1), frame);
    painter.fillRect(QRect(all.left(), all.top() + 1, 1, all.height() - 2), frame);
    painter.fillRect(QRect(all.right(), all.top() + 1, 1, all.height() - 2), frame);
    painter.fillRect(inner, palette().base());
    const int percent = PercentDone();
    const int filled = inner.width() * percent / 100;
    painter.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), foreColor_);
    if (!showText_)
        return;
    // The text reads in both halves: background colour over the bar,
    // the bar's colour over the rest.
    const QString text = QString::number(percent) + QLatin1Char('%');
    painter.setPen(foreColor_);
    painter.drawText(inner, Qt::AlignCenter, text);
    painter.setClipRect(QRect(inner.left(), inner.top(), filled, inner.height()));
    painter.setPen(palette().color(QPalette::Base));
    painter.drawText(inner, Qt::AlignCenter, text);
}
