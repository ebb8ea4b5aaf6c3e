#include "tezmon/DudidBookReader.h"

#include <QResizeEvent>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include "tezmon/PluginState.h"
#include "tezmon/PowerManager.h"

PowerManager *PowerManager::sharedInstance()
{
    static PowerManager *manager = new PowerManager;
    return manager;
}

bool PowerManager::requestSuspend()
{
    PermissionRequest request;
    emit aboutToSuspend(&request);
    return request.allowed;
}

CustomWebView::CustomWebView(QWidget *parent) : QWebView(parent)
{
    QWebSettings *s = settings();
    s->setAttribute(QWebSettings::JavascriptEnabled, false);
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavaEnabled, false);
    page()->mainFrame()->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    page()->mainFrame()->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
}

WebkitView::WebkitView(QWidget *parent) : QWidget(parent), m_view(new CustomWebView(this)) {}

void WebkitView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_view->minimumSize() != m_view->maximumSize())
        m_view->resize(event->size());
}

DudidBookReaderBase::DudidBookReaderBase(PluginState *state, QWidget *parent)
    : QWidget(parent), m_webkit(new WebkitView(this)), m_state(state)
{
    resize(600, 800);
    m_webkit->resize(size());
    webView()->resize(size());
    connect(webView(), &QWebView::loadFinished, this, &DudidBookReaderBase::loadFinished);
}

DudidBookReaderBase::~DudidBookReaderBase() = default;

void DudidBookReaderBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_webkit->resize(event->size());
}

QNetworkAccessManager *DudidBookReaderBase::networkAccessManager()
{
    return webView()->page()->networkAccessManager();
}

void DudidBookReaderBase::reloadContent()
{
    networkAccessManager();
    addCssToHtml(pageStyleCss(hasOnlyImages()));
    m_loading = true;
    webView()->load(QUrl(content().getId(), QUrl::TolerantMode));
}

QString DudidBookReaderBase::pageStyleCss(bool imagesOnly) const
{
    if (imagesOnly)
        return QStringLiteral("body { margin: 0; padding: 0; } img { max-width: 100%; }");
    return QStringLiteral("body { margin: 20px; font-size: 18px; line-height: 1.4; }");
}

void DudidBookReaderBase::addCssToHtml(const QString &css)
{
    const QByteArray data = "data:text/css;charset=utf-8;base64," + css.toUtf8().toBase64();
    webView()->settings()->setUserStyleSheetUrl(QUrl(QString::fromLatin1(data)));
}

QSize DudidBookReaderBase::getMaxPageSize() const
{
    return size();
}

void DudidBookReaderBase::processArticleWritingSystems(const QList<QFontDatabase::WritingSystem> &systems)
{
    m_systems = systems;
}

void DudidBookReaderBase::updatePageCount()
{
    const int page = qMax(1, webView()->height());
    const int content = webView()->page()->mainFrame()->contentsSize().height();
    m_totalPages = qMax(1, (content + page - 1) / page);
}

void DudidBookReaderBase::goToNextPage()
{
    if (m_currentPage >= m_totalPages)
        return;
    ++m_currentPage;
    webView()->page()->mainFrame()->setScrollPosition(QPoint(0, (m_currentPage - 1) * webView()->height()));
    emit footerEvent(QString(), m_currentPage, m_totalPages);
}

void DudidBookReaderBase::goToPrevPage()
{
    if (m_currentPage <= 1)
        return;
    --m_currentPage;
    webView()->page()->mainFrame()->setScrollPosition(QPoint(0, (m_currentPage - 1) * webView()->height()));
    emit footerEvent(QString(), m_currentPage, m_totalPages);
}

void DudidBookReaderBase::webkitViewLoadFinished()
{
    updatePageCount();
}

void DudidBookReaderBase::loadFinished(bool ok)
{
    m_loading = false;
    updatePageCount();
    if (m_currentPage < 1)
        m_currentPage = 1;
    if (m_state != nullptr && m_totalPages > 0)
        m_state->setReadingProgress(m_currentPage * 100 / m_totalPages);
    if (ok)
        emit doneLoading();
}

DudidBookReader::DudidBookReader(PluginState *state, QWidget *parent) : DudidBookReaderBase(state, parent) {}
DudidBookReader::~DudidBookReader() = default;
