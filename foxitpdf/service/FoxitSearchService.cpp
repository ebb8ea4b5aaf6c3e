#include "FoxitSearchService.h"

#include "Forward.h"

#include "TezmonDebug/Categories.h"
#include "pdfsdk/pdfsdk.h"

#include <QDebug>

#include <csignal>
#include <unistd.h>

QString FoxitSearchServiceWorker::getId(const QString &path, int page)
{
    return QStringLiteral("%1?page=%2").arg(path).arg(page);
}

void FoxitSearchServiceWorker::work(const QString &localPath, const QString &text, int)
{
    QString path = localPath;
    path.remove(QStringLiteral("file://"));
    pdfsdk::PDFDoc doc(path.toUtf8().constData());
    try {
        if (doc.Load(QByteArray()) != pdfsdk::PDFDoc::kErrSuccess) {
            qCWarning(foxitpdf) << Q_FUNC_INFO << "couldn't load" << path;
            return;
        }
        setWorking(true);
        pdfsdk::TextSearch search(doc, nullptr);
        search.SetStartPage(0);
        search.SetEndPage(doc.GetPageCount() - 1);
        search.SetPattern(text);
        search.SetSearchFlags(0);
        // maxResults does not limit: every match of the document is reported.
        QVariantMap record;
        while (search.FindNext()) {
            record[QStringLiteral("volumeId")] = localPath;
            record[QStringLiteral("shortcoverId")] = getId(localPath, search.GetMatchPageIndex());
            record[QStringLiteral("text")] = search.GetMatchSentence();
            record[QStringLiteral("start")] = search.GetMatchStartCharIndex();
            record[QStringLiteral("end")] = search.GetMatchEndCharIndex();
            emit result(record);
        }
    } catch (const pdfsdk::Exception &e) {
        qCWarning(foxitpdf).noquote() << Q_FUNC_INFO << QStringLiteral("\"%1\"").arg(QString::fromUtf8(e.what()));
        if (!working())
            return;
    }
    setWorking(false);
    emit done();
}

FoxitSearchService::FoxitSearchService(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("foxitsearchservice"));
    m_thread.start(QThread::InheritPriority);
    m_worker = new FoxitSearchServiceWorker;
    m_worker->setWorking(false);
    m_worker->moveToThread(&m_thread);
    connect(m_worker, &FoxitSearchServiceWorker::result, this, &FoxitSearchService::result);
    connect(this, &FoxitSearchService::work, m_worker, &FoxitSearchServiceWorker::work);
    connect(m_worker, &FoxitSearchServiceWorker::done, this, &FoxitSearchService::done);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
}

FoxitSearchService::~FoxitSearchService()
{
    m_thread.quit();
    m_thread.wait();
}

bool FoxitSearchService::isSearching()
{
    return m_worker->working();
}

void FoxitSearchService::search(const QString &localPath, const QString &text, int maxResults)
{
    if (!m_worker->working())
        emit work(localPath, text, maxResults);
}

void FoxitSearchService::cancel()
{
    // Ends the whole process at once, a running search included; the bus name is freed.
    ::kill(::getpid(), SIGKILL);
}

FoxitSearchAdaptor::FoxitSearchAdaptor(QObject *parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

bool FoxitSearchAdaptor::isSearching()
{
    return forwardCall<bool>(parent(), "isSearching", "bool");
}

void FoxitSearchAdaptor::search(const QString &localPath, const QString &text, int maxResults)
{
    forwardVoid(parent(), "search", Q_ARG(QString, localPath), Q_ARG(QString, text), Q_ARG(int, maxResults));
}

void FoxitSearchAdaptor::cancel()
{
    forwardVoid(parent(), "cancel");
}
