#pragma once

#include <QtCore/QFile>
#include <QtSensors/QSensorBackend>

namespace qtdevice { class AmbientLightReading; }

// Reads the light sensor's visible and infrared counts from sysfs, turns their averages into a
// brightness step every fourth tick and programs the sensor's interrupt window around it.
class PeluAmbientLightSensor : public QSensorBackend
{
public:
    explicit PeluAmbientLightSensor(QSensor *sensor);
    ~PeluAmbientLightSensor() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void start() override;
    void stop() override;
    bool isFeatureSupported(QSensor::Feature feature) const override;

protected:
    // Called with no event for an extra sample between ticks.
    void timerEvent(QTimerEvent *event) override;

private:
    int readChannel(QFile &file, quint16 &floor, const char *emptyMessage, const char *notIntMessage);
    void evaluate(float previousLevel);

    qtdevice::AmbientLightReading *m_reading;
    int m_timerId = 0;
    QFile m_visibleFile;
    QFile m_infraredFile;
    QFile m_gainFile;
    QFile m_lowThresholdFile;
    QFile m_highThresholdFile;
    quint16 m_visibleFloor = 256;
    quint16 m_infraredFloor = 256;
    double m_visibleSum = 0;
    double m_infraredSum = 0;
    int m_sampleCount = 0;
    int m_periodCount = 0;
};
