#include "pelusensorsplugin.h"

#include "peluambientlightsensor.h"
#include "peluorientationsensor.h"

#include <QtSensors/QAmbientLightSensor>
#include <QtSensors/QOrientationSensor>
#include <QtSensors/QSensorManager>

void PeluSensorsPlugin::registerSensors()
{
    const struct { const char *type; const char *id; } backends[] = {
        {QAmbientLightSensor::type, AmbientLightId},
        {QOrientationSensor::type, OrientationId},
    };
    for (const auto &backend : backends) {
        if (!QSensorManager::isBackendRegistered(backend.type, backend.id))
            QSensorManager::registerBackend(backend.type, backend.id, this);
    }
}

QSensorBackend *PeluSensorsPlugin::createBackend(QSensor *sensor)
{
    if (sensor->identifier() == AmbientLightId)
        return new PeluAmbientLightSensor(sensor);
    if (sensor->identifier() == OrientationId)
        return new PeluOrientationSensor(sensor);
    return nullptr;
}
