#include "ui/FoxitPanningMapWidget.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "TezmonDebug/Categories.h"
#include "tezmon/DeviceAttributes.h"
#include "tezmon/FoxitPixmapSurface.h"
#include "tezmon/FoxitProxies.h"

namespace {
// The device's own Qt build: the map refreshes as an overlay.
constexpr int kAttributeOverlay = 151;
} // namespace

FoxitPanningMapWidget::FoxitPanningMapWidget(QWidget *parent) : QWidget(parent)
{
    tezmon::setDeviceAttribute(this, kAttributeOverlay, true);
    const QRect desktop = QApplication::desktop()->geometry();
    m_box = QSize(-1, -1).scaled(QSize(desktop.width() / 3, desktop.height() / 3), Qt::KeepAspectRatio);
    m_thumbnailer = new FoxitThumbnailerProxyFacade(this);
    connect(m_thumbnailer, &FoxitThumbnailerProxyFacade::ready, this, &FoxitPanningMapWidget::thumbnailReady);

    if (objectName().isEmpty())
        setObjectName(QStringLiteral("FoxitPanningMapWidget"));
    resize(146, 236);
    m_visibleArea = new QWidget(this);
    m_visibleArea->setObjectName(QStringLiteral("visibleArea"));
    m_visibleArea->setGeometry(0, 0, 100, 30);
    m_visibleArea->setStyleSheet(QStringLiteral("border: 2px solid black; background-color: transparent;"));
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setSpacing(0);
    m_mainLayout->setObjectName(QStringLiteral("mainLayout"));
    m_mainLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setStyleSheet(QStringLiteral("#content {\n\tborder: 1px solid black;\n}\n\nQLabel {\n\tpadding: 0px;\n}"));
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setSpacing(0);
    contentLayout->setObjectName(QStringLiteral("contentLayout"));
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_map = new QLabel(m_content);
    m_map->setObjectName(QStringLiteral("map"));
    m_map->setStyleSheet(QStringLiteral("border: 1px solid black;"));
    m_map->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_map->setScaledContents(false);
    contentLayout->addWidget(m_map);
    contentLayout->addSpacing(8);
    m_progressLabel = new QLabel(m_content);
    m_progressLabel->setObjectName(QStringLiteral("progressLabel"));
    contentLayout->addWidget(m_progressLabel);
    m_zoomLabel = new QLabel(m_content);
    m_zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    contentLayout->addWidget(m_zoomLabel);
    m_mainLayout->addWidget(m_content);
    QMetaObject::connectSlotsByName(this);
    m_visibleArea->raise();

    auto surface = std::make_unique<FoxitPixmapSurface>(QStringLiteral("thumb"), m_box, true);
    if (surface->isValid())
        m_surface = std::move(surface);
}

FoxitPanningMapWidget::~FoxitPanningMapWidget() = default;

void FoxitPanningMapWidget::updateSizeAndPosition(const QRect &pageRect, const QRect &visibleRect, double zoom)
{
    m_pageRect = pageRect;
    m_visibleRect = visibleRect;
    m_zoomLabel->setText(tr("Zoom: %1%").arg(qRound(zoom * 100)));
    updateVisibleMapRect();
}

void FoxitPanningMapWidget::setProgress(int page, int total)
{
    m_progressLabel->setText(tr("Page: %1 of %2").arg(page).arg(total));
}

void FoxitPanningMapWidget::updateVisibleMapRect()
{
    if (m_pageRect.width() == 0 || m_pageRect.height() == 0)
        return;
    m_mainLayout->activate();
    const int mw = m_map->width(), mh = m_map->height();
    m_visibleArea->setFixedWidth(int(double(mw) * m_visibleRect.width() / m_pageRect.width()));
    m_visibleArea->setFixedHeight(int(double(mh) * m_visibleRect.height() / m_pageRect.height()));
    const QPoint corner(qRound(double(m_visibleRect.x()) / m_pageRect.width() * mw),
                        qRound(double(m_visibleRect.y()) / m_pageRect.height() * mh));
    m_visibleArea->move(m_map->mapTo(this, corner));
}

void FoxitPanningMapWidget::updatePage(const QString &localPath, int page)
{
    m_thumbnailer->asyncCall(QStringLiteral("thumbnail"), localPath, page, m_box.width(), m_box.height());
    m_currentPage = page;
}

void FoxitPanningMapWidget::thumbnailReady(int page, int width, int height)
{
    if (page != m_currentPage) {
        qCWarning(ui) << "void FoxitPanningMapWidget::thumbnailReady(int, int, int)" << "currentPage ==" << m_currentPage
                      << "dropping thumbnail for" << page;
        return;
    }
    if (!m_surface)
        return;
    // The size comes from another process: it must lie within the surface.
    if (width <= 0 || height <= 0 || width > m_surface->size().width() || height > m_surface->size().height()) {
        qCWarning(ui) << "void FoxitPanningMapWidget::thumbnailReady(int, int, int)" << "thumbnail size outside the surface"
                      << width << height;
        return;
    }
    if (!m_surface->lock()) {
        qCWarning(ui) << "void FoxitPanningMapWidget::thumbnailReady(int, int, int)" << "couldn't lock surface";
        return;
    }
    const QImage image(m_surface->data(), width, height, width * 4, QImage::Format_RGB32);
    m_map->setFixedSize(width, height);
    m_map->setPixmap(QPixmap::fromImage(image));
    m_surface->unlock();
    update();
}
