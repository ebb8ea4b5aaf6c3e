#pragma once
// The device's Qt Sensors build carries the ambient-light level as a float (a brightness step from
// 0 to 10); stock Qt 5.15 only has the LightLevel enumeration. This reading keeps the float beside
// the enumeration and sets the enumeration from it, so both kinds of client read something sound.

#include <QtSensors/QAmbientLightReading>

namespace qtdevice {

class AmbientLightReading : public QAmbientLightReading
{
    Q_OBJECT
    Q_PROPERTY(float level READ level)
public:
    explicit AmbientLightReading(QObject *parent = nullptr);
    ~AmbientLightReading() override;

    float level() const { return m_level; }
    // Sets the float level and the enumerated level that corresponds to it.
    void setLevel(float level);

    void copyValuesFrom(QSensorReading *other) override;

    // The enumerated level for a brightness step: the step is an exposure value, so the light in
    // lux is about 2.5 x 2^step; the bounds follow the usual lux ranges of the enumeration.
    static QAmbientLightReading::LightLevel enumeratedLevel(float level);

private:
    float m_level = 0.0f;
};

} // namespace qtdevice
