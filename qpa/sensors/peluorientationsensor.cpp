#include "peluorientationsensor.h"

#include "qtdevice/qhardwareevent.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaMethod>
#include <QtCore/QTimer>
#include <QtSensors/QOrientationReading>

Q_LOGGING_CATEGORY(lcGyro, "gyro", QtWarningMsg)

namespace {

constexpr int SensorEventKind = 6;
constexpr int FilterDelayMs = 500;

Q_GLOBAL_STATIC(PeluQVROrientationSensor, orientationSource)

} // namespace

PeluQVROrientationSensor::PeluQVROrientationSensor()
    : m_reading(std::make_unique<QOrientationReading>()), m_filterDelay(new QTimer(this))
{
    m_filterDelay->setSingleShot(true);
    m_filterDelay->setInterval(FilterDelayMs);
    connect(m_filterDelay, &QTimer::timeout, this, [this] {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(this);
    });
}

PeluQVROrientationSensor::~PeluQVROrientationSensor()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

PeluQVROrientationSensor *PeluQVROrientationSensor::instance()
{
    return orientationSource.isDestroyed() ? nullptr : orientationSource();
}

bool PeluQVROrientationSensor::hasListeners() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&PeluQVROrientationSensor::newReadingAvailable));
}

void PeluQVROrientationSensor::connectToBackend(QSensorBackend *backend)
{
    if (!hasListeners()) {
        qCDebug(lcGyro) << Q_FUNC_INFO << "start reading";
        m_filterDelay->start();
    }
    connect(this, &PeluQVROrientationSensor::newReadingAvailable, backend,
            &QSensorBackend::newReadingAvailable, Qt::UniqueConnection);
}

void PeluQVROrientationSensor::disconnectBackend(QSensorBackend *backend)
{
    disconnect(this, &PeluQVROrientationSensor::newReadingAvailable, backend, nullptr);
    if (hasListeners())
        return;
    qCDebug(lcGyro) << Q_FUNC_INFO << "stop reading";
    // A filter still waiting to be installed would outlive every listener.
    m_filterDelay->stop();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool PeluQVROrientationSensor::eventFilter(QObject *watched, QEvent *event)
{
    const QHardwareEvent *hardware = QHardwareEvent::from(event);
    if (hardware && hardware->kind() == SensorEventKind)
        handleEvent(hardware);
    return QObject::eventFilter(watched, event);
}

void PeluQVROrientationSensor::handleEvent(const QHardwareEvent *event)
{
    QOrientationReading::Orientation orientation;
    switch (event->value().toInt()) {
    case 23: orientation = QOrientationReading::TopDown; break;
    case 24: orientation = QOrientationReading::TopUp; break;
    case 25: orientation = QOrientationReading::RightUp; break;
    case 26: orientation = QOrientationReading::LeftUp; break;
    default: return;
    }
    if (orientation == m_reading->orientation())
        return;
    m_reading->setOrientation(orientation);
    emit newReadingAvailable();
}

PeluOrientationSensor::PeluOrientationSensor(QSensor *sensor) : QSensorBackend(sensor, sensor)
{
    PeluQVROrientationSensor *source = PeluQVROrientationSensor::instance();
    setReading<QOrientationReading>(source ? source->reading() : nullptr);
    sensor->setAlwaysOn(true);
    sensor->setSkipDuplicates(true);
}

PeluOrientationSensor::~PeluOrientationSensor() = default;

void PeluOrientationSensor::start()
{
    qCDebug(lcGyro) << Q_FUNC_INFO << "start sensor";
    if (PeluQVROrientationSensor *source = PeluQVROrientationSensor::instance())
        source->connectToBackend(this);
}

void PeluOrientationSensor::stop()
{
    qCDebug(lcGyro) << Q_FUNC_INFO << "stop sensor";
    if (PeluQVROrientationSensor *source = PeluQVROrientationSensor::instance())
        source->disconnectBackend(this);
}

bool PeluOrientationSensor::isFeatureSupported(QSensor::Feature feature) const
{
    return feature == QSensor::AlwaysOn || feature == QSensor::SkipDuplicates;
}
