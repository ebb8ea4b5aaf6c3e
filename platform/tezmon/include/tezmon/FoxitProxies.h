#pragma once
// Clients of the PDF services on the session bus (object "/"). Calls go out by member
// name with QVariant arguments (QDBusAbstractInterface::call/asyncCall); the services'
// signals arrive through the signals declared here, only from the current owner of the name.
#include <QByteArray>
#include <QDBusAbstractInterface>
#include <QList>
#include <QString>
#include <QVariantMap>

class FoxitReaderProxyFacade : public QDBusAbstractInterface
{
    Q_OBJECT
public:
    static constexpr char kName[] = "com.pelu.foxit.Reader";
    explicit FoxitReaderProxyFacade(QObject *parent = nullptr);
    ~FoxitReaderProxyFacade() override;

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
};

class FoxitSearchProxyFacade : public QDBusAbstractInterface
{
    Q_OBJECT
public:
    static constexpr char kName[] = "com.pelu.foxit.Search";
    explicit FoxitSearchProxyFacade(QObject *parent = nullptr);
    ~FoxitSearchProxyFacade() override;

signals:
    void result(const QVariantMap &bookmark);
    void done();
};

class FoxitThumbnailerProxyFacade : public QDBusAbstractInterface
{
    Q_OBJECT
public:
    static constexpr char kName[] = "com.pelu.foxit.Thumbnailer";
    explicit FoxitThumbnailerProxyFacade(QObject *parent = nullptr);
    ~FoxitThumbnailerProxyFacade() override;

signals:
    void ready(int page, int width, int height);
};

class FoxitParserProxyFacade : public QDBusAbstractInterface
{
    Q_OBJECT
public:
    static constexpr char kName[] = "com.pelu.foxit.Parser";
    explicit FoxitParserProxyFacade(QObject *parent = nullptr);
    ~FoxitParserProxyFacade() override;
};

namespace tezmon {
// Reads a reply value that may still be raw D-Bus data; what does not convert is empty.
QVariantMap replyMap(const QVariant &value);
QList<QVariantMap> replyMapList(const QVariant &value);
} // namespace tezmon
