#pragma once
// The application's web reader: shows one HTML document (a book, a chapter) in a web view and
// pages through it a screen at a time. Book pages are untrusted: JavaScript and plug-ins are off.
#include <QFontDatabase>
#include <QList>
#include <QSize>
#include <QWebView>
#include <QWidget>

#include "tezmon/Content.h"

class PluginState;
class QNetworkAccessManager;

class CustomWebView : public QWebView
{
    Q_OBJECT
public:
    explicit CustomWebView(QWidget *parent = nullptr);
};

// The frame around the web view.
class WebkitView : public QWidget
{
    Q_OBJECT
public:
    explicit WebkitView(QWidget *parent = nullptr);
    CustomWebView *webView() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CustomWebView *m_view;
};

class DudidBookReaderBase : public QWidget
{
    Q_OBJECT
public:
    DudidBookReaderBase(PluginState *state, QWidget *parent);
    ~DudidBookReaderBase() override;

    CustomWebView *webView() const { return m_webkit->webView(); }
    virtual QNetworkAccessManager *networkAccessManager();
    virtual void reloadContent();
    virtual QString scheme() const { return QStringLiteral("file"); }
    virtual bool hasOnlyImages() const { return false; }

    // The style of the page (margins, font); for an image-only book when the flag is set.
    QString pageStyleCss(bool imagesOnly) const;
    void addCssToHtml(const QString &css);
    QSize getMaxPageSize() const;
    void processArticleWritingSystems(const QList<QFontDatabase::WritingSystem> &systems);
    QList<QFontDatabase::WritingSystem> articleWritingSystems() const { return m_systems; }

    // The record of what is shown (the chapter), whose id the view loads.
    void setContent(const Content &content) { m_content = content; }
    const Content &content() const { return m_content; }

    int currentPageNumber() const { return m_currentPage; }
    int totalPageCount() const { return m_totalPages; }
    bool isLoading() const { return m_loading; }

signals:
    void setHeaderText(const QString &text);
    void doneLoading();
    void footerEvent(const QString &title, int page, int pages);

public slots:
    virtual void goToNextPage();
    virtual void goToPrevPage();
    void webkitViewLoadFinished();

protected slots:
    virtual void loadFinished(bool ok);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void updatePageCount();

    int m_currentPage = 0;
    int m_totalPages = 0;
    bool m_loading = false;
    bool m_imagesPending = false;

private:
    WebkitView *m_webkit;
    Content m_content;
    QList<QFontDatabase::WritingSystem> m_systems;
    PluginState *m_state;
};

class DudidBookReader : public DudidBookReaderBase
{
    Q_OBJECT
public:
    DudidBookReader(PluginState *state, QWidget *parent);
    ~DudidBookReader() override;
};
