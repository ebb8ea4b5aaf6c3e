// The service in this process with short intervals: what the program's fixed
// intervals make too slow to watch (RSSI polls, the connect time-out, the bound on
// a prompt) and what the stack cannot cause there (a second prompt while one waits).
#include "Adapter1.h"
#include "AgentManager1.h"
#include "MTKBluedroid.h"
#include "TestBus.h"

#include "mtkbt/sim_control.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

using sessionservice::testbus::PrivateBus;
using sessionservice::testbus::waitFor;

namespace {

const QString kService = QStringLiteral("com.pelu.mtk.bluedroid");
const QString kHeadsetPath = QStringLiteral("/org/bluez/hci0/dev_00_11_22_33_44_55");

class Recorder : public QObject
{
    Q_OBJECT
public slots:
    void onSignal(const QDBusMessage &message)
    {
        const QVariantList arguments = message.arguments();
        if (arguments.size() >= 2)
            seen << message.path() + QLatin1Char(' ') + arguments.at(0).toString();
        messages << message;
    }

public:
    QStringList seen;
    QList<QDBusMessage> messages;
};

class InProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isUp());
        qputenv("QVR_DEVICE_ROOT", root.path().toUtf8());
        mtkbt_sim::reset();
        service = QDBusConnection::connectToBus(bus.address(), QStringLiteral("service"));
        BtTimings timings;
        timings.initPauseMs = 0;
        timings.rssiIntervalMs = 100;
        timings.connectTimeoutMs = 200;
        timings.promptTimeoutMs = 300;
        timings.scanIntervalMs = 100;
        bluedroid = std::make_unique<MTKBluedroid>(service, timings);
        bluedroid->launch();
        bus.connection().connect(kService, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"), &recorder, SLOT(onSignal(QDBusMessage)));
    }
    void TearDown() override
    {
        mtkbt_sim::waitIdle();
        QCoreApplication::processEvents();
        bluedroid.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    }
    void settle()
    {
        mtkbt_sim::waitIdle();
        waitFor([] { return false; }, 50);
    }
    QDBusPendingCall callDevice(const QString &method)
    {
        return bus.connection().asyncCall(
            QDBusMessage::createMethodCall(kService, kHeadsetPath, QStringLiteral("org.bluez.Device1"), method));
    }
    QString answer(QDBusPendingCall call)
    {
        if (!waitFor([&] { return call.isFinished(); }, 5000))
            return QStringLiteral("(no answer)");
        return call.isError() ? call.error().name() + QLatin1Char(' ') + call.error().message() : QString();
    }

    PrivateBus bus;
    QTemporaryDir root;
    QDBusConnection service{QStringLiteral("none")};
    std::unique_ptr<MTKBluedroid> bluedroid;
    Recorder recorder;
};

mtkbt_sim::Device headset(bool answers)
{
    mtkbt_sim::Device d;
    d.address = "00:11:22:33:44:55";
    d.name = "Headset";
    d.deviceClass = 0x240404;
    d.rssi = -60;
    d.bonded = true;
    d.answersA2dp = answers;
    return d;
}

TEST_F(InProcess, RssiIsPolledWhileConnectedAndPaired)
{
    mtkbt_sim::putDevice(headset(true));
    bluedroid->adapter()->setPowered(true);
    settle();
    EXPECT_EQ(answer(callDevice(QStringLiteral("Connect"))), QString());
    recorder.messages.clear();
    mtkbt_sim::Device changed = headset(true);
    changed.rssi = -42;
    changed.connected = true;
    mtkbt_sim::putDevice(changed);
    auto polls = [&] {
        QList<QDBusMessage> found;
        for (const QDBusMessage &m : recorder.messages)
            if (qdbus_cast<QVariantMap>(m.arguments().at(1)).contains(QStringLiteral("RSSI")))
                found << m;
        return found;
    };
    ASSERT_TRUE(waitFor([&] { return polls().size() >= 2; }, 3000));
    for (const QDBusMessage &m : polls().mid(0, 2)) {
        EXPECT_EQ(m.path(), kHeadsetPath);
        const QVariantMap map = qdbus_cast<QVariantMap>(m.arguments().at(1));
        EXPECT_EQ(map.keys(), QStringList{QStringLiteral("RSSI")});
        EXPECT_EQ(map.value(QStringLiteral("RSSI")).toInt(), -42);
    }
    // The link goes down: no more polls.
    mtkbt_sim::injectGapState(GAP_STATE_ACL_DISCONNECTED, "00:11:22:33:44:55");
    settle();
    recorder.messages.clear();
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(polls().isEmpty());
}

TEST_F(InProcess, AConnectWhoseProfileNeverAnswersTimesOut)
{
    mtkbt_sim::putDevice(headset(false));
    bluedroid->adapter()->setPowered(true);
    settle();
    EXPECT_EQ(answer(callDevice(QStringLiteral("Connect"))), QStringLiteral("org.bluez.Error.Failed connection timeout"));
}

TEST_F(InProcess, PromptsAreOneAtATimeAndBounded)
{
    AgentManager1 *agents = bluedroid->agentManager();
    int raised = 0;
    QObject::connect(agents, &AgentManager1::RequestConfirmation, agents, [&] { ++raised; }, Qt::DirectConnection);
    std::atomic<int> first{-1};
    std::atomic<bool> waiting{false};
    QThread *stack = QThread::create([&] {
        quint8 accept = 0;
        waiting = true;
        agents->requestConfirmation(kHeadsetPath, false, 123456, &accept);
        first = accept;
    });
    stack->start();
    ASSERT_TRUE(waitFor([&] { return waiting.load() && raised == 1; }, 2000));
    QThread::msleep(20);
    // A second prompt while one waits: no signal, the answer left as refused.
    quint8 second = 0;
    agents->requestConfirmation(kHeadsetPath, false, 1, &second);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(raised, 1);
    agents->wakeBluedroid(QDBusObjectPath(kHeadsetPath), true);
    ASSERT_TRUE(waitFor([&] { return first.load() >= 0; }, 2000));
    EXPECT_EQ(first.load(), 1);
    stack->wait();
    delete stack;

    // Nobody answers: the bound refuses.
    quint8 unanswered = 7;
    QElapsedTimer clock;
    clock.start();
    agents->requestConfirmation(kHeadsetPath, false, 1, &unanswered);
    EXPECT_EQ(unanswered, 0);
    EXPECT_GE(clock.elapsed(), 250);
    // A blocked device is not prompted and its answer is left alone.
    quint8 blocked = 7;
    agents->displayPinCode(kHeadsetPath, true, QStringLiteral("0000"), &blocked);
    EXPECT_EQ(blocked, 7);
    EXPECT_EQ(raised, 2);
}

TEST_F(InProcess, AHeldCallVetoesInquiriesUntilItIsAnswered)
{
    mtkbt_sim::Device phone = headset(true);
    phone.bonded = false;
    phone.pairing = mtkbt_sim::Pairing::Passkey;
    phone.inRange = false;
    mtkbt_sim::putDevice(phone);
    bluedroid->adapter()->setPowered(true);
    settle();
    mtkbt_sim::injectGapState(GAP_STATE_DISCOVERY_STARTED, "");
    tBTMW_GAP_DEVICE_INFO info{};
    info.device_kind = 1;
    std::strcpy(info.bd_addr, "00:11:22:33:44:55");
    info.cod = 0x240404;
    mtkbt_sim::injectDeviceInfo(info);
    settle();
    auto inquiries = [] {
        int count = 0;
        for (const std::string &call : mtkbt_sim::callLog())
            count += call == "a_mtkapi_bt_gap_start_inquiry_scan(255)";
        return count;
    };
    // Connect on the unpaired device: bonding waits for a prompt nobody answers.
    QDBusPendingCall connect = callDevice(QStringLiteral("Connect"));
    ASSERT_TRUE(waitFor([] { return mtkbt_sim::promptWaiting(); }, 2000));
    mtkbt_sim::clearLog();
    QMetaObject::invokeMethod(bluedroid->adapter(), "StartDiscovery");
    waitFor([] { return false; }, 150);
    EXPECT_EQ(inquiries(), 0);
    EXPECT_EQ(answer(connect), QStringLiteral("org.bluez.Error.AuthenticationFailed authentication failed"));
    // Once answered, the next cycle asks the stack again.
    EXPECT_TRUE(waitFor([&] { return inquiries() > 0; }, 2000));
    QMetaObject::invokeMethod(bluedroid->adapter(), "StopDiscovery");
}

} // namespace

#include "service_test.moc"
