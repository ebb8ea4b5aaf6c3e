// tubrel as a program on a private session bus, with short intervals.
#include "TestBus.h"

#include "SessionService/DevicePaths.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using sessionservice::testbus::PrivateBus;
using sessionservice::testbus::waitFor;

TEST(TubrelProgram, MissedPingsLeaveTheMarker)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("mnt/onboard/.pelu"));
    const QString marker = root.path() + QStringLiteral("/mnt/onboard/.pelu/tubrel_frozen");
    PrivateBus bus;
    ASSERT_TRUE(bus.isUp());
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(sessionservice::kDeviceRootVariable), root.path());
    env.insert(QStringLiteral("TUBREL_INTERVALS_MS"), QStringLiteral("60000,60000,0"));
    const QString name = QStringLiteral("com.pelu.watchdog.Tubrel");
    auto program = bus.startService(QStringLiteral(TUBREL_PROGRAM), name, env);
    ASSERT_NE(program, nullptr);

    QDBusInterface tubrel(name, QStringLiteral("/"), name, bus.connection());
    for (const char *method : {"Suspend", "Resume", "Ping"}) {
        QDBusReply<void> reply = tubrel.call(QString::fromLatin1(method));
        EXPECT_TRUE(reply.isValid()) << method;
    }
    QDBusInterface introspectable(name, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                  bus.connection());
    const QString xml = QDBusReply<QString>(introspectable.call(QStringLiteral("Introspect"))).value();
    EXPECT_TRUE(xml.contains(QStringLiteral("<method name=\"Ping\"/>")));
    EXPECT_FALSE(xml.contains(QStringLiteral("reboot")));
    EXPECT_FALSE(QFile::exists(marker));
    program.reset();

    // A second run that is never pinged reaches the kill step quickly.
    env.insert(QStringLiteral("TUBREL_INTERVALS_MS"), QStringLiteral("10,10,0"));
    program = bus.startService(QStringLiteral(TUBREL_PROGRAM), name, env);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(waitFor([&] { return QFile::exists(marker); }));
}
