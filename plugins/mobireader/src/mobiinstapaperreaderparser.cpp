#include "mobiinstapaperreaderparser.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include "mobiinstapaperfile.h"
#include "tezmon/Image.h"
#include "tezmon/LanguageUtil.h"

namespace {

const QString kMimeType = QStringLiteral("application/mobi");
const QString kUser = QStringLiteral("mobi_user");

QString localPath(const QString &path)
{
    QString local = path;
    local.remove(QStringLiteral("file://"));
    return local;
}

} // namespace

MobiinstapaperReaderParser::MobiinstapaperReaderParser() : ParserInterface(nullptr) {}

void MobiinstapaperReaderParser::parse(const QString &path)
{
    MobiinstapaperFile file(localPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QFileInfo info(file);
    const QString imageId = Image::cleanId(path);

    Volume volume;
    volume.setId(path);
    volume.setPageCount(1);
    volume.setContentType(ContentTypeBook);
    const QString title = file.subject();
    volume.setTitle(title);
    volume.setDescription(QStringLiteral(""));
    volume.setAttribution(file.author());
    QString language = file.language();
    if (language.isEmpty()) {
        if (LanguageUtil::hasKana(title))
            language = QStringLiteral("ja");
        else if (LanguageUtil::isMaybeChinese(title))
            language = QStringLiteral("zh");
        else
            language = QLocale().bcp47Name().left(2);
    }
    volume.setLanguage(language.toUtf8());
    volume.setMimeType(kMimeType);
    volume.setPublicationDate(info.lastModified());
    volume.setUserID(kUser);
    volume.setImageId(imageId);

    Shortcover text;
    text.setId(path + QStringLiteral("/shortcover"));
    text.setContentType(ContentTypeChapter);
    text.setVolumeIndex(0);
    text.setBookId(path);
    text.setAttribute(ATTRIBUTE_MIME_TYPE, kMimeType);
    text.setUserID(kUser);
    emit shortcoverParsed(text);
    emit volumeParsed(volume, QMap<QString, QVariant>());
}

void MobiinstapaperReaderParser::parseCoverImage(const Volume &volume)
{
    MobiinstapaperFile file(localPath(volume.getId()));
    if (!file.open(QIODevice::ReadOnly))
        return;
    emit imageParsed(volume, file.cover());
}

bool MobiinstapaperReaderParser::prefers(const QString &) const
{
    return false;
}
