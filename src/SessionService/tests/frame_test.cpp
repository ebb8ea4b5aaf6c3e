#include "SessionService/DevicePaths.h"
#include "SessionService/Frame.h"
#include "TestBus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>
#include <syslog.h>

#include <utility>
#include <vector>

using namespace sessionservice;

namespace {

std::vector<std::pair<int, QByteArray>> g_lines;

void captureLine(int priority, const QByteArray &line)
{
    g_lines.emplace_back(priority, line);
}

// Routes the handler's lines into g_lines for the life of the fixture.
class LogCapture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testbus::ensureApplication();
        g_lines.clear();
        setSyslogSink(&captureLine);
        installServiceMessagePattern();
    }
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        setSyslogSink(nullptr);
        qSetMessagePattern(QString());
    }
};

class Adaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "test.Frame")
public:
    explicit Adaptor(QObject *parent) : QDBusAbstractAdaptor(parent) {}
public slots:
    int answer() { return 42; }
};

} // namespace

TEST(UiCategory, WarnsByDefaultAndKeepsDebugOff)
{
    EXPECT_STREQ(ui().categoryName(), "ui");
    EXPECT_TRUE(ui().isWarningEnabled());
    EXPECT_TRUE(ui().isCriticalEnabled());
    EXPECT_FALSE(ui().isDebugEnabled());
}

TEST_F(LogCapture, PatternHandlerSendsWholeLinesAtTheirPriority)
{
    qInstallMessageHandler(syslogMessageHandler);
    qCWarning(ui) << "disk full";
    qCritical("broken");
    qDebug("chatter");
    qInfo("news");
    ASSERT_EQ(g_lines.size(), 4u);
    EXPECT_EQ(g_lines[0].first, LOG_WARNING);
    const QRegularExpression warningLine(QStringLiteral(R"(^\(.+ @ \d+ / ui\.warning\) disk full$)"));
    EXPECT_TRUE(warningLine.match(QString::fromUtf8(g_lines[0].second)).hasMatch()) << g_lines[0].second.constData();
    EXPECT_EQ(g_lines[1].first, LOG_CRIT);
    EXPECT_TRUE(g_lines[1].second.endsWith(") broken")) << g_lines[1].second.constData();
    EXPECT_EQ(g_lines[2].first, LOG_DEBUG);
    EXPECT_EQ(g_lines[3].first, LOG_DEBUG);
}

TEST_F(LogCapture, RawHandlerSendsBareText)
{
    qInstallMessageHandler(rawSyslogMessageHandler);
    qWarning("Tubrel register service failed");
    qCritical("rebooting");
    qDebug("caf\u00e9");
    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[0], std::make_pair(LOG_WARNING, QByteArray("Tubrel register service failed")));
    EXPECT_EQ(g_lines[1], std::make_pair(LOG_CRIT, QByteArray("rebooting")));
    EXPECT_EQ(g_lines[2], std::make_pair(LOG_DEBUG, QByteArray("caf\xc3\xa9")));
}

TEST(DevicePath, FollowsTheRootVariable)
{
    qunsetenv(kDeviceRootVariable);
    EXPECT_EQ(devicePath(QStringLiteral("/mnt/onboard/.pelu")), QStringLiteral("/mnt/onboard/.pelu"));
    qputenv(kDeviceRootVariable, "/tmp/root/");
    EXPECT_EQ(devicePath(QStringLiteral("/mnt/onboard/.pelu")), QStringLiteral("/tmp/root/mnt/onboard/.pelu"));
    qunsetenv(kDeviceRootVariable);
}

// What a walk under the root gives back loses the prefix again; other paths stay as they are.
TEST(DevicePath, PathOnDeviceTakesTheRootOff)
{
    const struct {
        const char *root;
        const char *host;
        const char *device;
    } cases[] = {
        {"/tmp/root/", "/tmp/root/mnt/onboard/fonts/a.ttf", "/mnt/onboard/fonts/a.ttf"},
        {"/tmp/root", "/tmp/root/mnt/onboard", "/mnt/onboard"},
        {"/tmp/root", "/tmp/rootless/mnt/a", "/tmp/rootless/mnt/a"},
        {"/tmp/root", "/tmp/root", "/tmp/root"},
        {"/tmp/root", "/usr/share/fonts/x.ttf", "/usr/share/fonts/x.ttf"},
        {"", "/mnt/onboard/fonts/a.ttf", "/mnt/onboard/fonts/a.ttf"},
    };
    for (const auto &c : cases) {
        qputenv(kDeviceRootVariable, c.root);
        EXPECT_EQ(pathOnDevice(QString::fromUtf8(c.host)), QString::fromUtf8(c.device)) << c.root << " " << c.host;
    }
    qunsetenv(kDeviceRootVariable);
}

// A second copy of a program finds the name taken: it reports that, still exports
// its object on its own connection and carries on.
TEST_F(LogCapture, TakenNameIsReportedAndTheObjectStillRegistered)
{
    testbus::PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    const QString name = QStringLiteral("test.frame.Taken");
    ASSERT_TRUE(bus.connection().registerService(name));

    struct Case {
        RegistrationReport report;
        QByteArray expected;
        int priority;
    };
    const Case cases[] = {
        {RegistrationReport::UiCategory, "ui.warning) Register service failed!  Service name: \"test.frame.Taken\"", LOG_WARNING},
        {RegistrationReport::Tubrel, ") Tubrel register service failed", LOG_DEBUG},
    };
    for (const Case &c : cases) {
        g_lines.clear();
        const QString connectionName = QUuid::createUuid().toString();
        QDBusConnection second = QDBusConnection::connectToBus(bus.address(), connectionName);
        QObject service;
        new Adaptor(&service);
        qInstallMessageHandler(syslogMessageHandler);
        registerOnBus(second, &service, name, c.report);
        qInstallMessageHandler(nullptr);
        ASSERT_EQ(g_lines.size(), 1u);
        EXPECT_EQ(g_lines[0].first, c.priority);
        EXPECT_TRUE(g_lines[0].second.endsWith(c.expected)) << g_lines[0].second.constData();
        EXPECT_EQ(second.objectRegisteredAt(QStringLiteral("/")), &service);
        second.unregisterObject(QStringLiteral("/"));
        QDBusConnection::disconnectFromBus(connectionName);
    }
}

#include "frame_test.moc"
