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
