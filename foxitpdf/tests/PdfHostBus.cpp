#include "PdfHostBus.h"

#include "TestBus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/mman.h>
#include <sys/types.h>

namespace pdfhosttest {

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return sessionservice::testbus::waitFor(done, timeoutMs);
}

QList<QDBusMessage> SignalRecorder::named(const QString &member) const
{
    QList<QDBusMessage> out;
    for (const QDBusMessage &m : messages)
        if (m.member() == member)
            out.append(m);
    return out;
}

namespace {
const QStringList kWords = {"parser", "reader", "search", "thumbnailer"};
} // namespace

QString PdfHostBus::busName(const QString &word)
{
    QString name = word;
    name[0] = name[0].toUpper();
    return QStringLiteral("com.pelu.foxit.") + name;
}

QString PdfHostBus::interfaceName(const QString &word)
{
    return busName(word);
}

namespace {
PdfHostBus *g_bus = nullptr;

// Services started by activation outlive the test unless they are stopped at its end.
class BusEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (g_bus)
            g_bus->shutDown();
    }
};
[[maybe_unused]] ::testing::Environment *const g_environment = ::testing::AddGlobalTestEnvironment(new BusEnvironment);
} // namespace

PdfHostBus &PdfHostBus::instance(int idleMs)
{
    if (!g_bus)
        g_bus = new PdfHostBus(idleMs);
    return *g_bus;
}

void PdfHostBus::shutDown()
{
    const QDBusReply<QString> id = connection().call(QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
    for (const QString &word : kWords)
        stop(word);
    // Services stopped from outside leave their surfaces behind: remove this bus's ones.
    if (id.isValid() && !id.value().isEmpty()) {
        const QStringList left = QDir("/dev/shm").entryList({"tezmon-surface-*-" + id.value()}, QDir::Files);
        for (const QString &name : left)
            ::shm_unlink(QFile::encodeName("/" + name).constData());
    }
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

PdfHostBus::PdfHostBus(int idleMs)
{
    sessionservice::testbus::ensureApplication();
    const QString root = m_dir.path();
    QDir().mkpath(root + "/services");
    QDir().mkpath(root + "/logs");
    QDir().mkpath(root + "/files");
    const QString socket = root + "/bus";
    for (const QString &word : kWords) {
        QFile service(root + "/services/" + busName(word) + ".service");
        if (!service.open(QIODevice::WriteOnly))
            continue;
        // The shell only sends the service's output to a log the test reads.
        service.write("[D-BUS Service]\nName=" + busName(word).toUtf8() + "\nExec=/bin/sh -c \"exec " +
                      QByteArray(PDFHOST_PROGRAM) + " " + word.toUtf8() + " >>" +
                      QFile::encodeName(root + "/logs/" + word + ".log") + " 2>&1\"\n");
    }
    QFile config(root + "/bus.conf");
    if (config.open(QIODevice::WriteOnly)) {
        config.write(QStringLiteral(
                         "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig>\n  <type>session</type>\n  <listen>unix:path=%1</listen>\n"
                         "  <servicedir>%2</servicedir>\n"
                         "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                         "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n")
                         .arg(socket, root + "/services")
                         .toUtf8());
        config.close();
    }
    const QString address = QStringLiteral("unix:path=") + socket;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    env.insert("PELU_DEBUG_STDOUT", "1");
    env.insert("PDFHOST_IDLE_MS", QString::number(idleMs));
    env.insert("QT_LOGGING_RULES", "foxitpdf.debug=true");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProgram("dbus-daemon");
    m_daemon.setArguments({"--config-file=" + root + "/bus.conf", "--nofork"});
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start();
    m_daemon.waitForStarted(10000);
    waitFor([&] { return QFile::exists(socket); }, 10000);
    // The test process's own session bus is this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
}

QString PdfHostBus::log(const QString &word) const
{
    QFile file(m_dir.path() + "/logs/" + word + ".log");
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QDBusMessage PdfHostBus::call(const QString &word, const QString &member, const QVariantList &args, int timeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busName(word), "/", interfaceName(word), member);
    message.setArguments(args);
    return connection().call(message, QDBus::Block, timeoutMs);
}

void PdfHostBus::callNoReply(const QString &word, const QString &member, const QVariantList &args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busName(word), "/", interfaceName(word), member);
    message.setArguments(args);
    message.setAutoStartService(true);
    connection().send(message);
}

void PdfHostBus::record(const QString &word, SignalRecorder &recorder)
{
    connection().connect(QString(), "/", interfaceName(word), QString(), &recorder,
                         SLOT(onMessage(QDBusMessage)));
}

uint PdfHostBus::ownerPid(const QString &word)
{
    const QDBusReply<uint> reply = connection().interface()->servicePid(busName(word));
    return reply.isValid() ? reply.value() : 0;
}

void PdfHostBus::stop(const QString &word)
{
    const uint pid = ownerPid(word);
    if (pid == 0)
        return;
    ::kill(pid_t(pid), SIGTERM);
    waitFor([&] { return !connection().interface()->isServiceRegistered(busName(word)).value(); }, 10000);
}

std::unique_ptr<QProcess> PdfHostBus::startDirect(const QStringList &arguments, const QString &logName,
                                                  const QProcessEnvironment &extra)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELU_DEBUG_STDOUT", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert(extra);
    process->setProcessEnvironment(env);
    process->setStandardOutputFile(m_dir.path() + "/logs/" + logName + ".log");
    process->setStandardErrorFile(m_dir.path() + "/logs/" + logName + ".log", QIODevice::Append);
    process->start(QStringLiteral(PDFHOST_PROGRAM), arguments);
    process->waitForStarted(10000);
    return process;
}


} // namespace pdfhosttest
