#pragma once
// Start-up object of btbridge: launches the stack daemon, creates the fixed objects
// and publishes and withdraws the adapter's devices, transports and PCMs.
#include "service/BtCommon.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>

class ObjectManager;
class BlueAlsaManager1;
class Adapter1;
class AgentManager1;
class BluedroidServiceWatcher;
class Device1;
class MediaTransport1;
class BlueAlsaPCM1;

class MTKBluedroid : public QObject
{
    Q_OBJECT
public:
    explicit MTKBluedroid(const QDBusConnection &bus, const BtTimings &timings = BtTimings());
    // The program never gets here (it ends with its daemon); tests do.
    ~MTKBluedroid() override;

    void launch();

    void deviceAdded(const QString &path, Device1 *device);
    void mediaTransportAdded(const QString &path, MediaTransport1 *transport);
    void pcmAdded(const QString &path, BlueAlsaPCM1 *pcm);
    void deviceRemoved(const QString &path);
    void mediaTransportRemoved(const QString &path);
    void pcmRemoved(const QString &path);

    // What ends the process once the daemon died (tests replace it).
    void setExitAction(std::function<void(int)> action) { m_exit = std::move(action); }

    ObjectManager *objectManager() const { return m_objectManager; }
    Adapter1 *adapter() const { return m_adapter; }
    AgentManager1 *agentManager() const { return m_agentManager; }
    BluedroidServiceWatcher *watcher() const { return m_watcher; }

private:
    void daemonDied();
    void registerFixed(const QString &path, QObject *object);

    ObjectManager *m_objectManager = nullptr;
    BlueAlsaManager1 *m_blueAlsaManager = nullptr;
    Adapter1 *m_adapter = nullptr;
    AgentManager1 *m_agentManager = nullptr;
    BluedroidServiceWatcher *m_watcher = nullptr;
    QDBusConnection m_bus;
    BtTimings m_timings;
    std::function<void(int)> m_exit;
};
