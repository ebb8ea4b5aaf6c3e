#pragma once
// A plug-in's search in one book and its listing of the book's annotations. Results come
// as signals, later, from the event loop.
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include "tezmon/Bookmark.h"
#include "tezmon/Content.h"

class BookSearchDelegate : public QObject
{
    Q_OBJECT
public:
    explicit BookSearchDelegate(QObject *parent = nullptr);
    ~BookSearchDelegate() override;

public slots:
    virtual void searchInBook(const Volume &volume, const QVector<Shortcover> &chapters, QList<QString> terms,
                              int maxResults, bool wholeWords) = 0;
    virtual void retrieveAnnotations(const QString &contentId) = 0;
    virtual void abortSearch() = 0;

signals:
    void gotSearchResults(QVector<Bookmark> results);
    void searchFinished(QVector<Bookmark> results);
    void searchAborted();
    void gotAnnotations(QVector<Bookmark> annotations);
};
