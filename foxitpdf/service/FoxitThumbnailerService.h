#pragma once
// The thumbnailer: draws one page, scaled into a box of at most 600 x 600 pixels, into
// the caller's "thumb" surface.
#include "TezmonDebug/ServiceFrame.h"
#include "TezmonDebug/SyslogMixin.h"

#include <QDBusAbstractAdaptor>
#include <QMutex>
#include <QObject>

class FoxitThumbnailerService : public QObject, public SyslogMixin
{
    Q_OBJECT
public:
    static constexpr int kMaxBoxSide = 600;
    explicit FoxitThumbnailerService(QObject *parent = nullptr, int idleIntervalMs = kServiceIdleIntervalMs);

public slots:
    void thumbnail(const QString &localPath, int page, int width, int height);

signals:
    void ready(int page, int width, int height);

private:
    QMutex m_mutex;
    ServiceKiller m_killer;
};

class FoxitThumbnailerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pelu.foxit.Thumbnailer")
    Q_CLASSINFO("D-Bus Introspection", ""
"<interface name=\"com.pelu.foxit.Thumbnailer\">\n"
"  <method name=\"thumbnail\">\n"
"    <arg name=\"localPath\" type=\"s\" direction=\"in\"/>\n"
"    <arg name=\"page\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"width\" type=\"i\" direction=\"in\"/>\n"
"    <arg name=\"height\" type=\"i\" direction=\"in\"/>\n"
"  </method>\n"
"  <signal name=\"ready\">\n"
"    <arg name=\"page\" type=\"i\" direction=\"out\"/>\n"
"    <arg name=\"width\" type=\"i\" direction=\"out\"/>\n"
"    <arg name=\"height\" type=\"i\" direction=\"out\"/>\n"
"  </signal>\n"
"</interface>\n"
        "")
public:
    explicit FoxitThumbnailerAdaptor(QObject *parent);

public slots:
    void thumbnail(const QString &localPath, int page, int width, int height);

signals:
    void ready(int page, int width, int height);
};
