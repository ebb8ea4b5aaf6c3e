#include "FoxitReaderService.h"

#include "AnnotationsGetter.h"
#include "MarkupAnnotation.h"
#include "Numbers.h"
#include "SafeSave.h"

#include "TezmonDebug/Categories.h"
#include "tezmon/FoxitPixmapSurface.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QMutexLocker>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

using namespace pdfsdk;

namespace {

// Logs a layer failure after the operation's signature; the caller answers its failure value.
void logSdkFailure(const char *signature, const Exception &e)
{
    qCWarning(foxitpdf).noquote() << signature << QStringLiteral("\"%1\"").arg(QString::fromUtf8(e.what()));
}

bool runProgressive(Progressive progressive)
{
    while (progressive.GetRateOfProgress() <= 99) {
        if (progressive.Continue() == Progressive::kError)
            return false;
    }
    return true;
}

} // namespace

FoxitReaderService::FoxitReaderService(QObject *parent)
    : QObject(parent)
{
    m_repaintTimer.setSingleShot(true);
    connect(&m_repaintTimer, &QTimer::timeout, this, &FoxitReaderService::paintDirtyRects, Qt::UniqueConnection);
}

FoxitReaderService::~FoxitReaderService() = default;

// ---------------------------------------------------------------- documents

bool FoxitReaderService::load(const QString &localPath)
{
    QString path = localPath;
    path.remove(QStringLiteral("file://"));
    if (m_loaded && m_path == path)
        return true;
    m_path = path;
    m_page = PDFPage();
    m_loaded = loadPdfDoc(path.toUtf8().constData());
    return m_loaded;
}

bool FoxitReaderService::loadPdfDoc(const char *docPath)
{
    m_document = std::make_unique<PDFDoc>(docPath);
    try {
        if (m_document->Load(QByteArray()) == PDFDoc::kErrSuccess) {
            const PageBasicInfo info = m_document->GetPageBasicInfo(0);
            m_naturalWidth = saturatingInt(info.width);
            m_naturalHeight = saturatingInt(info.height);
            return true;
        }
    } catch (const Exception &e) {
        logSdkFailure(Q_FUNC_INFO, e);
    }
    qCWarning(foxitpdf) << Q_FUNC_INFO << "couldn't load" << docPath;
    return false;
}

void FoxitReaderService::saveChanges()
{
    if (!m_modified || !m_document)
        return;
    m_modified = false;
    QString temporary;
    // Written beside the document and renamed over it: a failure leaves it untouched.
    const SafeSaveResult result = saveThroughTemporaryFile(
        m_path,
        [this](const QString &tmp) {
            try {
                return m_document->SaveAs(tmp.toUtf8().constData(), 0);
            } catch (const Exception &e) {
                qCWarning(foxitpdf).noquote() << Q_FUNC_INFO << QStringLiteral("\"%1\"").arg(QString::fromUtf8(e.what()));
                return false;
            }
        },
        &temporary);
    switch (result) {
    case SafeSaveResult::Saved:
        break;
    case SafeSaveResult::TemporaryFileFailed:
    case SafeSaveResult::WriteFailed:
        qCWarning(foxitpdf) << Q_FUNC_INFO << "Couldn't Save the PDF document ::" << m_path;
        break;
    case SafeSaveResult::RenameFailed:
        qCWarning(foxitpdf) << Q_FUNC_INFO << "Couldn't Rename Temp PDF file to Original name ::" << temporary
                            << " -> " << m_path;
        break;
    }
}

bool FoxitReaderService::unload()
{
    m_renderer.reset();
    m_bitmap.reset();
    m_surface.reset();
    saveChanges();
    m_page = PDFPage();
    m_document.reset();
    m_path.clear();
    m_loaded = false;
    return true;
}

void FoxitReaderService::reset()
{
    m_path.clear();
    m_loaded = false;
}

QStringList FoxitReaderService::errorList()
{
    return {};
}

QByteArray FoxitReaderService::mimeType()
{
    return m_loaded ? QByteArrayLiteral("application/pdf") : QByteArrayLiteral("unknown");
}

QString FoxitReaderService::getMetadataValue(const QString &)
{
    return QString();
}

bool FoxitReaderService::isModified()
{
    return m_modified;
}

void FoxitReaderService::disableNativeAnnotations(bool disable)
{
    m_nativeAnnotationsDisabled = disable;
}

// ---------------------------------------------------------------- view and drawing

QSize FoxitReaderService::surfaceSize() const
{
    return m_surface ? m_surface->size() : QSize();
}

bool FoxitReaderService::updateEnvironmentMatrix(int targetWidth, int targetHeight, bool)
{
    if (!m_loaded)
        return false;
    if (m_surface && m_surface->size() == QSize(targetWidth, targetHeight))
        return true;
    m_renderer.reset();
    m_bitmap.reset();
    // Sizes come from the bus: the surface refuses sides outside 1..16384 before allocating.
    auto surface = std::make_unique<FoxitPixmapSurface>(QStringLiteral("reader"), QSize(targetWidth, targetHeight), true);
    m_surface.reset();
    if (surface->isValid())
        m_surface = std::move(surface);
    if (m_surface)
        scheduleRepaintRect(QRect(QPoint(0, 0), m_surface->size()));
    return true;
}

bool FoxitReaderService::updateDspTransform(double dx, double dy)
{
    if (!m_loaded || !m_surface)
        return false;
    if (m_viewportWidth == -1 && m_viewportHeight == -1)
        return false;
    try {
        const QSize size = m_surface->size();
        const float vw = float(m_viewportWidth), vh = float(m_viewportHeight);
        const Matrix surfaceToViewport(float(size.width()) / vw, 0, 0, float(size.height()) / vh, float(dx), float(dy));
        const Matrix display = m_page.GetDisplayMatrix(0, 0, m_viewportWidth, m_viewportHeight, 0);
        Matrix transform;
        transform.ConcatInverse(surfaceToViewport, false);
        transform.ConcatInverse(display, false);
        m_displayTransform = transform;
        return true;
    } catch (const Exception &e) {
        logSdkFailure(Q_FUNC_INFO, e);
        return false;
    }
}

QList<int> FoxitReaderService::naturalSize()
{
    return {m_naturalWidth, m_naturalHeight};
}

bool FoxitReaderService::setViewport(int width, int height)
{
    m_viewportWidth = width;
    m_viewportHeight = height;
    return true;
}

bool FoxitReaderService::scheduleRepaint(int xMin, int yMin, int xMax, int yMax)
{
    if (!m_surface || !m_loaded)
        return false;
    const QSize size = m_surface->size();
    const int maxX = size.width() - 1, maxY = size.height() - 1;
    xMin = std::max(std::min(xMin, maxX), 0);
    xMax = std::max(std::min(xMax, maxX), 0);
    yMin = std::max(std::min(yMin, maxY), 0);
    yMax = std::max(std::min(yMax, maxY), 0);
    if (xMin > xMax || yMin > yMax)
        return false;
    m_dirtyRects.append(QRect(QPoint(xMin, yMin), QPoint(xMax, yMax)));
    if (!m_repaintTimer.isActive())
        m_repaintTimer.start(0);
    return true;
}

bool FoxitReaderService::scheduleRepaintRect(const QRect &dirtyRect)
{
    if (!m_loaded || !m_surface)
        return false;
    if (dirtyRect.left() > dirtyRect.right() || dirtyRect.top() > dirtyRect.bottom())
        return false;
    m_dirtyRects.append(dirtyRect);
    if (!m_repaintTimer.isActive())
        m_repaintTimer.start(0);
    return true;
}

void FoxitReaderService::scheduleFullRepaint()
{
    if (!m_surface || !m_loaded)
        return;
    const QRect whole(QPoint(0, 0), m_surface->size());
    if (whole.isValid())
        scheduleRepaintRect(whole);
}

void FoxitReaderService::paintDirtyRects()
{
    if (!m_loaded || !m_surface || m_dirtyRects.isEmpty())
        return;
    QRect united;
    for (const QRect &r : std::as_const(m_dirtyRects))
        united |= r;
    m_dirtyRects.clear();
    const QRect surfaceRect(QPoint(0, 0), m_surface->size());
    const QRect clip = united & surfaceRect;
    if (clip.isEmpty())
        return; // nothing of it lies on the surface
    try {
        const Matrix matrix = m_page.GetDisplayMatrix(clip.left(), clip.top(), clip.width(), clip.height(), 0);
        if (!m_surface->lock()) {
            qCWarning(foxitpdf) << Q_FUNC_INFO << "unable to lock surface.. dead?";
            return;
        }
        if (!m_renderer || !m_bitmap) {
            // The bitmap wraps the whole surface; each paint draws only inside its rectangle.
            m_renderer.reset();
            m_bitmap = std::make_unique<Bitmap>(surfaceRect.width(), surfaceRect.height(), Bitmap::kDIBArgb,
                                                m_surface->data(), 0);
            m_renderer = std::make_unique<Renderer>(*m_bitmap, false);
        }
        m_bitmap->FillRect(0, &clip);
        m_renderer->SetRenderContentFlags(m_nativeAnnotationsDisabled ? Renderer::kRenderPage
                                                                      : Renderer::kRenderPage | Renderer::kRenderAnnot);
        m_renderer->SetClipRect(&clip);
        const bool drawn = runProgressive(m_renderer->StartRender(m_page, matrix, nullptr));
        m_surface->unlock();
        if (!drawn)
            return;
    } catch (const Exception &e) {
        m_surface->unlock();
        logSdkFailure(Q_FUNC_INFO, e);
        return;
    }
    const bool whole = united.size() == surfaceRect.size();
    emit repaint(united.left(), united.top(), united.right(), united.bottom(), m_naturalWidth, m_naturalHeight,
                 surfaceRect.width(), surfaceRect.height(), whole ? m_currentPage : -1, whole ? totalPages() : -1);
}

// ---------------------------------------------------------------- navigation

int FoxitReaderService::currentPage()
{
    return m_currentPage;
}

int FoxitReaderService::totalPages()
{
    return m_loaded && m_document ? m_document->GetPageCount() : 0;
}

bool FoxitReaderService::navigateToPage(int page)
{
    if (!m_loaded)
        return false;
    if (page < 0 || page >= totalPages())
        return false;
    try {
        m_currentPage = page;
        m_page = m_document->GetPage(page);
        if (!runProgressive(m_page.StartParse(0, nullptr, false)))
            return false;
        m_naturalWidth = saturatingInt(m_page.GetWidth());
        m_naturalHeight = saturatingInt(m_page.GetHeight());
    } catch (const Exception &e) {
        logSdkFailure(Q_FUNC_INFO, e);
        return false;
    }
    scheduleFullRepaint();
    return true;
}

bool FoxitReaderService::previousPage()
{
    return navigateToPage(m_currentPage - 1);
}

bool FoxitReaderService::nextPage()
{
    if (m_currentPage == std::numeric_limits<int>::max())
        return false;
    return navigateToPage(m_currentPage + 1);
}

QString FoxitReaderService::navigateToLocation(const QString &location)
{
    const QUrl url(location, QUrl::TolerantMode);
    bool ok = false;
    int page = QUrlQuery(url).queryItemValue(QStringLiteral("page")).toInt(&ok);
    if (!ok)
        page = 0;
    navigateToPage(page);
    return location;
}

QString FoxitReaderService::bookmarkForStartingPage()
{
    return QString();
}

QList<int> FoxitReaderService::locationsOnCurrentScreen(const QList<QVariantMap> &)
{
    return {};
}

void FoxitReaderService::locationChanged() {}

// ---------------------------------------------------------------- selection

bool FoxitReaderService::hasSelectionRect() const
{
    return m_loaded && m_xMin < m_xMax && m_yMin < m_yMax;
}

bool FoxitReaderService::hasSelection()
{
    return hasSelectionRect();
}

QVariantMap FoxitReaderService::textFromSelection()
{
    if (!hasSelectionRect())
        return {};
    return {{QStringLiteral("text"), m_selectedText}};
}

bool FoxitReaderService::selectBookmark(const QVariantMap &)
{
    return m_loaded;
}

bool FoxitReaderService::selectBetweenPoints(int, int, int, int, bool)
{
    return m_loaded;
}

bool FoxitReaderService::selectWordAtPoint(int x, int y, bool)
{
    if (!m_loaded)
        return false;
    try {
        TextPage text(m_page, 0);
        if (text.IsEmpty()) {
            qCWarning(foxitpdf) << Q_FUNC_INFO << "empty TextPage";
            return false;
        }
        float px = float(x), py = float(y);
        m_displayTransform.TransformPoint(px, py);
        const Range range = text.GetWordAtPos(px, py, 15.0f);
        if (range.IsEmpty()) {
            qCWarning(foxitpdf) << Q_FUNC_INFO << "no word at" << x << y;
            return false;
        }
        const int start = range.GetSegmentStart(0);
        const int end = range.GetSegmentEnd(0);
        const int count = end - start + 1;
        const QString word = text.GetChars(start, count);
        const FloatRect first = text.GetCharInfo(start).char_box;
        const FloatRect last = text.GetCharInfo(start + count - 1).char_box;
        FloatRect box(first.left, last.bottom, last.right, first.top);
        box.Normalize();
        Matrix toSurface;
        toSurface.ConcatInverse(m_displayTransform, true);
        const FloatRect onSurface = toSurface.TransformRect(box);
        m_selectedText = word;
        m_xMin = onSurface.left;
        m_xMax = onSurface.right;
        m_yMin = onSurface.bottom; // the smaller y is the upper edge on the surface
        m_yMax = onSurface.top;
        return true;
    } catch (const Exception &e) {
        logSdkFailure(Q_FUNC_INFO, e);
        return false;
    }
}

QVariantMap FoxitReaderService::updateSelection(int, int, bool, bool, bool)
{
    return {{QStringLiteral("updated"), false}, {QStringLiteral("flipped"), false}};
}

QString FoxitReaderService::selectionIntersectsSpan(const QList<QVariantMap> &, const QString &)
{
    return QString();
}

QList<QVariantMap> FoxitReaderService::selectionEndPoints()
{
    if (!hasSelectionRect())
        return {};
    const QVariantMap point{{QStringLiteral("xMin"), double(m_xMin)},
                            {QStringLiteral("xMax"), double(m_xMax)},
                            {QStringLiteral("yMin"), double(m_yMin)},
                            {QStringLiteral("yMax"), double(m_yMax)}};
    return {point, point};
}

bool FoxitReaderService::clearSelection()
{
    if (!m_loaded)
        return false;
    m_xMin = m_xMax = m_yMin = m_yMax = 0;
    return true;
}

// ---------------------------------------------------------------- links, previews, highlights

bool FoxitReaderService::handleBookmarkAtPoint(int x, int y)
{
    if (!m_loaded || !m_surface)
        return false;
    try {
        const QSize size = m_surface->size();
        const Matrix display = m_page.GetDisplayMatrix(0, 0, size.width(), size.height(), 0);
        const Annot annot = m_page.GetAnnotAtDevicePoint(float(x), float(y), 15.0f, display);
        if (annot.IsEmpty() || annot.GetType() != Annot::kLink)
            return false;
        const Action action = annot.GetAction();
        if (action.IsEmpty())
            return false;
        switch (action.type) {
        case Action::kActionTypeGoto:
            if (action.pageIndex < 0)
                return false;
            navigateToPage(action.pageIndex);
            return true;
        case Action::kActionTypeURI:
            navigateToURLRequested(QString::fromUtf8(action.uri), QString());
            return true;
        default:
            qCWarning(foxitpdf) << Q_FUNC_INFO << "skipping" << action.type;
            return false;
        }
    } catch (const Exception &e) {
        logSdkFailure(Q_FUNC_INFO, e);
        return false;
    }
}

void FoxitReaderService::navigateToURLRequested(const QString &url, const QString &target)
{
    emit navigateToURL(url, target);
}

void FoxitReaderService::preview(const QString &localPath, const QString &previewId, int pageNo, int viewWidth,
                                 int viewHeight, int previewWidth, int previewHeight, int top)
{
    if (!m_loaded || pageNo < 0 || pageNo >= totalPages()) {
        emit previewFailed(localPath, previewId);
        return;
    }
    // Sizes come from the bus: the same caps as surfaces, and nothing empty.
    if (!FoxitPixmapSurface::acceptableSize(QSize(previewWidth, previewHeight))
        || !FoxitPixmapSurface::acceptableSize(QSize(viewWidth, viewHeight))) {
        emit previewFailed(localPath, previewId);
        return;
    }
    QMutexLocker locker(&m_mutex);
    try {
        PDFPage page = m_document->GetPage(pageNo);
        if (!runProgressive(page.StartParse(0, nullptr, false))) {
            qCWarning(foxitpdf) << Q_FUNC_INFO << "Could not Parse the Page :: " << pageNo;
            emit previewFailed(localPath, previewId);
            return;
        }
        const float w = page.GetWidth(), h = page.GetHeight();
        float x0 = 0, y0 = top > 0 ? float(top) : h;
        page.GetDisplayMatrix(0, 0, viewWidth, viewHeight, 0).TransformPoint(x0, y0);
        const int scaledWidth = saturatingInt(w * (float(viewWidth) / w));
        const int scaledHeight = saturatingInt(h * (float(viewHeight) / h));
        const int offX = previewWidth > scaledWidth ? (previewWidth - 1) / 2 - (scaledWidth - 1) / 2 : 0;
        const int offY = previewHeight > scaledHeight ? (previewHeight - 1) / 2 - (scaledHeight - 1) / 2
                                                      : -saturatingInt(y0);
        const Matrix matrix = page.GetDisplayMatrix(offX, offY, scaledWidth, scaledHeight, 0);
        Bitmap bitmap(previewWidth, previewHeight, Bitmap::kDIBArgb, nullptr, 0);
        Renderer renderer(bitmap, false);
        const QRect rect(0, 0, previewWidth, previewHeight);
        bitmap.FillRect(0xFFFFFFFFu, &rect);
        renderer.SetClipRect(&rect);
        if (!runProgressive(renderer.StartRender(page, matrix, nullptr))) {
            qCWarning(foxitpdf) << Q_FUNC_INFO << "Clipped Rendering failed... :: " << previewId;
            emit previewFailed(localPath, previewId);
            return;
        }
        const QImage image(bitmap.GetBuffer(), previewWidth, previewHeight, bitmap.GetPitch(), QImage::Format_ARGB32);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG", -1);
        buffer.close();
        emit previewReady(localPath, previewId, png);
    } catch (const Exception &e) {
        logSdkFailure(Q_FUNC_INFO, e);
        emit previewFailed(localPath, previewId);
    }
}

void FoxitReaderService::getPageAnnotations(int page)
{
    if (!m_loaded)
        return;
    if (!(m_page.IsParsed() && m_page.GetIndex() == page)) {
        qCWarning(foxitpdf) << Q_FUNC_INFO << "Page is not parsed or the index is wrong.";
        return;
    }
    try {
        const Matrix display = m_page.GetDisplayMatrix(0, 0, m_viewportWidth, m_viewportHeight, 0);
        const QList<QVariantMap> list = MarkupAnnotation::getAllAnnotations(m_page, display);
        emit pageAnnotations(list, m_currentPage);
    } catch (const Exception &e) {
        logSdkFailure(Q_FUNC_INFO, e);
    }
}

void FoxitReaderService::annotations(const QString &)
{
    if (!m_loaded || !m_document)
        return;
    AnnotationsGetter getter(m_document.get());
    emit annotationsReady(getter.getAllAnnotations());
}

bool FoxitReaderService::addMarkupAnnot(const QList<QVariantMap> &data)
{
    if (!m_loaded)
        return false;
    try {
        Matrix toPage;
        toPage.ConcatInverse(m_page.GetDisplayMatrix(0, 0, m_viewportWidth, m_viewportHeight, 0), false);
        MarkupAnnotation::processAnnotations(m_page, data, toPage);
    } catch (const Exception &e) {
        // The document stays loaded; what the commands completed before stays on the page.
        logSdkFailure(Q_FUNC_INFO, e);
        m_modified = true;
        return false;
    }
    m_modified = true;
    if (!m_nativeAnnotationsDisabled && m_surface)
        scheduleRepaintRect(QRect(QPoint(0, 0), m_surface->size()));
    return true;
}

bool FoxitReaderService::setHighlightColor(int)
{
    return m_loaded;
}

bool FoxitReaderService::addHighlights(const QList<QVariantMap> &bookmarks)
{
    // Highlights live only as annotations; this trace shows what arrived.
    if (foxitpdf().isDebugEnabled()) {
        QStringList records;
        for (const QVariantMap &bookmark : bookmarks) {
            QStringList entries;
            for (auto it = bookmark.cbegin(); it != bookmark.cend(); ++it)
                entries << it.key() + QLatin1Char(':') + QString::fromLatin1(it.value().typeName());
            records << entries.join(QLatin1Char(' '));
        }
        qCDebug(foxitpdf).noquote() << Q_FUNC_INFO << bookmarks.size() << records.join(QStringLiteral(" | "));
    }
    return m_loaded;
}

int FoxitReaderService::addHighlight(const QVariantMap &)
{
    return -1;
}

bool FoxitReaderService::highlightSearchResult(const QVariantMap &bookmark)
{
    qCDebug(foxitpdf) << Q_FUNC_INFO << bookmark.value(QStringLiteral("start")) << bookmark.value(QStringLiteral("end"));
    return m_loaded;
}

bool FoxitReaderService::unhighlightSearchResult()
{
    qCDebug(foxitpdf) << Q_FUNC_INFO;
    return m_loaded;
}

bool FoxitReaderService::removeHighlight(const QVariantMap &bookmark)
{
    if (!m_loaded)
        return false;
    const QString ids = bookmark.value(QStringLiteral("ids")).toString();
    const int pageNo = bookmark.value(QStringLiteral("pageNo")).toInt();
    if (pageNo < 0 || pageNo >= totalPages())
        return false;
    try {
        PDFPage page = m_document->GetPage(pageNo);
        const bool removed = MarkupAnnotation::removeAnnotation(page, ids);
        if (removed) {
            m_modified = true;
            emit annotationDeleted(ids);
        }
        return removed;
    } catch (const Exception &e) {
        logSdkFailure(Q_FUNC_INFO, e);
        return false;
    }
}

bool FoxitReaderService::removeAllHighlights()
{
    if (!m_loaded)
        return false;
    try {
        const int pages = totalPages();
        for (int i = 0; i < pages; ++i) {
            PDFPage page = m_document->GetPage(i);
            std::vector<Annot> doomed;
            const int count = page.GetAnnotCount();
            for (int a = 0; a < count; ++a) {
                Annot annot = page.GetAnnot(a);
                if (annot.GetType() == Annot::kInk || annot.GetType() == Annot::kHighlight)
                    doomed.push_back(annot);
            }
            for (const Annot &annot : doomed)
                page.RemoveAnnot(annot);
        }
    } catch (const Exception &e) {
        logSdkFailure(Q_FUNC_INFO, e);
    }
    m_modified = true;
    emit annotationsDeleted();
    return true;
}
