// The gauge: its range rules and that it repaints without the event loop.
#include "Gauge.h"

#include "SysUtils.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(GaugeTest, RangeAndProgressRules)
{
    TCGauge gauge;
    EXPECT_EQ(gauge.MinValue(), 0);
    gauge.SetMaxValue(50);
    gauge.SetProgress(80);
    EXPECT_EQ(gauge.Progress(), 50);  // clamped to the maximum
    gauge.SetProgress(-3);
    EXPECT_EQ(gauge.Progress(), 0);

    gauge.SetProgress(40);
    gauge.SetMaxValue(0);  // ignored: the maximum stays
    EXPECT_EQ(gauge.MaxValue(), 50);
    EXPECT_EQ(gauge.Progress(), 40);
    EXPECT_EQ(gauge.PercentDone(), 80);

    gauge.SetMaxValue(30);  // below Progress: Progress follows
    EXPECT_EQ(gauge.Progress(), 30);
    EXPECT_EQ(gauge.PercentDone(), 100);
    EXPECT_THROW(gauge.SetMaxValue(-1), Exception);
    EXPECT_EQ(gauge.MaxValue(), 30);

    gauge.SetMaxValue(300);
    gauge.SetProgress(299);
    EXPECT_EQ(gauge.PercentDone(), 99);  // whole numbers, rounded down
    gauge.SetMaxValue(2000000000);
    gauge.SetProgress(1999999999);
    EXPECT_EQ(gauge.PercentDone(), 99);  // no overflow on a large range
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(GaugeTest, RepaintsAtOnceWhenItsPercentageChanges)
{
    TCGauge gauge;
    gauge.resize(169, 20);
    gauge.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gauge));
    gauge.SetMaxValue(1000);
    PaintCounter counter;
    gauge.installEventFilter(&counter);

    // No event processing from here on, as in the adding loops.
    gauge.SetProgress(5);  // still 0 %
    EXPECT_EQ(counter.paints, 0);
    gauge.SetProgress(10);  // 1 %
    EXPECT_EQ(counter.paints, 1);
    gauge.SetProgress(19);  // still 1 %
    EXPECT_EQ(counter.paints, 1);
    gauge.SetMaxValue(20);  // the same progress is now 95 %
    EXPECT_EQ(counter.paints, 2);
    gauge.SetProgress(0);
    EXPECT_EQ(counter.paints, 3);
}

// Without the text a change repaints only the strip the bar's end crossed;
// what the window shows must still be what a whole repaint draws, after the
// bar grows, wraps round, and after the text and colour change.
TEST(GaugeTest, StripRepaintsShowWhatAWholeRepaintDraws)
{
    TCGauge gauge;
    gauge.resize(169, 20);
    gauge.SetForeColor(Qt::blue);
    gauge.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gauge));
    gauge.SetMaxValue(300);
    gauge.SetShowText(false);
    gauge.repaint();
    const auto shown = [&gauge] {
        QPaintDevice* device = gauge.backingStore()->paintDevice();
        EXPECT_EQ(device->devType(), int(QInternal::Image));
        return static_cast<QImage*>(device)->copy(QRect(QPoint(0, 0), gauge.size() * gauge.devicePixelRatio()));
    };
    const auto drawn = [&gauge] { return gauge.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // Each change a frame's time after the last, without event processing.
    const auto later = [] { QTest::qSleep(TCGauge::BarRepaintMs + 4); };
    for (int progress : {1, 3, 7, 150, 151, 299, 0, 2, 298, 300}) {
        SCOPED_TRACE(progress);
        later();
        gauge.SetProgress(progress);
        EXPECT_EQ(shown().convertToFormat(QImage::Format_RGB32), drawn());
    }
    gauge.SetShowText(true);  // the text comes back with the next change
    gauge.SetProgress(270);
    EXPECT_EQ(shown().convertToFormat(QImage::Format_RGB32), drawn());
    gauge.SetShowText(false);  // and the text drawn last goes with it
    later();
    gauge.SetProgress(285);
    EXPECT_EQ(shown().convertToFormat(QImage::Format_RGB32), drawn());
    gauge.SetForeColor(Qt::red);
    later();
    gauge.SetProgress(250);
    EXPECT_EQ(shown().convertToFormat(QImage::Format_RGB32), drawn());
}

// The bar alone repaints at once at most once a frame: a change soon after
// waits, and is shown by the event loop or by the next repaint at once.
TEST(GaugeTest, BarAloneRepaintsAtOnceAtMostOnceAFrame)
{
    TCGauge gauge;
    gauge.resize(169, 20);
    gauge.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gauge));
    gauge.SetMaxValue(300);
    gauge.SetShowText(false);
    QCoreApplication::processEvents();
    PaintCounter counter;
    gauge.installEventFilter(&counter);
    const auto barEnd = [&gauge] {
        // The bar's end: the last column of the bar's colour on the middle row.
        const QImage shown = static_cast<QImage*>(gauge.backingStore()->paintDevice())->copy(gauge.rect());
        int end = 0;
        for (int x = 1; x < shown.width() - 1; ++x) {
            if (shown.pixelColor(x, 10) == gauge.ForeColor())
                end = x;
        }
        return end;
    };

    QElapsedTimer since;
    since.start();
    gauge.SetProgress(3);  // 1 %: painted at once
    EXPECT_EQ(counter.paints, 1);
    const int first = barEnd();
    gauge.SetProgress(150);  // 50 %, at once after: waits
    if (since.elapsed() >= TCGauge::BarRepaintMs)
        GTEST_SKIP() << "the machine took longer than a frame between two calls";
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(barEnd(), first);
    QTest::qWait(TCGauge::BarRepaintMs + 10);  // the event loop shows it
    EXPECT_EQ(counter.paints, 2);
    EXPECT_GT(barEnd(), first);
    const int half = barEnd();
    gauge.SetProgress(270);  // a frame later: painted at once again
    EXPECT_EQ(counter.paints, 3);
    EXPECT_GT(barEnd(), half);
}

}  // namespace
