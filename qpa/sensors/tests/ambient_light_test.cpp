#include "qtdevice/ambientlightreading.h"
#include "qtdevice/qhardwareevent.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimerEvent>
#include <QtSensors/QAmbientLightSensor>
#include <QtSensors/QSensorBackend>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

const char VisibleFile[] = "/sys/devices/virtual/input/input3/als_vis_data";
const char InfraredFile[] = "/sys/devices/virtual/input/input2/als_ir_data";
const char GainFile[] = "/sys/devices/virtual/input/input3/als_vis_gain";
const char LowFile[] = "/sys/devices/virtual/input/input3/als_threshold_low";
const char HighFile[] = "/sys/devices/virtual/input/input3/als_threshold_high";

// Floors after lowerFloors(): counts are then these plus the wanted visible and infrared values.
constexpr int VisibleFloor = 10;
constexpr int InfraredFloor = 5;

// A light sensor over sysfs files in a temporary root. Ticks are sent as timer events, so no test
// waits for the real sample period.
class LightRig
{
public:
    explicit LightRig(QList<const char *> missing = {})
    {
        for (const char *file : {VisibleFile, InfraredFile, GainFile, LowFile, HighFile}) {
            if (!missing.contains(file))
                write(file, "");
        }
        qputenv("PELU_SYSFS_ROOT", m_root.path().toLocal8Bit());
        m_sensor = std::make_unique<QAmbientLightSensor>();
        m_sensor->setIdentifier("com.pelu.sensors.AmbientLight");
        QObject::connect(m_sensor.get(), &QSensor::readingChanged, [this] { ++readings; });
    }
    ~LightRig()
    {
        m_sensor.reset();
        qunsetenv("PELU_SYSFS_ROOT");
    }

    QAmbientLightSensor &sensor() { return *m_sensor; }
    bool start() { return m_sensor->start(); }
    void stop() { m_sensor->stop(); }

    void write(const char *file, const QByteArray &text)
    {
        const QString path = m_root.path() + QLatin1String(file);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    }
    QByteArray read(const char *file) const
    {
        QFile in(m_root.path() + QLatin1String(file));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

    void setCounts(const QByteArray &visible, const QByteArray &infrared)
    {
        write(VisibleFile, visible + '\n');
        write(InfraredFile, infrared + '\n');
    }
    void tick()
    {
        QTimerEvent event(0);
        QCoreApplication::sendEvent(m_sensor->findChild<QSensorBackend *>(), &event);
    }
    void tick(int visible, int infrared)
    {
        setCounts(QByteArray::number(visible), QByteArray::number(infrared));
        tick();
    }
    // Counts over the floors that lowerFloors() leaves.
    void tickAbove(int visible, int infrared) { tick(VisibleFloor + visible, InfraredFloor + infrared); }
    void cycleAbove(int visible, int infrared)
    {
        for (int i = 0; i < 4; ++i)
            tickAbove(visible, infrared);
    }
    // One evaluation period whose counts only lower both floors (and so read zero: saturated).
    void lowerFloors()
    {
        for (int i = 0; i < 4; ++i)
            tick(VisibleFloor, InfraredFloor);
    }
    void clearThresholds()
    {
        write(LowFile, "");
        write(HighFile, "");
    }

    float level() const
    {
        return qobject_cast<qtdevice::AmbientLightReading *>(m_sensor->reading())->level();
    }

    int readings = 0;

private:
    QTemporaryDir m_root;
    std::unique_ptr<QAmbientLightSensor> m_sensor;
};

// What the backend has published: the readings so far, the level and the threshold files.
void expectPublished(const LightRig &rig, int readings, float level, const QByteArray &low,
                     const QByteArray &high)
{
    EXPECT_EQ(rig.readings, readings);
    EXPECT_EQ(rig.level(), level);
    EXPECT_EQ(rig.read(LowFile), low);
    EXPECT_EQ(rig.read(HighFile), high);
}

void sendHardwareEvent(int kind, const QVariant &value)
{
    QHardwareEvent event(kind, value);
    QCoreApplication::sendEvent(qApp, &event);
}

TEST(PeluAmbientLightSensor, StartProgramsGainAndDeclaresTheSensor)
{
    LightRig rig;
    ASSERT_TRUE(rig.start());
    EXPECT_EQ(rig.read(GainFile), "7");
    QAmbientLightSensor &sensor = rig.sensor();
    EXPECT_TRUE(sensor.isAlwaysOn());
    EXPECT_TRUE(sensor.skipDuplicates());
    EXPECT_TRUE(sensor.isFeatureSupported(QSensor::AlwaysOn));
    EXPECT_TRUE(sensor.isFeatureSupported(QSensor::SkipDuplicates));
    EXPECT_FALSE(sensor.isFeatureSupported(QSensor::Buffering));
    EXPECT_FALSE(sensor.isFeatureSupported(QSensor::GeoValues));
    ASSERT_EQ(sensor.outputRanges().size(), 1);
    EXPECT_EQ(sensor.outputRanges()[0].minimum, 0);
    EXPECT_EQ(sensor.outputRanges()[0].maximum, 3000);
    EXPECT_EQ(sensor.outputRanges()[0].accuracy, 0.03);
    ASSERT_NE(qobject_cast<qtdevice::AmbientLightReading *>(sensor.reading()), nullptr);
}

struct LevelCase
{
    const char *name;
    bool lowerFloors;
    int visible;  // over the floor
    int infrared; // over the floor
    std::optional<float> level;
    QByteArray low;
    QByteArray high;
};

TEST(PeluAmbientLightSensor, EvaluationGivesLevelAndThresholds)
{
    const LevelCase cases[] = {
        // Floors still 256: 300 reads 44; the low threshold is raised to the visible floor.
        {"first samples over floor 256", false, 44, 0, 1.5f, "256", "150"},
        {"about 5 lux", true, 24, 0, 1.0f, "52", "99"},
        {"infrared correction", true, 1000, 200, 6.0f, "552", "2084"},
        {"very bright is capped at 10", true, 20000, 0, 10.0f, "12877", "51397"},
        {"no visible above infrared: saturated", true, 100, 100, std::nullopt, "", ""},
        {"below 2.5 lux", true, 5, 0, std::nullopt, "", ""},
        {"level 0 is the starting level: duplicate", true, 13, 0, std::nullopt, "", ""},
    };
    for (const LevelCase &c : cases) {
        SCOPED_TRACE(c.name);
        LightRig rig;
        ASSERT_TRUE(rig.start());
        if (c.lowerFloors) {
            rig.lowerFloors();
            rig.cycleAbove(c.visible, c.infrared);
        } else {
            for (int i = 0; i < 4; ++i)
                rig.tick(256 + c.visible, 256 + c.infrared);
        }
        expectPublished(rig, c.level ? 1 : 0, c.level.value_or(0.0f), c.low, c.high);
    }
}

TEST(PeluAmbientLightSensor, ReadingCarriesFloatAndEnumeratedLevel)
{
    LightRig rig;
    ASSERT_TRUE(rig.start());
    rig.lowerFloors();
    rig.cycleAbove(1000, 200);
    EXPECT_EQ(rig.sensor().reading()->lightLevel(), QAmbientLightReading::Light);
    EXPECT_EQ(rig.sensor().reading()->property("level").toFloat(), 6.0f);
}

TEST(PeluAmbientLightSensor, EvaluationComesOnEveryFourthTick)
{
    LightRig rig;
    ASSERT_TRUE(rig.start());
    rig.lowerFloors();
    for (int i = 0; i < 3; ++i)
        rig.tickAbove(24, 0);
    EXPECT_EQ(rig.readings, 0);
    rig.tickAbove(24, 0);
    EXPECT_EQ(rig.readings, 1);
}

TEST(PeluAmbientLightSensor, NearlySameLevelLeavesReadingAndThresholds)
{
    LightRig rig;
    ASSERT_TRUE(rig.start());
    rig.lowerFloors();
    rig.cycleAbove(24, 0);
    ASSERT_EQ(rig.readings, 1);
    rig.clearThresholds();

    rig.cycleAbove(25, 0); // level 1.0 again
    expectPublished(rig, 1, 1.0f, "", "");

    rig.cycleAbove(74, 0);
    expectPublished(rig, 2, 2.5f, "85", "227");
}

TEST(PeluAmbientLightSensor, LightCodesAddOneSampleAndOtherEventsAreIgnored)
{
    LightRig rig;
    ASSERT_TRUE(rig.start());
    rig.lowerFloors();
    for (int i = 0; i < 3; ++i)
        rig.tickAbove(24, 0);
    rig.setCounts(QByteArray::number(VisibleFloor + 124), QByteArray::number(InfraredFloor));
    sendHardwareEvent(6, 17);             // one extra sample
    sendHardwareEvent(6, 23);             // orientation code
    sendHardwareEvent(5, 17);             // another kind
    sendHardwareEvent(6, QString("dark")); // not a number
    EXPECT_EQ(rig.readings, 0);           // samples only, no evaluation
    rig.tick();

    // Five samples: 24, 24, 24, 124, 124 average 64.
    expectPublished(rig, 1, 2.0f, "78", "201");
}

TEST(PeluAmbientLightSensor, LightCodesAreIgnoredWhileTheSensorIsInactive)
{
    LightRig rig;
    ASSERT_TRUE(rig.start());
    rig.lowerFloors();
    rig.stop();
    sendHardwareEvent(6, 20);
    ASSERT_TRUE(rig.start());
    rig.cycleAbove(24, 0);
    EXPECT_EQ(rig.readings, 1);
    EXPECT_EQ(rig.level(), 1.0f);
}

TEST(PeluAmbientLightSensor, UnreadableLinesAreSkippedWithoutCountingATick)
{
    LightRig rig;
    ASSERT_TRUE(rig.start());
    rig.lowerFloors();
    const QByteArray good = QByteArray::number(VisibleFloor + 24);
    const QByteArray infrared = QByteArray::number(InfraredFloor);
    const QPair<QByteArray, QByteArray> ticks[] = {
        {good, infrared}, {"", infrared},      {good, infrared}, {"bright", infrared},
        {"70000", infrared}, {good, "  "},     {good, "-3"},     {good, infrared},
    };
    for (const auto &t : ticks) {
        rig.setCounts(t.first, t.second);
        rig.tick();
    }
    EXPECT_EQ(rig.readings, 0); // three good ticks so far
    rig.tickAbove(24, 0);
    EXPECT_EQ(rig.readings, 1);
    EXPECT_EQ(rig.level(), 1.0f);
}

TEST(PeluAmbientLightSensor, RestartKeepsPeriodCountButNotTheSamples)
{
    LightRig rig;
    ASSERT_TRUE(rig.start());
    rig.lowerFloors();
    for (int i = 0; i < 3; ++i)
        rig.tickAbove(500, 0);
    rig.stop();
    ASSERT_TRUE(rig.start());
    rig.tickAbove(24, 0); // evaluates at once, over this one sample
    expectPublished(rig, 1, 1.0f, "52", "99");

    // Stopping clears the level, so the same level afterwards is news again.
    rig.stop();
    ASSERT_TRUE(rig.start());
    rig.cycleAbove(24, 0);
    EXPECT_EQ(rig.readings, 2);
}

TEST(PeluAmbientLightSensor, MissingGainFileLeavesThresholdFilesUnopened)
{
    LightRig rig({GainFile});
    ASSERT_TRUE(rig.start());
    rig.lowerFloors();
    rig.cycleAbove(24, 0);
    EXPECT_EQ(rig.readings, 1);
    EXPECT_EQ(rig.level(), 1.0f);
    EXPECT_EQ(rig.read(GainFile), "<missing>"); // never created
    EXPECT_EQ(rig.read(LowFile), "");
    EXPECT_EQ(rig.read(HighFile), "");
}

TEST(PeluAmbientLightSensor, MissingVisibleFileStopsSamplingQuietly)
{
    LightRig rig({VisibleFile});
    ASSERT_TRUE(rig.start());
    EXPECT_EQ(rig.read(GainFile), ""); // no file after the visible one was opened
    rig.write(VisibleFile, "400\n");   // appears later, but the backend has given up on it
    for (int i = 0; i < 8; ++i)
        rig.tick();
    EXPECT_EQ(rig.readings, 0);
    EXPECT_EQ(rig.level(), 0.0f);
}

} // namespace
