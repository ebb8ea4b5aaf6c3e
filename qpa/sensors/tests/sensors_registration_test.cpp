#include <QtSensors/QAmbientLightSensor>
#include <QtSensors/QOrientationSensor>
#include <QtSensors/QSensor>
#include <gtest/gtest.h>

namespace {

TEST(PeluSensorsPlugin, RegistersBothBackendsWithQtSensors)
{
    const QList<QByteArray> types = QSensor::sensorTypes();
    EXPECT_TRUE(types.contains(QAmbientLightSensor::type));
    EXPECT_TRUE(types.contains(QOrientationSensor::type));
    EXPECT_TRUE(QSensor::sensorsForType(QAmbientLightSensor::type)
                    .contains("com.pelu.sensors.AmbientLight"));
    EXPECT_TRUE(QSensor::sensorsForType(QOrientationSensor::type).contains("com.pelu.sensors.MMA8652"));
}

TEST(PeluSensorsPlugin, UnknownIdentifierGetsNoBackend)
{
    QAmbientLightSensor sensor;
    sensor.setIdentifier("com.pelu.sensors.Unknown");
    EXPECT_FALSE(sensor.connectToBackend());
}

} // namespace
