#include "search/FoxitSearcher.h"

#include <QDateTime>
#include <QUuid>

#include "TezmonDebug/Categories.h"
#include "tezmon/Device.h"
#include "tezmon/FoxitProxies.h"
#include "tezmon/ContentStore.h"
#include "tezmon/PowerManager.h"

namespace {
const QString kDateFormat = QStringLiteral("yyyyMMddHHmmss");

QDateTime pdfDate(const QVariant &value)
{
    return QDateTime::fromString(value.toString().mid(2, 14), kDateFormat);
}
} // namespace

FoxitSearcher::FoxitSearcher()
{
    connect(PowerManager::sharedInstance(), &PowerManager::aboutToSuspend, this, &FoxitSearcher::vetoSuspend);
    m_search = new FoxitSearchProxyFacade(this);
    connect(m_search, &FoxitSearchProxyFacade::result, this, &FoxitSearcher::searchResult, Qt::QueuedConnection);
    connect(m_search, &FoxitSearchProxyFacade::done, this, &FoxitSearcher::searchDone, Qt::QueuedConnection);
    m_reader = new FoxitReaderProxyFacade(this);
    connect(m_reader, &FoxitReaderProxyFacade::annotationsReady, this, &FoxitSearcher::annotations,
            Qt::QueuedConnection);
    connect(m_reader, &FoxitReaderProxyFacade::annotationsDeleted, this, &FoxitSearcher::annotationsDeleted,
            Qt::QueuedConnection);
    connect(m_reader, &FoxitReaderProxyFacade::annotationDeleted, this, &FoxitSearcher::annotationDeleted,
            Qt::QueuedConnection);
}

FoxitSearcher::~FoxitSearcher()
{
    abortSearch();
}

Bookmark FoxitSearcher::hitBookmark(const QVariantMap &hit)
{
    Bookmark bookmark;
    bookmark.setId(QUuid::createUuid().toString());
    bookmark.setContentId(hit.value(QStringLiteral("shortcoverId")).toString());
    bookmark.setVolumeId(hit.value(QStringLiteral("volumeId")).toString());
    bookmark.setStartContainerPath(hit.value(QStringLiteral("start")).toString());
    bookmark.setStartOffset(0);
    bookmark.setEndContainerPath(hit.value(QStringLiteral("end")).toString());
    bookmark.setEndOffset(0);
    bookmark.setText(hit.value(QStringLiteral("text")).toString());
    bookmark.setChapterIndex(-1);
    bookmark.setChapterProgress(-1);
    bookmark.setOrigin(BookmarkOriginSearch);
    return bookmark;
}

Bookmark FoxitSearcher::annotationBookmark(const QVariantMap &annotation, const QString &contentId,
                                           const QString &volumeId)
{
    Bookmark bookmark;
    const int page = annotation.value(QStringLiteral("page")).toInt();
    bookmark.setId(annotation.value(QStringLiteral("id")).toString());
    bookmark.setStartOffset(page);
    bookmark.setContentId(QStringLiteral("%1?page=%2").arg(contentId).arg(page));
    bookmark.setExtraData(annotation.value(QStringLiteral("text")).toString());
    bookmark.setVolumeId(volumeId);
    bookmark.setDateCreated(pdfDate(annotation.value(QStringLiteral("cDate"))));
    bookmark.setDateModified(pdfDate(annotation.value(QStringLiteral("mDate"))));
    bookmark.setChapterProgress(annotation.value(QStringLiteral("progress")).toDouble());
    bookmark.setGeometry(QRect(QPoint(annotation.value(QStringLiteral("x1")).toInt(),
                                      annotation.value(QStringLiteral("y1")).toInt()),
                               QPoint(annotation.value(QStringLiteral("x2")).toInt(),
                                      annotation.value(QStringLiteral("y2")).toInt())));
    const QString type = annotation.value(QStringLiteral("sType")).toString();
    if (type == QLatin1String("Ink"))
        bookmark.setType(MARKUP_TYPE);
    else if (type == QLatin1String("Highlight"))
        bookmark.setText(QObject::tr("Highlight on page %1").arg(page));
    return bookmark;
}

void FoxitSearcher::searchInBook(const Volume &volume, const QVector<Shortcover> &, QList<QString> terms,
                                 int maxResults, bool)
{
    if (terms.isEmpty()) {
        emit searchFinished(QVector<Bookmark>());
        return;
    }
    m_search->callWithArgumentList(QDBus::NoBlock, QStringLiteral("search"),
                                   {volume.getFileUrl(), terms.constFirst(), maxResults});
}

void FoxitSearcher::abortSearch()
{
    if (m_search) {
        m_search->asyncCall(QStringLiteral("cancel"));
        emit searchAborted();
    }
    cleanup();
}

void FoxitSearcher::retrieveAnnotations(const QString &contentId)
{
    cleanup();
    if (contentId.isEmpty()) {
        emit gotAnnotations(QVector<Bookmark>());
        return;
    }
    m_contentId = contentId;
    m_reader->asyncCall(QStringLiteral("annotations"), contentId);
}

void FoxitSearcher::searchResult(QVariantMap bookmark)
{
    m_results.append(hitBookmark(bookmark));
    emit gotSearchResults(m_results);
}

void FoxitSearcher::searchDone()
{
    emit searchFinished(m_results);
    cleanup();
}

void FoxitSearcher::annotations(QList<QVariantMap> data)
{
    const Volume volume = VolumeManager::getById(m_contentId, Device::getCurrentDevice().getDbName());
    for (const QVariantMap &map : data)
        m_annotations.append(annotationBookmark(map, m_contentId, volume.getId()));
    emit gotAnnotations(m_annotations);
}

void FoxitSearcher::annotationsDeleted()
{
    m_annotations = QVector<Bookmark>();
    emit gotAnnotations(m_annotations);
}

void FoxitSearcher::annotationDeleted(QString id)
{
    for (int i = 0; i < m_annotations.size(); ++i)
        if (m_annotations.at(i).getId() == id) {
            m_annotations.remove(i);
            emit gotAnnotations(m_annotations);
            return;
        }
}

void FoxitSearcher::cleanup()
{
    m_contentId = QString();
    m_results = QVector<Bookmark>();
    m_annotations = QVector<Bookmark>();
}

void FoxitSearcher::vetoSuspend(PermissionRequest *request)
{
    if (!request || (!m_search && !m_reader))
        return;
    qCDebug(powermanager) << "void FoxitSearcher::vetoSuspend(PermissionRequest*)" << "will veto suspend";
    request->allowed = false;
}
