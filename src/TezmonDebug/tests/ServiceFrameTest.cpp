#include "ChildProcess.h"
#include "TestLogging.h"
#include "TezmonDebug/Categories.h"
#include "TezmonDebug/DebugHooks.h"
#include "TezmonDebug/ServiceFrame.h"
#include "TezmonDebug/SyslogMixin.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

namespace {

std::vector<std::string> gLines;

void captureSyslog(int, const char *text)
{
    gLines.emplace_back(text);
}

bool logged(const std::string &text)
{
    for (const std::string &line : gLines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// A private session bus for the whole suite.
class ServiceFrameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        FILE *daemon = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        ASSERT_NE(daemon, nullptr);
        char address[512] = {};
        char pid[32] = {};
        ASSERT_NE(fgets(address, sizeof(address), daemon), nullptr);
        ASSERT_NE(fgets(pid, sizeof(pid), daemon), nullptr);
        pclose(daemon);
        s_address = QString::fromLatin1(address).trimmed();
        s_daemonPid = std::atoi(pid);
        qputenv("DBUS_SESSION_BUS_ADDRESS", s_address.toLatin1());
        static int argc = 1;
        static char name[] = "service-frame-test";
        static char *argv[] = {name, nullptr};
        s_app = new QCoreApplication(argc, argv);
    }

    static void TearDownTestSuite()
    {
        if (s_daemonPid > 0)
            kill(s_daemonPid, SIGTERM);
    }

    void SetUp() override
    {
        gLines.clear();
        installCapturedLogging(captureSyslog);
    }

    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        TezmonDebugHooks::setSyslogWriter(nullptr);
    }

    static QString s_address;
    static int s_daemonPid;
    static QCoreApplication *s_app;
};

QString ServiceFrameTest::s_address;
int ServiceFrameTest::s_daemonPid = 0;
QCoreApplication *ServiceFrameTest::s_app = nullptr;

TEST_F(ServiceFrameTest, RegistersNameAndObjectAndLogsLaunching)
{
    QDBusConnection bus = QDBusConnection::connectToBus(s_address, QStringLiteral("first"));
    ASSERT_TRUE(bus.isConnected());
    QObject service;
    registerService(bus, "com.pelu.test.Frame", &service, foxitpdf());
    EXPECT_TRUE(bus.interface()->isServiceRegistered(QStringLiteral("com.pelu.test.Frame")));
    EXPECT_TRUE(bus.objectRegisteredAt(QStringLiteral("/")) == &service);
    EXPECT_FALSE(logged("failed"));
    const std::string launching =
        "/ ui.debug) Launching \"com.pelu.test.Frame\" " + std::to_string(QCoreApplication::applicationPid());
    EXPECT_TRUE(logged(launching)) << (gLines.empty() ? "" : gLines[0]);
    bus.unregisterObject(QStringLiteral("/"));
    bus.unregisterService(QStringLiteral("com.pelu.test.Frame"));
    QDBusConnection::disconnectFromBus(QStringLiteral("first"));
}

TEST_F(ServiceFrameTest, TakenNameIsAWarningAndStartUpGoesOn)
{
    QDBusConnection first = QDBusConnection::connectToBus(s_address, QStringLiteral("holder"));
    ASSERT_TRUE(first.registerService(QStringLiteral("com.pelu.test.Taken")));
    QDBusConnection second = QDBusConnection::connectToBus(s_address, QStringLiteral("second"));
    QObject service;
    registerService(second, "com.pelu.test.Taken", &service, foxitpdf());
    ASSERT_GE(gLines.size(), 2u);
    EXPECT_NE(gLines[0].find("/ foxitpdf.warning) Register service failed!  Service name:  \"com.pelu.test.Taken\""),
              std::string::npos)
        << gLines[0];
    EXPECT_NE(gLines[1].find("Launching \"com.pelu.test.Taken\""), std::string::npos);
    EXPECT_TRUE(second.objectRegisteredAt(QStringLiteral("/")) == &service);
    QDBusConnection::disconnectFromBus(QStringLiteral("holder"));
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
}

TEST_F(ServiceFrameTest, NoServiceChosenLogsBothWarningsWithAnEmptyName)
{
    QDBusConnection bus = QDBusConnection::connectToBus(s_address, QStringLiteral("none"));
    registerService(bus, QByteArray(), nullptr, foxitpdf());
    ASSERT_EQ(gLines.size(), 3u);
    EXPECT_NE(gLines[0].find("Register service failed!  Service name:  \"\""), std::string::npos);
    EXPECT_NE(gLines[1].find("Launching \"\""), std::string::npos);
    EXPECT_NE(gLines[2].find("Register object failed!  Service name:  \"\""), std::string::npos);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

TEST(ServiceWords, FirstWordInFixedOrderThatIsAWholeArgument)
{
    const QList<QByteArray> words{"parser", "reader", "search", "thumbnailer"};
    struct Case {
        QStringList arguments;
        int expected;
    } cases[] = {
        {{"pdfhost", "reader"}, 1},
        {{"pdfhost", "--x", "search", "parser"}, 0},
        {{"pdfhost", "readers"}, -1},
        {{"parser"}, -1}, // argument 0 is the program
        {{"pdfhost"}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(chooseServiceWord(c.arguments, words), c.expected);
    }
}

TEST(ServiceSetUp, OutOfMemoryScoreAndSettingsFolder)
{
    QTemporaryDir dir;
    const QString scorePath = dir.filePath(QStringLiteral("oom_score_adj"));
    QFile score(scorePath);
    ASSERT_TRUE(score.open(QIODevice::WriteOnly));
    score.close();
    EXPECT_TRUE(writeOutOfMemoryScore(scorePath.toLocal8Bit().constData()));
    ASSERT_TRUE(score.open(QIODevice::ReadOnly));
    EXPECT_EQ(score.readAll(), QByteArray("-1000"));
    EXPECT_FALSE(writeOutOfMemoryScore(dir.filePath(QStringLiteral("missing/file")).toLocal8Bit().constData()));

    setServiceSettingsPath(dir.path());
    QSettings settings(QStringLiteral("pelu"), QStringLiteral("frame"));
    EXPECT_TRUE(settings.fileName().startsWith(dir.path())) << settings.fileName().toStdString();
}

TEST(ServiceKillerTest, IdleServiceExitsWithCodeZero)
{
    const ChildResult child = runInChild([] {
        TezmonDebugHooks::setStandardOutputFlag(true);
        attachPrivateTraceRing();
        int argc = 1;
        char name[] = "idle";
        char *argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        ServiceKiller killer(nullptr, 20);
        killer.restart();
        app.exec();
        _exit(3);
    });
    EXPECT_TRUE(child.exitedWith(0)) << child.status;
    EXPECT_NE(child.output.find("ServiceKiller::idleExit() idle service exiting"), std::string::npos) << child.output;
}

} // namespace
