#include "wikipediareader.h"

#include <QWebPage>

#include "tezmon/PowerManager.h"
#include "wikipedianetwork.h"

WikipediaReader::WikipediaReader(PluginState *state, QWidget *parent) : DudidBookReader(state, parent)
{
    m_currentPage = -1;
    connect(PowerManager::sharedInstance(), &PowerManager::aboutToSuspend, this, &WikipediaReader::aboutToSuspend);
}

QNetworkAccessManager *WikipediaReader::networkAccessManager()
{
    QNetworkAccessManager *current = webView()->page()->networkAccessManager();
    if (current != nullptr && current->inherits("WikipediaNetworkAccessManager"))
        return current;
    auto *manager = new WikipediaNetworkAccessManager(content().getBookId().isEmpty() ? content().getId()
                                                                                      : content().getBookId(),
                                                      current, webView());
    connect(manager, &WikipediaNetworkAccessManager::mainFileFinished, this,
            &DudidBookReaderBase::webkitViewLoadFinished);
    connect(manager, &WikipediaNetworkAccessManager::mainFileFinished, this, &WikipediaReader::loadFinished);
    webView()->page()->setNetworkAccessManager(manager);
    return manager;
}

void WikipediaReader::reloadContent()
{
    networkAccessManager();
    addCssToHtml(pageStyleCss(false));
    m_loading = true;
    webView()->load(QUrl(content().getId(), QUrl::TolerantMode));
}

void WikipediaReader::loadFinished(bool ok)
{
    DudidBookReader::loadFinished(ok);
    emit setHeaderText(webView()->title());
}

void WikipediaReader::goToNextPage()
{
    if (currentPageNumber() == totalPageCount())
        return;
    DudidBookReader::goToNextPage();
}

void WikipediaReader::goToPrevPage()
{
    if (currentPageNumber() < 2)
        return;
    DudidBookReader::goToPrevPage();
}

void WikipediaReader::aboutToSuspend(PermissionRequest *request)
{
    // Suspending in the middle of a load would leave the page half drawn on the panel.
    if (isLoading() && request != nullptr)
        request->allowed = false;
}
