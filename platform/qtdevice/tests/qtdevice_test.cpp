#include "qtdevice/ambientlightreading.h"
#include "qtdevice/qhardwareevent.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using qtdevice::AmbientLightReading;

class EventRecorder : public QObject
{
public:
    QList<QPair<int, QVariant>> seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (const QHardwareEvent *hw = QHardwareEvent::from(event))
            seen.append({hw->kind(), hw->value()});
        return QObject::eventFilter(watched, event);
    }
};

TEST(QHardwareEvent, PostedEventReachesApplicationFiltersWithKindAndValue)
{
    EventRecorder recorder;
    qApp->installEventFilter(&recorder);
    QCoreApplication::postEvent(qApp, new QHardwareEvent(6, 24));
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&recorder);

    ASSERT_EQ(recorder.seen.size(), 1);
    EXPECT_EQ(recorder.seen[0].first, 6);
    EXPECT_EQ(recorder.seen[0].second.toInt(), 24);
    EXPECT_EQ(int(QHardwareEvent::HardwareEventType), 426);
}

TEST(QHardwareEvent, ForeignEventWithTheSameNumberIsNotTakenForOne)
{
    QEvent foreign(static_cast<QEvent::Type>(426));
    EXPECT_EQ(QHardwareEvent::from(&foreign), nullptr);
    QEvent other(QEvent::Timer);
    EXPECT_EQ(QHardwareEvent::from(&other), nullptr);
    EXPECT_EQ(QHardwareEvent::from(nullptr), nullptr);
}

TEST(AmbientLightReading, EnumeratedLevelFollowsTheFloatLevel)
{
    struct Case { float level; QAmbientLightReading::LightLevel expected; };
    const Case cases[] = {
        {0.0f, QAmbientLightReading::Dark},      {1.5f, QAmbientLightReading::Dark},
        {2.0f, QAmbientLightReading::Twilight},  {4.5f, QAmbientLightReading::Twilight},
        {5.0f, QAmbientLightReading::Light},     {7.0f, QAmbientLightReading::Light},
        {7.5f, QAmbientLightReading::Bright},    {9.5f, QAmbientLightReading::Bright},
        {10.0f, QAmbientLightReading::Sunny},
        {std::numeric_limits<float>::quiet_NaN(), QAmbientLightReading::Undefined},
    };
    for (const Case &c : cases) {
        AmbientLightReading reading;
        reading.setLevel(c.level);
        EXPECT_EQ(reading.lightLevel(), c.expected) << "level " << c.level;
        if (!std::isnan(c.level)) {
            EXPECT_EQ(reading.level(), c.level);
        }
    }
}

TEST(AmbientLightReading, CopyCarriesFloatLevelEnumerationAndTimestamp)
{
    AmbientLightReading source;
    source.setLevel(3.5f);
    source.setTimestamp(1234);
    AmbientLightReading copy;
    copy.copyValuesFrom(&source);
    EXPECT_EQ(copy.level(), 3.5f);
    EXPECT_EQ(copy.lightLevel(), QAmbientLightReading::Twilight);
    EXPECT_EQ(copy.timestamp(), 1234u);
    EXPECT_EQ(copy.property("level").toFloat(), 3.5f);
}

TEST(AmbientLightReading, NewReadingStartsAtLevelZero)
{
    AmbientLightReading reading;
    EXPECT_EQ(reading.level(), 0.0f);
    EXPECT_EQ(reading.lightLevel(), QAmbientLightReading::Dark);
}

} // namespace
