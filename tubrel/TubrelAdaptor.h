#pragma once
// D-Bus face of TubrelService: interface "com.pelu.watchdog.Tubrel". The service's
// own reboot slot is not part of it.
#include <QDBusAbstractAdaptor>

class TubrelService;

class TubrelAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.pelu.watchdog.Tubrel")
    Q_CLASSINFO("D-Bus Introspection", ""
"  <interface name=\"com.pelu.watchdog.Tubrel\">\n"
"    <method name=\"Suspend\"/>\n"
"    <method name=\"Ping\"/>\n"
"    <method name=\"Resume\"/>\n"
"  </interface>\n"
        "")
public:
    explicit TubrelAdaptor(TubrelService *parent);

public slots:
    void Ping();
    void Resume();
    void Suspend();
};
