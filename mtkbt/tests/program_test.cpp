// btbridge as the device starts it: a private system bus with the project's policy,
// the daemon stand-in under the device root and the simulated stack.
#include "BtTestSupport.h"

#include "Adaptors.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaClassInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <linux/input.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

QString errorOf(const QDBusMessage &reply)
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


TEST_F(BtProgram, OptionsChooseTheFilterRules)
{
    struct Case {
        QStringList arguments;
        bool btDebug;
        bool btserviceDebug;
    };
    const Case cases[] = {
        {{}, false, false},
        {{QStringLiteral("-b")}, true, true},
        {{QStringLiteral("--btdebug")}, true, true},
        {{QStringLiteral("-d")}, true, false},
        {{QStringLiteral("-b"), QStringLiteral("-d")}, true, false},
        {{QStringLiteral("--btdebugx")}, false, false},
        {{QStringLiteral("-B")}, false, false},
    };
    for (const Case &c : cases) {
        ProgramFixture run;
        ASSERT_TRUE(run.start(c.arguments)) << c.arguments.join(' ').toStdString();
        run.daemon(QStringLiteral("print daemon line\\n"));
        // A Discoverable write logs a bt debug line; the ui line is always there.
        run.set(kAdapterPath, kAdapter, QStringLiteral("Discoverable"), false);
        waitFor([&] {
            const QString out = run.output();
            return out.contains(QStringLiteral("Launching")) &&
                   (!c.btDebug || out.contains(QStringLiteral("setDiscoverable"))) &&
                   (!c.btserviceDebug || out.contains(QStringLiteral("daemon line")));
        }, 20000);
        waitFor([] { return false; }, 300);
        const QString out = run.output();
        const std::string label = c.arguments.join(' ').toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("ui.debug) Launching \"com.pelu.mtk.bluedroid\"")) ||
                    out.contains(QStringLiteral("ui.debug) Launching com.pelu.mtk.bluedroid")))
            << label << out.toStdString();
        EXPECT_EQ(out.contains(QStringLiteral("bt.debug) void Adapter1::setDiscoverable(bool) false")), c.btDebug)
            << label << out.toStdString();
        EXPECT_EQ(out.contains(QStringLiteral("btservice.debug) daemon line")), c.btserviceDebug) << label;
    }
}

TEST_F(BtProgram, DaemonOutputIsLoggedLineByLine)
{
    ASSERT_TRUE(f.start({QStringLiteral("-b")}));
    f.daemon(QStringLiteral("print first\\nsecond\\n\\nthird\\n"));
    waitFor([&] { return f.output().contains(QStringLiteral("second")); }, 20000);
    waitFor([] { return false; }, 300);
    QString out = f.output();
    EXPECT_TRUE(out.contains(QStringLiteral("btservice.debug) first\n")));
    EXPECT_TRUE(out.contains(QStringLiteral("btservice.debug) second\n")));
    EXPECT_FALSE(out.contains(QStringLiteral("third")));
    // The rest waits for the next output.
    f.daemon(QStringLiteral("print fourth\\n"));
    waitFor([&] { return f.output().contains(QStringLiteral("fourth")); }, 20000);
    out = f.output();
    EXPECT_TRUE(out.contains(QStringLiteral("btservice.debug) third\n")));
    EXPECT_TRUE(out.contains(QStringLiteral("btservice.debug) fourth\n")));
    // A line longer than the buffer arrives in pieces of 1023 bytes.
    f.daemon(QStringLiteral("print ") + QString(1500, QLatin1Char('x')) + QStringLiteral("\\n"));
    // The first piece also ends in 477 x and a line feed: wait for the second piece itself.
    const QString secondPiece = QStringLiteral("btservice.debug) ") + QString(477, QLatin1Char('x')) + QLatin1Char('\n');
    waitFor([&] { return f.output().contains(secondPiece); }, 20000);
    out = f.output();
    EXPECT_TRUE(out.contains(QStringLiteral("btservice.debug) ") + QString(1023, QLatin1Char('x')) + QLatin1Char('\n')));
    EXPECT_TRUE(out.contains(secondPiece));
    // On while the daemon runs starts nothing.
    auto daemons = [&] {
        int count = 0;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> fields = stat.readAll().split(' ');
            count += fields.size() > 3 && fields.at(1) == "(btservice)" &&
                     fields.at(3).toLongLong() == f.process()->processId();
        }
        return count;
    };
    EXPECT_EQ(daemons(), 1);
    f.call(QStringLiteral("/"), QStringLiteral("com.pelu.bluetooth.BluedroidManager1"), QStringLiteral("On"));
    waitFor([] { return false; }, 200);
    EXPECT_EQ(daemons(), 1);
    EXPECT_EQ(f.daemon(QStringLiteral("print still here\\n")), QStringList());
}

TEST_F(BtProgram, DaemonEndEndsTheServiceAfterPoweredFalse)
{
    struct Case {
        QString command;
        QString logged;
    };
    const Case cases[] = {
        {QStringLiteral("exit 3"), QStringLiteral("btservice exited (3/0)")},
        {QStringLiteral("signal 9"), QStringLiteral("btservice exited (9/1)")},
        {QStringLiteral("exit 0"), QStringLiteral("btservice exited (0/0)")},
    };
    for (const Case &c : cases) {
        ProgramFixture run;
        SignalRecorder signals_(run.connection(), kService);
        ASSERT_TRUE(run.start());
        ASSERT_TRUE(signals_.waitForCount(2));
        signals_.take();
        run.daemon(c.command);
        ASSERT_TRUE(waitFor([&] { return run.process()->state() == QProcess::NotRunning; }, 30000));  // a loaded machine is slow to reap the program
        EXPECT_EQ(run.process()->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process()->exitCode(), 0);
        waitFor([&] { return !signals_.seen().isEmpty(); }, 3000);
        EXPECT_EQ(signals_.take(),
                  (QStringList{QStringLiteral("PropertiesChanged /org/bluez/hci0 \"org.bluez.Adapter1\" {Powered: false} []")}));
        const QString out = run.output();
        EXPECT_TRUE(out.contains(c.logged)) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("taking a dive too!")));
    }
}

TEST_F(BtProgram, AMissingDaemonLeavesTheServiceRunning)
{
    ASSERT_TRUE(f.start({}, false));
    waitFor([] { return false; }, 300);
    EXPECT_EQ(f.process()->state(), QProcess::Running);
    EXPECT_EQ(f.get(kAdapterPath, kAdapter, QStringLiteral("Name")), QVariant(QStringLiteral("Pelu")));
}


QString changed(const QString &path, const QString &interface, const QString &map)
{
    return QStringLiteral("PropertiesChanged %1 \"%2\" %3 []").arg(path, interface, map);
}

TEST_F(BtProgram, AdapterPowerNameAndDiscoverability)
{
    startWithRecorder();
    ASSERT_TRUE(recorder->waitForCount(2));
    recorder->take();
    f.sim(QStringLiteral("clearlog"));

    // Powered follows the stack's report, not the write.
    f.sim(QStringLiteral("result a_mtkapi_bt_gap_on_off 1"));
    EXPECT_EQ(f.set(kAdapterPath, kAdapter, QStringLiteral("Powered"), true).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(f.get(kAdapterPath, kAdapter, QStringLiteral("Powered")), QVariant(false));
    EXPECT_EQ(signalsNow(), QStringList());
    f.sim(QStringLiteral("result a_mtkapi_bt_gap_on_off 0"));
    f.sim(QStringLiteral("gap 100"));
    EXPECT_EQ(signalsNow(), (QStringList{changed(kAdapterPath, kAdapter, QStringLiteral("{Powered: true}"))}));
    EXPECT_EQ(f.get(kAdapterPath, kAdapter, QStringLiteral("Powered")), QVariant(true));
    EXPECT_EQ(simLog(), (QStringList{"a_mtkapi_a2dp_sink_enable(0)", "a_mtkapi_a2dp_src_enable(1)",
                                     "a_mtkapi_bt_gap_on_off(1)", "a_mtkapi_bt_gap_set_name(Pelu)"}));

    // The alias reaches the stack at once and at each power-on.
    f.set(kAdapterPath, kAdapter, QStringLiteral("Alias"), QStringLiteral("Reader"));
    EXPECT_EQ(f.get(kAdapterPath, kAdapter, QStringLiteral("Name")), QVariant(QStringLiteral("Reader")));
    EXPECT_EQ(simLog(), (QStringList{"a_mtkapi_bt_gap_set_name(Reader)"}));
    f.set(kAdapterPath, kAdapter, QStringLiteral("Powered"), true);
    EXPECT_TRUE(simLog().contains(QStringLiteral("a_mtkapi_bt_gap_set_name(Reader)")));
    signalsNow();

    // Discoverable with a time-out of 0 ends at the next turn of the loop.
    f.set(kAdapterPath, kAdapter, QStringLiteral("DiscoverableTimeout"), 0u);
    f.set(kAdapterPath, kAdapter, QStringLiteral("Discoverable"), true);
    f.simSync();
    EXPECT_EQ(simLog(), (QStringList{"a_mtkapi_bt_gap_set_connectable_and_discoverable(1, 1)",
                                     "a_mtkapi_bt_gap_set_connectable_and_discoverable(1, 0)"}));
    EXPECT_EQ(f.get(kAdapterPath, kAdapter, QStringLiteral("Discoverable")), QVariant(false));
    EXPECT_EQ(signalsNow(), QStringList());
}

TEST_F(BtProgram, AdapterDiscoveryAndRemoval)
{
    startWithRecorder();
    ASSERT_TRUE(recorder->waitForCount(2));
    powerOn();

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(f.call(kAdapterPath, kAdapter, QStringLiteral("StartDiscovery")).type(), QDBusMessage::ReplyMessage);
    const QString discovering = changed(kAdapterPath, kAdapter, QStringLiteral("{Discovering: true}"));
    EXPECT_EQ(signalsNow(), (QStringList{discovering, discovering}));
    EXPECT_EQ(simLog().count(QStringLiteral("a_mtkapi_bt_gap_start_inquiry_scan(255)")), 2);

    // Power-off keeps Discovering; power-on starts the inquiries again.
    f.set(kAdapterPath, kAdapter, QStringLiteral("Powered"), false);
    EXPECT_EQ(signalsNow(), (QStringList{changed(kAdapterPath, kAdapter, QStringLiteral("{Powered: false}"))}));
    EXPECT_EQ(f.get(kAdapterPath, kAdapter, QStringLiteral("Discovering")), QVariant(true));
    EXPECT_EQ(simLog(), (QStringList{"a_mtkapi_bt_gap_stop_inquiry_scan()", "a_mtkapi_a2dp_sink_enable(0)",
                                     "a_mtkapi_a2dp_src_enable(0)", "a_mtkapi_bt_gap_on_off(0)"}));
    f.set(kAdapterPath, kAdapter, QStringLiteral("Powered"), true);
    EXPECT_TRUE(simLog().contains(QStringLiteral("a_mtkapi_bt_gap_start_inquiry_scan(255)")));
    EXPECT_EQ(f.call(kAdapterPath, kAdapter, QStringLiteral("StopDiscovery")).type(), QDBusMessage::ReplyMessage);
    signalsNow();
    simLog();

    // Removing a device nobody knows still unpairs its address; a path that names
    // no address reaches the stack not at all. Both succeed.
    EXPECT_EQ(f.call(kAdapterPath, kAdapter, QStringLiteral("RemoveDevice"),
                     {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF")))})
                  .type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(f.call(kAdapterPath, kAdapter, QStringLiteral("RemoveDevice"),
                     {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/bluez/hci0/dev_x")))})
                  .type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(simLog(), (QStringList{"a_mtkapi_bt_gap_unpair(AA:BB:CC:DD:EE:FF)"}));

    const QString media = QStringLiteral("org.bluez.Media1");
    const QVariant path = QVariant::fromValue(QDBusObjectPath(QStringLiteral("/x")));
    const QVariant map = QVariant::fromValue(QVariantMap());
    const std::pair<QString, QVariantList> calls[] = {
        {QStringLiteral("RegisterEndpoint"), {path, map}},
        {QStringLiteral("UnregisterEndpoint"), {path}},
        {QStringLiteral("RegisterApplication"), {path, map}},
        {QStringLiteral("UnregisterApplication"), {path}},
    };
    for (const auto &[method, arguments] : calls)
        EXPECT_EQ(errorOf(f.call(kAdapterPath, media, method, arguments)),
                  QStringLiteral("org.bluez.Error.NotSupported not implemented"))
            << method.toStdString();
    EXPECT_EQ(f.call(kAdapterPath, media, QStringLiteral("RegisterPlayer"), {path, map}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(f.call(kAdapterPath, media, QStringLiteral("UnregisterPlayer"), {path}).type(),
              QDBusMessage::ReplyMessage);
}


struct DeviceProps {
    QString address;
    QString name;
    uint cls = 0;
    QString icon;
    bool paired = false;
    bool connected = false;
    int rssi = 0;
    QString uuids = QStringLiteral("[]");
    bool resolved = false;
    bool trusted = false;
};

QString deviceProps(const DeviceProps &d)
{
    return QStringLiteral("{Adapter: /org/bluez/hci0, Address: \"%1\", Alias: \"\", Appearance: q:0, Blocked: false, "
                          "Class: u:%2, Connected: %3, Icon: \"%4\", LegacyPairing: false, Modalias: \"\", "
                          "Name: \"%5\", Paired: %6, RSSI: n:%7, ServicesResolved: %8, Trusted: %9, UUIDs: %10}")
        .arg(d.address)
        .arg(d.cls)
        .arg(d.connected ? "true" : "false")
        .arg(d.icon, d.name)
        .arg(d.paired ? "true" : "false")
        .arg(d.rssi)
        .arg(d.resolved ? "true" : "false")
        .arg(d.trusted ? "true" : "false")
        .arg(d.uuids);
}

const QString kPhonePath = QStringLiteral("/org/bluez/hci0/dev_66_77_88_99_AA_BB");
const QString kAudioSourceUuids =
    QStringLiteral("[\"0000110c-0000-1000-8000-00805f9b34fb\", \"0000110e-0000-1000-8000-00805f9b34fb\"]");

TEST_F(BtProgram, DiscoveryCyclesAddUpdateAndRemoveDevices)
{
    startWithRecorder();
    ASSERT_TRUE(recorder->waitForCount(2));
    recorder->take();
    f.sim(QStringLiteral("device 00:11:22:33:44:55 name=Headset class=0x240404 rssi=0 bonded=1"));
    f.sim(QStringLiteral("device 66:77:88:99:AA:BB name=\"My Phone\" class=0x5a020c rssi=-40 services=0x80000"));

    // A bonded device is reported at power-on; its RSSI 0 reads -127.
    DeviceProps headset{QStringLiteral("00:11:22:33:44:55"), QStringLiteral("Headset"), 0x240404,
                        QStringLiteral("audio-headset"), true, false, -127};
    f.set(kAdapterPath, kAdapter, QStringLiteral("Powered"), true);
    EXPECT_EQ(signalsNow(),
              (QStringList{changed(kAdapterPath, kAdapter, QStringLiteral("{Powered: true}")),
                           QStringLiteral("InterfacesAdded / %1 {org.bluez.Device1: %2}")
                               .arg(kHeadsetPath, deviceProps(headset))}));

    // First cycle: the known headset is updated, the phone arrives.
    DeviceProps phone{QStringLiteral("66:77:88:99:AA:BB"), QStringLiteral("My Phone"), 0x5a020c,
                      QStringLiteral("phone"), false, false, -40, kAudioSourceUuids, true};
    f.call(kAdapterPath, kAdapter, QStringLiteral("StartDiscovery"));
    EXPECT_EQ(signalsNow(),
              (QStringList{changed(kAdapterPath, kAdapter, QStringLiteral("{Discovering: true}")),
                           changed(kHeadsetPath, kDevice,
                                   QStringLiteral("{Name: \"Headset\", RSSI: n:-127, ServicesResolved: false, UUIDs: []}")),
                           QStringLiteral("InterfacesAdded / %1 {org.bluez.Device1: %2}")
                               .arg(kPhonePath, deviceProps(phone))}));

    // Second cycle without the phone: it leaves, the paired headset stays.
    f.sim(QStringLiteral("device 66:77:88:99:AA:BB inrange=0"));
    f.sim(QStringLiteral("device 00:11:22:33:44:55 inrange=0"));
    f.call(kAdapterPath, kAdapter, QStringLiteral("StartDiscovery"));
    EXPECT_EQ(signalsNow(),
              (QStringList{changed(kAdapterPath, kAdapter, QStringLiteral("{Discovering: true}")),
                           QStringLiteral("InterfacesRemoved / %1 [\"org.bluez.Device1\"]").arg(kPhonePath)}));
    EXPECT_EQ(errorOf(f.call(kPhonePath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
                             {kDevice}))
                  .section(' ', 0, 0),
              QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
    const QDBusMessage managed =
        f.call(QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    const QString listing = bttest::format(managed.arguments().value(0));
    EXPECT_TRUE(listing.contains(kHeadsetPath));
    EXPECT_FALSE(listing.contains(kPhonePath));
    f.call(kAdapterPath, kAdapter, QStringLiteral("StopDiscovery"));
    signalsNow();

    // An end without a start removes nothing; a report outside a cycle announces
    // the device again, and a class of 0 keeps the class.
    f.sim(QStringLiteral("gap 109"));
    EXPECT_EQ(signalsNow(), QStringList());
    f.sim(QStringLiteral("device 00:11:22:33:44:55 class=0 rssi=-50"));
    f.sim(QStringLiteral("report 00:11:22:33:44:55 kind=2"));
    headset.rssi = -50;
    EXPECT_EQ(signalsNow(), (QStringList{QStringLiteral("InterfacesAdded / %1 {org.bluez.Device1: %2}")
                                             .arg(kHeadsetPath, deviceProps(headset))}));
    EXPECT_EQ(f.get(kHeadsetPath, kDevice, QStringLiteral("Class")), QVariant(0x240404u));

    // A new phone report; its link coming up unpaired changes nothing; a bond
    // marks it paired and connected in one signal.
    f.sim(QStringLiteral("report 66:77:88:99:AA:BB kind=1"));
    signalsNow();
    f.sim(QStringLiteral("gap 102 66:77:88:99:AA:BB"));
    EXPECT_EQ(signalsNow(), QStringList());
    EXPECT_EQ(f.get(kPhonePath, kDevice, QStringLiteral("Connected")), QVariant(false));
    f.sim(QStringLiteral("gap 104 66:77:88:99:AA:BB"));
    EXPECT_EQ(signalsNow(), (QStringList{changed(kPhonePath, kDevice, QStringLiteral("{Connected: true, Paired: true}"))}));

    // Records whose address is not one never reach a device path.
    f.sim(QStringLiteral("gap 102 66:77:88:99:AA:B"));
    f.sim(QStringLiteral("gap 103 ../../x/y/z/1234"));
    EXPECT_EQ(signalsNow(), QStringList());
    EXPECT_EQ(f.process()->state(), QProcess::Running);
}


// A call left running while the test goes on.
class Pending
{
public:
    Pending(ProgramFixture &f, const QString &path, const QString &interface, const QString &method)
        : m_call(f.connection().asyncCall(
              QDBusMessage::createMethodCall(kService, path, interface, method), 60000))
    {
    }
    bool finished() { return waitFor([&] { return m_call.isFinished(); }, 0) || m_call.isFinished(); }
    // Waits for the answer; "" for an empty reply, else the error's name and text.
    QString result(int timeoutMs = 20000)
    {
        if (!waitFor([&] { return m_call.isFinished(); }, timeoutMs))
            return QStringLiteral("(no answer)");
        return m_call.isError() ? m_call.error().name() + QStringLiteral(" ") + m_call.error().message() : QString();
    }

private:
    QDBusPendingCall m_call;
};

QString result(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ReplyMessage ? QString() : errorOf(reply);
}

class BtDevices : public BtProgram
{
protected:
    void SetUp() override
    {
        BtProgram::SetUp();
        QProcessEnvironment env;
        env.insert(QStringLiteral("BTBRIDGE_PROMPT_TIMEOUT_MS"), QStringLiteral("1500"));
        recorder = std::make_unique<SignalRecorder>(f.connection(), kService);
        ASSERT_TRUE(f.start({}, true, env));
        ASSERT_TRUE(recorder->waitForCount(2));
        recorder->take();
    }
    // Puts a device in the world and has it reported.
    QString device(const QString &address, const QString &fields)
    {
        f.sim(QStringLiteral("device %1 %2").arg(address, fields));
        f.sim(QStringLiteral("report %1 kind=1").arg(address));
        f.simSync();
        return QStringLiteral("/org/bluez/hci0/dev_") + QString(address).replace(':', '_');
    }
    QString method(const QString &path, const QString &name, const QVariantList &arguments = {})
    {
        return result(f.call(path, kDevice, name, arguments));
    }
};

TEST_F(BtDevices, PairAndConnectAnswerAsTheirRulesSay)
{
    powerOn();
    const QString headset = device(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("name=Headset class=0x240404"));
    const QString keyboard = device(QStringLiteral("00:00:00:00:00:01"), QStringLiteral("name=Keys class=0x000540"));
    const QString refuser = device(QStringLiteral("00:00:00:00:00:02"), QStringLiteral("name=No class=0x000540 accept=0"));
    const QString prompter = device(QStringLiteral("00:00:00:00:00:03"), QStringLiteral("name=Ask class=0x240404 pairing=passkey"));
    signalsNow();
    simLog();

    EXPECT_EQ(method(headset, QStringLiteral("Pair")),
              QStringLiteral("org.bluez.Error.InvalidArguments device must be trusted before pairing"));
    EXPECT_EQ(method(headset, QStringLiteral("ConnectProfile"), {QStringLiteral("0000110b-0000-1000-8000-00805f9b34fb")}),
              QStringLiteral("org.bluez.Error.NotSupported not implemented"));
    EXPECT_EQ(method(headset, QStringLiteral("DisconnectProfile"), {QStringLiteral("x")}),
              QStringLiteral("org.bluez.Error.NotSupported not implemented"));

    // Connect on an unpaired device pairs first, then connects its profile.
    EXPECT_EQ(method(headset, QStringLiteral("Connect")), QString());
    f.simSync();
    EXPECT_EQ(simLog(), (QStringList{"a_mtkapi_bt_gap_pair(00:11:22:33:44:55, 0)",
                                     "a_mtkapi_a2dp_connect(00:11:22:33:44:55, 0)"}));
    EXPECT_EQ(method(headset, QStringLiteral("Connect")), QStringLiteral("org.bluez.Error.AlreadyConnected already connected"));
    EXPECT_EQ(method(keyboard, QStringLiteral("Connect")), QString());
    f.simSync();
    EXPECT_EQ(simLog(), (QStringList{"a_mtkapi_bt_gap_pair(00:00:00:00:00:01, 0)", "a_mtkapi_hidh_connect(00:00:00:00:00:01)"}));
    signalsNow();

    // Bonding refused.
    f.set(refuser, kDevice, QStringLiteral("Trusted"), true);
    EXPECT_EQ(method(refuser, QStringLiteral("Pair")), QStringLiteral("org.bluez.Error.AuthenticationFailed authentication failed"));
    EXPECT_EQ(method(refuser, QStringLiteral("Connect")), QStringLiteral("org.bluez.Error.AuthenticationFailed authentication failed"));
    signalsNow();
    simLog();

    // A Pair held by a prompt nobody answers: a second Pair and a Connect are
    // refused; the bounded wait then refuses the bond.
    f.set(prompter, kDevice, QStringLiteral("Trusted"), true);
    Pending pair(f, prompter, kDevice, QStringLiteral("Pair"));
    if (!waitFor([&] { return f.sim(QStringLiteral("prompting")) == QStringList{QStringLiteral("1")}; }, 5000)) {
        waitFor([] { return false; }, 1000);
        FAIL() << f.output().toStdString();
    }
    EXPECT_EQ(method(prompter, QStringLiteral("Pair")), QStringLiteral("org.bluez.Error.AlreadyExists pairing in progress"));
    EXPECT_EQ(method(prompter, QStringLiteral("Connect")), QStringLiteral("org.bluez.Error.NotReady pairing in progress"));
    EXPECT_EQ(pair.result(), QStringLiteral("org.bluez.Error.AuthenticationFailed authentication failed"));
    f.simSync();
    EXPECT_EQ(simLog(), (QStringList{"a_mtkapi_bt_gap_pair(00:00:00:00:00:03, 0)", "pairing answer 0"}));
    signalsNow();

    // A Connect held the same way: Pair answers at once and starts nothing; a
    // second Connect is refused.
    Pending connect(f, prompter, kDevice, QStringLiteral("Connect"));
    ASSERT_TRUE(waitFor([&] { return f.sim(QStringLiteral("prompting")) == QStringList{QStringLiteral("1")}; }, 5000));
    EXPECT_EQ(method(prompter, QStringLiteral("Pair")), QString());
    EXPECT_EQ(method(prompter, QStringLiteral("Connect")), QStringLiteral("org.bluez.Error.InProgress auto-pairing in progress"));
    EXPECT_EQ(connect.result(), QStringLiteral("org.bluez.Error.AuthenticationFailed authentication failed"));
    f.simSync();
    EXPECT_EQ(simLog(), (QStringList{"a_mtkapi_bt_gap_pair(00:00:00:00:00:03, 0)", "pairing answer 0"}));
}

TEST_F(BtDevices, BlockingDisconnectsUnpairsAndRefuses)
{
    f.sim(QStringLiteral("device 00:11:22:33:44:55 name=Headset class=0x240404 bonded=1"));
    powerOn();
    const QString headset = kHeadsetPath;
    EXPECT_EQ(method(headset, QStringLiteral("Connect")), QString());
    EXPECT_EQ(f.get(headset, kDevice, QStringLiteral("Connected")), QVariant(true));
    f.set(headset, kDevice, QStringLiteral("Trusted"), true);
    signalsNow();
    simLog();

    EXPECT_EQ(f.set(headset, kDevice, QStringLiteral("Blocked"), true).type(), QDBusMessage::ReplyMessage);
    f.simSync();
    EXPECT_EQ(simLog(), (QStringList{"a_mtkapi_a2dp_disconnect(00:11:22:33:44:55)", "a_mtkapi_bt_gap_unpair(00:11:22:33:44:55)"}));
    // The audio objects' removals come when their deletion runs; the device's own
    // changes keep their order.
    const QStringList seen = signalsNow();
    EXPECT_EQ(seen.filter(QStringLiteral("\"org.bluez.Device1\"")),
              (QStringList{changed(headset, kDevice, QStringLiteral("{Connected: false}")),
                           changed(headset, kDevice, QStringLiteral("{Paired: false}"))}));
    EXPECT_TRUE(seen.contains(QStringLiteral("InterfacesRemoved / %1/fd0 [\"org.bluez.MediaTransport1\"]").arg(headset)));
    EXPECT_EQ(f.get(headset, kDevice, QStringLiteral("Trusted")), QVariant(false));
    EXPECT_EQ(f.get(headset, kDevice, QStringLiteral("Blocked")), QVariant(true));
    QFile conf(f.root() + QStringLiteral("/var/db/bluedroid/mtkbtd.conf"));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(conf.readAll().contains("dev_00_11_22_33_44_55=true"));

    EXPECT_EQ(method(headset, QStringLiteral("Connect")), QStringLiteral("org.bluez.Error.Failed blocked"));
    EXPECT_EQ(method(headset, QStringLiteral("Pair")), QStringLiteral("org.bluez.Error.InvalidArguments blocked"));
    EXPECT_EQ(simLog(), QStringList());
    f.set(headset, kDevice, QStringLiteral("Blocked"), false);
    EXPECT_EQ(f.get(headset, kDevice, QStringLiteral("Blocked")), QVariant(false));
}

TEST_F(BtDevices, AProfileThatNeverAnswersTimesOut)
{
    f.sim(QStringLiteral("device 00:11:22:33:44:55 name=Headset class=0x240404 bonded=1 a2dp=0"));
    powerOn();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(method(kHeadsetPath, QStringLiteral("Connect")), QStringLiteral("org.bluez.Error.Failed connection timeout"));
    EXPECT_GE(clock.elapsed(), 14000);
}


// The reading application's agent, on a connection of its own.
class TestAgent
{
public:
    TestAgent(ProgramFixture &f, const QString &name)
        : m_name(name), m_connection(QDBusConnection::connectToBus(f.bus().address(), name))
    {
    }
    ~TestAgent() { QDBusConnection::disconnectFromBus(m_name); }
    QString call(const QString &interface, const QString &method, const QString &path, const QStringList &more = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/bluez"), interface, method);
        QVariantList arguments{QVariant::fromValue(QDBusObjectPath(path))};
        for (const QString &m : more)
            arguments << m;
        message.setArguments(arguments);
        return result(m_connection.call(message));
    }
    void answer(const QString &path, const QString &member, const QString &device, bool yesNo)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(path, QStringLiteral("com.pelu.bluetooth.BroadcastAgent1"), member);
        signal << QVariant::fromValue(QDBusObjectPath(device)) << yesNo;
        m_connection.send(signal);
    }

private:
    QString m_name;
    QDBusConnection m_connection;
};

const QString kAgentManager = QStringLiteral("org.bluez.AgentManager1");
const QString kBroadcastManager = QStringLiteral("com.pelu.bluetooth.BroadcastAgentManager1");
const QString kAgentPath = QStringLiteral("/test/agent");

TEST_F(BtDevices, AgentRegistration)
{
    TestAgent agent(f, QStringLiteral("agent"));
    TestAgent other(f, QStringLiteral("other"));
    const QString invalid = QStringLiteral("org.bluez.Error.InvalidArguments capability not supported");
    const QString exists = QStringLiteral("org.bluez.Error.AlreadyExists call .UnregisterAgent first");
    EXPECT_EQ(agent.call(kAgentManager, QStringLiteral("RegisterAgent"), kAgentPath, {QStringLiteral("displayyesno")}), invalid);
    EXPECT_EQ(agent.call(kAgentManager, QStringLiteral("RegisterAgent"), kAgentPath, {QStringLiteral("DisplayYesNo")}), QString());
    EXPECT_EQ(agent.call(kBroadcastManager, QStringLiteral("RegisterAgent"), kAgentPath, {QStringLiteral("KeyboardOnly")}), invalid);
    EXPECT_EQ(agent.call(kAgentManager, QStringLiteral("RegisterAgent"), kAgentPath, {QStringLiteral("DisplayYesNo")}), exists);
    EXPECT_EQ(other.call(kBroadcastManager, QStringLiteral("RegisterAgent"), kAgentPath, {QStringLiteral("DisplayYesNo")}), exists);
    // Only the registering name with the registered path lets go.
    EXPECT_EQ(other.call(kAgentManager, QStringLiteral("UnregisterAgent"), kAgentPath), QString());
    EXPECT_EQ(agent.call(kBroadcastManager, QStringLiteral("UnregisterAgent"), QStringLiteral("/elsewhere")), QString());
    EXPECT_EQ(other.call(kAgentManager, QStringLiteral("RegisterAgent"), kAgentPath, {QStringLiteral("DisplayYesNo")}), exists);
    EXPECT_EQ(agent.call(kBroadcastManager, QStringLiteral("UnregisterAgent"), kAgentPath), QString());
    EXPECT_EQ(agent.call(kAgentManager, QStringLiteral("UnregisterAgent"), kAgentPath), QString());
    EXPECT_EQ(agent.call(kAgentManager, QStringLiteral("RequestDefaultAgent"), kAgentPath), QString());
    EXPECT_EQ(other.call(kAgentManager, QStringLiteral("RegisterAgent"), kAgentPath, {QStringLiteral("DisplayYesNo")}), QString());
}

TEST_F(BtDevices, PairingPromptsReachTheAgentAndItsAnswerDecides)
{
    TestAgent agent(f, QStringLiteral("agent"));
    TestAgent stranger(f, QStringLiteral("stranger"));
    ASSERT_EQ(agent.call(kAgentManager, QStringLiteral("RegisterAgent"), kAgentPath, {QStringLiteral("DisplayYesNo")}), QString());
    powerOn();
    const QString phone = device(QStringLiteral("66:77:88:99:AA:BB"), QStringLiteral("name=Phone class=0x5a020c pairing=passkey"));
    const QString pin = device(QStringLiteral("00:00:00:00:00:07"), QStringLiteral("name=Old class=0x000540 pairing=pin"));
    f.set(phone, kDevice, QStringLiteral("Trusted"), true);
    f.set(pin, kDevice, QStringLiteral("Trusted"), true);
    signalsNow();
    simLog();
    const QString prompt = QStringLiteral("RequestConfirmation /org/bluez %1 u:123456").arg(phone);
    auto prompted = [&] { return recorder->waitForCount(1, 5000); };

    // Refused.
    {
        Pending pair(f, phone, kDevice, QStringLiteral("Pair"));
        ASSERT_TRUE(prompted());
        agent.answer(kAgentPath, QStringLiteral("RequestConfirmed"), phone, false);
        EXPECT_EQ(pair.result(), QStringLiteral("org.bluez.Error.AuthenticationFailed authentication failed"));
        EXPECT_EQ(signalsNow(), (QStringList{prompt, changed(phone, kDevice, QStringLiteral("{Paired: false}"))}));
        EXPECT_EQ(simLog(), (QStringList{"a_mtkapi_bt_gap_pair(66:77:88:99:AA:BB, 0)", "pairing answer 0"}));
    }
    // Answers from another name or another path are not heard: the bound ends the wait.
    {
        Pending pair(f, phone, kDevice, QStringLiteral("Pair"));
        ASSERT_TRUE(prompted());
        stranger.answer(kAgentPath, QStringLiteral("RequestConfirmed"), phone, true);
        agent.answer(QStringLiteral("/test/other"), QStringLiteral("RequestConfirmed"), phone, true);
        EXPECT_EQ(pair.result(), QStringLiteral("org.bluez.Error.AuthenticationFailed authentication failed"));
        EXPECT_EQ(simLog(), (QStringList{"a_mtkapi_bt_gap_pair(66:77:88:99:AA:BB, 0)", "pairing answer 0"}));
        signalsNow();
    }
    // Accepted.
    {
        Pending pair(f, phone, kDevice, QStringLiteral("Pair"));
        ASSERT_TRUE(prompted());
        agent.answer(kAgentPath, QStringLiteral("RequestConfirmed"), phone, true);
        EXPECT_EQ(pair.result(), QString());
        const QStringList seen = signalsNow();
        ASSERT_GE(seen.size(), 2);
        EXPECT_EQ(seen.mid(0, 2), (QStringList{prompt, changed(phone, kDevice, QStringLiteral("{Connected: true, Paired: true}"))}));
        EXPECT_EQ(simLog(), (QStringList{"a_mtkapi_bt_gap_pair(66:77:88:99:AA:BB, 0)", "pairing answer 1"}));
    }
    // A PIN device shows its code.
    {
        Pending pair(f, pin, kDevice, QStringLiteral("Pair"));
        ASSERT_TRUE(prompted());
        agent.answer(kAgentPath, QStringLiteral("DisplayedPinCode"), pin, true);
        EXPECT_EQ(pair.result(), QString());
        EXPECT_EQ(signalsNow().value(0), QStringLiteral("DisplayPinCode /org/bluez %1 \"0000\"").arg(pin));
        simLog();
    }
    // A blocked device asking to pair is refused at once, without a prompt.
    f.set(pin, kDevice, QStringLiteral("Blocked"), true);
    f.simSync();
    signalsNow();
    simLog();
    QElapsedTimer clock;
    clock.start();
    f.sim(QStringLiteral("pair 00:00:00:00:00:07"));
    f.simSync();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(simLog(), (QStringList{"pairing answer 0"}));
    EXPECT_FALSE(signalsNow().join('\n').contains(QStringLiteral("DisplayPinCode")));
}


// Runs a command line as the given user (or as this user with an empty name) with
// the private bus as the system bus.
std::unique_ptr<QProcess> runAs(ProgramFixture &f, const QString &user, const QStringList &command)
{
    QStringList arguments = command;
    QString program = arguments.takeFirst();
    if (!user.isEmpty()) {
        arguments = QStringList{QStringLiteral("-u"), user, QStringLiteral("--"), program} + arguments;
        program = QStringLiteral("runuser");
    }
    return f.bus().startProgram(program, arguments, {}, QProcess::MergedChannels);
}

QString finish(QProcess *process)
{
    process->waitForFinished(10000);
    return QString::fromUtf8(process->readAll());
}

TEST_F(BtDevices, PolicyServesRootAndRefusesOthers)
{
    if (geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
        GTEST_SKIP() << "needs root and runuser";
    const QStringList get{QStringLiteral("dbus-send"), QStringLiteral("--system"), QStringLiteral("--print-reply"),
                          QStringLiteral("--dest=com.pelu.mtk.bluedroid"), QStringLiteral("/org/bluez/hci0"),
                          QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("string:org.bluez.Adapter1"),
                          QStringLiteral("string:Name")};
    EXPECT_TRUE(finish(runAs(f, QString(), get).get()).contains(QStringLiteral("string \"Pelu\"")));
    const QString denied = finish(runAs(f, QStringLiteral("nobody"), get).get());
    EXPECT_TRUE(denied.contains(QStringLiteral("AccessDenied"))) << denied.toStdString();

    // Prompt signals carry passkeys: only root (and the application's group) hear them.
    const QStringList monitor{QStringLiteral("gdbus"), QStringLiteral("monitor"), QStringLiteral("--system"),
                              QStringLiteral("--dest"), kService};
    auto rootMonitor = runAs(f, QString(), monitor);
    auto nobodyMonitor = runAs(f, QStringLiteral("nobody"), monitor);
    QByteArray rootStart, nobodyStart;
    waitFor([&] {
        rootStart += rootMonitor->readAll();
        nobodyStart += nobodyMonitor->readAll();
        return rootStart.contains("is owned by") && nobodyStart.contains("is owned by");
    }, 10000);
    waitFor([] { return false; }, 200);
    powerOn();
    device(QStringLiteral("66:77:88:99:AA:BB"), QStringLiteral("name=Phone class=0x5a020c pairing=passkey"));
    f.sim(QStringLiteral("pair 66:77:88:99:AA:BB"));
    f.simSync();
    waitFor([] { return false; }, 500);
    rootMonitor->terminate();
    nobodyMonitor->terminate();
    const QString heardByRoot = QString::fromUtf8(rootStart) + finish(rootMonitor.get());
    const QString heardByNobody = QString::fromUtf8(nobodyStart) + finish(nobodyMonitor.get());
    EXPECT_TRUE(heardByRoot.contains(QStringLiteral("RequestConfirmation"))) << heardByRoot.toStdString();
    EXPECT_FALSE(heardByNobody.contains(QStringLiteral("RequestConfirmation"))) << heardByNobody.toStdString();
}


// The journal that the simulator build writes in place of /dev/uinput, decoded.
QStringList readJournal(const QString &file)
{
    QFile journal(file);
    if (!journal.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no journal)")};
    const QByteArray data = journal.readAll();
    auto le = [&](int at, int bytes) {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= quint64(quint8(data.at(at + i))) << (8 * i);
        return v;
    };
    QStringList out;
    int at = 0;
    while (at < data.size()) {
        const char kind = data.at(at);
        if (kind == 'C') {
            out << QStringLiteral("close");
            at += 1;
        } else if (kind == 'I') {
            const quint32 request = quint32(le(at + 1, 4));
            const quint64 argument = le(at + 5, 8);
            QString name = QString::number(request, 16);
            if (request == UI_SET_EVBIT)
                name = QStringLiteral("UI_SET_EVBIT");
            else if (request == UI_SET_KEYBIT)
                name = QStringLiteral("UI_SET_KEYBIT");
            else if (request == UI_DEV_CREATE)
                name = QStringLiteral("UI_DEV_CREATE");
            else if (request == UI_DEV_DESTROY)
                name = QStringLiteral("UI_DEV_DESTROY");
            out << (argument || name.startsWith(QLatin1String("UI_SET")) ? name + QLatin1Char(' ') + QString::number(argument)
                                                                          : name);
            at += 13;
        } else if (kind == 'W') {
            const int size = int(le(at + 1, 4));
            const QByteArray bytes = data.mid(at + 5, size);
            if (size == int(sizeof(input_event))) {
                input_event event;
                std::memcpy(&event, bytes.constData(), sizeof event);
                out << QStringLiteral("event %1 %2 %3 time %4")
                           .arg(event.type)
                           .arg(event.code)
                           .arg(event.value)
                           .arg(event.time.tv_sec || event.time.tv_usec ? "set" : "0");
            } else if (size == int(sizeof(uinput_user_dev))) {
                uinput_user_dev setup;
                std::memcpy(&setup, bytes.constData(), sizeof setup);
                const bool restZero = setup.ff_effects_max == 0 &&
                                      QByteArray(reinterpret_cast<const char *>(setup.absmax), 4 * 64 * 4).count('\0') == 1024;
                out << QStringLiteral("setup \"%1\" bus %2 vendor %3 product %4 version %5 rest %6")
                           .arg(QString::fromUtf8(setup.name))
                           .arg(setup.id.bustype)
                           .arg(setup.id.vendor, 0, 16)
                           .arg(setup.id.product, 0, 16)
                           .arg(setup.id.version, 0, 16)
                           .arg(restZero ? "zero" : "set");
            } else {
                out << QStringLiteral("write %1").arg(size);
            }
            at += 5 + size;
        } else {
            out << QStringLiteral("(bad journal)");
            break;
        }
    }
    return out;
}

QStringList keySetup(const QString &name)
{
    QStringList out{QStringLiteral("setup \"%1\" bus 3 vendor 1209 product caca version dada rest zero").arg(name)};
    for (int type : {1, 2, 20, 0})
        out << QStringLiteral("UI_SET_EVBIT %1").arg(type);
    for (int key : {200, 201, 163, 165, 208, 168, 166, 115, 114, 402, 403, 113, 116})
        out << QStringLiteral("UI_SET_KEYBIT %1").arg(key);
    out << QStringLiteral("UI_DEV_CREATE") << QStringLiteral("event 20 0 300 time 0");
    return out;
}

// A stand-in for the software mixer on its abstract socket.
class Mixer
{
public:
    Mixer()
    {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const char name[] = "pelu:mtkbtmwrpc";
        std::memcpy(address.sun_path + 1, name, sizeof name - 1);
        const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + sizeof name - 1);
        m_up = m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr *>(&address), size) == 0 && listen(m_fd, 4) == 0;
    }
    ~Mixer()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool up() const { return m_up; }
    // Every connection's bytes, one entry per connection, hexadecimal.
    QStringList take(int expected, int timeoutMs = 3000)
    {
        QStringList out;
        waitFor([&] {
            const int client = accept(m_fd, nullptr, nullptr);
            if (client >= 0) {
                QByteArray bytes;
                char buffer[16];
                pollfd p{client, POLLIN, 0};
                while (poll(&p, 1, 1000) == 1) {
                    const ssize_t n = read(client, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    bytes.append(buffer, int(n));
                }
                close(client);
                out << QString::fromLatin1(bytes.toHex(' '));
            }
            return out.size() >= expected;
        }, timeoutMs);
        return out;
    }

private:
    int m_fd = -1;
    bool m_up = false;
};

const QString kPcmPath = QStringLiteral("/org/bluealsa/hci0/dev_00_11_22_33_44_55/a2dpsrc/sink");
const QString kTransportPath = QStringLiteral("/org/bluez/hci0/dev_00_11_22_33_44_55/fd0");
const QString kTransport = QStringLiteral("org.bluez.MediaTransport1");
const QString kPcm = QStringLiteral("org.bluealsa.PCM1");

TEST_F(BtDevices, AHeadsetConnectsWithTransportPcmAndMediaKeys)
{
    QDir().mkpath(f.root() + QStringLiteral("/dev"));
    const QString journal = f.root() + QStringLiteral("/dev/uinput");
    QFile(journal).open(QIODevice::WriteOnly);
    f.sim(QStringLiteral("device 00:11:22:33:44:55 name=Headset class=0x240404 bonded=1"));
    powerOn();

    EXPECT_EQ(method(kHeadsetPath, QStringLiteral("Connect")), QString());
    QStringList seen = signalsNow();
    ASSERT_EQ(seen.size(), 5) << seen.join('\n').toStdString();
    const QRegularExpression sequence(QStringLiteral("Sequence: u:(\\d+)"));
    const uint n = sequence.match(seen.value(3)).captured(1).toUInt();
    EXPECT_EQ(seen, (QStringList{
                        changed(kHeadsetPath, kDevice, QStringLiteral("{Connected: true}")),
                        QStringLiteral("InterfacesAdded / %1 {org.bluez.MediaTransport1: {Configuration: ay:, "
                                       "Connected: false, Delay: q:0, Device: %2, State: \"\", UUID: \"\", Volume: q:0}}")
                            .arg(kTransportPath, kHeadsetPath),
                        changed(kHeadsetPath, kTransport, QStringLiteral("{Connected: true}")),
                        QStringLiteral("PCMAdded /org/bluealsa %1 {Channels: y:2, Codec: \"SBC\", Delay: q:0, Device: %2, "
                                       "Format: q:16912, Mode: \"sink\", Sampling: u:48000, Sequence: u:%3, "
                                       "SoftVolume: false, Transport: \"A2DP-source\", Volume: q:0}")
                            .arg(kPcmPath, kHeadsetPath)
                            .arg(n),
                        changed(kHeadsetPath, kTransport, QStringLiteral("{Volume: q:127}")),
                    }));

    // The transport is listed with the devices, the PCM only by the PCM manager.
    const QString listing = bttest::format(
        f.call(QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"))
            .arguments()
            .value(0));
    EXPECT_TRUE(listing.contains(kTransportPath));
    EXPECT_FALSE(listing.contains(kPcmPath));
    const QString pcms = bttest::format(
        f.call(QStringLiteral("/org/bluealsa"), QStringLiteral("org.bluealsa.Manager1"), QStringLiteral("GetPCMs")).arguments().value(0));
    EXPECT_TRUE(pcms.startsWith(QStringLiteral("{%1: {").arg(kPcmPath)));
    EXPECT_TRUE(pcms.contains(QStringLiteral("Sequence: u:%1,").arg(n + 1))) << pcms.toStdString();
    const uint a = f.get(kPcmPath, kPcm, QStringLiteral("Sequence")).toUInt();
    EXPECT_EQ(f.get(kPcmPath, kPcm, QStringLiteral("Sequence")).toUInt(), a + 1);

    // Without absolute-volume support the transport's volume reads 255.
    f.sim(QStringLiteral("avrcp 2 00:11:22:33:44:55 state=0"));
    EXPECT_EQ(signalsNow(), (QStringList{changed(kHeadsetPath, kTransport, QStringLiteral("{Volume: q:255}"))}));

    // A second A2DP connection adds nothing; stream events set the state.
    f.sim(QStringLiteral("a2dp 0 00:11:22:33:44:55"));
    f.sim(QStringLiteral("a2dp 3 00:11:22:33:44:55"));
    f.sim(QStringLiteral("a2dp 4 00:11:22:33:44:55"));
    EXPECT_EQ(signalsNow(), (QStringList{changed(kHeadsetPath, kTransport, QStringLiteral("{Connected: true}")),
                                         changed(kHeadsetPath, kTransport, QStringLiteral("{State: \"idle\"}")),
                                         changed(kHeadsetPath, kTransport, QStringLiteral("{State: \"active\"}"))}));

    // Media keys.
    f.sim(QStringLiteral("avrcp 11 00:11:22:33:44:55 value=0 state=2"));
    f.sim(QStringLiteral("avrcp 11 00:11:22:33:44:55 value=1 state=0"));
    f.sim(QStringLiteral("avrcp 11 00:11:22:33:44:55 value=1 state=1"));
    f.sim(QStringLiteral("avrcp 11 00:11:22:33:44:55 value=13 state=2"));
    f.simSync();
    QStringList expected = keySetup(QStringLiteral("Headset (AVRCP)"));
    expected << "event 1 200 1 time 0" << "event 0 0 0 time 0" << "event 1 200 0 time 0" << "event 0 0 0 time 0"
             << "event 1 201 1 time 0" << "event 0 0 0 time 0" << "event 1 201 0 time 0" << "event 0 0 0 time 0";
    EXPECT_EQ(readJournal(journal), expected);
    waitFor([&] { return f.output().contains(QStringLiteral("unknown key")); }, 2000);
    EXPECT_TRUE(f.output().contains(QStringLiteral("void UInputHandler::send(quint8, bool) unknown key 13 true")))
        << f.output().toStdString();

    // Remote volume reaches the PCM; the same value again changes nothing.
    f.sim(QStringLiteral("avrcp 9 00:11:22:33:44:55 value=100"));
    f.sim(QStringLiteral("avrcp 9 00:11:22:33:44:55 value=100"));
    EXPECT_EQ(signalsNow(), (QStringList{changed(kPcmPath, kPcm, QStringLiteral("{Volume: i:32639}"))}));

    // Disconnection removes both objects and the key device.
    simLog();
    EXPECT_EQ(method(kHeadsetPath, QStringLiteral("Disconnect")), QString());
    f.simSync();
    waitFor([] { return false; }, 200);
    seen = signalsNow();
    EXPECT_EQ(seen.mid(0, 2), (QStringList{changed(kHeadsetPath, kTransport, QStringLiteral("{Connected: false}")),
                                           changed(kHeadsetPath, kDevice, QStringLiteral("{Connected: false}"))}))
        << seen.join('\n').toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("InterfacesRemoved / %1 [\"org.bluez.MediaTransport1\"]").arg(kTransportPath)));
    EXPECT_TRUE(seen.contains(QStringLiteral("PCMRemoved /org/bluealsa %1").arg(kPcmPath)));
    EXPECT_EQ(seen.size(), 4);
    EXPECT_EQ(readJournal(journal).mid(expected.size()), (QStringList{"UI_DEV_DESTROY", "close"}));
    EXPECT_EQ(f.get(kPcmPath, kPcm, QStringLiteral("Volume")), QVariant());
}

TEST_F(BtDevices, PcmVolumeReachesTheHeadsetOrTheMixer)
{
    f.sim(QStringLiteral("device 00:11:22:33:44:55 name=Headset class=0x240404 bonded=1"));
    powerOn();
    EXPECT_EQ(method(kHeadsetPath, QStringLiteral("Connect")), QString());
    signalsNow();
    simLog();

    EXPECT_EQ(result(f.call(kPcmPath, kPcm, QStringLiteral("Open"))), QStringLiteral("dbus.error.NotSupported not supported"));
    EXPECT_EQ(result(f.call(kPcmPath, kPcm, QStringLiteral("SelectCodec"),
                            {QStringLiteral("SBC"), QVariant::fromValue(QVariantMap())})),
              QStringLiteral("dbus.error.NotSupported not supported"));
    EXPECT_EQ(bttest::format(f.call(kPcmPath, kPcm, QStringLiteral("GetCodecs")).arguments().value(0)), QStringLiteral("{}"));

    auto setVolume = [&](uint value) {
        return f.set(kPcmPath, kPcm, QStringLiteral("Volume"), QVariant::fromValue(quint16(value))).type();
    };
    EXPECT_EQ(setVolume(0x4040), QDBusMessage::ReplyMessage);
    setVolume(0x40c0);
    setVolume(0x40c0);
    EXPECT_EQ(simLog(), (QStringList{"a_mtkapi_avrcp_change_volume(00:11:22:33:44:55, 50)",
                                     "a_mtkapi_avrcp_change_volume(00:11:22:33:44:55, 0)"}));
    f.sim(QStringLiteral("result a_mtkapi_avrcp_change_volume 1"));
    setVolume(0x2020);
    EXPECT_EQ(f.get(kPcmPath, kPcm, QStringLiteral("Volume")), QVariant::fromValue(quint16(0x2020)));
    waitFor([&] { return f.output().contains(QStringLiteral("couldn't set absolute volume")); }, 2000);
    EXPECT_TRUE(f.output().contains(QStringLiteral("couldn't set absolute volume")));
    simLog();

    // Software volume: one connection per write with the two bytes of the word.
    f.set(kPcmPath, kPcm, QStringLiteral("SoftVolume"), true);
    {
        Mixer mixer;
        ASSERT_TRUE(mixer.up());
        setVolume(0x4040);
        setVolume(0x1234);
        EXPECT_EQ(mixer.take(2), (QStringList{"40 40", "34 12"}));
    }
    setVolume(0x5050);
    EXPECT_EQ(f.get(kPcmPath, kPcm, QStringLiteral("Volume")), QVariant::fromValue(quint16(0x5050)));
    waitFor([&] { return f.output().contains(QStringLiteral("gstmtkbtmwrpc not listening")); }, 2000);
    EXPECT_TRUE(f.output().contains(QStringLiteral("gstmtkbtmwrpc not listening, software volume mixing won't work!")));
    EXPECT_EQ(simLog(), QStringList());
}

TEST_F(BtDevices, TimeOutsAndHidHost)
{
    f.sim(QStringLiteral("device 00:11:22:33:44:55 name=Headset class=0x240404 bonded=1 a2dptimeout=1"));
    f.sim(QStringLiteral("device 00:00:00:00:00:01 name=Keys class=0x000540 bonded=1"));
    f.sim(QStringLiteral("device 00:00:00:00:00:02 name=Bad class=0x000540 bonded=1 hidfail=1"));
    powerOn();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(method(kHeadsetPath, QStringLiteral("Connect")), QStringLiteral("org.bluez.Error.Failed connection timeout"));
    EXPECT_EQ(method(QStringLiteral("/org/bluez/hci0/dev_00_00_00_00_00_02"), QStringLiteral("Connect")),
              QStringLiteral("org.bluez.Error.Failed connection timeout"));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(method(kKeyboardPath, QStringLiteral("Connect")), QString());
    EXPECT_EQ(f.get(kKeyboardPath, kDevice, QStringLiteral("Connected")), QVariant(true));
    signalsNow();
    f.sim(QStringLiteral("hidh 2 00:00:00:00:00:01"));
    EXPECT_EQ(signalsNow(), QStringList());
    EXPECT_EQ(f.get(kKeyboardPath, kDevice, QStringLiteral("Connected")), QVariant(false));
    EXPECT_TRUE(simLog().contains(QStringLiteral("a_mtkapi_hidh_connect(00:00:00:00:00:01)")));
}


QByteArray mediaRecord(const QByteArray &title, const QByteArray &artist, const QByteArray &album, quint32 track,
                       const QByteArray &genre, quint32 position, bool stopped)
{
    QByteArray record(1044, '\0');
    record.replace(0, title.size(), title);
    record.replace(255, artist.size(), artist);
    record.replace(510, album.size(), album);
    for (int i = 0; i < 4; ++i) {
        record[768 + i] = char((track >> (8 * i)) & 0xff);
        record[1032 + i] = char((position >> (8 * i)) & 0xff);
    }
    record.replace(776, genre.size(), genre);
    if (stopped)
        record.replace(1036, 8, QByteArray(8, char(0xFF)));
    else
        record[1036] = char(track & 0xff);
    return record;
}

QString mediaCall(const QByteArray &record)
{
    return QStringLiteral("a_mtkapi_avrcp_update_player_media_info(%1)").arg(QString::fromLatin1(record.toHex(' ')));
}

QString statusCall(quint32 position, quint32 length, int status)
{
    QByteArray record(12, '\0');
    for (int i = 0; i < 4; ++i) {
        record[i] = char((position >> (8 * i)) & 0xff);
        record[4 + i] = char((length >> (8 * i)) & 0xff);
        record[8 + i] = char((quint32(status) >> (8 * i)) & 0xff);
    }
    return QStringLiteral("a_mtkapi_avrcp_update_player_status(%1)").arg(QString::fromLatin1(record.toHex(' ')));
}

TEST_F(BtDevices, TheMediaPlayerIsMirroredToTheStack)
{
    const QString playerPath = QStringLiteral("/org/mpris/MediaPlayer2");
    QDBusConnection player = QDBusConnection::connectToBus(f.bus().address(), QStringLiteral("player"));
    auto changedOn = [&](const QString &interface, const QVariantMap &map) {
        QDBusMessage signal = QDBusMessage::createSignal(playerPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        signal << interface << map << QStringList();
        player.send(signal);
        // The player's signal and the test's next look travel on different
        // connections: a call from the player's own connection orders them.
        player.call(QDBusMessage::createMethodCall(kService, kAdapterPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("Get"))
                    << kAdapter << QStringLiteral("Name"));
        f.simSync();
    };
    const QString mpris = QStringLiteral("org.mpris.MediaPlayer2.Player");
    const QString reset = mediaCall(mediaRecord({}, {}, {}, 0, {}, 0, true));
    simLog();

    QDBusMessage registration = QDBusMessage::createMethodCall(kService, kAdapterPath, QStringLiteral("org.bluez.Media1"),
                                                               QStringLiteral("RegisterPlayer"));
    registration << QVariant::fromValue(QDBusObjectPath(playerPath)) << QVariantMap();
    EXPECT_EQ(result(player.call(registration)), QString());
    EXPECT_EQ(simLog(), (QStringList{reset}));

    QVariantMap metadata{{QStringLiteral("xesam:title"), QStringLiteral("Chapter 1")},
                         {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("A"), QStringLiteral("B")}},
                         {QStringLiteral("xesam:album"), QStringLiteral("Tales")},
                         {QStringLiteral("xesam:genre"), QStringList{QStringLiteral("Audio"), QStringLiteral("Book")}},
                         {QStringLiteral("xesam:trackNumber"), 3}};
    changedOn(mpris, {{QStringLiteral("Metadata"), metadata},
                      {QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")},
                      {QStringLiteral("Position"), qlonglong(12000000)},
                      {QStringLiteral("Duration"), qlonglong(60000000)}});
    EXPECT_EQ(simLog(), (QStringList{mediaCall(mediaRecord("Chapter 1", "A,B", "Tales", 3, "Audio,Book", 12000000, false)),
                                     statusCall(12000000, 60000000, 1)}));

    changedOn(mpris, {{QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")}});
    EXPECT_EQ(simLog(), (QStringList{statusCall(12000000, 60000000, 2)}));
    changedOn(mpris, {{QStringLiteral("PlaybackStatus"), QStringLiteral("paused")}});
    EXPECT_EQ(simLog(), (QStringList{statusCall(12000000, 60000000, 2)}));

    metadata[QStringLiteral("xesam:title")] = QString(300, QLatin1Char('a'));
    changedOn(mpris, {{QStringLiteral("Metadata"), metadata}, {QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped")}});
    EXPECT_EQ(simLog(), (QStringList{mediaCall(mediaRecord(QByteArray(254, 'a'), "A,B", "Tales", 3, "Audio,Book", 12000000, true)),
                                     statusCall(12000000, 60000000, 0)}));

    // A title of three-byte characters is cut after the last whole character.
    metadata[QStringLiteral("xesam:title")] = QString(200, QChar(0x3042));
    changedOn(mpris, {{QStringLiteral("Metadata"), metadata}, {QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")}});
    const QByteArray accents = QString(84, QChar(0x3042)).toUtf8();
    EXPECT_EQ(simLog().value(0), mediaCall(mediaRecord(accents, "A,B", "Tales", 3, "Audio,Book", 12000000, false)));

    f.sim(QStringLiteral("result a_mtkapi_avrcp_update_player_media_info 1"));
    changedOn(mpris, {{QStringLiteral("Metadata"), metadata}});
    EXPECT_EQ(simLog().size(), 1);
    f.sim(QStringLiteral("result a_mtkapi_avrcp_update_player_media_info 0"));
    waitFor([&] { return f.output().contains(QStringLiteral("update player media metadata failed")); }, 2000);
    EXPECT_TRUE(f.output().contains(QStringLiteral("update player media metadata failed")));

    changedOn(QStringLiteral("org.mpris.MediaPlayer2"), {{QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")}});
    EXPECT_EQ(simLog(), QStringList());

    QDBusMessage unregistration = QDBusMessage::createMethodCall(kService, kAdapterPath, QStringLiteral("org.bluez.Media1"),
                                                                 QStringLiteral("UnregisterPlayer"));
    unregistration << QVariant::fromValue(QDBusObjectPath(playerPath));
    EXPECT_EQ(result(player.call(unregistration)), QString());
    EXPECT_EQ(simLog(), (QStringList{reset}));
    changedOn(mpris, {{QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")}});
    EXPECT_EQ(simLog(), QStringList());
    QDBusConnection::disconnectFromBus(QStringLiteral("player"));
}


TEST_F(BtDevices, AudioObjectsGoWithTheirDevice)
{
    QDir().mkpath(f.root() + QStringLiteral("/dev"));
    const QString journal = f.root() + QStringLiteral("/dev/uinput");
    QFile(journal).open(QIODevice::WriteOnly);
    f.sim(QStringLiteral("device 00:11:22:33:44:55 name=Headset class=0x240404 bonded=1"));
    powerOn();
    EXPECT_EQ(method(kHeadsetPath, QStringLiteral("Connect")), QString());
    signalsNow();

    const std::pair<QString, const QMetaObject *> objects[] = {
        {kHeadsetPath, &Device1Adaptor::staticMetaObject},
        {kTransportPath, &MediaTransport1Adaptor::staticMetaObject},
        {kPcmPath, &BlueAlsaPCM1Adaptor::staticMetaObject},
    };
    for (const auto &[path, meta] : objects) {
        const QString xml =
            f.call(path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect")).arguments().value(0).toString();
        EXPECT_TRUE(xml.contains(fragmentOf(*meta))) << path.toStdString();
    }

    // A second AVRCP connection makes a second key device.
    f.sim(QStringLiteral("avrcp 0 00:11:22:33:44:55"));
    f.simSync();
    EXPECT_EQ(readJournal(journal).count(QStringLiteral("UI_DEV_CREATE")), 2);

    // Power-off deletes the device, and its audio objects leave with it.
    f.set(kAdapterPath, kAdapter, QStringLiteral("Powered"), false);
    f.simSync();
    waitFor([] { return false; }, 200);
    const QStringList seen = signalsNow();
    EXPECT_TRUE(seen.contains(QStringLiteral("InterfacesRemoved / %1 [\"org.bluez.MediaTransport1\"]").arg(kTransportPath)))
        << seen.join('\n').toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("PCMRemoved /org/bluealsa %1").arg(kPcmPath)));
    EXPECT_EQ(readJournal(journal).count(QStringLiteral("UI_DEV_DESTROY")), 2);
    // The device itself goes without an announcement and is no longer listed.
    EXPECT_FALSE(seen.contains(QStringLiteral("InterfacesRemoved / %1 [\"org.bluez.Device1\"]").arg(kHeadsetPath)));
    EXPECT_FALSE(bttest::format(f.call(QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                       QStringLiteral("GetManagedObjects")).arguments().value(0))
                     .contains(kHeadsetPath));
    EXPECT_EQ(bttest::format(f.call(QStringLiteral("/org/bluealsa"), QStringLiteral("org.bluealsa.Manager1"),
                                    QStringLiteral("GetPCMs")).arguments().value(0)),
              QStringLiteral("{}"));

    // The same for RemoveDevice.
    powerOn();
    EXPECT_EQ(method(kHeadsetPath, QStringLiteral("Connect")), QString());
    signalsNow();
    f.call(kAdapterPath, kAdapter, QStringLiteral("RemoveDevice"), {QVariant::fromValue(QDBusObjectPath(kHeadsetPath))});
    f.simSync();
    waitFor([] { return false; }, 200);
    const QStringList removed = signalsNow();
    EXPECT_TRUE(removed.contains(QStringLiteral("InterfacesRemoved / %1 [\"org.bluez.MediaTransport1\"]").arg(kTransportPath)))
        << removed.join('\n').toStdString();
    EXPECT_TRUE(removed.contains(QStringLiteral("PCMRemoved /org/bluealsa %1").arg(kPcmPath)));
}

} // namespace
