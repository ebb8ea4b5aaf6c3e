#pragma once
#include <QMap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <memory>

#include "tezmon/Bookmark.h"
#include "tezmon/Content.h"
#include "reader/FoxitPdfMarkupDelegate.h"
#include "tezmon/DogEarDelegate.h"
#include "tezmon/PanningViewMixin.h"
#include "reader/FoxitPixmapSurfaceView.h"

#include <QElapsedTimer>
#include "ui/FoxitPanningMapWidget.h"

#include <atomic>


class FoxitPixmapSurface;
class DragGesture;
class SwipeGesture;
class TapGesture;
class FoxitReaderProxyFacade;
class PluginState;
struct PermissionRequest;

// The reading view of a PDF volume. The reader service lays out and draws every page into
// the shared "reader" surface; the view sends its geometry and page requests, attaches to
// the surface at the size each repaint notice announces and shows it. Zoom, fit mode and
// position are the base view's; pans and pinches go through the panning mix-in.
class FoxitReader : public FoxitPixmapSurfaceView,
                    public HyperlinkDelegate,
                    public DogEarDelegate,
                    public PanningViewMixin,
                    public FoxitPdfMarkupDelegate
{
    Q_OBJECT
public:
    FoxitReader(QWidget *parent, PluginState *state);
    ~FoxitReader() override;

    int currentPageIndex() const { return m_currentPage; }
    int totalPages() const { return m_totalPages; }
    bool isReady() const { return m_ready; }
    bool renderPending() const { return m_renderPending; }
    // The page index that a location names ("page" item, 0 when absent).
    static int pageForLocation(const QString &location);
    // The location of the chapter holding each page, as loadContent builds it.
    const QMap<int, QString> &pageChapterMap() const { return m_pageToChapter; }

    // The largest zoom for a screen: the device renders at most 5120 x 3840 pixels a page.
    static double maxZoomFor(const QSize &screen);
    double maxZoom() const;
    double minZoom() const { return 1.0; }
    double zoomFactor() const { return zoomController()->zoomFactor(); }
    // A zoom chosen by the user, within minZoom .. maxZoom; the page is rendered again.
    void setZoomFactor(double zoom) { zoomController()->setZoomFactor(zoom); }
    ZoomController::FitMode fitMode() const { return zoomController()->fitMode(); }
    bool isZoomFitAll() const override;
    QSize currentImageSize() const override { return m_contentViewSize; }
    QSize scaledPageSize() const override;
    bool mapHideTimerActive() const { return m_mapHideTimer.isActive(); }
    // Panning: a step of the finger in widget pixels, and the start and end of a pan.
    void processOffset(const QPoint &offset) override;
    void onEnterAnimationMode() override;
    void onExitFromAnimationMode() override;
    bool isLandscape() const { return m_landscape; }
    void setLandscape(bool landscape) { m_landscape = landscape; }
    // A double tap at a widget point.
    void toggleZoom(const QPoint &point) override;
    // A swipe: false unless it has just started; fitted pages pass it to the application.
    bool swipeGesture(SwipeGesture *swipe, Qt::GestureState state);
    static void rotateSwipeIfLandscape(SwipeGesture *swipe, bool landscape);
    // A swipe in half-width zoom: to the far edge of the page that way.
    void inPageSwipe(SwipeGesture *swipe);
    // Gestures from the application's recognisers: a second tap close in time and place is
    // a double tap (zoom), other taps go to the application.
    bool tapGesture(GestureReceiver *receiver, QGesture *gesture) override;
    bool swipeGesture(GestureReceiver *receiver, QGesture *gesture) override;
    bool pinchGesture(GestureReceiver *receiver, QGesture *gesture) override;
    // A one-finger drag pans a freely zoomed page; on a fitted page it goes to the application.
    bool dragGesture(GestureReceiver *receiver, QGesture *gesture) override;
    bool allowDoubleTap(GestureReceiver *, QGesture *) override { return true; }
    bool allowLongPress(GestureReceiver *, QGesture *) override { return true; }
    double progress() const;
    Bookmark bookmarkForCurrentLocation() override;
    Bookmark bookmarkForVolume(const Volume &volume) override;
    Bookmark bookmarkForPoint(const QPoint &point, Bookmark *current) override;
    // Dog-ears of the current page, drawn at the top right.
    QList<Bookmark> availableDogEars() override;
    QTransform transformForDogEar(const Bookmark &dogEar, const QSize &size) override;
    QString getDogEarContext(const Bookmark &dogEar) override;
    void reloadDogEars();
    Shortcover findChapterForLocation(const QString &location) const;
    QString locationToOpen() const { return m_locationToOpen; }
    FoxitPanningMapWidget *mapWidget() const { return m_map; }
    void showMapWidget();
    void hideMapWidget();
    void resetMapWidget();
    void updateMapPosition();

    // Ink markup of the shown page, through the service.
    void loadMarkup() override;
    void removeMarkup(const Bookmark &bookmark) override;
    bool isDocumentModified() override;
    void commitMarkupCommands(const QList<QVariantMap> &commands) override;
    void fetchAnnotations(int page);
    int pendingAnnotationRequests() const { return m_pendingAnnotations.load(); }

    // Selection and highlights (the service keeps the selection; the view stores highlights).
    enum SelectionUpdateResult { SelectionUnchanged = 0, SelectionUpdated = 1, SelectionFlipped = 2 };
    // 0 whole words are not forced, 1 words but single words stay, 2 always whole words.
    enum ExpandingMode { NoExpanding = 0, ExpandKeepSingleWords = 1, ExpandToWords = 2 };
    static constexpr int kAutoHighlightColor = 0xC6C6C6;
    bool selectionEnabled() const { return true; }
    bool supportsMultiPageSelection() const { return false; }
    bool highlightEnabled() const { return selectionEnabled(); }
    bool containsPoint(QPoint) const { return false; }
    SelectionUpdateResult selectToStartOfPage(bool);
    SelectionUpdateResult selectToEndOfPage(bool);
    void connectToSelectionChanges(QObject *receiver, const char *member);
    void removeHighlightAtPoint(QPoint) {}
    void selectAtPoint(const QPoint &global, bool flag);
    void selectWordAtPoint(const QPoint &global, bool expand);
    void highlightSelection();
    void annotateSelection(const QString &annotation);
    QString selectedText();
    virtual bool clearSelection();
    void selectBetweenPoints(QPoint a, QPoint b, bool expand);
    SelectionUpdateResult updateSelection(QPoint point, ExpandingMode mode, bool isStart);
    QPair<QRect, QRect> selectionEndPoints();
    QPair<QRect, QRect> selectionEndPointsInPage() const { return {QRect(), QRect()}; }
    bool selectionIntersectsSpan(const QString &className, QString &highlightId);
    void selectRangeWithId(const QString &unused, const QString &id);
    virtual QPoint mapSelectionPoint(const QPoint &global) const;
    QRect pageVisibleRect() const { return QRect(QPoint(0, 0), size()); }
    QRect contentRect() const { return QRect(mapToGlobal(QPoint(0, 0)), size()); }
    static QVariantMap rangeMap(const Bookmark &bookmark);

signals:
    void doneLoading();
    void loadFailed();
    void lastChapter();
    void setHeaderText(QString text);
    void setChapterIndex(int index);
    void footerEvent(QString title, int page, int numPages);
    void selectionChanged();
    void selectionCleared();
    void showSpinner();
    void hideSpinner();
    void allHighlightsLoaded();
    void navigateToURL(QUrl url);
    void processSwipe(SwipeGesture *swipe);
    void processDrag(DragGesture *drag);
    void processTap(TapGesture *tap);
    void closeFooterMenu();

public slots:
    void renderVolume(Volume content);
    void renderShortcoverWithBookmark(Shortcover content, Bookmark bookmark);
    void renderShortcover(Shortcover content, ReadingNavigationType type);
    void fontSettingsChanged();
    void calculateCurrentChapterCurrentPage(int *result);
    void calculateCurrentChapterTotalPages(int *result);
    void updateFooter();
    void unload();
    void repaint(int xMin, int yMin, int xMax, int yMax, int naturalWidth, int naturalHeight, int surfaceWidth,
                 int surfaceHeight, int currentPage, int totalPages);
    virtual void goToPrevPage();
    virtual void goToNextPage();
    virtual void goToPage(int page);
    void goToNextChapter();
    void goToPrevChapter(ReadingNavigationType navigationType = NavigationNone);
    void saveBookmark();
    void calculatePageForBookmark(Bookmark bookmark, int *page);
    void calculateTOCIndex(int *index);
    void calculateReadProgress();
    void getDogEarKey(int &key, Bookmark dogEar);
    void navigateToURLRequested(QString url, QString target);
    void aboutToSuspend(PermissionRequest *control);

    void removeHighlight(const Bookmark &bookmark);
    void removeAllHighlights();
    void updateHighlightSelection(const Bookmark &bookmark);
    void setAutoHighlightStyle(bool on);
    void highlightSearchResult(Bookmark bookmark);
    void unhighlightSearchResults();
    void onAnnotationChanged(Bookmark) {}
    void onAnnotationRemoved(Bookmark bookmark) { removeHighlight(bookmark); }

private slots:
    void onPageAnnotations(QList<QVariantMap> annotations, int page);
    // The reading menu's footer closed: the status bar goes, and the map unless a pan runs.
    void footerMenuClosed();
    void onUserZoomChanged(double newZoomFactor, double oldZoomFactor);
    void onUserZoomChangedWithOffset(double newZoomFactor, double oldZoomFactor, QPointF focusPoint);
    void onPinchComplete() {}
    void onDisplayTransformUpdated(const QTransform &transform);

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void fitModeChanged() override { renderPage(); }

private:
    void displayShortcover(bool load);
    bool loadContent();
    void init();
    void renderPage();
    void updateNaturalPageSize();
    void updateEnvironmentMatrix();
    void goToPageIndex(int index);
    void pageChanged(int page);
    void setContentViewSize(int width, int height);
    void updateChapterInfo();
    void markEndOfBook();
    void applyHighlights();
    QVector<Bookmark> storedHighlights() const;
    void updatePanningMap();
    void updateProgressLabel();
    QString locationForCurrentPage() const;
    // A reply's first argument, waited for; invalid when the call failed.
    QVariant call(const QString &member, const QVariantList &arguments);

    FoxitReaderProxyFacade *m_proxy = nullptr;
    PluginState *m_state = nullptr;
    Volume m_volume;
    QString m_volumeId;
    QString m_locationToOpen;
    bool m_landscape = false;
    bool m_loadFailed = false;
    bool m_loaded = false;
    bool m_ready = false;
    int m_currentPage = 0;
    int m_totalPages = 0;
    bool m_renderPending = false;
    bool m_nativeAnnotationsDisabled = false;
    QMap<int, QString> m_pageToChapter;
    QSize m_contentViewSize{-1, -1};
    Shortcover m_currentChapter;
    int m_chapterFirstPage = 1;
    int m_chapterPageCount = 0;
    QPointer<FoxitPanningMapWidget> m_map;
    int m_lastMapPage = -1;
    QTimer m_mapHideTimer;
    int m_mapMargin = 0;
    std::atomic<int> m_pendingAnnotations{0};
    QElapsedTimer m_lastTap;
    QPoint m_lastTapPosition;
};
