#include "FoxitReaderAdaptor.h"

#include "Forward.h"

FoxitReaderAdaptor::FoxitReaderAdaptor(QObject *parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

bool FoxitReaderAdaptor::load(const QString &localPath)
{
    return forwardCall<bool>(parent(), "load", "bool", Q_ARG(QString, localPath));
}

bool FoxitReaderAdaptor::unload()
{
    return forwardCall<bool>(parent(), "unload", "bool");
}

QStringList FoxitReaderAdaptor::errorList()
{
    return forwardCall<QStringList>(parent(), "errorList", "QStringList");
}

bool FoxitReaderAdaptor::updateEnvironmentMatrix(int targetWidth, int targetHeight, bool isLandscape)
{
    return forwardCall<bool>(parent(), "updateEnvironmentMatrix", "bool", Q_ARG(int, targetWidth), Q_ARG(int, targetHeight), Q_ARG(bool, isLandscape));
}

bool FoxitReaderAdaptor::updateDspTransform(double dx, double dy)
{
    return forwardCall<bool>(parent(), "updateDspTransform", "bool", Q_ARG(double, dx), Q_ARG(double, dy));
}

QList<int> FoxitReaderAdaptor::naturalSize()
{
    return forwardCall<QList<int>>(parent(), "naturalSize", "QList<int>");
}

bool FoxitReaderAdaptor::setViewport(int width, int height)
{
    return forwardCall<bool>(parent(), "setViewport", "bool", Q_ARG(int, width), Q_ARG(int, height));
}

bool FoxitReaderAdaptor::scheduleRepaint(int xMin, int yMin, int xMax, int yMax)
{
    return forwardCall<bool>(parent(), "scheduleRepaint", "bool", Q_ARG(int, xMin), Q_ARG(int, yMin), Q_ARG(int, xMax), Q_ARG(int, yMax));
}

QString FoxitReaderAdaptor::mimeType()
{
    return QString::fromUtf8(forwardCall<QByteArray>(parent(), "mimeType", "QByteArray"));
}

QString FoxitReaderAdaptor::getMetadataValue(const QString &key)
{
    return forwardCall<QString>(parent(), "getMetadataValue", "QString", Q_ARG(QString, key));
}

int FoxitReaderAdaptor::currentPage()
{
    return forwardCall<int>(parent(), "currentPage", "int");
}

int FoxitReaderAdaptor::totalPages()
{
    return forwardCall<int>(parent(), "totalPages", "int");
}

bool FoxitReaderAdaptor::previousPage()
{
    return forwardCall<bool>(parent(), "previousPage", "bool");
}

bool FoxitReaderAdaptor::nextPage()
{
    return forwardCall<bool>(parent(), "nextPage", "bool");
}

QString FoxitReaderAdaptor::navigateToLocation(const QString &location)
{
    return forwardCall<QString>(parent(), "navigateToLocation", "QString", Q_ARG(QString, location));
}

bool FoxitReaderAdaptor::navigateToPage(int page)
{
    return forwardCall<bool>(parent(), "navigateToPage", "bool", Q_ARG(int, page));
}

QString FoxitReaderAdaptor::bookmarkForStartingPage()
{
    return forwardCall<QString>(parent(), "bookmarkForStartingPage", "QString");
}

bool FoxitReaderAdaptor::handleBookmarkAtPoint(int x, int y)
{
    return forwardCall<bool>(parent(), "handleBookmarkAtPoint", "bool", Q_ARG(int, x), Q_ARG(int, y));
}

bool FoxitReaderAdaptor::addMarkupAnnot(const QList<QVariantMap> &data)
{
    return forwardCall<bool>(parent(), "addMarkupAnnot", "bool", Q_ARG(QList<QVariantMap>, data));
}

void FoxitReaderAdaptor::getPageAnnotations(int page)
{
    forwardVoid(parent(), "getPageAnnotations", Q_ARG(int, page));
}

bool FoxitReaderAdaptor::setHighlightColor(int color)
{
    return forwardCall<bool>(parent(), "setHighlightColor", "bool", Q_ARG(int, color));
}

bool FoxitReaderAdaptor::addHighlights(const QList<QVariantMap> &bookmarks)
{
    return forwardCall<bool>(parent(), "addHighlights", "bool", Q_ARG(QList<QVariantMap>, bookmarks));
}

bool FoxitReaderAdaptor::removeHighlight(const QVariantMap &bookmark)
{
    return forwardCall<bool>(parent(), "removeHighlight", "bool", Q_ARG(QVariantMap, bookmark));
}

bool FoxitReaderAdaptor::removeAllHighlights()
{
    return forwardCall<bool>(parent(), "removeAllHighlights", "bool");
}

bool FoxitReaderAdaptor::highlightSearchResult(const QVariantMap &bookmark)
{
    return forwardCall<bool>(parent(), "highlightSearchResult", "bool", Q_ARG(QVariantMap, bookmark));
}

bool FoxitReaderAdaptor::unhighlightSearchResult()
{
    return forwardCall<bool>(parent(), "unhighlightSearchResult", "bool");
}

bool FoxitReaderAdaptor::hasSelection()
{
    return forwardCall<bool>(parent(), "hasSelection", "bool");
}

QVariantMap FoxitReaderAdaptor::textFromSelection()
{
    return forwardCall<QVariantMap>(parent(), "textFromSelection", "QVariantMap");
}

bool FoxitReaderAdaptor::selectBookmark(const QVariantMap &bookmark)
{
    return forwardCall<bool>(parent(), "selectBookmark", "bool", Q_ARG(QVariantMap, bookmark));
}

bool FoxitReaderAdaptor::selectBetweenPoints(int ax, int ay, int bx, int by, bool expandToWordBoundaries)
{
    return forwardCall<bool>(parent(), "selectBetweenPoints", "bool", Q_ARG(int, ax), Q_ARG(int, ay), Q_ARG(int, bx), Q_ARG(int, by), Q_ARG(bool, expandToWordBoundaries));
}

bool FoxitReaderAdaptor::selectWordAtPoint(int x, int y, bool expandToWordBoundaries)
{
    return forwardCall<bool>(parent(), "selectWordAtPoint", "bool", Q_ARG(int, x), Q_ARG(int, y), Q_ARG(bool, expandToWordBoundaries));
}

QVariantMap FoxitReaderAdaptor::updateSelection(int newX, int newY, bool expandToWordBoundaries, bool doNotExpandSingleWords, bool isStart)
{
    return forwardCall<QVariantMap>(parent(), "updateSelection", "QVariantMap", Q_ARG(int, newX), Q_ARG(int, newY), Q_ARG(bool, expandToWordBoundaries), Q_ARG(bool, doNotExpandSingleWords), Q_ARG(bool, isStart));
}

QString FoxitReaderAdaptor::selectionIntersectsSpan(const QList<QVariantMap> &bookmarks, const QString &className)
{
    return forwardCall<QString>(parent(), "selectionIntersectsSpan", "QString", Q_ARG(QList<QVariantMap>, bookmarks), Q_ARG(QString, className));
}

QList<QVariantMap> FoxitReaderAdaptor::selectionEndPoints()
{
    return forwardCall<QList<QVariantMap>>(parent(), "selectionEndPoints", "QList<QVariantMap>");
}

bool FoxitReaderAdaptor::clearSelection()
{
    return forwardCall<bool>(parent(), "clearSelection", "bool");
}

QList<int> FoxitReaderAdaptor::locationsOnCurrentScreen(const QList<QVariantMap> &locations)
{
    return forwardCall<QList<int>>(parent(), "locationsOnCurrentScreen", "QList<int>", Q_ARG(QList<QVariantMap>, locations));
}

void FoxitReaderAdaptor::annotations(const QString &localPath)
{
    forwardVoid(parent(), "annotations", Q_ARG(QString, localPath));
}

void FoxitReaderAdaptor::preview(const QString &localPath, const QString &previewId, int pageNo, int viewWidth, int viewHeight, int previewWidth, int previewHeight, int top)
{
    forwardVoid(parent(), "preview", Q_ARG(QString, localPath), Q_ARG(QString, previewId), Q_ARG(int, pageNo), Q_ARG(int, viewWidth), Q_ARG(int, viewHeight), Q_ARG(int, previewWidth), Q_ARG(int, previewHeight), Q_ARG(int, top));
}

void FoxitReaderAdaptor::disableNativeAnnotations(bool disable)
{
    forwardVoid(parent(), "disableNativeAnnotations", Q_ARG(bool, disable));
}

bool FoxitReaderAdaptor::isModified()
{
    return forwardCall<bool>(parent(), "isModified", "bool");
}
