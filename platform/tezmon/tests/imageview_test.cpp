// The view bases: zoom controller, positions and limits of ImageViewBase, and the panning
// mix-in driven by real touch events.
#include <QGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TezmonTesting.h"
#include "tezmon/DragGesture.h"
#include "tezmon/ImageView.h"
#include "tezmon/PanningViewMixin.h"

namespace {

// A 400 x 300 image in a 200 x 150 view: the base scale is 0.5.
class PannedView : public ImageViewBase, public PanningViewMixin
{
public:
    PannedView()
    {
        resize(200, 150);
        calculateBaseScale();
        setZoomController(zoomController());
        grabGesture(DragGestureRecognizer::registerRecognizer());
        grabGesture(Qt::PinchGesture);
        setGestureDelegate(this);
    }
    QRect imageRect() const override { return QRect(0, 0, 400, 300); }
    void renderImage(QPainter *painter) override { painter->fillRect(imageRect(), Qt::black); }
    void processOffset(const QPoint &offset) override
    {
        steps.append(offset);
        ImageViewBase::processOffset(offset);
    }
    void onEnterAnimationMode() override { events.append("enter"); }
    void onExitFromAnimationMode() override { events.append("exit"); }
    bool dragGesture(GestureReceiver *, QGesture *gesture) override
    {
        processDragGesture(static_cast<DragGesture *>(gesture), factor);
        return true;
    }
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::Gesture)
            return QWidget::event(e);
        auto *ge = static_cast<QGestureEvent *>(e);
        bool taken = gestureEvent(ge);
        if (QGesture *pinch = ge->gesture(Qt::PinchGesture)) {
            processPinchGesture(static_cast<QPinchGesture *>(pinch));
            taken = true;
        }
        return taken;
    }
    void drag(const QList<QPoint> &path)
    {
        QTouchDevice *screen = tezmon::testing::touchScreen();
        QTest::touchEvent(this, screen).press(0, path.first(), this);
        for (int i = 1; i < path.size(); ++i)
            QTest::touchEvent(this, screen).move(0, path.at(i), this);
        QTest::touchEvent(this, screen).release(0, path.last(), this);
    }
    using ImageViewBase::updateDisplayTransform;
    QList<QPoint> steps;
    QStringList events;
    double factor = 1.0;
};

TEST(ZoomControllers, UserZoomsAreBoundedAndAnnouncedOnce)
{
    ZoomController zoom;
    QSignalSpy plain(&zoom, &ZoomController::zoomFactorUpdated);
    QSignalSpy focused(&zoom, &ZoomController::zoomFactorUpdatedWithOffset);
    zoom.configureValues(1.5, 1.0, 3.0, 1.0);
    EXPECT_DOUBLE_EQ(zoom.zoomFactor(), 1.5);
    EXPECT_EQ(plain.size(), 0);

    struct Case {
        double asked, expected;
        bool announced;
        ZoomController::FitMode fit;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {{2.0, 2.0, true, ZoomController::FitNone},  {2.0, 2.0, false, ZoomController::FitNone},
                          {9.0, 3.0, true, ZoomController::FitNone},  {0.2, 1.0, true, ZoomController::FitAll},
                          {nan, 1.0, false, ZoomController::FitAll},
                          {std::numeric_limits<double>::infinity(), 1.0, false, ZoomController::FitAll}};
    for (const Case &c : cases) {
        const double old = zoom.zoomFactor();
        plain.clear();
        zoom.setZoomFactor(c.asked);
        EXPECT_DOUBLE_EQ(zoom.zoomFactor(), c.expected) << c.asked;
        EXPECT_EQ(zoom.fitMode(), c.fit) << c.asked;
        ASSERT_EQ(plain.size(), c.announced ? 1 : 0) << c.asked;
        if (c.announced) {
            EXPECT_EQ(plain[0], (QVariantList{c.expected, old}));
        }
    }
    EXPECT_EQ(focused.size(), 0);

    // A pinch's zoom comes with its focus, as one notice.
    plain.clear();
    zoom.setZoomFactorWithOffset(2.5, QPointF(10, 20));
    EXPECT_EQ(plain.size(), 0);
    ASSERT_EQ(focused.size(), 1);
    EXPECT_EQ(focused[0], (QVariantList{2.5, 1.0, QPointF(10, 20)}));

    // configure announces a change, configureValues does not; resetToFit is fit-all at 1.0.
    zoom.configure(2.0, 1.0, 3.0, 1.0);
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain[0], (QVariantList{2.0, 2.5}));
    zoom.setFitMode(ZoomController::FitHalfWidth);
    zoom.resetToFit();
    EXPECT_EQ(zoom.fitMode(), ZoomController::FitAll);
    EXPECT_DOUBLE_EQ(zoom.zoomFactor(), 1.0);
    EXPECT_EQ(plain.size(), 2);
}

TEST(ImageViewBases, PositionsStayWithinTheShownImage)
{
    PannedView view;
    EXPECT_DOUBLE_EQ(view.baseScale(), 0.5);
    EXPECT_EQ(view.currentImageSize(), QSize(200, 150));
    EXPECT_TRUE(view.isZoomFitAll());
    EXPECT_EQ(view.panLimits(), QRectF(100, 75, 0, 0));
    view.setPosition(QPoint(50, 50));
    EXPECT_EQ(view.getPosition(), QPoint(0, 0));

    QSignalSpy transforms(&view, &ImageViewBase::displayTransformUpdated);
    view.zoomController()->setZoomFactor(2.0);
    EXPECT_EQ(view.currentImageSize(), QSize(400, 300));
    EXPECT_FALSE(view.isZoomFitAll());
    EXPECT_EQ(view.panLimits(), QRectF(100, 75, 200, 150));
    view.setPosition(QPoint(500, -20));
    EXPECT_EQ(view.getPosition(), QPoint(200, 0));
    EXPECT_EQ(view.displayTransform(), QTransform::fromTranslate(-200, 0));
    ASSERT_EQ(transforms.size(), 1);
    // The same position again is no change.
    view.setPosition(QPoint(200, 0));
    view.updateDisplayTransform();
    EXPECT_EQ(transforms.size(), 1);

    const QRectF limits = view.panLimits();
    view.updateCenter(QPointF(limits.left() + limits.width(), limits.top() + limits.height()));
    EXPECT_EQ(view.getPosition(), QPoint(200, 150));
    EXPECT_EQ(view.centerPoint(), QPointF(300, 225));
    EXPECT_EQ(view.relativeCenter(), QPointF(0.75, 0.75));

    // A smaller image sits in the middle whatever the position.
    view.zoomController()->setZoomFactor(0.5);
    view.setPosition(QPoint(0, 0));
    EXPECT_EQ(view.displayTransform(), QTransform::fromTranslate(50, 37.5));

    view.resetCenter();
    EXPECT_EQ(view.storedRelativeCenter(), QPointF(0.5, 0.5));
    view.fitHalfWidth();
    EXPECT_TRUE(view.isZoomFitHalfWidth());
    view.fitWidth();
    EXPECT_TRUE(view.isZoomFitWidth());
}

TEST(PanningViewMixins, ADragPansInStepsBetweenEnterAndExit)
{
    PannedView view;
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.zoomController()->setZoomFactor(2.0);
    view.setPosition(QPoint(100, 100));
    EXPECT_EQ(view.panningState(), PanningViewMixin::Idle);

    view.drag({{150, 120}, {130, 110}, {100, 90}});
    EXPECT_EQ(view.events, (QStringList{"enter", "exit"}));
    QPoint total;
    for (const QPoint &step : view.steps)
        total += step;
    EXPECT_EQ(total, QPoint(-50, -30));
    // The image moved with the finger: the position the other way.
    EXPECT_EQ(view.getPosition(), QPoint(150, 130));
    EXPECT_FALSE(view.animating());

    // Steps are scaled by the factor the view gives.
    view.steps.clear();
    view.factor = 2.0;
    view.drag({{100, 100}, {120, 100}, {140, 100}});
    total = QPoint();
    for (const QPoint &step : view.steps)
        total += step;
    EXPECT_EQ(total, QPoint(80, 0));
    EXPECT_EQ(view.getPosition(), QPoint(70, 130));
}

TEST(PanningViewMixins, TwoFingersApartZoomFromWhereThePinchBegan)
{
    PannedView view;
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.zoomController()->configureValues(1.0, 1.0, 3.0, 1.0);
    QSignalSpy focused(view.zoomController(), &ZoomController::zoomFactorUpdatedWithOffset);
    QSignalSpy complete(view.zoomController(), &ZoomController::pinchComplete);
    QTouchDevice *screen = tezmon::testing::touchScreen();
    QTest::touchEvent(&view, screen).press(0, QPoint(80, 75), &view).press(1, QPoint(120, 75), &view);
    for (int step = 1; step <= 6; ++step)
        QTest::touchEvent(&view, screen)
            .move(0, QPoint(80 - 10 * step, 75), &view)
            .move(1, QPoint(120 + 10 * step, 75), &view);
    QTest::touchEvent(&view, screen).release(0, QPoint(20, 75), &view).release(1, QPoint(180, 75), &view);
    ASSERT_TRUE(tezmon::testing::waitFor([&] { return complete.size() == 1; }, 3000));
    EXPECT_GT(view.zoomController()->zoomFactor(), 1.5);
    EXPECT_LE(view.zoomController()->zoomFactor(), 3.0);
    EXPECT_GE(focused.size(), 1);
    EXPECT_EQ(view.events, (QStringList{"enter", "exit"}));
    EXPECT_EQ(view.panningState(), PanningViewMixin::Idle);
}

} // namespace
