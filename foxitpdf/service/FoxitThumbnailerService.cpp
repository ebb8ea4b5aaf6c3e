#include "FoxitThumbnailerService.h"

#include "Forward.h"
#include "Numbers.h"

#include "TezmonDebug/Categories.h"
#include "pdfsdk/pdfsdk.h"
#include "tezmon/FoxitPixmapSurface.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSize>

FoxitThumbnailerService::FoxitThumbnailerService(QObject *parent, int idleIntervalMs)
    : QObject(parent), m_killer(this, idleIntervalMs)
{
    setObjectName(QStringLiteral("foxitthumbnailerservice"));
}

void FoxitThumbnailerService::thumbnail(const QString &localPath, int page, int width, int height)
{
    m_killer.restart();
    QMutexLocker locker(&m_mutex);
    if (width > kMaxBoxSide || height > kMaxBoxSide) {
        qCWarning(ui) << Q_FUNC_INFO << "too big";
        return;
    }
    if (width <= 0 || height <= 0)
        return; // an empty box has no picture
    QString path = localPath;
    path.remove(QStringLiteral("file://"));
    try {
        pdfsdk::PDFDoc doc(path.toUtf8().constData());
        if (doc.Load(QByteArray()) != pdfsdk::PDFDoc::kErrSuccess) {
            qCWarning(ui) << Q_FUNC_INFO << "couldn't load" << path;
            return;
        }
        const pdfsdk::PageBasicInfo info = doc.GetPageBasicInfo(page);
        const QSize picture =
            QSize(saturatingInt(info.width), saturatingInt(info.height)).scaled(width, height, Qt::KeepAspectRatio);
        if (picture.isEmpty())
            return;
        pdfsdk::PDFPage pdfPage = doc.GetPage(page);
        pdfsdk::Progressive parse = pdfPage.StartParse(0, nullptr, false);
        while (parse.GetRateOfProgress() <= 99) {
            if (parse.Continue() == pdfsdk::Progressive::kError)
                return;
        }
        // The caller made the surface; it must be there with the box's size before we write.
        FoxitPixmapSurface surface(QStringLiteral("thumb"), QSize(width, height), false);
        if (!surface.isValid() || !surface.lock())
            return;
        surface.clear();
        const pdfsdk::Matrix matrix = pdfPage.GetDisplayMatrix(0, 0, picture.width(), picture.height(), 0);
        pdfsdk::Bitmap bitmap(picture.width(), picture.height(), pdfsdk::Bitmap::kDIBRgb32, surface.data(), 0);
        pdfsdk::Renderer renderer(bitmap, false);
        pdfsdk::Progressive render = renderer.StartRender(pdfPage, matrix, nullptr);
        while (render.GetRateOfProgress() <= 99) {
            if (render.Continue() == pdfsdk::Progressive::kError) {
                surface.unlock();
                return;
            }
        }
        surface.unlock();
        emit ready(page, picture.width(), picture.height());
    } catch (const pdfsdk::Exception &e) {
        qCWarning(ui).noquote() << Q_FUNC_INFO << QStringLiteral("\"%1\"").arg(QString::fromUtf8(e.what()));
    }
}

FoxitThumbnailerAdaptor::FoxitThumbnailerAdaptor(QObject *parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

void FoxitThumbnailerAdaptor::thumbnail(const QString &localPath, int page, int width, int height)
{
    forwardVoid(parent(), "thumbnail", Q_ARG(QString, localPath), Q_ARG(int, page), Q_ARG(int, width),
                Q_ARG(int, height));
}
