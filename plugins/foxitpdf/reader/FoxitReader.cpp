#include "reader/FoxitReader.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "TezmonDebug/Categories.h"
#include "tezmon/FoxitPixmapSurface.h"
#include "tezmon/FoxitProxies.h"
#include "tezmon/BookmarkManager.h"
#include "tezmon/ContentStore.h"
#include "tezmon/PluginState.h"
#include "tezmon/PowerManager.h"

namespace {
// Where the application keeps a volume's reading position.
const QString kReadingLocation = QStringLiteral("readingLocation");
} // namespace

FoxitReader::FoxitReader(QWidget *parent, PluginState *state) : QWidget(parent), m_state(state)
{
    if (m_state)
        m_state->readerConstructed = true;
    m_proxy = new FoxitReaderProxyFacade(this);
    connect(m_proxy, &FoxitReaderProxyFacade::repaint, this, &FoxitReader::repaint);
    connect(m_proxy, &FoxitReaderProxyFacade::selectionChanged, this, &FoxitReader::selectionChanged);
    connect(m_proxy, &FoxitReaderProxyFacade::navigateToURL, this, &FoxitReader::navigateToURLRequested);
    setFocus(Qt::OtherFocusReason);
    connect(PowerManager::sharedInstance(), &PowerManager::aboutToSuspend, this, &FoxitReader::aboutToSuspend);
    // The service saves the document when it is closed.
    connect(N3PowerWorkflowManager::sharedInstance(), &N3PowerWorkflowManager::aboutToPowerOff, this,
            &FoxitReader::unload);
    setProperty("showTitle", true);
    setProperty("showFooter", true);
}

FoxitReader::~FoxitReader()
{
    unload();
}

QVariant FoxitReader::call(const QString &member, const QVariantList &arguments)
{
    QDBusPendingCall pending = m_proxy->asyncCallWithArgumentList(member, arguments);
    pending.waitForFinished();
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst();
}

int FoxitReader::pageForLocation(const QString &location)
{
    return QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("page")).toInt();
}

void FoxitReader::renderVolume(Volume content)
{
    if (!m_state || m_state->shortcovers.isEmpty()) {
        qCWarning(ui) << "void FoxitReader::renderVolume(Volume)" << "No shortcovers found for " << content.getId();
        m_loadFailed = true;
        emit loadFailed();
        return;
    }
    m_volume = content;
    m_locationToOpen = content.value(kReadingLocation).toString();
    displayShortcover(true);
}

void FoxitReader::renderShortcoverWithBookmark(Shortcover, Bookmark bookmark)
{
    m_locationToOpen = bookmark.getContentId();
    if (bookmark.getType() != MARKUP_TYPE && bookmark.getText().isEmpty() && !bookmark.getExtraData().toString().isEmpty())
        m_locationToOpen = bookmark.getExtraData().toString();
    displayShortcover(false);
}

void FoxitReader::displayShortcover(bool load)
{
    m_volumeId = m_volume.getId();
    if (load && !loadContent())
        return;
    m_proxy->asyncCall(QStringLiteral("disableNativeAnnotations"), m_nativeAnnotationsDisabled);
    const int page = pageForLocation(m_locationToOpen);
    int chapterIndex = 0;
    if (m_state)
        for (const Shortcover &chapter : m_state->shortcovers)
            if (pageForLocation(QString::fromUtf8(chapter.getAdobeLocation())) <= page)
                chapterIndex = chapter.getVolumeIndex();
    emit setChapterIndex(chapterIndex);
    emit setHeaderText(m_volume.getTitle());
    setUpdatesEnabled(false);
    QTimer::singleShot(0, this, &FoxitReader::init);
}

bool FoxitReader::loadContent()
{
    m_loaded = call(QStringLiteral("load"), {m_volumeId}).toBool();
    if (!m_loaded) {
        qCWarning(ui) << "bool FoxitReader::loadContent()" << "loading" << m_volumeId << "didn't work";
        m_loadFailed = true;
        emit loadFailed();
        m_proxy->asyncCall(QStringLiteral("unload"));
        return false;
    }
    m_pageToChapter.clear();
    const QVector<Shortcover> &chapters = m_state->shortcovers;
    if (chapters.isEmpty())
        return true;
    int previousPage = 0;
    QString previousLocation = QString::fromUtf8(chapters.constFirst().getAdobeLocation());
    for (const Shortcover &chapter : chapters) {
        const QString location = QString::fromUtf8(chapter.getAdobeLocation());
        const int page = pageForLocation(location);
        for (int p = previousPage + 1; p < page; ++p)
            m_pageToChapter.insert(p, previousLocation);
        m_pageToChapter.insert(page, location);
        previousPage = page;
        previousLocation = location;
    }
    return true;
}

void FoxitReader::init()
{
    m_ready = false;
    setProperty("showTitle", false);
    setProperty("showFooter", false);
    if (parentWidget())
        setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
    if (!call(QStringLiteral("setViewport"), {width(), height()}).toBool())
        qCDebug(foxitpdf) << "void FoxitReader::initView()" << "couldn't set viewport";

    // Stored highlights go to the service oldest first.
    QList<QVariantMap> highlights;
    for (const Bookmark &bookmark : BookmarkManager::retrieveByVolumeId(m_volumeId, QString()))
        if (bookmark.getType() == HIGHLIGHT_TYPE)
            highlights.append(bookmark.values());
    call(QStringLiteral("addHighlights"), {QVariant::fromValue(highlights)});
    emit allHighlightsLoaded();

    const QUrlQuery query{QUrl(m_locationToOpen)};
    const int page = query.queryItemValue(QStringLiteral("page")).toInt();
    bool zoomGiven = false;
    const double zoom = query.queryItemValue(QStringLiteral("zoom")).toDouble(&zoomGiven);
    m_zoom = zoomGiven && zoom > 0 ? zoom : 1.0;
    if (!call(QStringLiteral("navigateToPage"), {page}).toBool()) {
        qCWarning(ui) << "void FoxitReader::init()" << "Navigating to page " << page << " Failed";
        return;
    }
    renderPage();
    m_ready = true;
    pageChanged(page);
    emit doneLoading();
}

void FoxitReader::renderPage()
{
    m_renderPending = true;
    const QSize scaled(qRound(m_zoom * width()), qRound(m_zoom * height()));
    updateNaturalPageSize();
    if (m_naturalSize.width() > 0 && m_naturalSize.height() > 0)
        m_contentViewSize = m_naturalSize.scaled(scaled, Qt::KeepAspectRatio);
    else
        m_contentViewSize = scaled;
    updateEnvironmentMatrix();
}

void FoxitReader::updateNaturalPageSize()
{
    const QList<int> size = qdbus_cast<QList<int>>(call(QStringLiteral("naturalSize"), {}));
    if (size.size() < 2) {
        qCWarning(ui) << "void FoxitReader::updateNaturalPageSize()" << "no natural size";
        return;
    }
    m_naturalSize = QSize(size.at(0), size.at(1));
}

void FoxitReader::updateEnvironmentMatrix()
{
    if (!call(QStringLiteral("updateEnvironmentMatrix"),
              {m_contentViewSize.width(), m_contentViewSize.height(), m_landscape})
             .toBool())
        qCDebug(foxitpdf) << "virtual void FoxitReader::updateEnvironmentMatrix()"
                          << "couldn't update the environment matrix";
}

QTransform FoxitReader::displayTransform() const
{
    // The page sits centred in the view while it is smaller than the view.
    const qreal dx = m_surfaceSize.width() < width() ? (width() - m_surfaceSize.width()) / 2.0 : 0.0;
    const qreal dy = m_surfaceSize.height() < height() ? (height() - m_surfaceSize.height()) / 2.0 : 0.0;
    return QTransform::fromTranslate(dx, dy);
}

void FoxitReader::setSurfaceSize(const QSize &size)
{
    if (size == m_surfaceSize && m_surface)
        return;
    m_surfaceSize = size;
    m_surface.reset();
    if (!FoxitPixmapSurface::acceptableSize(size))
        return;
    auto surface = std::make_unique<FoxitPixmapSurface>(QStringLiteral("reader"), size, false);
    if (surface->isValid())
        m_surface = std::move(surface);
}

void FoxitReader::repaint(int xMin, int yMin, int xMax, int yMax, int naturalWidth, int naturalHeight,
                          int surfaceWidth, int surfaceHeight, int currentPage, int totalPages)
{
    m_naturalSize = QSize(naturalWidth, naturalHeight);
    setSurfaceSize(QSize(surfaceWidth, surfaceHeight));
    if (xMax - xMin + 1 == surfaceWidth && yMax - yMin + 1 == surfaceHeight) {
        m_currentPage = currentPage;
        m_totalPages = totalPages;
        QTimer::singleShot(0, this, &FoxitReader::updateFooter);
    }
    const QRect mapped = displayTransform().mapRect(QRect(QPoint(xMin, yMin), QPoint(xMax, yMax)));
    if (!updatesEnabled())
        setUpdatesEnabled(true);
    else
        update(mapped);
    m_renderPending = false;
}

void FoxitReader::paintEvent(QPaintEvent *e)
{
    if (!m_surface)
        return;
    QPainter painter(this);
    painter.setClipRegion(e->region());
    if (!m_surface->lock())
        return;
    painter.setTransform(displayTransform());
    painter.drawImage(QPoint(0, 0), m_surface->getImage());
    m_surface->unlock();
}

void FoxitReader::updateFooter()
{
    emit footerEvent(QString(), m_currentPage + 1, m_totalPages);
}

void FoxitReader::unload()
{
    if (m_loaded && !call(QStringLiteral("unload"), {}).toBool())
        qCDebug(foxitpdf) << "void FoxitReader::unload()" << "couldn't unload";
    m_loaded = false;
}

void FoxitReader::goToPageIndex(int index)
{
    if (!call(QStringLiteral("navigateToPage"), {index}).toBool())
        return;
    renderPage();
    pageChanged(index);
}

void FoxitReader::goToPage(int page)
{
    goToPageIndex(page - 1);
}

void FoxitReader::goToNextPage()
{
    if (!call(QStringLiteral("nextPage"), {}).toBool())
        return;
    renderPage();
    pageChanged(m_currentPage + 1);
}

void FoxitReader::goToPrevPage()
{
    if (!call(QStringLiteral("previousPage"), {}).toBool())
        return;
    renderPage();
    pageChanged(m_currentPage - 1);
}

void FoxitReader::pageChanged(int page)
{
    const auto found = m_pageToChapter.constFind(page);
    if (found != m_pageToChapter.constEnd())
        m_locationToOpen = found.value();
}

QString FoxitReader::locationForCurrentPage() const
{
    return QStringLiteral("%1?page=%2").arg(m_volumeId).arg(m_currentPage);
}

void FoxitReader::navigateToURLRequested(QString url, QString)
{
    emit navigateToURL(QUrl(url));
}

void FoxitReader::aboutToSuspend(PermissionRequest *control)
{
    if (!control || !m_renderPending)
        return;
    qCDebug(powermanager) << "void FoxitReader::aboutToSuspend(PermissionRequest*)" << "will veto suspend";
    control->granted = false;
}

bool FoxitReader::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return QWidget::event(e);
    }
}

void FoxitReader::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (m_ready && !isHidden()) {
        m_locationToOpen = locationForCurrentPage();
        init();
    }
}
