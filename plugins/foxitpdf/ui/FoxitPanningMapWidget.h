#pragma once
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>

class FoxitPixmapSurface;
class FoxitThumbnailerProxyFacade;
class QLabel;
class QVBoxLayout;

// The overlay of a zoomed page: its thumbnail from the thumbnailer service (through the
// shared "thumb" surface), the part of the page on screen, the page number and the zoom.
class FoxitPanningMapWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FoxitPanningMapWidget(QWidget *parent);
    ~FoxitPanningMapWidget() override;

    void updateSizeAndPosition(const QRect &pageRect, const QRect &visibleRect, double zoom);
    void setProgress(int page, int total);
    void updatePage(const QString &localPath, int page);
    void thumbnailReady(int page, int width, int height);
    void updateVisibleMapRect();

    QSize thumbnailBox() const { return m_box; }
    int currentPage() const { return m_currentPage; }
    QLabel *mapLabel() const { return m_map; }
    QWidget *visibleArea() const { return m_visibleArea; }
    QLabel *progressLabel() const { return m_progressLabel; }
    QLabel *zoomLabel() const { return m_zoomLabel; }

private:
    int m_currentPage = -1;
    FoxitThumbnailerProxyFacade *m_thumbnailer = nullptr;
    std::unique_ptr<FoxitPixmapSurface> m_surface;
    QRect m_pageRect;
    QRect m_visibleRect;
    QSize m_box;
    QWidget *m_visibleArea = nullptr;
    QVBoxLayout *m_mainLayout = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_map = nullptr;
    QLabel *m_progressLabel = nullptr;
    QLabel *m_zoomLabel = nullptr;
};
