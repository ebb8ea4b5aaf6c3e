// plugin-host's input: the mouse arrives as touch, and with Shift held as the pen.
#include <QTest>

#include <gtest/gtest.h>

#include "PluginHost.h"
#include "TezmonTesting.h"
#include "tezmon/SketchNote.h"

namespace {

TEST(PluginHostInput, MouseBecomesTouchAndShiftMakesItThePen)
{
    PluginHost host;
    QString error;
    ASSERT_TRUE(host.load(SCRIBBLE_PLUGIN_PATH, &error)) << error.toStdString();
    QWidget *view = host.open(QString(), QSize(600, 800));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    auto *note = view->findChild<SketchNote *>();
    ASSERT_NE(note, nullptr);

    // A finger (no modifier) does not draw on the sketch pad.
    QTest::mousePress(note, Qt::LeftButton, Qt::NoModifier, {50, 50});
    QTest::mouseMove(note, {120, 90});
    QTest::mouseRelease(note, Qt::LeftButton, Qt::NoModifier, {120, 90});
    EXPECT_EQ(note->strokeCount(), 0);

    // The pen does.
    QTest::mousePress(note, Qt::LeftButton, PluginHost::kPenModifier, {50, 50});
    QTest::mouseMove(note, {120, 90});
    QTest::mouseRelease(note, Qt::LeftButton, PluginHost::kPenModifier, {120, 90});
    EXPECT_EQ(note->strokeCount(), 1);
    tezmon::testing::closeAllDialogs();
}

} // namespace
