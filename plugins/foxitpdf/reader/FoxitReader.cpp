#include "reader/FoxitReader.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QPainter>
#include <QHideEvent>
#include <QPaintEvent>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>

#include "TezmonDebug/Categories.h"
#include "qtdevice/renderhints.h"
#include "tezmon/FoxitPixmapSurface.h"
#include "tezmon/FoxitProxies.h"
#include "tezmon/BookmarkManager.h"
#include "tezmon/ContentStore.h"
#include "tezmon/PluginState.h"
#include "tezmon/MainWindowController.h"
#include "tezmon/DevSettings.h"
#include "tezmon/Device.h"
#include "tezmon/PowerManager.h"
#include "tezmon/ReadingSettings.h"
#include "tezmon/QObjectUtil.h"
#include "ui/FoxitPanningMapWidget.h"
#include "tezmon/DragGesture.h"
#include "tezmon/SwipeGesture.h"
#include "tezmon/TapGesture.h"
#include "tezmon/TapGestureRecognizer.h"
#include "tezmon/DeviceAttributes.h"

#include <QApplication>
#include <QGestureEvent>
#include <QPinchGesture>

#include <cmath>

namespace {
// Where the application keeps a volume's reading position.
const QString kReadingLocation = QStringLiteral("readingLocation");
} // namespace

FoxitReader::FoxitReader(QWidget *parent, PluginState *state)
    : FoxitPixmapSurfaceView(parent), DogEarDelegate(parent, QStringLiteral(":/images/dogear/dogear.png")),
      m_state(state)
{
    connect(dogEarManager(), &DogEarManager::getDogEarKey, this, &FoxitReader::getDogEarKey, Qt::DirectConnection);
    if (m_state)
        m_state->readerConstructed = true;
    m_proxy = new FoxitReaderProxyFacade(this);
    connect(m_proxy, &FoxitReaderProxyFacade::repaint, this, &FoxitReader::repaint);
    connect(m_proxy, &FoxitReaderProxyFacade::pageAnnotations, this, &FoxitReader::onPageAnnotations);
    connect(m_proxy, &FoxitReaderProxyFacade::selectionChanged, this, &FoxitReader::selectionChanged);
    connect(m_proxy, &FoxitReaderProxyFacade::navigateToURL, this, &FoxitReader::navigateToURLRequested);
    setFocus(Qt::OtherFocusReason);
    connect(PowerManager::sharedInstance(), &PowerManager::aboutToSuspend, this, &FoxitReader::aboutToSuspend);
    // The service saves the document when it is closed.
    connect(N3PowerWorkflowManager::sharedInstance(), &N3PowerWorkflowManager::aboutToPowerOff, this,
            &FoxitReader::unload);
    // The map floats over the reading window, above the view's own parent.
    if (parent && parent->parentWidget()) {
        m_map = new FoxitPanningMapWidget(parent->parentWidget());
        m_map->hide();
    }
    m_mapHideTimer.setSingleShot(true);
    connect(&m_mapHideTimer, &QTimer::timeout, this, &FoxitReader::hideMapWidget);
    const QSize screen = MainWindowController::sharedInstance()->uiGeometry().size();
    m_mapMargin = qMin(screen.width(), screen.height()) / 30;
    connect(this, &FoxitReader::footerEvent, this, &FoxitReader::updateProgressLabel);
    zoomController()->configureValues(1.0, minZoom(), maxZoom(), 1.0);
    setZoomController(zoomController());
    connect(zoomController(), &ZoomController::zoomFactorUpdated, this, &FoxitReader::onUserZoomChanged);
    connect(zoomController(), &ZoomController::zoomFactorUpdatedWithOffset, this,
            &FoxitReader::onUserZoomChangedWithOffset);
    connect(zoomController(), &ZoomController::pinchComplete, this, &FoxitReader::onPinchComplete);
    connect(this, &ImageViewBase::displayTransformUpdated, this, &FoxitReader::onDisplayTransformUpdated);
    // The device's Qt build: the page is an opaque e-paper image.
    tezmon::setDeviceAttribute(this, 149, true);
    grabGesture(TapGestureRecognizer::registerRecognizer(), Qt::GestureFlags());
    grabGesture(SwipeGestureRecognizer::registerRecognizer(), Qt::GestureFlags());
    grabGesture(DragGestureRecognizer::registerRecognizer(), Qt::GestureFlags());
    grabGesture(Qt::PinchGesture);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setGestureDelegate(this);
    setProperty("showTitle", true);
    setProperty("showFooter", true);
    resetCenter();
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
    m_nativeAnnotationsDisabled = DevSettings::disabledNativePdfAnnot();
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
    zoomController()->configureValues(1.0, minZoom(), maxZoom(), 1.0);
    setProperty("showTitle", false);
    setProperty("showFooter", false);
    if (parentWidget())
        setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
    if (!call(QStringLiteral("setViewport"), {width(), height()}).toBool())
        qCDebug(foxitpdf) << "void FoxitReader::initView()" << "couldn't set viewport";

    reloadDogEars();
    applyHighlights();
    emit allHighlightsLoaded();

    const QUrlQuery query{QUrl(m_locationToOpen)};
    const int page = query.queryItemValue(QStringLiteral("page")).toInt();
    bool zoomGiven = false;
    const double zoom = query.queryItemValue(QStringLiteral("zoom")).toDouble(&zoomGiven);
    const double opened = zoomGiven ? zoom : 1.0;
    // "x" and "y" are the relative centre as saveBookmark wrote it.
    if (opened > 1.0)
        setRelativeCenter(QPointF(query.queryItemValue(QStringLiteral("x")).toDouble(),
                                  query.queryItemValue(QStringLiteral("y")).toDouble()));
    if (!call(QStringLiteral("navigateToPage"), {page}).toBool()) {
        qCWarning(ui) << "void FoxitReader::init()" << "Navigating to page " << page << " Failed";
        return;
    }
    // Without a notice: the page is rendered once, below.
    zoomController()->configureValues(opened, minZoom(), maxZoom(), 1.0);
    zoomController()->setFitMode(zoomFactor() > 1.0 ? ZoomController::FitNone : ZoomController::FitAll);
    renderPage();
    if (zoomFactor() > 1.0)
        updateCenter(QPointF(storedRelativeCenter().x() * m_contentViewSize.width(),
                             storedRelativeCenter().y() * m_contentViewSize.height()));
    else
        setPosition(QPoint(0, 0));
    m_ready = true;
    pageChanged(page);
    emit doneLoading();
}

void FoxitReader::renderPage()
{
    m_renderPending = true;
    updateNaturalPageSize();
    if (isZoomFitWidth() || isZoomFitHalfWidth()) {
        const int target = isZoomFitWidth() ? width() : 2 * width();
        const QSize natural = m_landscape ? m_naturalSize.transposed() : m_naturalSize;
        if (natural.width() > 0 && natural.height() > 0)
            m_contentViewSize = QSize(target, qRound(double(target) * natural.height() / natural.width()));
    } else {
        setContentViewSize(qRound(zoomFactor() * width()), qRound(zoomFactor() * height()));
    }
    setPosition(getPosition());
    updateEnvironmentMatrix();
    updateDisplayTransform();
}

QSize FoxitReader::scaledPageSize() const
{
    if (m_naturalSize.width() <= 0 || m_naturalSize.height() <= 0)
        return QSize(-1, -1);
    return m_naturalSize.scaled(QSize(qRound(zoomFactor() * width()), qRound(zoomFactor() * height())),
                                Qt::KeepAspectRatio);
}

void FoxitReader::setContentViewSize(int w, int h)
{
    if (m_naturalSize.width() <= 0 || m_naturalSize.height() <= 0) {
        m_contentViewSize = QSize(w, h);
        return;
    }
    const QSize start = m_landscape ? m_naturalSize.transposed() : m_naturalSize;
    const bool wide = w > h && double(w) / h > double(m_naturalSize.width()) / m_naturalSize.height();
    m_contentViewSize = start.scaled(QSize(w, h), wide ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
}

double FoxitReader::maxZoomFor(const QSize &screen)
{
    const int64_t w = screen.width(), h = screen.height();
    if (w <= 0 || h <= 0)
        return 1.0;
    const int64_t m = 19660800 / w / h / (w > h ? 2 : 1);
    // A screen so large that not even one page fits the budget zooms no further than fit.
    if (m <= 0)
        return 1.0;
    return std::sqrt(double(m));
}

double FoxitReader::maxZoom() const
{
    return maxZoomFor(MainWindowController::sharedInstance()->uiGeometry().size());
}

void FoxitReader::onUserZoomChanged(double newZoomFactor, double oldZoomFactor)
{
    if (newZoomFactor == oldZoomFactor)
        return;
    onUserZoomChangedWithOffset(newZoomFactor, oldZoomFactor, QPointF((width() - 1) / 2, (height() - 1) / 2));
}

void FoxitReader::onUserZoomChangedWithOffset(double newZoomFactor, double oldZoomFactor, QPointF)
{
    if (newZoomFactor == oldZoomFactor)
        return;
    showMapWidget();
    // While fingers are down only the widget is repainted; the page is rendered when they lift.
    if (animating())
        update();
    else
        renderPage();
}

void FoxitReader::showMapWidget()
{
    m_mapHideTimer.stop();
    if (zoomFactor() == 1.0 && (isZoomFitAll() || isZoomFitWidth())) {
        hideMapWidget();
        return;
    }
    if (isZoomFitHalfWidth())
        m_mapHideTimer.start(3000);
    if (!m_map)
        return;
    if (m_map->isHidden()) {
        updateMapPosition();
        m_map->show();
        m_map->raise();
    }
    updatePanningMap();
}

void FoxitReader::updateMapPosition()
{
    if (!m_map)
        return;
    // With the reading menu open the status bar is shown above the page: keep the map below it.
    int statusBar = 0;
    if (m_state && m_state->readingMenuShown)
        statusBar = 2 * MainWindowController::sharedInstance()->statusBarController()->statusBarHeight();
    m_map->move(m_mapMargin, m_mapMargin + statusBar);
}

void FoxitReader::hideMapWidget()
{
    if (m_map)
        m_map->hide();
}

void FoxitReader::resetMapWidget()
{
    hideMapWidget();
    m_lastMapPage = -1;
}

void FoxitReader::footerMenuClosed()
{
    MainWindowController::sharedInstance()->statusBarController()->hideStatusBar();
    if (panningState() < 0)
        hideMapWidget();
}

void FoxitReader::updatePanningMap()
{
    if (!m_map)
        return;
    const QRect page(QPoint(0, 0), m_contentViewSize);
    const QRect visible = QRect(getPosition(), size()).intersected(page);
    m_map->updateSizeAndPosition(page, visible, zoomFactor());
}

void FoxitReader::updateProgressLabel()
{
    if (m_map)
        m_map->setProgress(m_currentPage + 1, m_totalPages);
}

bool FoxitReader::isZoomFitAll() const
{
    return m_contentViewSize.height() <= height() && m_contentViewSize.width() <= width();
}

void FoxitReader::onDisplayTransformUpdated(const QTransform &transform)
{
    if (!call(QStringLiteral("updateDspTransform"), {transform.dx(), transform.dy()}).toBool())
        qCWarning(foxitpdf) << "void FoxitReader::updateDspTransform(const QTransform&)"
                            << "display transform update failed!";
    // The sketch follows the page on screen.
    if (width() > 0 && height() > 0)
        setSketchTransform(QTransform(double(m_contentViewSize.width()) / width(), transform.m12(), transform.m13(),
                                      transform.m21(), double(m_contentViewSize.height()) / height(),
                                      transform.m23(), transform.dx(), transform.dy(), transform.m33()),
                           this);
}

void FoxitReader::toggleZoom(const QPoint &point)
{
    if (!isZoomFitAll() && !isZoomFitWidth()) {
        if (width() > height()) {
            fitWidth();
        } else {
            const double old = zoomFactor();
            zoomController()->resetToFit();
            // Half width keeps zoom 1.0: no zoom notice, so render here.
            if (zoomFactor() == old)
                renderPage();
        }
        setPosition(QPoint(0, 0));
        hideMapWidget();
        return;
    }
    const QPoint before = getPosition();
    fitHalfWidth();
    const int H = height(), W = width();
    const int y = H > 0 ? qRound(double(point.y() + before.y()) / H) * H : 0;
    setPosition(QPoint(point.x() >= W / 2 ? W / 2 : 0, y));
    showMapWidget();
}

void FoxitReader::rotateSwipeIfLandscape(SwipeGesture *swipe, bool landscape)
{
    if (!landscape)
        return;
    const int v = swipe->verticalDirection(), h = swipe->horizontalDirection();
    if (v == SwipeGesture::Up) {
        swipe->setHorizontalDirection(SwipeGesture::Right);
        swipe->setVerticalDirection(SwipeGesture::None);
    } else if (v == SwipeGesture::Down) {
        swipe->setHorizontalDirection(SwipeGesture::Left);
        swipe->setVerticalDirection(SwipeGesture::None);
    } else if (h == SwipeGesture::Left) {
        swipe->setVerticalDirection(SwipeGesture::Up);
        swipe->setHorizontalDirection(SwipeGesture::None);
    } else if (h == SwipeGesture::Right) {
        swipe->setVerticalDirection(SwipeGesture::Down);
        swipe->setHorizontalDirection(SwipeGesture::None);
    }
}

bool FoxitReader::swipeGesture(SwipeGesture *swipe, Qt::GestureState state)
{
    if (!swipe || state != Qt::GestureStarted)
        return false;
    if (isZoomFitAll() || isZoomFitWidth()) {
        rotateSwipeIfLandscape(swipe, m_landscape);
        emit processSwipe(swipe);
    } else if (isZoomFitHalfWidth()) {
        inPageSwipe(swipe);
    }
    return true;
}

void FoxitReader::inPageSwipe(SwipeGesture *swipe)
{
    QPointF centre = centerPoint();
    const QRectF limits = panLimits();
    if (swipe->horizontalDirection() == SwipeGesture::Right)
        centre.setX(limits.left() + limits.width());
    else if (swipe->horizontalDirection() == SwipeGesture::Left)
        centre.setX(limits.left());
    else if (swipe->verticalDirection() == SwipeGesture::Up)
        centre.setY(limits.top() + limits.height());
    else if (swipe->verticalDirection() == SwipeGesture::Down)
        centre.setY(limits.top());
    updateCenter(centre);
    updatePanningMap();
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

void FoxitReader::repaint(int xMin, int yMin, int xMax, int yMax, int naturalWidth, int naturalHeight,
                          int surfaceWidth, int surfaceHeight, int currentPage, int totalPages)
{
    m_naturalSize = QSize(naturalWidth, naturalHeight);
    setSurfaceSize(QSize(surfaceWidth, surfaceHeight));
    if (xMax - xMin + 1 == surfaceWidth && yMax - yMin + 1 == surfaceHeight) {
        m_currentPage = currentPage;
        m_totalPages = totalPages;
        updateChapterInfo();
        QTimer::singleShot(0, this, &FoxitReader::updateFooter);
    }
    const QRect mapped = displayTransform().mapRect(QRect(QPoint(xMin, yMin), QPoint(xMax, yMax)));
    if (!updatesEnabled())
        setUpdatesEnabled(true);
    else
        update(mapped);
    updateProgressLabel();
    if (currentPage >= 0 && currentPage != m_lastMapPage
        && !QObjectUtil::ancestralPropertyCheck(this, "quickTurning", true)) {
        if (m_map)
            m_map->updatePage(m_volumeId, currentPage);
        m_lastMapPage = currentPage;
    }
    updatePanningMap();
    m_renderPending = false;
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
    m_renderPending = true;
    if (!call(QStringLiteral("navigateToPage"), {index}).toBool()) {
        qCDebug(foxitpdf) << "void FoxitReader::goToPageIndex(int)" << "failed";
        return;
    }
    renderPage();
    pageChanged(index);
}

void FoxitReader::goToPage(int page)
{
    goToPageIndex(page - 1);
}

void FoxitReader::goToNextPage()
{
    const int H = m_contentViewSize.height(), V = height(), y = getPosition().y();
    if (H >= V && isZoomFitWidth() && y < H - V - 1) {
        setPosition(QPoint(0, qMax(0, qMin(y + V - 50, H - V))));
        return;
    }
    if (call(QStringLiteral("nextPage"), {}).toBool()) {
        renderPage();
        pageChanged(m_currentPage + 1);
    } else if (m_state) {
        m_state->endOfBook = true;
    }
    if (isZoomFitHalfWidth() || isZoomFitWidth())
        setPosition(QPoint(0, 0));
    if (m_state && m_state->endOfBook)
        markEndOfBook();
}

void FoxitReader::markEndOfBook()
{
    m_volume.setReadStatus(2);
    VolumeManager::store(m_volume);
    saveBookmark();
    ReadingController::sharedInstance()->closeReadingView();
}

void FoxitReader::goToPrevPage()
{
    if (!isZoomFitWidth() || isZoomFitAll()) {
        if (call(QStringLiteral("previousPage"), {}).toBool()) {
            renderPage();
            pageChanged(m_currentPage - 1);
        }
        return;
    }
    const int H = m_contentViewSize.height(), V = height(), y = getPosition().y();
    if (y != 0 && H - V >= 0) {
        setPosition(QPoint(0, qMax(0, qMin(y - V + 50, H - V))));
        return;
    }
    if (m_currentPage == 0 && y == 0) {
        setPosition(QPoint(0, 0));
        return;
    }
    if (call(QStringLiteral("previousPage"), {}).toBool()) {
        renderPage();
        pageChanged(m_currentPage - 1);
    }
    setPosition(QPoint(0, qMax(0, m_contentViewSize.height() - V)));
}

void FoxitReader::goToNextChapter()
{
    const QString here = m_pageToChapter.value(m_currentPage);
    if (m_pageToChapter.isEmpty())
        return;
    // Every later page of the map, up to its last key.
    const int last = m_pageToChapter.lastKey();
    for (int p = m_currentPage + 1; p <= last; ++p)
        if (m_pageToChapter.value(p) != here) {
            goToPageIndex(p);
            return;
        }
}

void FoxitReader::goToPrevChapter(ReadingNavigationType)
{
    const QString here = m_pageToChapter.value(m_currentPage);
    for (int p = m_currentPage - 1; p >= 0; --p)
        if (m_pageToChapter.value(p) != here) {
            goToPageIndex(p);
            return;
        }
}

void FoxitReader::pageChanged(int page)
{
    m_currentPage = page;
    const auto found = m_pageToChapter.constFind(page);
    if (found != m_pageToChapter.constEnd())
        m_locationToOpen = found.value();
    fetchAnnotations(page);
    updateProgressLabel();
}

void FoxitReader::loadMarkup()
{
    fetchAnnotations(m_currentPage);
}

void FoxitReader::removeMarkup(const Bookmark &bookmark)
{
    call(QStringLiteral("removeHighlight"), {bookmark.values()});
}

bool FoxitReader::isDocumentModified()
{
    return call(QStringLiteral("isModified"), {}).toBool();
}

void FoxitReader::commitMarkupCommands(const QList<QVariantMap> &commands)
{
    if (call(QStringLiteral("addMarkupAnnot"), {QVariant::fromValue(commands)}).toBool())
        qCDebug(foxitpdf) << "virtual void FoxitReader::commitMarkupCommands(const QList<QVariantMap>&)"
                          << "Added Ink Annotation";
    else
        qCWarning(foxitpdf) << "virtual void FoxitReader::commitMarkupCommands(const QList<QVariantMap>&)"
                            << "Ink Annotation Failed";
}

void FoxitReader::fetchAnnotations(int page)
{
    if (!m_ready || !m_nativeAnnotationsDisabled)
        return;
    clearAnnotations();
    ++m_pendingAnnotations;
    m_proxy->asyncCall(QStringLiteral("getPageAnnotations"), page);
}

void FoxitReader::onPageAnnotations(QList<QVariantMap> annotations, int page)
{
    // Only the answer to the newest request is shown. An answer nobody asked for (another
    // client's) leaves the count at 0, so that it cannot make an older answer look newest.
    int before = m_pendingAnnotations.load();
    while (before > 0 && !m_pendingAnnotations.compare_exchange_weak(before, before - 1)) {
    }
    if (before > 1)
        return;
    if (page == m_currentPage && m_nativeAnnotationsDisabled)
        parseAndSetAnnotations(annotations);
    else
        qCWarning(foxitpdf) << "void FoxitReader::onPageAnnotations(QList<QVariantMap>, int)"
                            << "Current Page Index doesn't match";
}

Shortcover FoxitReader::findChapterForLocation(const QString &location) const
{
    if (!m_state || m_state->shortcovers.isEmpty()) {
        qCWarning(ui) << "Shortcover FoxitReader::findChapterForLocation(const QString&)" << "no chapters";
        return Shortcover();
    }
    const QUrlQuery query{QUrl(location)};
    const int page = query.queryItemValue(QStringLiteral("page")).toInt();
    const QString position = query.queryItemValue(QStringLiteral("position"));
    for (const Shortcover &chapter : m_state->shortcovers) {
        const QUrlQuery own{QUrl(QString::fromUtf8(chapter.getAdobeLocation()))};
        if (own.queryItemValue(QStringLiteral("page")).toInt() != page)
            continue;
        if (position.isEmpty() || own.queryItemValue(QStringLiteral("position")).toInt() == position.toInt())
            return chapter;
    }
    return m_state->shortcovers.constFirst();
}

void FoxitReader::updateChapterInfo()
{
    m_currentChapter = findChapterForLocation(m_locationToOpen);
    emit setChapterIndex(m_currentChapter.getVolumeIndex());
    m_chapterFirstPage = m_currentChapter.getId().isEmpty()
                             ? 1
                             : pageForLocation(QString::fromUtf8(m_currentChapter.getAdobeLocation()));
    const int next = m_currentChapter.getVolumeIndex() + 1;
    if (!m_state || next >= m_state->shortcovers.size())
        m_chapterPageCount = m_totalPages - m_chapterFirstPage;
    else
        m_chapterPageCount =
            pageForLocation(QString::fromUtf8(m_state->shortcovers.at(next).getAdobeLocation())) - m_chapterFirstPage;
}

double FoxitReader::progress() const
{
    return double(m_currentPage + 1) / qMax(m_totalPages, 1);
}

void FoxitReader::calculateReadProgress()
{
    if (m_state)
        m_state->readProgress = qMin(int(progress() * 100), 99);
}

void FoxitReader::calculateTOCIndex(int *index)
{
    if (index)
        *index = m_currentChapter.getVolumeIndex();
}

Bookmark FoxitReader::bookmarkForCurrentLocation()
{
    Bookmark bookmark;
    bookmark.setId(BOOKMARK_CURRENT);
    const QString location = locationForCurrentPage();
    bookmark.setStartContainerPath(location);
    bookmark.setExtraData(location);
    bookmark.setContentId(location);
    bookmark.setVolumeId(m_volumeId);
    return bookmark;
}

void FoxitReader::saveBookmark()
{
    if (m_volume.getId().isEmpty()) {
        qCWarning(ui) << "void FoxitReader::saveBookmark()" << "No book!";
        return;
    }
    QString location = bookmarkForCurrentLocation().getContentId();
    int status = 1;
    int percent = qMin(int(progress() * 100), 99);
    if (m_state && m_state->endOfBook) {
        location = m_state->shortcovers.isEmpty() ? QString()
                                                  : QString::fromUtf8(m_state->shortcovers.constFirst().getAdobeLocation());
        status = 2;
        percent = 100;
    }
    if (location.isEmpty()) {
        qWarning() << "void FoxitReader::saveBookmark()" << "No location!";
        return;
    }
    QUrlQuery query(location);
    const QPointF centre = relativeCenter();
    query.addQueryItem(QStringLiteral("zoom"), QString::number(zoomFactor(), 'g', 6));
    query.addQueryItem(QStringLiteral("x"), QString::number(centre.x(), 'g', 6));
    query.addQueryItem(QStringLiteral("y"), QString::number(centre.y(), 'g', 6));
    m_locationToOpen = query.query();
    m_volume.setValue(kReadingLocation, m_locationToOpen);
    m_volume.setReadStatus(status);
    m_volume.setPercentRead(percent);
    VolumeManager::store(m_volume);
}

void FoxitReader::calculatePageForBookmark(Bookmark bookmark, int *page)
{
    if (page)
        *page = pageForLocation(bookmark.getExtraData().toString()) + 1;
}

void FoxitReader::getDogEarKey(int &key, Bookmark dogEar)
{
    key = pageForLocation(dogEar.getExtraData().toString());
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
    control->allowed = false;
}

bool FoxitReader::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    case QEvent::Gesture: {
        auto *ge = static_cast<QGestureEvent *>(e);
        bool taken = gestureEvent(ge);
        if (QGesture *pinch = ge->gesture(Qt::PinchGesture)) {
            const bool handled = pinchGesture(this, pinch);
            ge->setAccepted(pinch, handled);
            taken = taken || handled;
        }
        return taken;
    }
    default:
        return QWidget::event(e);
    }
}

void FoxitReader::resizeEvent(QResizeEvent *e)
{
    ImageViewBase::resizeEvent(e);
    if (m_ready && !isHidden()) {
        m_locationToOpen = locationForCurrentPage();
        init();
    }
}

void FoxitReader::hideEvent(QHideEvent *e)
{
    // A pan cut short by hiding ends here.
    hiding();
    ImageViewBase::hideEvent(e);
}

QVariantMap FoxitReader::rangeMap(const Bookmark &bookmark)
{
    return {{QStringLiteral("start"), bookmark.getStartContainerPath()},
            {QStringLiteral("end"), bookmark.getEndContainerPath()}};
}

QVector<Bookmark> FoxitReader::storedHighlights() const
{
    QVector<Bookmark> out;
    const QString volumeId = m_state && !m_state->volumeId.isEmpty() ? m_state->volumeId : m_volumeId;
    for (const Bookmark &bookmark : BookmarkManager::retrieveByVolumeId(volumeId, QString()))
        if (bookmark.getType() == HIGHLIGHT_TYPE || bookmark.getType() == NOTE_TYPE)
            out.append(bookmark);
    return out;
}

void FoxitReader::applyHighlights()
{
    // Oldest first, so that newer highlights lie over older ones.
    QVector<Bookmark> highlights = storedHighlights();
    std::stable_sort(highlights.begin(), highlights.end(),
                     [](const Bookmark &a, const Bookmark &b) { return a.getDateCreated() < b.getDateCreated(); });
    QList<QVariantMap> ranges;
    for (const Bookmark &bookmark : highlights)
        ranges.append(rangeMap(bookmark));
    if (!call(QStringLiteral("addHighlights"), {QVariant::fromValue(ranges)}).toBool())
        qCDebug(foxitpdf) << "void FoxitReader::applyHighlights()" << "problem highlighting";
}

void FoxitReader::annotateSelection(const QString &annotation)
{
    static const char *const kSignature = "virtual void FoxitReader::annotateSelection(const QString&)";
    if (!call(QStringLiteral("hasSelection"), {}).toBool()) {
        qCDebug(foxitpdf) << kSignature << "no selection to annotate";
        return;
    }
    QVariantMap selection = tezmon::replyMap(call(QStringLiteral("textFromSelection"), {}));
    if (selection.isEmpty()) {
        qCWarning(foxitpdf) << kSignature << "couldn't annotate highlight";
        return;
    }
    m_currentChapter = findChapterForLocation(m_locationToOpen);
    Bookmark bookmark;
    bookmark.setId(QUuid::createUuid().toString().mid(1, 36));
    bookmark.setContentId(m_currentChapter.getId());
    bookmark.setVolumeId(m_state && !m_state->volumeId.isEmpty() ? m_state->volumeId : m_volumeId);
    bookmark.setValue(QStringLiteral("userId"), m_state ? m_state->userId : QString());
    bookmark.setStartContainerPath(selection.value(QStringLiteral("start")).toString());
    bookmark.setEndContainerPath(selection.value(QStringLiteral("end")).toString());
    bookmark.setText(selection.value(QStringLiteral("text")).toString());
    bookmark.setAnnotation(annotation);
    bookmark.setType(annotation.isEmpty() ? HIGHLIGHT_TYPE : NOTE_TYPE);
    bookmark.setDateCreated(QDateTime::currentDateTimeUtc());
    bookmark.setChapterProgress(progress());
    if (!BookmarkManager::save(bookmark)) {
        qCWarning(foxitpdf) << kSignature << "highlight could not be saved to database";
        return;
    }
    selection.remove(QStringLiteral("text"));
    if (!call(QStringLiteral("addHighlights"), {QVariant::fromValue(QList<QVariantMap>{selection})}).toBool())
        qCWarning(foxitpdf) << kSignature << "couldn't highlight";
    clearSelection();
}

void FoxitReader::highlightSelection()
{
    annotateSelection(QLatin1String(""));
}

void FoxitReader::updateHighlightSelection(const Bookmark &bookmark)
{
    const Bookmark copy = bookmark;
    BookmarkManager::remove(copy.getId());
    removeHighlight(copy);
    if (!bookmark.getAnnotation().isEmpty())
        annotateSelection(bookmark.getAnnotation());
    else
        highlightSelection();
}

void FoxitReader::removeHighlight(const Bookmark &bookmark)
{
    if (bookmark.getId().isEmpty() && bookmark.values().isEmpty())
        return;
    const QVariantMap removal{{QStringLiteral("ids"), bookmark.getId()},
                              {QStringLiteral("pageNo"), bookmark.getStartOffset()}};
    if (call(QStringLiteral("removeHighlight"), {removal}).toBool())
        removeMarkupById(bookmark.getId());
    else
        qCWarning(foxitpdf) << "virtual void FoxitReader::removeHighlight(const Bookmark&)" << "highlight not removed"
                            << removal;
}

void FoxitReader::removeAllHighlights()
{
    if (!call(QStringLiteral("removeAllHighlights"), {}).toBool())
        qCWarning(foxitpdf) << "virtual void FoxitReader::removeAllHighlights()" << "highlights not removed";
}

void FoxitReader::setAutoHighlightStyle(bool on)
{
    if (!call(QStringLiteral("setHighlightColor"), {on ? kAutoHighlightColor : 0}).toBool())
        qCWarning(foxitpdf) << "virtual void FoxitReader::setAutoHighlightStyle(bool)"
                            << "highlight color not set successfuly";
}

void FoxitReader::selectWordAtPoint(const QPoint &global, bool expand)
{
    const QPoint p = mapFromGlobal(global);
    if (!call(QStringLiteral("selectWordAtPoint"), {p.x(), p.y(), expand}).toBool())
        qCDebug(foxitpdf) << "void FoxitReader::selectWordAtPoint(const QPoint&, bool)" << "failed";
}

void FoxitReader::selectAtPoint(const QPoint &global, bool flag)
{
    selectWordAtPoint(global, !flag);
}

QPoint FoxitReader::mapSelectionPoint(const QPoint &global) const
{
    // The handle sits under the finger: the text it means is a little above.
    return mapFromGlobal(global + QPoint(1, -5));
}

void FoxitReader::selectBetweenPoints(QPoint a, QPoint b, bool expand)
{
    const QPoint p = mapSelectionPoint(a), q = mapSelectionPoint(b);
    if (!call(QStringLiteral("selectBetweenPoints"), {p.x(), p.y(), q.x(), q.y(), expand}).toBool())
        qCDebug(foxitpdf) << "virtual void FoxitReader::selectBetweenPoints(QPoint, QPoint, bool)" << "failed";
}

FoxitReader::SelectionUpdateResult FoxitReader::updateSelection(QPoint point, ExpandingMode mode, bool isStart)
{
    const QPoint q = mapSelectionPoint(point);
    const QVariantMap result = tezmon::replyMap(call(QStringLiteral("updateSelection"),
                                                     {q.x(), q.y(), mode != NoExpanding,
                                                      mode == ExpandKeepSingleWords, isStart}));
    if (!result.value(QStringLiteral("updated")).toBool())
        return SelectionUnchanged;
    return result.value(QStringLiteral("flipped")).toBool() ? SelectionFlipped : SelectionUpdated;
}

bool FoxitReader::clearSelection()
{
    const bool cleared = call(QStringLiteral("clearSelection"), {}).toBool();
    if (cleared) {
        emit selectionChanged();
        emit selectionCleared();
    }
    return cleared;
}

QString FoxitReader::selectedText()
{
    return tezmon::replyMap(call(QStringLiteral("textFromSelection"), {})).value(QStringLiteral("text")).toString();
}

QPair<QRect, QRect> FoxitReader::selectionEndPoints()
{
    const QList<QVariantMap> ends = tezmon::replyMapList(call(QStringLiteral("selectionEndPoints"), {}));
    if (ends.isEmpty())
        return {QRect(), QRect()};
    const auto edge = [this](const QVariantMap &map, const char *side) {
        const int x = qRound(map.value(QLatin1String(side)).toDouble());
        const int y = qRound(map.value(QStringLiteral("yMin")).toDouble());
        const int h = qRound(map.value(QStringLiteral("yMax")).toDouble() - map.value(QStringLiteral("yMin")).toDouble());
        return QRect(mapToGlobal(QPoint(x, y)), mapToGlobal(QPoint(x, y + h - 1)));
    };
    // A selection reported with one end only has no end handle.
    return {edge(ends.at(0), "xMin"), ends.size() > 1 ? edge(ends.at(1), "xMax") : QRect()};
}

bool FoxitReader::selectionIntersectsSpan(const QString &className, QString &highlightId)
{
    QList<QVariantMap> spans;
    const bool notesOnly = className.contains(QLatin1String("PeluAnnotation"));
    for (const Bookmark &bookmark : storedHighlights()) {
        if (notesOnly && bookmark.getAnnotation().isEmpty())
            continue;
        QVariantMap span = rangeMap(bookmark);
        span.insert(QStringLiteral("id"), bookmark.getId());
        spans.append(span);
    }
    const QString id =
        call(QStringLiteral("selectionIntersectsSpan"), {QVariant::fromValue(spans), className}).toString();
    if (id.isEmpty())
        return false;
    highlightId = id;
    return true;
}

void FoxitReader::selectRangeWithId(const QString &, const QString &id)
{
    for (const Bookmark &bookmark : storedHighlights())
        if (bookmark.getId() == id) {
            if (!call(QStringLiteral("selectBookmark"), {rangeMap(bookmark)}).toBool())
                qCDebug(foxitpdf) << "virtual void FoxitReader::selectRangeWithId(const QString&, const QString&)"
                                  << "failed";
            return;
        }
}

void FoxitReader::highlightSearchResult(Bookmark bookmark)
{
    if (!call(QStringLiteral("highlightSearchResult"), {rangeMap(bookmark)}).toBool())
        qCDebug(foxitpdf) << "void FoxitReader::highlightSearchResult(Bookmark)" << "failed";
}

void FoxitReader::unhighlightSearchResults()
{
    if (!call(QStringLiteral("unhighlightSearchResult"), {}).toBool())
        qCDebug(foxitpdf) << "void FoxitReader::unhighlightSearchResults()" << "failed";
}

bool FoxitReader::tapGesture(GestureReceiver *, QGesture *gesture)
{
    auto *tap = qobject_cast<TapGesture *>(gesture);
    if (!tap || gesture->state() != Qt::GestureFinished)
        return true;
    const bool doubleTap = m_lastTap.isValid() && m_lastTap.elapsed() <= QApplication::doubleClickInterval()
                           && (tap->position() - m_lastTapPosition).manhattanLength() < 40
                           && !ReadingSettings(Device::getCurrentDevice()).disableDoubleTap();
    m_lastTapPosition = tap->position();
    if (doubleTap) {
        m_lastTap.invalidate();
        toggleZoom(mapFromGlobal(tap->position()));
        return true;
    }
    m_lastTap.start();
    if (m_state && m_state->readingMenuShown) {
        emit closeFooterMenu();
        return true;
    }
    emit processTap(tap);
    if (m_state && m_state->readingMenuShown)
        showMapWidget();
    else
        hideMapWidget();
    return true;
}

bool FoxitReader::swipeGesture(GestureReceiver *, QGesture *gesture)
{
    return swipeGesture(qobject_cast<SwipeGesture *>(gesture), gesture->state());
}

Bookmark FoxitReader::bookmarkForVolume(const Volume &volume)
{
    const QString location = volume.value(kReadingLocation).toString();
    const Shortcover chapter = findChapterForLocation(location);
    if (chapter.getId().isEmpty())
        return Bookmark();
    Bookmark bookmark;
    bookmark.setId(BOOKMARK_CURRENT);
    bookmark.setContentId(chapter.getId());
    bookmark.setVolumeId(volume.getId());
    bookmark.setStartContainerPath(location);
    return bookmark;
}

Bookmark FoxitReader::bookmarkForPoint(const QPoint &point, Bookmark *current)
{
    const QPoint local = mapFromGlobal(point) + getPosition();
    if (current)
        *current = bookmarkForCurrentLocation();
    if (!call(QStringLiteral("handleBookmarkAtPoint"), {local.x(), local.y()}).toBool())
        return Bookmark();
    renderPage();
    pageChanged(call(QStringLiteral("currentPage"), {}).toInt());
    Bookmark link;
    link.setId(QStringLiteral("BOOKMARK_LINK"));
    link.setVolumeId(QStringLiteral("LINK_HANDLED"));
    return link;
}

void FoxitReader::reloadDogEars()
{
    dogEarManager()->createTable(m_volumeId, true);
}

QList<Bookmark> FoxitReader::availableDogEars()
{
    for (const Bookmark &dogEar : dogEarManager()->getDogEars(m_currentPage))
        if (!dogEar.getExtraData().toString().isEmpty())
            return {dogEar};
    return {dogEarManager()->createDogEar(m_currentChapter.getId(), m_volumeId, m_currentChapter.getId(),
                                          bookmarkForCurrentLocation().getExtraData().toString(), progress())};
}

QTransform FoxitReader::transformForDogEar(const Bookmark &, const QSize &size)
{
    return QTransform::fromTranslate(width() - size.width(), 0);
}

QString FoxitReader::getDogEarContext(const Bookmark &dogEar)
{
    qCDebug(foxitpdf) << "virtual QString FoxitReader::getDogEarContext(const Bookmark&)" << dogEar.getExtraData().toString();
    return QString();
}

void FoxitReader::renderShortcover(Shortcover content, ReadingNavigationType)
{
    const Volume volume = VolumeManager::getById(content.getBookId(), QString());
    if (!volume.isEmpty())
        m_volume = volume;
    goToPageIndex(pageForLocation(QString::fromUtf8(content.getAdobeLocation())));
}

void FoxitReader::fontSettingsChanged()
{
    unload();
    if (loadContent())
        init();
}

void FoxitReader::calculateCurrentChapterCurrentPage(int *result)
{
    if (result)
        *result = qMin(m_currentPage - m_chapterFirstPage + 1, m_chapterPageCount);
}

void FoxitReader::calculateCurrentChapterTotalPages(int *result)
{
    if (result)
        *result = m_chapterPageCount;
}

void FoxitReader::processOffset(const QPoint &offset)
{
    ImageViewBase::processOffset(offset);
    if (!isZoomFitAll())
        updatePanningMap();
}

void FoxitReader::onEnterAnimationMode()
{
    showMapWidget();
}

void FoxitReader::onExitFromAnimationMode()
{
    if (!m_state || !m_state->readingMenuShown)
        hideMapWidget();
    renderPage();
}

FoxitReader::SelectionUpdateResult FoxitReader::selectToStartOfPage(bool)
{
    qCDebug(foxitpdf) << "virtual HighlightDelegate::SelectionUpdateResult FoxitReader::selectToStartOfPage(bool)"
                      << "not supported";
    return SelectionUnchanged;
}

FoxitReader::SelectionUpdateResult FoxitReader::selectToEndOfPage(bool)
{
    qCDebug(foxitpdf) << "virtual HighlightDelegate::SelectionUpdateResult FoxitReader::selectToEndOfPage(bool)"
                      << "not supported";
    return SelectionUnchanged;
}

void FoxitReader::connectToSelectionChanges(QObject *receiver, const char *member)
{
    connect(this, SIGNAL(selectionChanged()), receiver, member, Qt::UniqueConnection);
}

bool FoxitReader::dragGesture(GestureReceiver *, QGesture *gesture)
{
    auto *drag = qobject_cast<DragGesture *>(gesture);
    if (!drag)
        return false;
    if (isZoomFitAll() || isZoomFitWidth() || isZoomFitHalfWidth()) {
        showMapWidget();
        emit processDrag(drag);
        return true;
    }
    processDragGesture(drag, 1.0);
    return true;
}

bool FoxitReader::pinchGesture(GestureReceiver *, QGesture *gesture)
{
    auto *pinch = qobject_cast<QPinchGesture *>(gesture);
    if (!pinch)
        return false;
    processPinchGesture(pinch);
    return true;
}
