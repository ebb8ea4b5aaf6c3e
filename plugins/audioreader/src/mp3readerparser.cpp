#include "mp3readerparser.h"

#include <QDebug>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

#include "mp3archive.h"

namespace {
const QString kMimeType = QStringLiteral("application/x-pelu-mp3z");
const QString kUser = QStringLiteral("mp3z_user");
} // namespace

MP3ReaderParser::MP3ReaderParser() : ParserInterface(nullptr) {}

void MP3ReaderParser::parse(const QString &path)
{
    QStringList tracks;
    {
        const MP3Archive archive(path);
        for (const QString &name : archive.files()) {
            // A name that could reach outside the book's id is no track.
            if (MP3Archive::isTrackName(name))
                tracks.append(name);
        }
    }
    std::sort(tracks.begin(), tracks.end());
    if (tracks.isEmpty()) {
        qDebug() << "no mp3s found: " << path;
        return;
    }
    QString local = path;
    local.remove(QStringLiteral("file://"));
    const QFileInfo info(local);

    Volume volume;
    volume.setId(path);
    volume.setPageCount(tracks.size());
    volume.setContentType(ContentTypeBook);
    volume.setAttribute(ATTRIBUTE_TITLE, info.completeBaseName());
    volume.setAttribute(ATTRIBUTE_DESCRIPTION, QStringLiteral(""));
    volume.setAttribute(ATTRIBUTE_ATTRIBUTION, QStringLiteral(""));
    volume.setAttribute(ATTRIBUTE_MIME_TYPE, kMimeType);
    volume.setAttribute(ATTRIBUTE_DATE, info.lastModified());
    volume.setUserID(kUser);

    for (int i = 0; i < tracks.size(); ++i) {
        Shortcover track;
        track.setId(path + QLatin1Char('/') + tracks.at(i));
        track.setContentType(ContentTypeChapter);
        track.setVolumeIndex(i);
        track.setBookId(path);
        track.setTitle(tr("Page %1").arg(i + 1));
        track.setAttribute(ATTRIBUTE_MIME_TYPE, kMimeType);
        track.setUserID(kUser);
        emit shortcoverParsed(track);
    }
    emit volumeParsed(volume, QMap<QString, QVariant>());
}

void MP3ReaderParser::parseCoverImage(const Volume &) {}

bool MP3ReaderParser::prefers(const QString &) const
{
    return false;
}
