#pragma once
// Serves a Mobi book to the web view: its "file" URL as one UTF-8 HTML document with the image
// tags pointing at "mobi" URLs, which serve the image records.
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>

class MobiinstapaperNetworkReply;

class MobiinstapaperNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit MobiinstapaperNetworkAccessManager(QNetworkAccessManager *previous, QObject *parent = nullptr);
    int outstandingCount() const { return outstanding.size(); }

signals:
    void mainFileFinished(bool ok);

public slots:
    void removeReply();

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    QList<MobiinstapaperNetworkReply *> outstanding;
};

class MobiinstapaperNetworkReply : public QNetworkReply
{
    Q_OBJECT
public:
    MobiinstapaperNetworkReply(const QNetworkRequest &request, QNetworkAccessManager::Operation operation,
                               QObject *parent);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    void abort() override;

    // The image tags of text pointed at mobi URLs of the book at localPath.
    static QByteArray rewriteImageTags(const QByteArray &text, const QString &localPath);
    static const char *const kWritingSystemsHeader;

public slots:
    void processRequest();
    void processMobiRequest();

protected:
    qint64 readData(char *data, qint64 maxlen) override;

private:
    void answerNotFound();
    void deliver();

    QByteArray body;
    int offset = 0;
};
