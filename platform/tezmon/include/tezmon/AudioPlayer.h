#pragma once
// The application's audio player: a QMediaPlayer (GStreamer on Linux) that plays a track from
// a device it is given and offers the track's cover art.
#include <QImage>
#include <QMediaPlayer>

class AudioPlayer : public QMediaPlayer
{
    Q_OBJECT
public:
    AudioPlayer();
    ~AudioPlayer() override;

    // Plays track number index from device (which must stay open while it plays).
    void setMedia(int index, const QMediaContent &media, QIODevice *device);
    // Plays when not playing, pauses when playing.
    void playPause();
    int trackIndex() const { return m_index; }
    // The cover art of the track (null when it has none).
    QImage trackImage() const { return m_image; }

signals:
    void trackImageChanged();

private:
    void updateTrackImage();

    int m_index = -1;
    QImage m_image;
};

// The application's Bluetooth devices (audio outputs). The stand-in has no Bluetooth: it knows
// no device and does nothing.
class BluetoothDeviceManager : public QObject
{
    Q_OBJECT
public:
    explicit BluetoothDeviceManager(QObject *parent = nullptr);
    ~BluetoothDeviceManager() override;
};
