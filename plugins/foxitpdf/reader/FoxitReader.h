#pragma once
#include <QMap>
#include <QSize>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <memory>

#include "tezmon/Bookmark.h"
#include "tezmon/Content.h"

class FoxitPixmapSurface;
class FoxitReaderProxyFacade;
class PluginState;
struct PermissionRequest;

// The reading view of a PDF volume. The reader service lays out and draws every page into
// the shared "reader" surface; the view sends its geometry and page requests, attaches to
// the surface at the size each repaint notice announces and shows it.
class FoxitReader : public QWidget
{
    Q_OBJECT
public:
    FoxitReader(QWidget *parent, PluginState *state);
    ~FoxitReader() override;

    QSize surfaceSize() const { return m_surfaceSize; }
    int currentPageIndex() const { return m_currentPage; }
    int totalPages() const { return m_totalPages; }
    bool isReady() const { return m_ready; }
    bool renderPending() const { return m_renderPending; }
    // The page index that a location names ("page" item, 0 when absent).
    static int pageForLocation(const QString &location);
    // The location of the chapter holding each page, as loadContent builds it.
    const QMap<int, QString> &pageChapterMap() const { return m_pageToChapter; }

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

public slots:
    void renderVolume(Volume content);
    void renderShortcoverWithBookmark(Shortcover content, Bookmark bookmark);
    void updateFooter();
    void unload();
    void repaint(int xMin, int yMin, int xMax, int yMax, int naturalWidth, int naturalHeight, int surfaceWidth,
                 int surfaceHeight, int currentPage, int totalPages);
    virtual void goToPrevPage();
    virtual void goToNextPage();
    virtual void goToPage(int page);
    void navigateToURLRequested(QString url, QString target);
    void aboutToSuspend(PermissionRequest *control);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void displayShortcover(bool load);
    bool loadContent();
    void init();
    void renderPage();
    void updateNaturalPageSize();
    void updateEnvironmentMatrix();
    void goToPageIndex(int index);
    void pageChanged(int page);
    void setSurfaceSize(const QSize &size);
    QString locationForCurrentPage() const;
    QTransform displayTransform() const;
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
    QSize m_naturalSize{-1, -1};
    double m_zoom = 1.0;
    QSize m_surfaceSize{-1, -1};
    std::unique_ptr<FoxitPixmapSurface> m_surface;
};
