#include "TestBus.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QUuid>

namespace sessionservice::testbus {

namespace {

// A service program that is asked to end when the test lets go of it.
class ServiceProcess final : public QProcess
{
public:
    ~ServiceProcess() override
    {
        if (state() == QProcess::NotRunning)
            return;
        terminate();
        if (!waitForFinished(5000)) {
            kill();
            waitForFinished(5000);
        }
    }
};

} // namespace

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "session-service-test";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

PrivateBus::PrivateBus()
{
    start({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
}

PrivateBus::PrivateBus(Kind kind, const QString &configFile)
    : m_kind(kind)
{
    start({QStringLiteral("--config-file=") + configFile, QStringLiteral("--nofork"),
           QStringLiteral("--print-address=1")});
}

void PrivateBus::start(const QStringList &arguments)
{
    ensureApplication();
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    m_daemon.setArguments(arguments);
    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000))
        return;
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    while (!line.contains('\n') && clock.elapsed() < 10000) {
        m_daemon.waitForReadyRead(200);
        line += m_daemon.readAllStandardOutput();
    }
    m_address = QString::fromUtf8(line.trimmed());
    m_connectionName = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::Id128);
    QDBusConnection::connectToBus(m_address, m_connectionName);
}

PrivateBus::~PrivateBus()
{
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

QDBusConnection PrivateBus::connection() const
{
    return QDBusConnection(m_connectionName);
}

std::unique_ptr<QProcess> PrivateBus::startProgram(const QString &program, const QStringList &arguments,
                                                   const QProcessEnvironment &extra,
                                                   QProcess::ProcessChannelMode channels)
{
    std::unique_ptr<QProcess> process = std::make_unique<ServiceProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(m_kind == Kind::System ? QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS")
                                      : QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               m_address);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(extra);
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(channels);
    process->start(program, arguments);
    if (!process->waitForStarted(10000))
        return nullptr;
    return process;
}

std::unique_ptr<QProcess> PrivateBus::startService(const QString &program, const QString &busName,
                                                   const QProcessEnvironment &extra)
{
    std::unique_ptr<QProcess> process = startProgram(program, QStringList(), extra);
    if (!process)
        return nullptr;
    QDBusConnectionInterface *bus = connection().interface();
    const bool up = waitFor([&] {
        return process->state() == QProcess::Running && bus->isServiceRegistered(busName).value();
    }, 30000);
    if (!up)
        return nullptr;
    return process;
}

} // namespace sessionservice::testbus
