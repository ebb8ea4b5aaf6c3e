#pragma once
// Questions the zim helper about one ZIM file over its line protocol: one command line in,
// one answer out, ended by "___EOF___". One process-wide lock serialises every exchange.
#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QStringList>

#include <functional>

class ZimBridge : public QObject
{
    Q_OBJECT
public:
    ZimBridge(const QString &path, QObject *parent = nullptr);
    ~ZimBridge() override;

    QByteArray getArticle(const QString &path);
    QStringList autocomplete(const QString &text);
    QByteArray getMainPageUrl();
    QByteArray getRandomArticleUrl();
    QString getTitle();
    QString getAuthor();
    QString getPublisher();
    QString getDate();
    QString getDescription();
    QString getLanguage();

    QString filePath() const { return m_path; }

    // The helper: the application folder + "/zim" unless a test names another program.
    static QString helperPath();
    static void setHelperPathForTesting(const QString &path);
    // How long one wait for the helper lasts (30 s; tests shorten it).
    static int &waitMs();

private:
    QByteArray runZim(const QByteArray &command);
    QString text(const QByteArray &command);

    QString m_path;
    QProcess *m_process;
};
