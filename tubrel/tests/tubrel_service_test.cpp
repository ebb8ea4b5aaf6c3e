#include "TestBus.h"
#include "TubrelAdaptor.h"
#include "TubrelService.h"

#include "SessionService/DevicePaths.h"

#include <QDBusInterface>
#include <QDBusPendingCall>
#include <QDateTime>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using sessionservice::testbus::waitFor;

namespace {

struct Record {
    QStringList calls;
};

class RecordingActions final : public tubrel::TubrelActions
{
public:
    explicit RecordingActions(Record *record) : m_record(record) {}
    void killApplication(pid_t pid) override { m_record->calls << QStringLiteral("kill %1").arg(pid); }
    void killAnimation() override { m_record->calls << QStringLiteral("animation"); }
    void reboot() override { m_record->calls << QStringLiteral("reboot"); }

private:
    Record *m_record;
};

class Watchdog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sessionservice::testbus::ensureApplication();
        qputenv(sessionservice::kDeviceRootVariable, QFile::encodeName(root.path()));
        QDir(root.path()).mkpath(QStringLiteral("mnt/onboard/.pelu"));
    }
    void TearDown() override { qunsetenv(sessionservice::kDeviceRootVariable); }

    std::unique_ptr<TubrelService> make(TubrelTimings timings = {})
    {
        return std::make_unique<TubrelService>(nullptr, std::make_unique<RecordingActions>(&record), timings);
    }
    QString marker() const { return root.path() + QStringLiteral("/mnt/onboard/.pelu/tubrel_frozen"); }
    static void timeouts(TubrelService &service, int n)
    {
        for (int i = 0; i < n; ++i)
            service.reboot();
    }

    QTemporaryDir root;
    Record record;
};

} // namespace

TEST_F(Watchdog, MissedPingsCountThenKillThenReboot)
{
    auto service = make();
    EXPECT_TRUE(service->timer().isActive());
    EXPECT_EQ(service->timer().interval(), 20000);  // before the first Ping
    service->notePeer(4242);
    service->Ping();
    EXPECT_EQ(service->timer().interval(), 10000);

    timeouts(*service, 6);
    EXPECT_EQ(service->missCount(), 6);
    EXPECT_TRUE(record.calls.isEmpty());
    EXPECT_FALSE(QFile::exists(marker()));

    timeouts(*service, 1);
    EXPECT_EQ(record.calls, (QStringList{QStringLiteral("kill 4242"), QStringLiteral("kill 4242")}));
    EXPECT_TRUE(QFile::exists(marker()));
    EXPECT_EQ(service->missCount(), 7);

    timeouts(*service, 1);
    EXPECT_EQ(record.calls.mid(2), (QStringList{QStringLiteral("animation"), QStringLiteral("reboot")}));
    EXPECT_EQ(service->missCount(), 8);
    // A reboot that returned is tried again at every later timeout.
    timeouts(*service, 1);
    EXPECT_EQ(record.calls.size(), 6);
    EXPECT_EQ(service->missCount(), 9);
}

TEST_F(Watchdog, PingAfterTheKillPreventsTheReboot)
{
    auto service = make();
    service->notePeer(77);
    timeouts(*service, 7);
    ASSERT_EQ(record.calls.size(), 2);
    service->Ping();
    EXPECT_EQ(service->missCount(), 0);
    timeouts(*service, 6);
    EXPECT_EQ(record.calls.size(), 2);
}

TEST_F(Watchdog, WithoutAPingerNothingIsSignalledButTheMarkerIsWritten)
{
    auto service = make();
    timeouts(*service, 7);
    EXPECT_TRUE(record.calls.isEmpty());
    EXPECT_TRUE(QFile::exists(marker()));
}

TEST_F(Watchdog, SuspendAndResume)
{
    auto service = make();
    timeouts(*service, 3);
    service->Suspend();
    EXPECT_FALSE(service->timer().isActive());
    EXPECT_EQ(service->missCount(), 0);
    service->Ping();  // suspended: neither restarts nor resets
    EXPECT_FALSE(service->timer().isActive());
    service->Resume();
    EXPECT_TRUE(service->timer().isActive());
    EXPECT_EQ(service->timer().interval(), 10000);
    timeouts(*service, 4);
    service->Resume();  // while watching: restarts and resets
    EXPECT_EQ(service->missCount(), 0);
    EXPECT_TRUE(service->timer().isActive());
}

TEST_F(Watchdog, ShortIntervalsRunTheWholeSequence)
{
    auto service = make({5, 5, 0});
    service->notePeer(99);
    ASSERT_TRUE(waitFor([&] { return record.calls.contains(QStringLiteral("reboot")); }));
    EXPECT_EQ(record.calls.mid(0, 4), (QStringList{QStringLiteral("kill 99"), QStringLiteral("kill 99"),
                                                   QStringLiteral("animation"), QStringLiteral("reboot")}));
}

// The pinging peer's pid reaches the service through the bus; reboot stays off it.
TEST_F(Watchdog, BusPingRemembersThePeer)
{
    sessionservice::testbus::PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    const QString server = QStringLiteral("tubrel-server");
    QDBusConnection serverConnection = QDBusConnection::connectToBus(bus.address(), server);
    auto service = make();
    new TubrelAdaptor(service.get());
    ASSERT_TRUE(serverConnection.registerObject(QStringLiteral("/"), service.get(), QDBusConnection::ExportAdaptors));

    // Both ends live on this thread: calls must not block it.
    const auto call = [&](const char *method) {
        return bus.connection().asyncCall(QDBusMessage::createMethodCall(
            serverConnection.baseService(), QStringLiteral("/"), QStringLiteral("com.pelu.watchdog.Tubrel"),
            QString::fromLatin1(method)));
    };
    QDBusPendingCall ping = call("Ping");
    ASSERT_TRUE(waitFor([&] { return ping.isFinished(); }));
    EXPECT_FALSE(ping.isError()) << ping.error().message().toStdString();
    EXPECT_EQ(service->peerPid(), ::getpid());
    QDBusPendingCall reboot = call("reboot");
    ASSERT_TRUE(waitFor([&] { return reboot.isFinished(); }));
    EXPECT_TRUE(reboot.isError());
    EXPECT_TRUE(record.calls.isEmpty());
    serverConnection.unregisterObject(QStringLiteral("/"));
    QDBusConnection::disconnectFromBus(server);
}

TEST(Signalling, OnlyTheApplicationProcessIsSignalled)
{
    sessionservice::testbus::ensureApplication();
    QTemporaryDir dir;
    const QString impostor = dir.filePath(QString::fromLatin1(tubrel::kApplicationName));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), impostor));
    QFile::setPermissions(impostor, QFileDevice::ExeOwner | QFileDevice::ReadOwner);

    QProcess other;
    other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted());
    EXPECT_FALSE(tubrel::signalApplication(pid_t(other.processId()), SIGSEGV));
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_FALSE(tubrel::signalApplication(0, SIGSEGV));

    QProcess application;
    application.start(impostor, {QStringLiteral("30")});
    ASSERT_TRUE(application.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return tubrel::isApplicationProcess(pid_t(application.processId())); }));
    EXPECT_TRUE(tubrel::signalApplication(pid_t(application.processId()), SIGSEGV));
    ASSERT_TRUE(application.waitForFinished(10000));
    EXPECT_EQ(application.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(application.exitCode(), SIGSEGV);
    other.kill();
    other.waitForFinished();
}

TEST(Marker, IsCreatedRenewedAndNeverFollowsALink)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("tubrel_frozen")));
    ASSERT_TRUE(tubrel::writeMarker(path.constData()));
    ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));
    QFile file(QString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000);
    ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();
    ASSERT_TRUE(tubrel::writeMarker(path.constData()));
    EXPECT_GT(QFileInfo(QString::fromLocal8Bit(path)).lastModified(), old);

    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(tubrel::writeMarker(QFile::encodeName(link).constData()));
    EXPECT_FALSE(QFile::exists(target));
}
