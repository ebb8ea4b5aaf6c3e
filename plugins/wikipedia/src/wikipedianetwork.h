#pragma once
// Serves a ZIM book to the web view: "file" URLs are answered from the zim helper, every other
// URL goes to the standard manager.
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

class ZimBridge;

class WikipediaNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    WikipediaNetworkAccessManager(const QString &path, QNetworkAccessManager *previous, QObject *parent = nullptr);
    ~WikipediaNetworkAccessManager() override;

    int outstandingCount() const { return outstanding.size(); }

signals:
    void mainFileFinished(bool ok);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;

private slots:
    void removeReply();

private:
    std::shared_ptr<ZimBridge> bridge;
    QList<QNetworkReply *> outstanding;
};

class WikipediaNetworkReply : public QNetworkReply
{
    Q_OBJECT
public:
    WikipediaNetworkReply(std::shared_ptr<ZimBridge> bridge, const QNetworkRequest &request,
                          QNetworkAccessManager::Operation operation, QObject *parent);
    ~WikipediaNetworkReply() override;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    void abort() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private slots:
    void processRequest();

private:
    std::shared_ptr<ZimBridge> bridge;
    QByteArray content;
    int position = 0;
};
