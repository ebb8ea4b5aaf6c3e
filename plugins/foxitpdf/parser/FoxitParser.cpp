#include "parser/FoxitParser.h"

#include <QApplication>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QDesktopWidget>
#include <QScreen>

#include <memory>

#include "TezmonDebug/Categories.h"
#include "tezmon/FoxitPixmapSurface.h"
#include "tezmon/FoxitProxies.h"
#include "tezmon/Image.h"
#include "tezmon/ContentStore.h"
#include "tezmon/ScopedTubrelDisable.h"

namespace {

QVariant firstArgument(const QDBusPendingCall &call)
{
    QDBusPendingCall pending = call;
    pending.waitForFinished();
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst();
}

QString joined(const QVariant &list)
{
    return list.toStringList().join(QStringLiteral(", "));
}

} // namespace

FoxitParser::FoxitParser() = default;
FoxitParser::~FoxitParser() = default;

bool FoxitParser::prefers(const QString &) const
{
    return false;
}

QString FoxitParser::publicationDate(const QVariant &date)
{
    QString text;
    if (date.userType() == QMetaType::QStringList || date.userType() == QMetaType::QVariantList) {
        const QStringList values = date.toStringList();
        if (values.size() == 1)
            text = values.constFirst();
    } else {
        text = date.toString();
    }
    const QDateTime when = QDateTime::fromString(text.mid(2, 14), QStringLiteral("yyyyMMddHHmmss"));
    if (!when.isValid())
        return QString();
    return when.toString(Qt::ISODate);
}

QSize FoxitParser::coverSize(const QSize &screen, int pageWidth, int pageHeight)
{
    QSize box = screen;
    if (box.width() > box.height())
        box.transpose();
    if (pageWidth <= 0 || pageHeight <= 0)
        return box;
    return QSize(pageWidth, pageHeight).scaled(box, Qt::KeepAspectRatio);
}

void FoxitParser::parse(const QString &path)
{
    m_path = path;
    ScopedTubrelDisable watchdog;
    Volume volume;
    auto *proxy = new FoxitParserProxyFacade(this);

    QVariantMap metadata = tezmon::replyMap(firstArgument(proxy->asyncCall(QStringLiteral("parseBookMetadata"), m_path)));
    if (metadata.isEmpty()) {
        qCWarning(foxitpdf) << "void FoxitParser::parse()" << "didn't get any metadata!";
        return;
    }
    const QVariant contentId = metadata[QStringLiteral("pelu.contentID")];
    const QVariant mimeType = metadata[QStringLiteral("pelu.mimeType")];
    volume.setId(contentId);
    QString idText = contentId.toString();
    const QString fileName = idText.mid(idText.lastIndexOf(QLatin1Char('/')) + 1);
    const Volume archived = VolumeManager::getById(fileName, QString());
    if (archived.isInternetArchive()) {
        idText = fileName;
        volume.setId(fileName);
        volume.setAccessibility(archived.getAccessibility());
    }
    volume.setNumPages(metadata[QStringLiteral("pelu.pageCount")]);
    volume.setMimeType(mimeType);
    const QStringList titles = metadata[QStringLiteral("title")].toStringList();
    if (!titles.isEmpty())
        volume.setTitle(titles.constFirst());
    if (titles.size() >= 2)
        volume.setValue(QStringLiteral("subtitle"), titles.at(1).toUtf8());
    volume.setAttribution(joined(metadata[QStringLiteral("author")]));
    volume.setPublicationDate(publicationDate(metadata[QStringLiteral("date")]));
    volume.setDescription(joined(metadata[QStringLiteral("subject")]));
    volume.setUserID(QStringLiteral("adobe_user"));
    volume.setPublisher(joined(metadata[QStringLiteral("producer")]));
    volume.setImageId(Image::cleanId(idText));

    const Volume stored = VolumeManager::getById(idText, QString());
    if (!stored.isEmpty() && !ShortcoverManager::retrieveByBookId(idText, QString()).isEmpty()) {
        qCWarning(foxitpdf) << "void FoxitParser::parse()" << "not reparsing";
        return;
    }
    if (idText.isEmpty()) {
        qCWarning(foxitpdf) << "void FoxitParser::parse()" << "no metadata";
        return;
    }

    const QList<QVariantMap> entries =
        tezmon::replyMapList(firstArgument(proxy->asyncCall(QStringLiteral("parseTableOfContents"), m_path)));
    const QString bookTitle = volume.getTitle();
    for (const QVariantMap &entry : entries) {
        Shortcover chapter;
        chapter.setBookId(idText);
        chapter.setId(entry.value(QStringLiteral("id")));
        chapter.setTitle(entry.value(QStringLiteral("title")));
        chapter.setBookTitle(bookTitle);
        chapter.setValue(QStringLiteral("adobeLocation"), entry.value(QStringLiteral("location")).toString().toUtf8());
        chapter.setVolumeIndex(entry.value(QStringLiteral("position")).toInt());
        chapter.setContentType(ContentTypeChapter);
        chapter.setUserID(QStringLiteral("adobe_user"));
        chapter.setMimeType(mimeType);
        chapter.setDepth(entry.value(QStringLiteral("depth")));
        emit shortcoverParsed(chapter);
    }
    volume.setContentType(ContentTypeBook);
    volume.setValue(QStringLiteral("shortcoverCount"), int(entries.size()));
    emit volumeParsed(volume, metadata);
}

void FoxitParser::parseCoverImage(const Volume &volume)
{
    ScopedTubrelDisable watchdog;
    const QRect desktop = QApplication::desktop()->geometry();
    const QString path = volume.getFileUrl();
    std::unique_ptr<FoxitParserProxyFacade> proxy(new FoxitParserProxyFacade);

    const QDBusMessage sized = proxy->call(QStringLiteral("parseCoverSize"), path);
    int width = 0, height = 0;
    bool ok = false;
    if (sized.type() == QDBusMessage::ReplyMessage && sized.arguments().size() == 3) {
        ok = sized.arguments().at(0).toBool();
        width = sized.arguments().at(1).toInt();
        height = sized.arguments().at(2).toInt();
    }
    if (!ok) {
        emit imageParsed(volume, QImage());
        return;
    }
    const QSize size = coverSize(desktop.size(), width, height);
    FoxitPixmapSurface surface(QStringLiteral("cover"), size, true);
    // A failed draw leaves the surface without the book: no cover rather than a blank one.
    if (!firstArgument(proxy->asyncCall(QStringLiteral("parseCover"), path, size.width(), size.height())).isValid()) {
        emit imageParsed(volume, QImage());
        return;
    }
    if (!surface.lock()) {
        qCWarning(foxitpdf) << "virtual void FoxitParser::parseCoverImage(const Volume&)" << "couldn't lock surface.. dead?";
        return;
    }
    const QImage copy = surface.getImage().copy();
    emit imageParsed(volume, copy);
    surface.unlock();
}
