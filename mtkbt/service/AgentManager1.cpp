#include "AgentManager1.h"

#include "Agent1Proxy.h"

#include "TezmonDebug/Categories.h"

#include <QDBusConnection>
#include <QDeadlineTimer>

namespace {
QString quoted(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}
} // namespace

AgentManager1::AgentManager1(QObject *parent, int promptTimeoutMs)
    : QObject(parent), m_promptTimeoutMs(promptTimeoutMs)
{
}

AgentManager1::~AgentManager1()
{
    delete m_agent;
}

void AgentManager1::subscribe(bool on)
{
    QDBusConnection bus = btbus::connection();
    for (const QString &member : {QStringLiteral("DisplayedPinCode"), QStringLiteral("RequestConfirmed")}) {
        if (on)
            bus.connect(m_agentService, m_agentPath, btnames::kBroadcastAgent, member, this,
                        SLOT(wakeBluedroid(QDBusObjectPath, bool)));
        else
            bus.disconnect(m_agentService, m_agentPath, btnames::kBroadcastAgent, member, this,
                           SLOT(wakeBluedroid(QDBusObjectPath, bool)));
    }
}

void AgentManager1::RegisterAgent(const QDBusObjectPath &agent, const QString &capability)
{
    if (capability != QLatin1String("DisplayYesNo")) {
        sendErrorReply(QStringLiteral("org.bluez.Error.InvalidArguments"), QStringLiteral("capability not supported"));
        return;
    }
    if (m_agent) {
        sendErrorReply(QStringLiteral("org.bluez.Error.AlreadyExists"), QStringLiteral("call .UnregisterAgent first"));
        return;
    }
    m_agentService = message().service();
    m_agentPath = agent.path();
    m_agent = new Agent1Proxy(m_agentService, m_agentPath, connection());
    m_agent->setTimeout(60000);
    subscribe(true);
}

void AgentManager1::UnregisterAgent(const QDBusObjectPath &agent)
{
    if (!m_agent)
        return;
    if (message().service() != m_agentService || agent.path() != m_agentPath)
        return;
    subscribe(false);
    m_agent->deleteLater();
    m_agent = nullptr;
    m_agentService.clear();
    m_agentPath.clear();
}

void AgentManager1::RequestDefaultAgent(const QDBusObjectPath &)
{
}

void AgentManager1::wakeBluedroid(const QDBusObjectPath &, bool yesNo)
{
    QMutexLocker lock(&m_mutex);
    m_accepted = yesNo;
    m_answered = true;
    m_condition.wakeOne();
}

bool AgentManager1::prompt(const QString &devicePath, bool blocked, const std::function<void()> &raise,
                           quint8 *accept, const char *function)
{
    if (blocked) {
        qCWarning(bt).noquote() << function << "blocked" << quoted(devicePath);
        return false;
    }
    // The wait below releases the mutex, so the lock alone does not say whether a
    // prompt is waiting: the flag does.
    const bool locked = m_mutex.tryLock();
    if (!locked || m_prompting) {
        if (locked)
            m_mutex.unlock();
        qCWarning(bt).noquote() << function << "pending agent request" << quoted(devicePath);
        return false;
    }
    m_prompting = true;
    m_accepted = false;
    m_answered = false;
    raise();
    // Bounded: an agent that never answers must not hold the stack thread for good.
    QDeadlineTimer deadline(m_promptTimeoutMs);
    while (!m_answered) {
        if (!m_condition.wait(&m_mutex, deadline))
            break;
    }
    if (accept)
        *accept = m_accepted ? 1 : 0;
    const bool accepted = m_accepted;
    m_prompting = false;
    m_mutex.unlock();
    if (bt().isDebugEnabled())
        qCDebug(bt).noquote() << function << quoted(devicePath) << accepted;
    return true;
}

void AgentManager1::displayPinCode(const QString &devicePath, bool blocked, const QString &pinCode, quint8 *accept)
{
    prompt(devicePath, blocked, [&] { emit DisplayPinCode(QDBusObjectPath(devicePath), pinCode); }, accept,
           Q_FUNC_INFO);
}

void AgentManager1::requestConfirmation(const QString &devicePath, bool blocked, quint32 passkey, quint8 *accept)
{
    prompt(devicePath, blocked, [&] { emit RequestConfirmation(QDBusObjectPath(devicePath), passkey); }, accept,
           Q_FUNC_INFO);
}
