#include "peluambientlightsensor.h"

#include "qtdevice/ambientlightreading.h"
#include "qtdevice/qhardwareevent.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTimerEvent>

#include <cmath>
#include <fcntl.h>

Q_LOGGING_CATEGORY(lcAmbientLight, "frontlight.AmbientLight", QtWarningMsg)

namespace {

constexpr int SamplePeriodMs = 3000;
constexpr int TicksPerEvaluation = 4;
constexpr int SensorEventKind = 6;
constexpr int FirstLightCode = 17;
constexpr int LastLightCode = 22;
constexpr int SensorGain = 7;

// Tests (and a board with another sysfs layout) point this at another root.
QString sysfsPath(const char *path)
{
    return QString::fromLocal8Bit(qgetenv("PELU_SYSFS_ROOT")) + QLatin1String(path);
}

void writeNumber(QFile &file, int value)
{
    if (!file.isOpen())
        return;
    file.seek(0);
    file.write(QByteArray::number(value));
    file.flush();
}

} // namespace

PeluAmbientLightSensor::PeluAmbientLightSensor(QSensor *sensor)
    : QSensorBackend(sensor, sensor),
      m_reading(new qtdevice::AmbientLightReading(this)),
      m_visibleFile(sysfsPath("/sys/devices/virtual/input/input3/als_vis_data")),
      m_infraredFile(sysfsPath("/sys/devices/virtual/input/input2/als_ir_data")),
      m_gainFile(sysfsPath("/sys/devices/virtual/input/input3/als_vis_gain")),
      m_lowThresholdFile(sysfsPath("/sys/devices/virtual/input/input3/als_threshold_low")),
      m_highThresholdFile(sysfsPath("/sys/devices/virtual/input/input3/als_threshold_high"))
{
    setReading<qtdevice::AmbientLightReading>(m_reading);
    addOutputRange(0, 3000, 0.03);
    sensor->setAlwaysOn(true);
    sensor->setSkipDuplicates(true);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

PeluAmbientLightSensor::~PeluAmbientLightSensor()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool PeluAmbientLightSensor::isFeatureSupported(QSensor::Feature feature) const
{
    return feature == QSensor::AlwaysOn || feature == QSensor::SkipDuplicates;
}

bool PeluAmbientLightSensor::eventFilter(QObject *watched, QEvent *event)
{
    if (const QHardwareEvent *hardware = QHardwareEvent::from(event)) {
        bool isNumber = false;
        const int code = hardware->value().toInt(&isNumber);
        if (hardware->kind() == SensorEventKind && isNumber && code >= FirstLightCode
            && code <= LastLightCode)
            timerEvent(nullptr);
    }
    return QSensorBackend::eventFilter(watched, event);
}

void PeluAmbientLightSensor::start()
{
    qCDebug(lcAmbientLight) << "start sensor";
    if (m_timerId != 0) {
        qCDebug(lcAmbientLight) << "already started";
        return;
    }
    m_timerId = startTimer(SamplePeriodMs, Qt::CoarseTimer);

    const QIODevice::OpenMode readWrite = QIODevice::ReadWrite | QIODevice::ExistingOnly;
    const struct { QFile *file; QIODevice::OpenMode mode; } files[] = {
        {&m_visibleFile, QIODevice::ReadOnly},
        {&m_infraredFile, QIODevice::ReadOnly},
        {&m_gainFile, readWrite},
        {&m_lowThresholdFile, readWrite},
        {&m_highThresholdFile, readWrite},
    };
    for (const auto &entry : files) {
        if (!entry.file->open(entry.mode)) {
            qCDebug(lcAmbientLight) << entry.file->fileName() << "failed";
            break;
        }
        ::fcntl(entry.file->handle(), F_SETFD, FD_CLOEXEC);
    }
    writeNumber(m_gainFile, SensorGain);
}

void PeluAmbientLightSensor::stop()
{
    qCDebug(lcAmbientLight) << "stop sensor";
    if (m_timerId != 0)
        killTimer(m_timerId);
    m_timerId = 0;
    m_visibleSum = 0;
    m_infraredSum = 0;
    m_sampleCount = 0;
    for (QFile *file : {&m_visibleFile, &m_infraredFile, &m_gainFile, &m_lowThresholdFile,
                        &m_highThresholdFile})
        file->close();
    m_reading->setLevel(0.0f);
}

int PeluAmbientLightSensor::readChannel(QFile &file, quint16 &floor, const char *emptyMessage,
                                        const char *notIntMessage)
{
    if (!file.isOpen()) {
        stop();
        return -1;
    }
    file.seek(0);
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.isEmpty()) {
        qCDebug(lcAmbientLight) << emptyMessage;
        return -1;
    }
    bool isNumber = false;
    const quint16 count = line.toUShort(&isNumber, 10);
    if (!isNumber) {
        qCDebug(lcAmbientLight) << notIntMessage;
        return -1;
    }
    if (count < floor) {
        floor = count;
        return 0;
    }
    return count - floor;
}

void PeluAmbientLightSensor::timerEvent(QTimerEvent *event)
{
    if (!sensor()->isActive())
        return;
    const int visible = readChannel(m_visibleFile, m_visibleFloor, "data vis empty", "VIS not int");
    if (visible < 0)
        return;
    const int infrared = readChannel(m_infraredFile, m_infraredFloor, "data ir empty", "IR not int");
    if (infrared < 0)
        return;

    const float previousLevel = m_reading->level();
    m_visibleSum += visible;
    m_infraredSum += infrared;
    ++m_sampleCount;
    if (!event)
        return;

    if (m_periodCount < TicksPerEvaluation - 1) {
        qCDebug(lcAmbientLight) << Q_FUNC_INFO << "sample period limit is not reached. count:"
                                << m_periodCount << " return";
        ++m_periodCount;
        return;
    }
    evaluate(previousLevel);
}

void PeluAmbientLightSensor::evaluate(float previousLevel)
{
    const int samples = m_sampleCount;
    const int visible = static_cast<int>(m_visibleSum / samples);
    const int infrared = static_cast<int>(m_infraredSum / samples);
    m_visibleSum = 0;
    m_infraredSum = 0;
    m_sampleCount = 0;
    m_periodCount = 0;

    // The sensor's calibration is single precision; the infrared correction is not.
    const float visibleGain = 3.21f;
    const double lux = (static_cast<double>(static_cast<float>(visible - infrared) * visibleGain)
                        + infrared * -0.08)
                       / 15.0;
    if (!(lux > 0)) {
        qCDebug(lcAmbientLight) << "ALS saturated, resampling.";
        return;
    }
    const double ev = std::log2(lux) - 1.3219280948873624; // log2(lux / 2.5)
    if (ev < 0)
        return;
    const float level = ev >= 10.0 ? 10.0f : static_cast<float>(static_cast<int>(2 * ev) / 2.0);
    qCDebug(lcAmbientLight) << "ALS vis:" << visible << "ir:" << infrared << "lux:" << lux
                            << "EV:" << ev;

    if (std::fabs(static_cast<double>(previousLevel) - level) < 0.5 && sensor()->skipDuplicates())
        return;

    const double base = infrared * 0.08 / static_cast<double>(visibleGain);
    int low = static_cast<int>(base + (std::exp2(ev - 1) + 2.5) * 15.0);
    const int high = static_cast<int>(base + (std::exp2(ev + 1) + 2.5) * 15.0);
    if (low < m_visibleFloor)
        low = m_visibleFloor;
    qCDebug(lcAmbientLight) << "vis:" << visible << "ir:" << infrared << "ev:" << ev
                            << "now:" << level << "vis_low:" << low << "vis_high:" << high;

    writeNumber(m_lowThresholdFile, low);
    writeNumber(m_highThresholdFile, high);
    m_reading->setLevel(level);
    newReadingAvailable();
}
