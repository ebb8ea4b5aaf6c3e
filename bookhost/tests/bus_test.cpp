// bookhost as a real process on a private session bus.
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestBus.h"

using namespace sessionservice::testbus;

namespace {

class Bookhost
{
public:
    Bookhost(const PrivateBus &bus, const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QVR_DEVICE_ROOT", root.path());
        env.remove("QT_LOGGING_RULES");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(BOOKHOST_PATH, arguments);
        process.waitForStarted(10000);
    }
    ~Bookhost()
    {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Waits until the output holds text.
    bool waitForOutput(const QString &text)
    {
        return waitFor([&] {
            output += QString::fromUtf8(process.readAll());
            return output.contains(text);
        });
    }

    QTemporaryDir root;
    QProcess process;
    QString output;
};

QStringList adobeNames(const PrivateBus &bus)
{
    return bus.connection().interface()->registeredServiceNames().value().filter("com.pelu.adobe.");
}

TEST(BookhostOnTheBus, ReaderAndParserStartTheParserOnly)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    Bookhost host(bus, {"reader", "parser"});
    ASSERT_TRUE(host.waitForOutput("Launching \"com.pelu.adobe.Parser\"")) << host.output.toStdString();
    ASSERT_TRUE(waitFor([&] { return !adobeNames(bus).isEmpty(); }));
    EXPECT_EQ(adobeNames(bus), QStringList{"com.pelu.adobe.Parser"});
    EXPECT_FALSE(host.output.contains("failed"));

    QDBusInterface introspect("com.pelu.adobe.Parser", "/", "org.freedesktop.DBus.Introspectable",
                              bus.connection());
    const QDBusReply<QString> xml = introspect.call("Introspect");
    ASSERT_TRUE(xml.isValid());
    EXPECT_TRUE(xml.value().contains("interface name=\"com.pelu.adobe.Parser\""));
    QDBusInterface parser("com.pelu.adobe.Parser", "/", "com.pelu.adobe.Parser", bus.connection());
    EXPECT_EQ(parser.property("documentSupport").toBool(), false);
}

TEST(BookhostOnTheBus, WithoutAServiceWordNothingIsRegisteredAndItKeepsRunning)
{
    for (const QStringList &arguments : {QStringList{"Parser"}, QStringList{}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        PrivateBus bus;
        ASSERT_TRUE(bus.isUp());
        Bookhost host(bus, arguments);
        ASSERT_TRUE(host.waitForOutput("Register object failed!")) << host.output.toStdString();
        EXPECT_TRUE(host.output.contains("Register service failed!  Service name:  \"\""));
        EXPECT_TRUE(host.output.contains("Launching \"\""));
        EXPECT_TRUE(host.output.contains("Register object failed!  Service name:  \"\""));
        waitFor([] { return false; }, 500);
        EXPECT_EQ(host.process.state(), QProcess::Running);
        EXPECT_TRUE(adobeNames(bus).isEmpty());
    }
}

} // namespace
