#pragma once
#include <QList>
#include <QVariantMap>
#include <QVector>

#include "tezmon/BookSearchDelegate.h"

class FoxitReaderProxyFacade;
class FoxitSearchProxyFacade;
struct PermissionRequest;

// Searches a PDF book through the search service and lists its annotations through the
// reader service; refuses device suspend while it lives.
class FoxitSearcher : public BookSearchDelegate
{
    Q_OBJECT
public:
    FoxitSearcher();
    ~FoxitSearcher() override;

    void searchInBook(const Volume &volume, const QVector<Shortcover> &chapters, QList<QString> terms,
                      int maxResults, bool wholeWords) override;
    void retrieveAnnotations(const QString &contentId) override;

    static Bookmark hitBookmark(const QVariantMap &hit);
    static Bookmark annotationBookmark(const QVariantMap &annotation, const QString &contentId,
                                       const QString &volumeId);

public slots:
    void abortSearch() override;

private slots:
    void searchDone();
    void searchResult(QVariantMap bookmark);
    void annotations(QList<QVariantMap> data);
    void annotationsDeleted();
    void annotationDeleted(QString id);

private:
    void cleanup();
    void vetoSuspend(PermissionRequest *request);

    FoxitSearchProxyFacade *m_search = nullptr;
    FoxitReaderProxyFacade *m_reader = nullptr;
    QVector<Bookmark> m_results;
    QVector<Bookmark> m_annotations;
    QString m_contentId;
};
