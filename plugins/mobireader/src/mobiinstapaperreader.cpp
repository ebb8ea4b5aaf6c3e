#include "mobiinstapaperreader.h"

#include <QNetworkReply>
#include <QWebPage>

#include "mobinetwork.h"

MobiinstapaperReader::MobiinstapaperReader(PluginState *state, QWidget *parent) : DudidBookReader(state, parent)
{
    m_currentPage = -1;
}

QNetworkAccessManager *MobiinstapaperReader::networkAccessManager()
{
    QNetworkAccessManager *current = webView()->page()->networkAccessManager();
    if (current != nullptr && current->inherits("MobiinstapaperNetworkAccessManager"))
        return current;
    auto *manager = new MobiinstapaperNetworkAccessManager(current, webView());
    connect(manager, &MobiinstapaperNetworkAccessManager::mainFileFinished, this,
            &DudidBookReaderBase::webkitViewLoadFinished);
    connect(manager, &MobiinstapaperNetworkAccessManager::mainFileFinished, this, &MobiinstapaperReader::loadFinished);
    connect(manager, &QNetworkAccessManager::finished, this, &MobiinstapaperReader::finished);
    webView()->page()->setNetworkAccessManager(manager);
    return manager;
}

void MobiinstapaperReader::reloadContent()
{
    networkAccessManager();
    addCssToHtml(pageStyleCss(false));
    webView()->setFixedSize(getMaxPageSize());
    webView()->page()->setViewportSize(getMaxPageSize());
    m_loading = true;
    webView()->load(QUrl(content().getId(), QUrl::TolerantMode));
}

void MobiinstapaperReader::loadFinished(bool ok)
{
    m_currentPage = -1;
    m_imagesPending = false;
    DudidBookReader::loadFinished(ok);
}

void MobiinstapaperReader::finished(QNetworkReply *reply)
{
    const QByteArray header = reply->rawHeader(MobiinstapaperNetworkReply::kWritingSystemsHeader);
    if (header.isEmpty())
        return;
    const int nul = header.indexOf('\0');
    QList<QFontDatabase::WritingSystem> systems;
    for (const QString &part : QString::fromUtf8(nul < 0 ? header : header.left(nul)).split(QLatin1Char(',')))
        systems.append(static_cast<QFontDatabase::WritingSystem>(part.trimmed().toInt()));
    processArticleWritingSystems(systems);
}
