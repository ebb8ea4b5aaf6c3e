#pragma once
// The search service: finds a text in a whole document on a worker thread and reports
// each match as it is found.
#include "TezmonDebug/SyslogMixin.h"

#include <QDBusAbstractAdaptor>
#include <QObject>
#include <QThread>
#include <QVariantMap>

#include <atomic>

class FoxitSearchServiceWorker : public QObject
{
    Q_OBJECT
public:
    bool working() const { return m_working.load(std::memory_order_seq_cst); }
    void setWorking(bool value) { m_working.store(value, std::memory_order_seq_cst); }
    static QString getId(const QString &path, int page);

public slots:
    void work(const QString &localPath, const QString &text, int maxResults);

signals:
    void result(const QVariantMap &bookmark);
    void done();

private:
    std::atomic<bool> m_working{false};
};

class FoxitSearchService : public QObject, public SyslogMixin
{
    Q_OBJECT
public:
    explicit FoxitSearchService(QObject *parent = nullptr);
    ~FoxitSearchService() override;

public slots:
    bool isSearching();
    void search(const QString &localPath, const QString &text, int maxResults);
    void cancel();

signals:
    void work(const QString &localPath, const QString &text, int maxResults);
    void result(const QVariantMap &bookmark);
    void done();

private:
    QThread m_thread;
    FoxitSearchServiceWorker *m_worker = nullptr;
};

class FoxitSearchAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pelu.foxit.Search")
    Q_CLASSINFO("D-Bus Introspection", ""
"<interface name=\"com.pelu.foxit.Search\">\n"
"  <method name=\"isSearching\">\n"
"    <arg name=\"yes\" type=\"b\" direction=\"out\"/>\n"
"  </method>\n"
"  <method name=\"search\">\n"
"    <arg name=\"localPath\" type=\"s\" direction=\"in\"/>\n"
"    <arg name=\"text\" type=\"s\" direction=\"in\"/>\n"
"    <arg name=\"maxResults\" type=\"i\" direction=\"in\"/>\n"
"    <annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/>\n"
"  </method>\n"
"  <method name=\"cancel\">\n"
"  </method>\n"
"  <signal name=\"result\">\n"
"    <arg name=\"bookmark\" type=\"a{sv}\" direction=\"out\"/>\n"
"    <annotation name=\"org.qtproject.QtDBus.QtTypeName.In0\" value=\"QVariantMap\"/>\n"
"  </signal>\n"
"  <signal name=\"done\">\n"
"  </signal>\n"
"</interface>\n"
        "")
public:
    explicit FoxitSearchAdaptor(QObject *parent);

public slots:
    bool isSearching();
    Q_NOREPLY void search(const QString &localPath, const QString &text, int maxResults);
    void cancel();

signals:
    void result(const QVariantMap &bookmark);
    void done();
};
