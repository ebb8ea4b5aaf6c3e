#pragma once

#include <QtCore/QObject>
#include <QtSensors/QSensorBackend>

#include <memory>

class QHardwareEvent;
class QOrientationReading;
class QTimer;

// The process-wide source of orientation: it turns the accelerometer's hardware events into one
// shared reading and tells every started backend about each change.
class PeluQVROrientationSensor : public QObject
{
    Q_OBJECT
public:
    PeluQVROrientationSensor();
    ~PeluQVROrientationSensor() override;

    // The library's instance; null once the library is being unloaded.
    static PeluQVROrientationSensor *instance();

    QOrientationReading *reading() const { return m_reading.get(); }
    bool hasListeners() const;
    void connectToBackend(QSensorBackend *backend);
    void disconnectBackend(QSensorBackend *backend);
    void handleEvent(const QHardwareEvent *event);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void newReadingAvailable();

private:
    std::unique_ptr<QOrientationReading> m_reading;
    QTimer *m_filterDelay;
};

class PeluOrientationSensor : public QSensorBackend
{
    Q_OBJECT
public:
    explicit PeluOrientationSensor(QSensor *sensor);
    ~PeluOrientationSensor() override;

    void start() override;
    void stop() override;
    bool isFeatureSupported(QSensor::Feature feature) const override;
};
