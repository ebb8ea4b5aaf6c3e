#include "tezmon/PowerManager.h"
#include "tezmon/ScopedTubrelDisable.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

N3PowerWorkflowManager *N3PowerWorkflowManager::sharedInstance()
{
    static N3PowerWorkflowManager *instance = new N3PowerWorkflowManager;
    return instance;
}

namespace {
const QString kTubrel = QStringLiteral("com.pelu.watchdog.Tubrel");

// Only a watchdog that already runs is told: the stand-in never starts one.
bool tell(const QString &member)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kTubrel))
        return false;
    return bus.send(QDBusMessage::createMethodCall(kTubrel, QStringLiteral("/"), kTubrel, member));
}
} // namespace

ScopedTubrelDisable::ScopedTubrelDisable() : m_suspended(tell(QStringLiteral("Suspend"))) {}

ScopedTubrelDisable::~ScopedTubrelDisable()
{
    if (m_suspended)
        tell(QStringLiteral("Resume"));
}
