#pragma once

#include <QtCore/QObject>
#include <QtSensors/QSensorBackendFactory>
#include <QtSensors/QSensorPluginInterface>

class PeluSensorsPlugin : public QObject, public QSensorPluginInterface, public QSensorBackendFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.qt-project.Qt.QSensorPluginInterface/1.0" FILE "pelu_sensors.json")
    Q_INTERFACES(QSensorPluginInterface)
public:
    static constexpr const char *AmbientLightId = "com.pelu.sensors.AmbientLight";
    static constexpr const char *OrientationId = "com.pelu.sensors.MMA8652";

    void registerSensors() override;
    QSensorBackend *createBackend(QSensor *sensor) override;
};
