#include "mp3archive.h"

#include <QDebug>
#include <QFile>

#include <zip.h>

qint64 &MP3Archive::maxTrackBytes()
{
    static qint64 cap = 512LL * 1024 * 1024;
    return cap;
}

bool MP3Archive::isTrackName(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    for (const QString &segment : name.split(QLatin1Char('/'))) {
        if (segment == QLatin1String("..") || segment.split(QLatin1Char('\\')).contains(QStringLiteral("..")))
            return false;
    }
    return true;
}

MP3Archive::MP3Archive(const QString &path)
{
    QString local = path;
    local.remove(QStringLiteral("file://"));
    int error = 0;
    m_zip = zip_open(local.toUtf8().constData(), 0, &error);
}

MP3Archive::~MP3Archive()
{
    if (m_zip != nullptr)
        zip_discard(m_zip);  // read only: nothing is written back
}

QStringList MP3Archive::files() const
{
    QStringList names;
    if (m_zip == nullptr)
        return names;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(i), 0, &stat) == 0 && stat.name != nullptr)
            names.append(QString::fromUtf8(stat.name));
    }
    return names;
}

QByteArray MP3Archive::data(const QString &name) const
{
    if (m_zip == nullptr || !isTrackName(name))
        return QByteArray();
    const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), 0);
    if (index < 0)
        return QByteArray();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return QByteArray();
    // The declared size is only the archive's word: no allocation beyond the cap.
    if (stat.size > static_cast<zip_uint64_t>(maxTrackBytes())) {
        qWarning() << "track too large:" << name << stat.size;
        return QByteArray();
    }
    zip_file_t *file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr)
        return QByteArray();
    QByteArray bytes(static_cast<int>(stat.size), Qt::Uninitialized);
    qint64 got = 0;
    bool failed = false;
    while (got < bytes.size()) {
        const zip_int64_t n = zip_fread(file, bytes.data() + got, static_cast<zip_uint64_t>(bytes.size() - got));
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    if (!failed && got == bytes.size()) {
        // One read past the declared size lets libzip check the entry's CRC; more data than
        // declared, or a wrong CRC, is a damaged entry.
        char probe;
        if (zip_fread(file, &probe, 1) != 0)
            failed = true;
    }
    zip_fclose(file);
    if (failed)
        return QByteArray("");
    bytes.truncate(static_cast<int>(got));
    return bytes;
}
