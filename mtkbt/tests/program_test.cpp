// btbridge as the device starts it: a private system bus with the project's policy,
// the daemon stand-in under the device root and the simulated stack.
#include "BtTestSupport.h"

#include "Adaptors.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QMetaClassInfo>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

using bttest::ProgramFixture;
using bttest::SignalRecorder;
using sessionservice::testbus::waitFor;

namespace {

const QString kService = QStringLiteral("com.pelu.mtk.bluedroid");
const QString kAdapterPath = QStringLiteral("/org/bluez/hci0");
const QString kAdapter = QStringLiteral("org.bluez.Adapter1");
const QString kDevice = QStringLiteral("org.bluez.Device1");
const QString kHeadsetPath = QStringLiteral("/org/bluez/hci0/dev_00_11_22_33_44_55");
const QString kKeyboardPath = QStringLiteral("/org/bluez/hci0/dev_00_00_00_00_00_01");

const QString kAdapterProps = QStringLiteral(
    "{Address: \"00:0C:E7:12:34:56\", AddressType: \"public\", Alias: \"Pelu\", Class: u:0, Discoverable: false, "
    "DiscoverableTimeout: u:180, Discovering: false, Modalias: \"\", Name: \"Pelu\", Pairable: true, "
    "PairableTimeout: u:0, Powered: false, UUIDs: []}");

[[maybe_unused]] QString errorOf(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return QStringLiteral("(no error)");
    return reply.errorName() + QStringLiteral(" ") + reply.errorMessage();
}

QString fragmentOf(const QMetaObject &meta)
{
    return QString::fromUtf8(meta.classInfo(meta.indexOfClassInfo("D-Bus Introspection")).value());
}

class BtProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.busUp());
    }
    void startWithRecorder(const QStringList &arguments = {})
    {
        recorder = std::make_unique<SignalRecorder>(f.connection(), kService);
        ASSERT_TRUE(f.start(arguments));
    }
    // Powers the adapter on and drops the signals and calls that made.
    void powerOn()
    {
        f.set(kAdapterPath, kAdapter, QStringLiteral("Powered"), true);
        f.simSync();
        recorder->take();
        f.sim(QStringLiteral("clearlog"));
    }
    QStringList signalsNow()
    {
        f.simSync();
        return recorder->take();
    }
    QStringList simLog()
    {
        QStringList log = f.simLog();
        f.sim(QStringLiteral("clearlog"));
        return log;
    }

    ProgramFixture f;
    std::unique_ptr<SignalRecorder> recorder;
};

TEST_F(BtProgram, StartUpAnnouncesTheAdapterAndListsOnlyIt)
{
    startWithRecorder();
    ASSERT_TRUE(recorder->waitForCount(2));
    EXPECT_EQ(recorder->take(),
              (QStringList{QStringLiteral("InterfacesAdded / /org/bluez/hci0 {org.bluez.Adapter1: ") + kAdapterProps + "}",
                           QStringLiteral("InterfacesAdded / /org/bluez/hci0 {org.bluez.Media1: ") + kAdapterProps + "}"}));
    const QDBusMessage managed =
        f.call(QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    ASSERT_EQ(managed.arguments().size(), 1);
    EXPECT_EQ(bttest::format(managed.arguments().at(0)),
              QStringLiteral("{/org/bluez/hci0: {org.bluez.Adapter1: ") + kAdapterProps + "}}");

    const QString manager = QStringLiteral("com.pelu.bluetooth.BluedroidManager1");
    EXPECT_EQ(f.get(QStringLiteral("/"), manager, QStringLiteral("LimitedInquiry")), QVariant(false));
    EXPECT_EQ(f.set(QStringLiteral("/"), manager, QStringLiteral("LimitedInquiry"), true).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(f.get(QStringLiteral("/"), manager, QStringLiteral("LimitedInquiry")), QVariant(true));
}

TEST_F(BtProgram, IntrospectionCarriesEachFragmentAsWritten)
{
    startWithRecorder();
    struct Case {
        QString path;
        QList<const QMetaObject *> adaptors;
    };
    const Case cases[] = {
        {QStringLiteral("/"), {&ObjectManagerAdaptor::staticMetaObject, &BluedroidManager1Adaptor::staticMetaObject}},
        {kAdapterPath, {&Adapter1Adaptor::staticMetaObject, &Media1Adaptor::staticMetaObject}},
        {QStringLiteral("/org/bluez"),
         {&AgentManager1Adaptor::staticMetaObject, &BroadcastAgentManager1Adaptor::staticMetaObject}},
        {QStringLiteral("/org/bluealsa"), {&BlueAlsaManager1Adaptor::staticMetaObject}},
    };
    for (const Case &c : cases) {
        const QDBusMessage reply =
            f.call(c.path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        ASSERT_EQ(reply.arguments().size(), 1) << c.path.toStdString();
        const QString xml = reply.arguments().at(0).toString();
        for (const QMetaObject *meta : c.adaptors)
            EXPECT_TRUE(xml.contains(fragmentOf(*meta))) << c.path.toStdString() << "\n" << xml.toStdString();
    }
    // The shapes that differ from a generated fragment.
    EXPECT_TRUE(fragmentOf(Adapter1Adaptor::staticMetaObject)
                    .contains(QStringLiteral("    <property access=\"read\" type=\"u\" name=\"Class\">\n"
                                             "      <annotation value=\"adapterClass\" "
                                             "name=\"org.qtproject.QtDBus.PropertyGetter\"/>\n    </property>\n")));
    EXPECT_TRUE(fragmentOf(Media1Adaptor::staticMetaObject)
                    .contains(QStringLiteral("      <arg direction=\"in\" type=\"o\" name=\"player\"/>\n"
                                             "      <annotation value=\"QVariantMap\" "
                                             "name=\"org.qtproject.QtDBus.QtTypeName.In1\"/>\n"
                                             "      <arg direction=\"in\" type=\"a{sv}\" name=\"properties\"/>\n")));
    EXPECT_TRUE(fragmentOf(BroadcastAgentManager1Adaptor::staticMetaObject)
                    .contains(QStringLiteral("      <arg direction=\"out\" type=\"u\" name=\"passkey\"/>\n")));
    EXPECT_TRUE(fragmentOf(BlueAlsaPCM1Adaptor::staticMetaObject)
                    .contains(QStringLiteral("      <arg direction=\"out\" type=\"h\" name=\"fd\"/>\n"
                                             "      <arg direction=\"out\" type=\"h\" name=\"fd\"/>\n")));
}

} // namespace
