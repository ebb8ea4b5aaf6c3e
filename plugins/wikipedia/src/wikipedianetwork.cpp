#include "wikipedianetwork.h"

#include <QAbstractNetworkCache>
#include <QDebug>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QTimer>

#include "zimbridge.h"

WikipediaNetworkAccessManager::WikipediaNetworkAccessManager(const QString &path, QNetworkAccessManager *previous,
                                                             QObject *parent)
    : QNetworkAccessManager(parent), bridge(std::make_shared<ZimBridge>(QString(path).remove(QStringLiteral("file://"))))
{
    if (previous != nullptr) {
        // Shared, not taken: the previous manager keeps owning its cache and cookie jar.
        if (QAbstractNetworkCache *cache = previous->cache()) {
            setCache(cache);
            cache->setParent(previous);
        }
        if (QNetworkCookieJar *jar = previous->cookieJar()) {
            setCookieJar(jar);
            jar->setParent(previous);
        }
        // The proxy is copied; a proxy factory is not shared, since setting one takes ownership
        // of it and the previous manager would delete it a second time.
        setProxy(previous->proxy());
    }
}

WikipediaNetworkAccessManager::~WikipediaNetworkAccessManager() = default;

QNetworkReply *WikipediaNetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                           QIODevice *outgoingData)
{
    QNetworkReply *reply = nullptr;
    if (request.url().scheme().toLower() == QLatin1String("file"))
        reply = new WikipediaNetworkReply(bridge, request, QNetworkAccessManager::GetOperation, this);
    else
        reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    outstanding.append(reply);
    connect(reply, &QNetworkReply::finished, this, &WikipediaNetworkAccessManager::removeReply);
    return reply;
}

void WikipediaNetworkAccessManager::removeReply()
{
    outstanding.removeAll(qobject_cast<QNetworkReply *>(sender()));
    if (outstanding.isEmpty())
        emit mainFileFinished(true);
}

WikipediaNetworkReply::WikipediaNetworkReply(std::shared_ptr<ZimBridge> zim, const QNetworkRequest &request,
                                             QNetworkAccessManager::Operation operation, QObject *parent)
    : QNetworkReply(parent), bridge(std::move(zim))
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    QTimer::singleShot(0, this, &WikipediaNetworkReply::processRequest);
}

WikipediaNetworkReply::~WikipediaNetworkReply() = default;

qint64 WikipediaNetworkReply::bytesAvailable() const
{
    return content.size() - position + QNetworkReply::bytesAvailable();
}

void WikipediaNetworkReply::abort() {}

void WikipediaNetworkReply::processRequest()
{
    QString path = url().path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.contains(QLatin1String(".zim"))) {
        const QByteArray main = bridge->getMainPageUrl();
        const int nul = main.indexOf('\0');
        path = QString::fromUtf8(nul < 0 ? main : main.left(nul));
    }
    content = bridge->getArticle(path);
    if (!content.isEmpty()) {
        // Unbuffered: each read of the web view comes straight from the content.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/html"));
        setHeader(QNetworkRequest::ContentLengthHeader, content.size());
        emit readyRead();
        return;
    }
    qDebug() << Q_FUNC_INFO << " NOT FOUND: " << url();
    emit errorOccurred(QNetworkReply::ContentNotFoundError);
    emit finished();
}

qint64 WikipediaNetworkReply::readData(char *data, qint64 maxSize)
{
    const qint64 n = qMin<qint64>(maxSize, content.size() - position);
    if (n > 0) {
        memcpy(data, content.constData() + position, static_cast<size_t>(n));
        position += static_cast<int>(n);
    }
    emit readyRead();
    if (position >= content.size())
        emit finished();
    return n;
}
