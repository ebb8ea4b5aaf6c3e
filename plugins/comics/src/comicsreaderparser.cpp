#include "comicsreaderparser.h"

#include <QDebug>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

#include <memory>

#include "comicarchive.h"
#include "tezmon/Device.h"
#include "tezmon/DevicePaths.h"
#include "tezmon/Image.h"
#include "tezmon/Settings.h"

namespace {

QString localPath(const QString &path)
{
    QString local = path;
    local.remove(QStringLiteral("file://"));
    return local;
}

} // namespace

ComicsReaderParser::ComicsReaderParser() : ParserInterface(nullptr) {}

const QList<QByteArray> &ComicsReaderParser::imageFormats()
{
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    return formats;
}

const QList<QByteArray> &ComicsReaderParser::imageMimeTypes()
{
    static const QList<QByteArray> types = QImageReader::supportedMimeTypes();
    return types;
}

bool ComicsReaderParser::isSupportedImage(const QString &name)
{
    if (name.contains(QLatin1String("__MACOSX/")))
        return false;
    for (const QByteArray &format : imageFormats()) {
        if (name.endsWith(QString::fromLatin1(format), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList ComicsReaderParser::listPages(const QString &path)
{
    std::unique_ptr<ComicArchive> archive(ComicArchiveFactory::instance(localPath(path)));
    if (!archive)
        return QStringList();
    const QStringList all = archive->files();
    archive.reset();
    if (path.endsWith(QLatin1String("doc"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String("xps"), Qt::CaseInsensitive))
        return all;
    QStringList pages;
    for (const QString &name : all) {
        if (isSupportedImage(name) && !pages.contains(name))
            pages.append(name);
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

void ComicsReaderParser::parse(const QString &path)
{
    const QString local = localPath(path);
    const QFileInfo info(local);
    const QStringList pages = listPages(path);
    if (pages.isEmpty()) {
        qDebug() << "no comics found : " << path;
        return;
    }

    QString mimeType;
    if (path.endsWith(QLatin1String("cbr"), Qt::CaseInsensitive))
        mimeType = QStringLiteral("application/x-cbr");
    else if (path.endsWith(QLatin1String("xps"), Qt::CaseInsensitive))
        mimeType = QStringLiteral("application/vnd.ms-xpsdocument");
    else if (path.endsWith(QLatin1String("doc"), Qt::CaseInsensitive))
        mimeType = QStringLiteral("application/msword");
    else if (pages.size() == 1)
        mimeType = QMimeDatabase().mimeTypeForFile(local).name();
    else
        mimeType = QStringLiteral("application/x-cbz");

    QString author = tr("Unknown Author");
    if (local.startsWith(tezmon::devicePath(QStringLiteral("/mnt/onboard/drawings/")))) {
        const QString name = Settings(Device::getCurrentDevice(), false).facebookName();
        author = name.isEmpty() ? QStringLiteral("Pelu Sketch") : name;
    }

    Volume volume;
    volume.setId(path);
    volume.setPageCount(pages.size());
    volume.setContentType(ContentTypeBook);
    volume.setAttribute(ATTRIBUTE_TITLE, info.completeBaseName());
    volume.setAttribute(ATTRIBUTE_DESCRIPTION, QStringLiteral(""));
    volume.setAttribute(ATTRIBUTE_ATTRIBUTION, author);
    volume.setAttribute(ATTRIBUTE_MIME_TYPE, mimeType);
    volume.setAttribute(ATTRIBUTE_DATE, info.lastModified());
    volume.setUserID(QStringLiteral("cbz_user"));
    volume.setImageId(Image::cleanId(path));

    for (int i = 0; i < pages.size(); ++i) {
        Shortcover page;
        page.setId(path + QLatin1Char('/') + pages.at(i));
        page.setContentType(ContentTypeChapter);
        page.setVolumeIndex(i);
        page.setBookId(path);
        page.setTitle(tr("Page %1").arg(i + 1));
        page.setAttribute(ATTRIBUTE_MIME_TYPE, mimeType);
        page.setUserID(QStringLiteral("cbz_user"));
        emit shortcoverParsed(page);
    }
    emit volumeParsed(volume, QMap<QString, QVariant>());
}

void ComicsReaderParser::parseCoverImage(const Volume &volume)
{
    const QString id = volume.getId();
    const QStringList pages = listPages(id);
    if (pages.isEmpty())
        return;
    std::unique_ptr<ComicArchive> archive(ComicArchiveFactory::instance(localPath(id)));
    if (!archive)
        return;
    const QImage image = archive->data(pages.first());
    archive.reset();
    emit imageParsed(volume, image);
}

bool ComicsReaderParser::prefers(const QString &) const
{
    return false;
}
