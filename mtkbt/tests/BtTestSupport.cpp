#include "BtTestSupport.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace bttest {

using sessionservice::testbus::PrivateBus;
using sessionservice::testbus::waitFor;

namespace {

QString formatArgument(const QDBusArgument &argument)
{
    QStringList parts;
    switch (argument.currentType()) {
    case QDBusArgument::MapType:
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            const QVariant key = argument.asVariant();
            const QVariant value = argument.asVariant();
            argument.endMapEntry();
            QString keyText = format(key);
            if (keyText.startsWith(QLatin1Char('"')))
                keyText = keyText.mid(1, keyText.size() - 2);
            parts << keyText + QStringLiteral(": ") + format(value);
        }
        argument.endMap();
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    case QDBusArgument::ArrayType:
        argument.beginArray();
        while (!argument.atEnd())
            parts << format(argument.asVariant());
        argument.endArray();
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    case QDBusArgument::StructureType:
        argument.beginStructure();
        while (!argument.atEnd())
            parts << format(argument.asVariant());
        argument.endStructure();
        return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    default:
        return format(argument.asVariant());
    }
}

} // namespace

QString format(const QVariant &value)
{
    const int type = value.userType();
    if (type == qMetaTypeId<QDBusArgument>())
        return formatArgument(value.value<QDBusArgument>());
    if (type == qMetaTypeId<QDBusVariant>())
        return format(value.value<QDBusVariant>().variant());
    if (type == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    switch (type) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::UChar:
        return QStringLiteral("y:") + QString::number(value.toUInt());
    case QMetaType::Short:
        return QStringLiteral("n:") + QString::number(value.toInt());
    case QMetaType::UShort:
        return QStringLiteral("q:") + QString::number(value.toUInt());
    case QMetaType::Int:
        return QStringLiteral("i:") + QString::number(value.toInt());
    case QMetaType::UInt:
        return QStringLiteral("u:") + QString::number(value.toUInt());
    case QMetaType::LongLong:
        return QStringLiteral("x:") + QString::number(value.toLongLong());
    case QMetaType::ULongLong:
        return QStringLiteral("t:") + QString::number(value.toULongLong());
    case QMetaType::QString:
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    case QMetaType::QStringList: {
        QStringList parts;
        for (const QString &s : value.toStringList())
            parts << QLatin1Char('"') + s + QLatin1Char('"');
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case QMetaType::QByteArray:
        return QStringLiteral("ay:") + QString::fromLatin1(value.toByteArray().toHex());
    default:
        return value.toString();
    }
}

QString formatMessage(const QDBusMessage &message)
{
    QStringList parts{message.member(), message.path()};
    for (const QVariant &argument : message.arguments())
        parts << format(argument);
    return parts.join(QLatin1Char(' '));
}

SignalRecorder::SignalRecorder(QDBusConnection connection, const QString &service)
{
    for (const char *member : {"PropertiesChanged", "InterfacesAdded", "InterfacesRemoved", "PCMAdded",
                               "PCMRemoved", "DisplayPinCode", "RequestConfirmation"}) {
        connection.connect(service, QString(), QString(), QString::fromLatin1(member), this,
                           SLOT(onSignal(QDBusMessage)));
    }
}

void SignalRecorder::onSignal(const QDBusMessage &message)
{
    m_signals << formatMessage(message);
}

QStringList SignalRecorder::take()
{
    QStringList taken = m_signals;
    m_signals.clear();
    return taken;
}

bool SignalRecorder::waitForCount(int count, int timeoutMs)
{
    return waitFor([&] { return m_signals.size() >= count; }, timeoutMs);
}

QStringList talk(const QString &socketPath, const QStringList &lines, const QString &terminator)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(5000))
        return {QStringLiteral("error no connection")};
    QStringList replies;
    for (const QString &line : lines) {
        socket.write(line.toUtf8() + '\n');
        socket.waitForBytesWritten(5000);
        for (;;) {
            while (!socket.canReadLine()) {
                if (!socket.waitForReadyRead(15000))
                    return replies << QStringLiteral("error timeout");
            }
            const QString reply = QString::fromUtf8(socket.readLine()).chopped(1);
            if (reply == terminator || reply.startsWith(QLatin1String("error"))) {
                if (reply != terminator)
                    replies << reply;
                break;
            }
            replies << reply;
        }
    }
    return replies;
}

ProgramFixture::ProgramFixture()
{
    sessionservice::testbus::ensureApplication();
    // A folder others may enter, so that a test can reach the bus as another user.
    QByteArray pattern = QDir::tempPath().toUtf8() + "/btbridge-XXXXXX";
    if (char *made = mkdtemp(pattern.data())) {
        m_dir = QString::fromUtf8(made);
        chmod(made, 0755);
    }
    m_rootPath = m_dir + QStringLiteral("/root");
    QDir().mkpath(m_rootPath + QStringLiteral("/usr/bin"));
    QDir().mkpath(m_rootPath + QStringLiteral("/var/db/bluedroid"));
    const QString config = m_dir + QStringLiteral("/system-bus.conf");
    QFile file(config);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>system</type>\n"
            "  <listen>unix:path=%1/system_bus_socket</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow user=\"*\"/>\n"
            "    <deny own=\"*\"/>\n"
            "    <deny send_type=\"method_call\"/>\n"
            "    <allow send_type=\"signal\"/>\n"
            "    <allow send_requested_reply=\"true\" send_type=\"method_return\"/>\n"
            "    <allow send_requested_reply=\"true\" send_type=\"error\"/>\n"
            "    <allow receive_type=\"method_call\"/>\n"
            "    <allow receive_type=\"method_return\"/>\n"
            "    <allow receive_type=\"error\"/>\n"
            "    <allow receive_type=\"signal\"/>\n"
            "    <allow send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus\"/>\n"
            "    <allow send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus.Introspectable\"/>\n"
            "    <allow send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus.Peer\"/>\n"
            "  </policy>\n"
            "  <include>%2</include>\n"
            "</busconfig>\n")
                       .arg(m_dir, QStringLiteral(BTBRIDGE_POLICY))
                       .toUtf8());
        file.close();
    }
    m_bus = std::make_unique<PrivateBus>(PrivateBus::Kind::System, config);
}

ProgramFixture::~ProgramFixture()
{
    m_program.reset();
    m_bus.reset();
    if (!m_dir.isEmpty())
        QDir(m_dir).removeRecursively();
}

bool ProgramFixture::start(const QStringList &arguments, bool withDaemon, QProcessEnvironment extra)
{
    if (withDaemon)
        QFile::link(QStringLiteral(BTSERVICE_PROGRAM), m_rootPath + QStringLiteral("/usr/bin/btservice"));
    extra.insert(QStringLiteral("QVR_DEVICE_ROOT"), m_rootPath);
    extra.insert(QStringLiteral("MTKBT_SIM_CONTROL"), m_dir + QStringLiteral("/sim.sock"));
    extra.insert(QStringLiteral("BTSERVICE_SIM_CONTROL"), m_dir + QStringLiteral("/daemon.sock"));
    if (!extra.contains(QStringLiteral("BTBRIDGE_INIT_PAUSE_MS")))
        extra.insert(QStringLiteral("BTBRIDGE_INIT_PAUSE_MS"), QStringLiteral("0"));
    if (!extra.contains(QStringLiteral("PELU_DEBUG_STDOUT")))
        extra.insert(QStringLiteral("PELU_DEBUG_STDOUT"), QStringLiteral("1"));
    m_program = m_bus->startProgram(QStringLiteral(BTBRIDGE_PROGRAM), arguments, extra, QProcess::MergedChannels);
    if (!m_program)
        return false;
    QDBusConnectionInterface *bus = connection().interface();
    const bool up = waitFor([&] {
        return m_program->state() == QProcess::Running &&
               bus->isServiceRegistered(QStringLiteral("com.pelu.mtk.bluedroid")).value();
    }, 30000);
    if (!up)
        return false;
    if (withDaemon)
        waitFor([&] { return QFile::exists(m_dir + QStringLiteral("/daemon.sock")); }, 10000);
    return waitFor([&] { return QFile::exists(m_dir + QStringLiteral("/sim.sock")); }, 10000);
}

QString ProgramFixture::output()
{
    if (m_program)
        m_output += m_program->readAll();
    return QString::fromUtf8(m_output);
}

QStringList ProgramFixture::sim(const QString &line)
{
    return talk(m_dir + QStringLiteral("/sim.sock"), {line});
}

QStringList ProgramFixture::simLog()
{
    return talk(m_dir + QStringLiteral("/sim.sock"), {QStringLiteral("log")}, QStringLiteral("."));
}

void ProgramFixture::simSync()
{
    sim(QStringLiteral("sync"));
    // Events reach the service's main thread through its event loop: one round
    // trip to it lets them pass before the test looks.
    get(QStringLiteral("/org/bluez/hci0"), QStringLiteral("org.bluez.Adapter1"), QStringLiteral("Name"));
    QCoreApplication::processEvents();
    waitFor([] { return false; }, 50);
}

QStringList ProgramFixture::daemon(const QString &line)
{
    return talk(m_dir + QStringLiteral("/daemon.sock"), {line});
}

QDBusMessage ProgramFixture::call(const QString &path, const QString &interface, const QString &method,
                                  const QVariantList &arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("com.pelu.mtk.bluedroid"), path, interface, method);
    message.setArguments(arguments);
    return connection().call(message, QDBus::Block, 30000);
}

QVariant ProgramFixture::get(const QString &path, const QString &interface, const QString &property)
{
    const QDBusMessage reply = call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {interface, property});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

QDBusMessage ProgramFixture::set(const QString &path, const QString &interface, const QString &property,
                                 const QVariant &value)
{
    return call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                {interface, property, QVariant::fromValue(QDBusVariant(value))});
}

} // namespace bttest
