#pragma once
// A .mp3z audio book: a ZIP archive whose entries are the book's tracks.
#include <QByteArray>
#include <QStringList>

struct zip;

class MP3Archive
{
public:
    explicit MP3Archive(const QString &path);
    virtual ~MP3Archive();
    MP3Archive(const MP3Archive &) = delete;
    MP3Archive &operator=(const MP3Archive &) = delete;

    QStringList files() const;
    // The whole entry: null when the archive is not open, no entry has the name, the name is
    // no track name or the entry is larger than maxTrackBytes(); only the bytes actually read
    // (empty after a read error).
    QByteArray data(const QString &name) const;

    static qint64 &maxTrackBytes();
    // Absolute names, ".." segments and control characters are never tracks.
    static bool isTrackName(const QString &name);

private:
    struct zip *m_zip = nullptr;
};
