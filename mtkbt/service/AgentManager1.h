#pragma once
// One registered pairing agent; pairing prompts reach it as broadcast signals and
// its answer signals wake the stack thread that waits for them.
#include "BtCommon.h"

#include <QDBusContext>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <functional>

class Agent1Proxy;

class AgentManager1 : public QObject, public QDBusContext
{
    Q_OBJECT
public:
    explicit AgentManager1(QObject *parent = nullptr, int promptTimeoutMs = 60000);
    ~AgentManager1() override;

    // Blocking prompts, run on the stack thread; they write 1 or 0 into accept
    // when they asked the agent and leave it alone otherwise.
    void displayPinCode(const QString &devicePath, bool blocked, const QString &pinCode, quint8 *accept);
    void requestConfirmation(const QString &devicePath, bool blocked, quint32 passkey, quint8 *accept);

signals:
    void DisplayPinCode(const QDBusObjectPath &device, const QString &pincode);
    void RequestConfirmation(const QDBusObjectPath &device, uint passkey);

public slots:
    void RegisterAgent(const QDBusObjectPath &agent, const QString &capability);
    void UnregisterAgent(const QDBusObjectPath &agent);
    void RequestDefaultAgent(const QDBusObjectPath &agent);
    void wakeBluedroid(const QDBusObjectPath &device, bool yesNo);

private:
    // Returns false when the prompt was not raised.
    bool prompt(const QString &devicePath, bool blocked, const std::function<void()> &raise, quint8 *accept,
                const char *function);
    void subscribe(bool on);

    Agent1Proxy *m_agent = nullptr;
    QString m_agentService;
    QString m_agentPath;
    QMutex m_mutex;
    QWaitCondition m_condition;
    bool m_accepted = false;
    bool m_answered = false;
    bool m_prompting = false; // a prompt waits for its answer
    int m_promptTimeoutMs;
};
