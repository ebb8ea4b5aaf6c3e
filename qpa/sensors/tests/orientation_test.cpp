#include "qtdevice/qhardwareevent.h"

#include <QtCore/QCoreApplication>
#include <QtSensors/QOrientationSensor>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

using Orientation = QOrientationReading::Orientation;

class OrientationSensor
{
public:
    OrientationSensor()
    {
        sensor.setIdentifier("com.pelu.sensors.MMA8652");
        QObject::connect(&sensor, &QSensor::readingChanged, [this] { ++readings; });
    }
    Orientation orientation() const { return sensor.reading()->orientation(); }

    QOrientationSensor sensor;
    int readings = 0;
};

void postHardwareEvent(int kind, int code)
{
    QCoreApplication::postEvent(qApp, new QHardwareEvent(kind, code));
    QCoreApplication::processEvents();
}

void sendHardwareEvent(int kind, int code)
{
    QHardwareEvent event(kind, code);
    QCoreApplication::sendEvent(qApp, &event);
}

// The source starts filtering a while after its first backend starts; offer the code until the
// sensor shows it.
bool waitUntilSeen(const OrientationSensor &s, int code, Orientation expected)
{
    return QTest::qWaitFor(
        [&] {
            sendHardwareEvent(6, code);
            return s.orientation() == expected;
        },
        5000);
}

TEST(PeluOrientationSensor, StartedSensorFollowsHardwareEvents)
{
    OrientationSensor s;
    ASSERT_TRUE(s.sensor.start());
    EXPECT_TRUE(s.sensor.isAlwaysOn());
    EXPECT_TRUE(s.sensor.skipDuplicates());
    EXPECT_TRUE(s.sensor.isFeatureSupported(QSensor::AlwaysOn));
    EXPECT_TRUE(s.sensor.isFeatureSupported(QSensor::SkipDuplicates));
    EXPECT_FALSE(s.sensor.isFeatureSupported(QSensor::Buffering));

    sendHardwareEvent(6, 24); // right after start: not filtering yet
    EXPECT_EQ(s.readings, 0);

    ASSERT_TRUE(waitUntilSeen(s, 24, QOrientationReading::TopUp));
    EXPECT_EQ(s.readings, 1);

    postHardwareEvent(6, 24); // repeat
    EXPECT_EQ(s.readings, 1);
    postHardwareEvent(6, 23);
    EXPECT_EQ(s.orientation(), QOrientationReading::TopDown);
    EXPECT_EQ(s.readings, 2);

    const struct { int kind; int code; } ignored[] = {{5, 24}, {6, 17}, {6, 27}, {6, 28}, {6, 0}};
    for (const auto &e : ignored)
        postHardwareEvent(e.kind, e.code);
    EXPECT_EQ(s.orientation(), QOrientationReading::TopDown);
    EXPECT_EQ(s.readings, 2);

    const struct { int code; Orientation orientation; } codes[] = {
        {25, QOrientationReading::RightUp},
        {26, QOrientationReading::LeftUp},
        {24, QOrientationReading::TopUp},
        {23, QOrientationReading::TopDown},
    };
    for (const auto &c : codes) {
        postHardwareEvent(6, c.code);
        EXPECT_EQ(s.orientation(), c.orientation) << "code " << c.code;
    }
    EXPECT_EQ(s.readings, 6);
}

TEST(PeluOrientationSensor, BackendsShareOneFilterWhileAnyIsStarted)
{
    OrientationSensor first;
    OrientationSensor second;
    ASSERT_TRUE(first.sensor.start());
    ASSERT_TRUE(waitUntilSeen(first, 25, QOrientationReading::RightUp));

    // A second backend joins the running filter at once.
    ASSERT_TRUE(second.sensor.start());
    sendHardwareEvent(6, 26);
    EXPECT_EQ(first.orientation(), QOrientationReading::LeftUp);
    EXPECT_EQ(second.orientation(), QOrientationReading::LeftUp);

    // Stopping one keeps the filter for the other.
    first.sensor.stop();
    sendHardwareEvent(6, 23);
    EXPECT_EQ(second.orientation(), QOrientationReading::TopDown);
    EXPECT_EQ(first.orientation(), QOrientationReading::LeftUp);

    // Stopping both removes it: after a restart, events are unseen until the delay has passed.
    second.sensor.stop();
    ASSERT_TRUE(first.sensor.start());
    const int before = first.readings;
    sendHardwareEvent(6, 24);
    EXPECT_EQ(first.readings, before);
    ASSERT_TRUE(waitUntilSeen(first, 24, QOrientationReading::TopUp));
}

TEST(PeluOrientationSensor, StoppingBeforeTheDelayLeavesNoFilterBehind)
{
    OrientationSensor s;
    ASSERT_TRUE(s.sensor.start());
    s.sensor.stop();
    QTest::qWait(700); // past the delay
    ASSERT_TRUE(s.sensor.start());
    sendHardwareEvent(6, 25);
    EXPECT_EQ(s.readings, 0);
}

} // namespace
