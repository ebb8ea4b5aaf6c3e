// The stand-in's own pieces: taps from touch, the main window stack, the sketch note.
#include <QFile>
#include <QGestureEvent>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "TezmonTesting.h"
#include "tezmon/Content.h"
#include "tezmon/Device.h"
#include "tezmon/DragGesture.h"
#include "tezmon/GestureDelegate.h"
#include "tezmon/GestureReceiver.h"
#include "tezmon/IOUtil.h"
#include "tezmon/MainWindowController.h"
#include "tezmon/QObjectUtil.h"
#include "tezmon/SketchNote.h"
#include "tezmon/TapGesture.h"
#include "tezmon/TapGestureRecognizer.h"

namespace {

class TapTarget : public QWidget, public GestureReceiver, public GestureDelegate
{
public:
    TapTarget()
    {
        grabGesture(TapGestureRecognizer::_gestureType);
        setGestureDelegate(this);
        resize(300, 300);
    }
    bool tapGesture(GestureReceiver *, QGesture *gesture) override
    {
        if (gesture->state() == Qt::GestureFinished)
            taps.append(static_cast<TapGesture *>(gesture)->position());
        return true;
    }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Gesture)
            return gestureEvent(static_cast<QGestureEvent *>(event));
        return QWidget::event(event);
    }
    QList<QPoint> taps;
};

TEST(TapGestures, ATouchThatStaysIsATapAtItsGlobalPosition)
{
    TapTarget target;
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    tezmon::testing::tap(&target, {40, 50});
    ASSERT_EQ(target.taps.size(), 1);
    EXPECT_EQ(target.taps.first(), target.mapToGlobal(QPoint(40, 50)));

    // A touch that travels is no tap.
    QTest::touchEvent(&target, tezmon::testing::touchScreen()).press(0, {40, 50}, &target);
    QTest::touchEvent(&target, tezmon::testing::touchScreen()).move(0, {140, 150}, &target);
    QTest::touchEvent(&target, tezmon::testing::touchScreen()).release(0, {140, 150}, &target);
    EXPECT_EQ(target.taps.size(), 1);
}

class DragTarget : public QWidget, public GestureReceiver, public GestureDelegate
{
public:
    DragTarget()
    {
        grabGesture(DragGestureRecognizer::registerRecognizer());
        setGestureDelegate(this);
        resize(300, 300);
    }
    bool dragGesture(GestureReceiver *, QGesture *gesture) override
    {
        states.append(gesture->state());
        steps.append(static_cast<DragGesture *>(gesture)->offset());
        return true;
    }
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Gesture)
            return gestureEvent(static_cast<QGestureEvent *>(event));
        return QWidget::event(event);
    }
    void touch(const QList<QPoint> &path)
    {
        QTouchDevice *screen = tezmon::testing::touchScreen();
        QTest::touchEvent(this, screen).press(0, path.first(), this);
        for (int i = 1; i < path.size(); ++i)
            QTest::touchEvent(this, screen).move(0, path.at(i), this);
        QTest::touchEvent(this, screen).release(0, path.last(), this);
    }
    QList<Qt::GestureState> states;
    QList<QPoint> steps;
};

TEST(DragGestures, AOneFingerMoveBeyondATapIsADragInSteps)
{
    DragTarget target;
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));

    // Within a tap's tolerance nothing is dragged.
    target.touch({{100, 100}, {105, 108}, {108, 110}});
    EXPECT_TRUE(target.states.isEmpty());

    target.touch({{100, 100}, {110, 115}, {130, 140}, {160, 150}, {160, 150}});
    ASSERT_EQ(target.states.size(), 4); // the last move stays put: no step
    EXPECT_EQ(target.states.first(), Qt::GestureStarted);
    EXPECT_EQ(target.states.at(1), Qt::GestureUpdated);
    EXPECT_EQ(target.states.last(), Qt::GestureFinished);
    // The first step counts from where the finger went down; together they are the whole way.
    EXPECT_EQ(target.steps.first(), QPoint(10, 15));
    QPoint total;
    for (const QPoint &step : target.steps)
        total += step;
    EXPECT_EQ(total, QPoint(60, 50));

    // The next drag starts afresh.
    target.states.clear();
    target.steps.clear();
    target.touch({{200, 200}, {170, 200}, {150, 190}});
    ASSERT_EQ(target.states.size(), 3);
    EXPECT_EQ(target.steps.first(), QPoint(-30, 0));
    EXPECT_EQ(target.states.last(), Qt::GestureFinished);

    // A second finger makes it no drag.
    target.states.clear();
    QTouchDevice *screen = tezmon::testing::touchScreen();
    QTest::touchEvent(&target, screen).press(0, {50, 50}, &target).press(1, {150, 50}, &target);
    QTest::touchEvent(&target, screen).move(0, {50, 150}, &target).move(1, {150, 150}, &target);
    QTest::touchEvent(&target, screen).release(0, {50, 150}, &target).release(1, {150, 150}, &target);
    EXPECT_TRUE(target.states.isEmpty());
}

TEST(MainWindow, PushPopAndClear)
{
    MainWindowController *windows = MainWindowController::sharedInstance();
    QPointer<QWidget> first = new QWidget;
    QPointer<QWidget> second = new QWidget;
    AbstractController *firstController = windows->push(first);
    AbstractController *secondController = windows->push(second);
    EXPECT_EQ(QObjectUtil::findNonQObjectChild<AbstractController *>(second), secondController);
    EXPECT_EQ(windows->viewCount(), 2);
    EXPECT_EQ(windows->currentView(), second);

    windows->pop(secondController);
    EXPECT_EQ(windows->viewCount(), 1);
    EXPECT_EQ(windows->currentView(), first);
    windows->pop(nullptr);
    EXPECT_EQ(windows->viewCount(), 1);

    windows->push(second = new QWidget);
    windows->clear(firstController, false);
    EXPECT_EQ(windows->currentView(), first);
    windows->clear(nullptr, false);
    EXPECT_EQ(windows->viewCount(), 0);
    ASSERT_TRUE(tezmon::testing::waitFor([&] { return first.isNull() && second.isNull(); }));
}

TEST(SketchNoteTest, UndoRedoEraseAndSvgRoundTrip)
{
    SketchNote note;
    note.resize(400, 300);
    QSignalSpy ended(&note, &SketchNote::endSketching);
    note.addStroke({{10, 10}, {100, 100}});
    note.addStroke({{200, 20}, {300, 40}});
    ASSERT_EQ(note.strokeCount(), 2);
    note.undo();
    EXPECT_EQ(note.strokeCount(), 1);
    note.redo();
    EXPECT_EQ(note.strokeCount(), 2);

    QTemporaryDir dir;
    const QString path = dir.path() + "/n.svg";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(note.toSvg(QRect()));
    }
    QSvgRenderer renderer(path);
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 400, 300));

    SketchNote reopened;
    reopened.resize(400, 300);
    ASSERT_TRUE(reopened.fromSvg(path, QTransform(), QRect(), QRect()));
    EXPECT_TRUE(reopened.hasLoadedDrawing());
    EXPECT_TRUE(reopened.toSvg(QRect()).contains("<path"));
    EXPECT_FALSE(reopened.fromSvg(dir.path() + "/missing.svg", QTransform(), QRect(), QRect()));
    EXPECT_FALSE(reopened.hasLoadedDrawing());

    // The eraser removes what it touches; its pass is one step of the history.
    QTest::mousePress(&note, Qt::RightButton, {}, {55, 55});
    QTest::mouseRelease(&note, Qt::RightButton, {}, {55, 55});
    EXPECT_EQ(note.strokeCount(), 1);
    EXPECT_EQ(ended.last().at(0).value<SketchNote::SketchType>(), SketchNote::Erased);
    note.undo();
    EXPECT_EQ(note.strokeCount(), 2);
    note.clear();
    EXPECT_EQ(note.strokeCount(), 0);
    EXPECT_FALSE(note.canUndo());
}

TEST(DeviceFiles, ScribbleFolderIsUnderTheDeviceRootAndVolumesGiveFileUrls)
{
    const QString dir = IOUtil::getScribbleDir(Device::getCurrentDevice());
    EXPECT_EQ(dir, tezmon::testing::deviceRoot() + "/mnt/onboard/drawings");
    EXPECT_TRUE(QFileInfo(dir).isDir());

    const QString path = dir + "/text";
    EXPECT_TRUE(IOUtil::stringToFile(path, "-1000"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "-1000");
    EXPECT_FALSE(IOUtil::stringToFile(dir + "/missing/folder/file", "x"));

    Volume local;
    local.setId("/books/a.cbz");
    EXPECT_EQ(local.getFileUrl(), "file:///books/a.cbz");
    Volume url;
    url.setId("file:///books/a.cbz");
    EXPECT_EQ(url.getFileUrl(), "file:///books/a.cbz");
    EXPECT_EQ(QMetaType::type("Volume"), qMetaTypeId<Volume>());
}

} // namespace
