#pragma once
// The BlueALSA-shaped PCM of a device's A2DP connection; it carries the volume.
#include "BtCommon.h"

#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QPointer>

class Device1;

class BlueAlsaPCM1 : public QObject, public QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(quint8 Channels READ channels)
    Q_PROPERTY(QString Codec READ codec)
    Q_PROPERTY(quint16 Delay READ delay)
    Q_PROPERTY(QDBusObjectPath Device READ devicePath)
    Q_PROPERTY(quint16 Format READ format)
    Q_PROPERTY(QString Mode READ mode)
    Q_PROPERTY(uint Sampling READ sampling)
    Q_PROPERTY(uint Sequence READ sequence)
    Q_PROPERTY(bool SoftVolume READ softVolume WRITE setSoftVolume)
    Q_PROPERTY(QString Transport READ transport)
    Q_PROPERTY(quint16 Volume READ volume WRITE setVolume)
public:
    BlueAlsaPCM1(const QString &path, Device1 *device);

    quint8 channels() const { return 2; }
    QString codec() const { return QStringLiteral("SBC"); }
    quint16 delay() const { return 0; }
    QDBusObjectPath devicePath() const;
    quint16 format() const { return 0x4210; }
    QString mode() const { return QStringLiteral("sink"); }
    uint sampling() const { return 48000; }
    uint sequence() const;
    bool softVolume() const { return m_softVolume; }
    QString transport() const { return QStringLiteral("A2DP-source"); }
    quint16 volume() const { return m_volume; }
    const QString &path() const { return m_path; }

    void setSoftVolume(bool soft) { m_softVolume = soft; }
    void setVolume(quint16 volume);
    void setAbsoluteVolume(quint8 percent);
    quint8 absoluteVolume() const;

    // Abstract socket name of the software mixer; tests use their own.
    static void setMixerSocketName(const QByteArray &name);

public slots:
    QDBusUnixFileDescriptor Open(QDBusUnixFileDescriptor &fd);
    QVariantMapMap GetCodecs();
    void SelectCodec(const QString &codec, const QVariantMap &props);

private:
    void updateVolume();

    QString m_path;
    QPointer<Device1> m_device;
    bool m_softVolume = false;
    quint16 m_volume = 0;
};
