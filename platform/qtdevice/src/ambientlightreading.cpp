#include "qtdevice/ambientlightreading.h"

#include <cmath>

namespace qtdevice {

AmbientLightReading::AmbientLightReading(QObject *parent) : QAmbientLightReading(parent)
{
    setLightLevel(enumeratedLevel(m_level));
}

AmbientLightReading::~AmbientLightReading() = default;

void AmbientLightReading::setLevel(float level)
{
    m_level = level;
    setLightLevel(enumeratedLevel(level));
}

void AmbientLightReading::copyValuesFrom(QSensorReading *other)
{
    QAmbientLightReading::copyValuesFrom(other);
    if (auto *reading = qobject_cast<AmbientLightReading *>(other))
        m_level = reading->m_level;
}

QAmbientLightReading::LightLevel AmbientLightReading::enumeratedLevel(float level)
{
    if (std::isnan(level))
        return Undefined;
    if (level < 2.0f) // below 10 lux
        return Dark;
    if (level < 5.0f) // below 80 lux
        return Twilight;
    if (level < 7.5f) // below about 450 lux
        return Light;
    if (level < 10.0f) // below about 2500 lux
        return Bright;
    return Sunny;
}

} // namespace qtdevice
