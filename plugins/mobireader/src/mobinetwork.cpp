#include "mobinetwork.h"

#include <QAbstractNetworkCache>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QTextCodec>
#include <QTimer>
#include <QUrlQuery>

#include <climits>

#include "mobiinstapaperfile.h"
#include "tezmon/Log.h"
#include "tezmon/MoltraneProxyFacade.h"

const char *const MobiinstapaperNetworkReply::kWritingSystemsHeader = "x-pelu-Content-Writing-Systems";

MobiinstapaperNetworkAccessManager::MobiinstapaperNetworkAccessManager(QNetworkAccessManager *previous,
                                                                       QObject *parent)
    : QNetworkAccessManager(parent)
{
    if (previous != nullptr) {
        // Shared, not taken: the previous manager keeps owning its cache and cookie jar. A proxy
        // factory is not shared (setting one takes ownership of it).
        if (QAbstractNetworkCache *cache = previous->cache()) {
            setCache(cache);
            cache->setParent(previous);
        }
        if (QNetworkCookieJar *jar = previous->cookieJar()) {
            setCookieJar(jar);
            jar->setParent(previous);
        }
        setProxy(previous->proxy());
    }
}

QNetworkReply *MobiinstapaperNetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                                QIODevice *outgoingData)
{
    const QString scheme = request.url().scheme();
    if (scheme != QLatin1String("file") && scheme != QLatin1String("mobi"))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    auto *reply = new MobiinstapaperNetworkReply(request, QNetworkAccessManager::GetOperation, this);
    outstanding.append(reply);
    connect(reply, &QNetworkReply::finished, this, &MobiinstapaperNetworkAccessManager::removeReply);
    return reply;
}

void MobiinstapaperNetworkAccessManager::removeReply()
{
    outstanding.removeAll(static_cast<MobiinstapaperNetworkReply *>(sender()));
    if (outstanding.isEmpty())
        emit mainFileFinished(true);
}

MobiinstapaperNetworkReply::MobiinstapaperNetworkReply(const QNetworkRequest &request,
                                                       QNetworkAccessManager::Operation operation, QObject *parent)
    : QNetworkReply(parent)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    offset = 0;
    if (url().scheme() == QLatin1String("file"))
        QTimer::singleShot(0, this, &MobiinstapaperNetworkReply::processRequest);
    else if (url().scheme() == QLatin1String("mobi"))
        QTimer::singleShot(0, this, &MobiinstapaperNetworkReply::processMobiRequest);
}

qint64 MobiinstapaperNetworkReply::bytesAvailable() const
{
    return body.size() - offset + QNetworkReply::bytesAvailable();
}

void MobiinstapaperNetworkReply::abort() {}

void MobiinstapaperNetworkReply::answerNotFound()
{
    QMetaObject::invokeMethod(
        this, [this] { emit errorOccurred(QNetworkReply::ContentNotFoundError); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &QNetworkReply::finished, Qt::QueuedConnection);
}

void MobiinstapaperNetworkReply::deliver()
{
    // Unbuffered: each read of the web view comes straight from the body.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    QMetaObject::invokeMethod(this, &QNetworkReply::readyRead, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &QNetworkReply::finished, Qt::QueuedConnection);
}

namespace {

// The path inside the src attribute: characters that would end the attribute or the path
// part of the URL are percent-encoded; an ordinary path stays as it is.
QByteArray srcPath(const QString &localPath)
{
    QByteArray out;
    for (const char c : localPath.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '?' || c == '#' || c == '%' || c == '\'' || c == '<' || c == '>' || u < 0x20 || u == 0x7f) {
            out.append('%');
            out.append(QByteArray::number(u, 16).rightJustified(2, '0').toUpper());
        } else {
            out.append(c);
        }
    }
    return out;
}

int found(int at, int length)
{
    return at < 0 ? INT_MAX : at + length;
}

} // namespace

QByteArray MobiinstapaperNetworkReply::rewriteImageTags(const QByteArray &input, const QString &localPath)
{
    QByteArray text = input;
    const QByteArray path = srcPath(localPath);
    int from = 0;
    int shift = 0;  // how far the text moved against the positions of the original
    for (;;) {
        const int pos = input.indexOf("<img", from);
        if (pos < 0)
            break;
        const int end = qMin(found(input.indexOf('>', pos), 1),
                             qMin(found(input.indexOf("</img>", pos), 6), found(input.indexOf("/>", pos), 2)));
        const QByteArray tag = input.mid(pos, end == INT_MAX ? -1 : end - pos);
        const int k = tag.indexOf("recindex");
        if (k >= 0) {
            const int space = tag.indexOf(' ', k);
            QByteArray value = tag.mid(k, space < 0 ? -1 : space - k).trimmed();
            value.replace("recindex=", "").replace("\"", "");
            while (value.startsWith('0'))
                value.remove(0, 1);
            bool ok = false;
            const int n = value.toInt(&ok, 10);
            if (ok) {
                QByteArray replacement = "<img src=\"mobi://" + path + "?recindex=" + QByteArray::number(n) + "\"";
                QByteArray newTag = tag;
                newTag.replace("<img", replacement);
                text.replace(pos + shift, tag.size(), newTag);
                shift += newTag.size() - tag.size();
            }
        }
        if (end == INT_MAX)
            break;
        from = end;
    }
    return text;
}

void MobiinstapaperNetworkReply::processRequest()
{
    const QString localPath = url().toLocalFile();
    MobiinstapaperFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        answerNotFound();
        return;
    }
    QByteArray text = file.readAll();
    file.close();
    if (text.isEmpty()) {
        answerNotFound();
        return;
    }
    text = rewriteImageTags(text, localPath);
    MoltraneProxyFacade moltrane;
    const QString codecName = moltrane.codecForBytes(text);
    if (codecName == QLatin1String("UTF-8")) {
        body = text;
    } else {
        QTextCodec *codec = QTextCodec::codecForName(codecName.toLatin1());
        if (codec == nullptr) {
            qCWarning(ui) << Q_FUNC_INFO << codecName << "not explicitly supported, assuming utf-8.";
            codec = QTextCodec::codecForName("UTF-8");
        }
        body = codec->toUnicode(text).toUtf8();
    }
    QStringList systems;
    for (const int system : moltrane.writingSystemsForUTF8Bytes(body))
        systems.append(QString::number(system));
    setRawHeader(kWritingSystemsHeader, systems.join(QStringLiteral(", ")).toUtf8());
    setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/html; charset=UTF-8"));
    deliver();
}

void MobiinstapaperNetworkReply::processMobiRequest()
{
    const QString path = url().path(QUrl::FullyDecoded);
    const int n = QUrlQuery(url()).queryItemValue(QStringLiteral("recindex")).toInt();
    MobiinstapaperFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        answerNotFound();
        return;
    }
    body = file.rawImage(n);
    file.close();
    if (body.startsWith("GIF"))
        setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/gif"));
    else if (body.startsWith("\xff\xd8"))
        setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpeg"));
    else if (body.mid(1, 3) == "PNG")
        setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
    else {
        for (const char *bmp : {"BM", "BA", "CI", "CP", "IC", "PT"}) {
            if (body.startsWith(bmp)) {
                setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/bmp"));
                break;
            }
        }
    }
    deliver();
}

qint64 MobiinstapaperNetworkReply::readData(char *data, qint64 maxlen)
{
    const qint64 n = qMin<qint64>(maxlen, body.size() - offset);
    if (n > 0) {
        memcpy(data, body.constData() + offset, static_cast<size_t>(n));
        offset += static_cast<int>(n);
    }
    if (offset >= body.size())
        QMetaObject::invokeMethod(this, &QNetworkReply::finished, Qt::QueuedConnection);
    return n;
}
