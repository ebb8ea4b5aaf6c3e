#include "tezmon/AudioPlayer.h"

#include <QMediaMetaData>

AudioPlayer::AudioPlayer() : QMediaPlayer(nullptr)
{
    connect(this, QOverload<>::of(&QMediaObject::metaDataChanged), this, &AudioPlayer::updateTrackImage);
}

AudioPlayer::~AudioPlayer()
{
    stop();
}

void AudioPlayer::setMedia(int index, const QMediaContent &media, QIODevice *device)
{
    m_index = index;
    if (!m_image.isNull()) {
        m_image = QImage();
        emit trackImageChanged();
    }
    QMediaPlayer::setMedia(media, device);
}

void AudioPlayer::playPause()
{
    if (state() == QMediaPlayer::PlayingState)
        pause();
    else
        play();
}

void AudioPlayer::updateTrackImage()
{
    QImage image = metaData(QMediaMetaData::CoverArtImage).value<QImage>();
    if (image.isNull())
        image = metaData(QMediaMetaData::ThumbnailImage).value<QImage>();
    if (image == m_image)
        return;
    m_image = image;
    emit trackImageChanged();
}

BluetoothDeviceManager::BluetoothDeviceManager(QObject *parent) : QObject(parent) {}
BluetoothDeviceManager::~BluetoothDeviceManager() = default;
