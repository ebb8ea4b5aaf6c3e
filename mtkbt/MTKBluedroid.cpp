#include "MTKBluedroid.h"

#include "service/Adaptors.h"
#include "service/BluedroidServiceWatcher.h"

#include "TezmonDebug/Categories.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <cstdio>
#include <unistd.h>

MTKBluedroid::MTKBluedroid(const QDBusConnection &bus, const BtTimings &timings)
    : m_bus(bus), m_timings(timings), m_exit([](int status) {
          std::fflush(nullptr);
          ::_exit(status);
      })
{
    registerBtTypes();
    qRegisterMetaType<Device1 *>("Device1*");
    qRegisterMetaType<MediaTransport1 *>("MediaTransport1*");
    qRegisterMetaType<BlueAlsaPCM1 *>("BlueAlsaPCM1*");
    btbus::setConnection(bus);
}

MTKBluedroid::~MTKBluedroid()
{
    for (const QString &path : {QStringLiteral("/"), btnames::kAdapterPath, btnames::kAgentManagerPath,
                                btnames::kBlueAlsaPath})
        m_bus.unregisterObject(path);
    delete m_blueAlsaManager;
    delete m_agentManager;
    delete m_adapter;
    delete m_watcher;
    delete m_objectManager;
}

void MTKBluedroid::registerFixed(const QString &path, QObject *object)
{
    if (!m_bus.registerObject(path, object, QDBusConnection::ExportAdaptors))
        qCWarning(bt).noquote() << Q_FUNC_INFO << "Register object failed:" << path;
}

void MTKBluedroid::launch()
{
    if (!m_bus.registerService(btnames::kServiceName))
        qCWarning(bt).noquote() << Q_FUNC_INFO << "Register service failed!  Service name: " << btnames::kServiceName;
    qCDebug(ui).noquote() << "Launching" << btnames::kServiceName << QCoreApplication::applicationPid();

    m_objectManager = new ObjectManager(QStringLiteral("/"));
    new ObjectManagerAdaptor(m_objectManager);
    new BluedroidManager1Adaptor(m_objectManager);
    registerFixed(QStringLiteral("/"), m_objectManager);

    m_watcher = new BluedroidServiceWatcher;
    m_watcher->on();

    m_adapter = new Adapter1(btnames::kAdapterPath, nullptr, m_timings);
    connect(m_adapter, &Adapter1::deviceAdded, this, &MTKBluedroid::deviceAdded);
    connect(m_adapter, &Adapter1::deviceRemoved, this, &MTKBluedroid::deviceRemoved);
    connect(m_adapter, &Adapter1::mediaTransportAdded, this, &MTKBluedroid::mediaTransportAdded);
    connect(m_adapter, &Adapter1::mediaTransportRemoved, this, &MTKBluedroid::mediaTransportRemoved);
    connect(m_adapter, &Adapter1::pcmAdded, this, &MTKBluedroid::pcmAdded);
    connect(m_adapter, &Adapter1::pcmRemoved, this, &MTKBluedroid::pcmRemoved);
    new Adapter1Adaptor(m_adapter);
    new Media1Adaptor(m_adapter);
    registerFixed(btnames::kAdapterPath, m_adapter);
    m_objectManager->add(btnames::kAdapterPath, btnames::kAdapter, m_adapter);
    m_objectManager->add(btnames::kAdapterPath, btnames::kMedia, m_adapter);

    connect(m_watcher, &BluedroidServiceWatcher::died, this, &MTKBluedroid::daemonDied);
    connect(m_objectManager, &ObjectManager::on, m_watcher, &BluedroidServiceWatcher::on);

    m_agentManager = new AgentManager1(nullptr, m_timings.promptTimeoutMs);
    connect(m_adapter, &Adapter1::agentDisplayPinCode, m_agentManager, &AgentManager1::displayPinCode,
            Qt::DirectConnection);
    connect(m_adapter, &Adapter1::agentRequestConfirmation, m_agentManager, &AgentManager1::requestConfirmation,
            Qt::DirectConnection);
    new AgentManager1Adaptor(m_agentManager);
    new BroadcastAgentManager1Adaptor(m_agentManager);
    registerFixed(btnames::kAgentManagerPath, m_agentManager);

    m_blueAlsaManager = new BlueAlsaManager1(btnames::kBlueAlsaPath);
    new BlueAlsaManager1Adaptor(m_blueAlsaManager);
    registerFixed(btnames::kBlueAlsaPath, m_blueAlsaManager);
}

void MTKBluedroid::deviceAdded(const QString &path, Device1 *device)
{
    m_objectManager->add(path, btnames::kDevice, device);
    // A device reported again is announced again but keeps its one adaptor and registration.
    if (device->findChild<Device1Adaptor *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new Device1Adaptor(device);
    m_bus.registerObject(path, device, QDBusConnection::ExportAdaptors);
}

void MTKBluedroid::mediaTransportAdded(const QString &path, MediaTransport1 *transport)
{
    m_objectManager->add(path, btnames::kTransport, transport);
    if (transport->findChild<MediaTransport1Adaptor *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new MediaTransport1Adaptor(transport);
    m_bus.registerObject(path, transport, QDBusConnection::ExportAdaptors);
}

void MTKBluedroid::pcmAdded(const QString &path, BlueAlsaPCM1 *pcm)
{
    m_blueAlsaManager->add(path, btnames::kPcm, pcm);
    if (pcm->findChild<BlueAlsaPCM1Adaptor *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new BlueAlsaPCM1Adaptor(pcm);
    m_bus.registerObject(path, pcm, QDBusConnection::ExportAdaptors);
}

void MTKBluedroid::deviceRemoved(const QString &path)
{
    m_objectManager->remove(path, btnames::kDevice, nullptr);
    m_bus.unregisterObject(path, QDBusConnection::UnregisterNode);
}

void MTKBluedroid::mediaTransportRemoved(const QString &path)
{
    m_objectManager->remove(path, btnames::kTransport, nullptr);
    m_bus.unregisterObject(path, QDBusConnection::UnregisterNode);
}

void MTKBluedroid::pcmRemoved(const QString &path)
{
    m_blueAlsaManager->remove(path, btnames::kPcm, nullptr);
    m_bus.unregisterObject(path, QDBusConnection::UnregisterNode);
}

void MTKBluedroid::daemonDied()
{
    emitChanged(btnames::kAdapterPath, btnames::kAdapter, QStringLiteral("Powered"), false);
    // A round trip to the bus: everything sent before it has left the process.
    m_bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                              QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    qCWarning(bt).noquote() << Q_FUNC_INFO << "taking a dive too!";
    m_exit(0);
}
