// The sample gauge control of the class library (TCGauge): a horizontal bar
// from MinValue (always 0 here) to MaxValue, with the whole-number
// percentage drawn over it on request.
//
// The adding loops run without processing messages, so the gauge does not
// wait for the event loop: it repaints itself at once whenever its
// whole-number percentage changes. Without the text (the bar of a folder
// scan, which moves every few files) it does so at most once per BarRepaintMs;
// a change within that time is painted with the next repaint, or by the
// event loop.
#ifndef QUILLIN_GAUGE_H
#define QUILLIN_GAUGE_H

#include <QColor>
#include <QElapsedTimer>
#include <QWidget>

class TCGauge : public QWidget {
    Q_OBJECT
public:
    explicit TCGauge(QWidget* parent = nullptr);

    int MinValue() const { return minValue_; }
    int MaxValue() const { return maxValue_; }
    // 0 is ignored (the previous maximum stays); below MinValue throws an
    // Exception; below Progress pulls Progress down to it.
    void SetMaxValue(int value);

    int Progress() const { return progress_; }
    // Clamped into MinValue .. MaxValue.
    void SetProgress(int value);

    bool ShowText() const { return showText_; }
    void SetShowText(bool show);

    QColor ForeColor() const { return foreColor_; }
    void SetForeColor(const QColor& color);

    // The whole-number percentage of Progress between MinValue and MaxValue.
    int PercentDone() const;

    QSize sizeHint() const override { return QSize(169, 20); }

    // About one frame of a screen.
    static constexpr int BarRepaintMs = 16;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Changed(int oldPercent);

    int minValue_ = 0;
    int maxValue_ = 100;
    int progress_ = 0;
    bool showText_ = true;
    QColor foreColor_ = Qt::black;
    QElapsedTimer barPainted_;  // since the bar alone was last repainted at once
};

#endif
