#pragma once
// The reader service: one open PDF, its current page drawn into the shared "reader"
// surface, page navigation and word selection.
#include "DBusTypes.h"

#include "TezmonDebug/SyslogMixin.h"
#include "pdfsdk/pdfsdk.h"

#include <QMutex>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QTimer>

#include <memory>

class FoxitPixmapSurface;

class FoxitReaderService : public QObject, public SyslogMixin
{
    Q_OBJECT
public:
    explicit FoxitReaderService(QObject *parent = nullptr);
    ~FoxitReaderService() override;

    bool isLoaded() const { return m_loaded; }
    void saveChanges();
    void reset();
    void scheduleFullRepaint();

public slots:
    bool load(const QString &localPath);
    bool unload();
    bool loadPdfDoc(const char *docPath);
    QStringList errorList();
    bool updateEnvironmentMatrix(int targetWidth, int targetHeight, bool isLandscape);
    bool updateDspTransform(double dx, double dy);
    QList<int> naturalSize();
    bool setViewport(int width, int height);
    bool scheduleRepaint(int xMin, int yMin, int xMax, int yMax);
    bool scheduleRepaintRect(const QRect &dirtyRect);
    QByteArray mimeType();
    QString getMetadataValue(const QString &key);
    int currentPage();
    int totalPages();
    bool previousPage();
    bool nextPage();
    QString navigateToLocation(const QString &location);
    bool navigateToPage(int page);
    QString bookmarkForStartingPage();
    QList<int> locationsOnCurrentScreen(const QList<QVariantMap> &locations);
    void locationChanged();
    bool isModified();
    void disableNativeAnnotations(bool disable);

    // Links, previews, highlights.
    bool handleBookmarkAtPoint(int x, int y);
    bool addMarkupAnnot(const QList<QVariantMap> &data);
    void preview(const QString &localPath, const QString &previewId, int pageNo, int viewWidth, int viewHeight,
                 int previewWidth, int previewHeight, int top);
    void getPageAnnotations(int page);
    void annotations(const QString &localPath);
    bool setHighlightColor(int color);
    bool addHighlights(const QList<QVariantMap> &bookmarks);
    int addHighlight(const QVariantMap &bookmark);
    bool removeHighlight(const QVariantMap &bookmark);
    bool removeAllHighlights();
    bool highlightSearchResult(const QVariantMap &bookmark);
    bool unhighlightSearchResult();
    void navigateToURLRequested(const QString &url, const QString &target);

    // Selection.
    bool hasSelection();
    QVariantMap textFromSelection();
    bool selectBookmark(const QVariantMap &bookmark);
    bool selectBetweenPoints(int ax, int ay, int bx, int by, bool expandToWordBoundaries);
    bool selectWordAtPoint(int x, int y, bool expandToWordBoundaries);
    QVariantMap updateSelection(int newX, int newY, bool expandToWordBoundaries, bool doNotExpandSingleWords,
                                bool isStart);
    QString selectionIntersectsSpan(const QList<QVariantMap> &bookmarks, const QString &className);
    QList<QVariantMap> selectionEndPoints();
    bool clearSelection();

    void paintDirtyRects();

signals:
    void selectionChanged();
    void navigateToURL(const QString &url, const QString &target);
    void repaint(int xMin, int yMin, int xMax, int yMax, int naturalWidth, int naturalHeight, int surfaceWidth,
                 int surfaceHeight, int currentPage, int totalPages);
    void pageAnnotations(const QList<QVariantMap> &annotations, int page);
    void annotationsReady(const QList<QVariantMap> &annotations);
    void annotationsDeleted();
    void annotationDeleted(const QString &id);
    void previewReady(const QString &localPath, const QString &previewId, const QByteArray &preview);
    void previewFailed(const QString &localPath, const QString &previewId);
    void getAnnotations(const QString &localPath);

private:
    bool hasSelectionRect() const;
    QSize surfaceSize() const;

    std::unique_ptr<FoxitPixmapSurface> m_surface;
    std::unique_ptr<pdfsdk::PDFDoc> m_document;
    pdfsdk::PDFPage m_page;
    std::unique_ptr<pdfsdk::Bitmap> m_bitmap;
    std::unique_ptr<pdfsdk::Renderer> m_renderer;
    int m_naturalWidth = -1;
    int m_naturalHeight = -1;
    int m_viewportWidth = -1;
    int m_viewportHeight = -1;
    QString m_path;
    QTimer m_repaintTimer;
    QList<QRect> m_dirtyRects;
    pdfsdk::Matrix m_displayTransform;
    bool m_loaded = false;
    bool m_modified = false;
    int m_currentPage = 0;
    bool m_nativeAnnotationsDisabled = false;
    QString m_selectedText;
    float m_xMin = 0, m_xMax = 0, m_yMin = 0, m_yMax = 0;
    QMutex m_mutex;
};
