#pragma once
// Test support: a private session bus (its own dbus-daemon) and service programs
// started on it as real processes.
#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <memory>

namespace sessionservice::testbus {

// Creates the Qt application object of a test program once (offscreen platform).
void ensureApplication();

// Processes events until done() holds or timeoutMs has passed; returns done().
bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000);

class PrivateBus
{
public:
    enum class Kind { Session, System };

    // A session bus with the daemon's own session configuration.
    PrivateBus();
    // A bus of the given kind run with configFile (for a system bus this holds its
    // policy); programs started on it find it through the variable of that kind.
    PrivateBus(Kind kind, const QString &configFile);
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool isUp() const { return !m_address.isEmpty(); }
    const QString &address() const { return m_address; }
    // A client connection of the test to this bus.
    QDBusConnection connection() const;

    // Starts program with the bus as its session bus, extra environment added, and
    // waits until it owns busName. Returns null when it does not come up.
    std::unique_ptr<QProcess> startService(const QString &program, const QString &busName,
                                           const QProcessEnvironment &extra = {});

    // Starts program with arguments like startService, without waiting for a name.
    std::unique_ptr<QProcess> startProgram(const QString &program, const QStringList &arguments,
                                           const QProcessEnvironment &extra = {},
                                           QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels);

private:
    void start(const QStringList &arguments);

    Kind m_kind = Kind::Session;
    QProcess m_daemon;
    QString m_address;
    QString m_connectionName;
};

} // namespace sessionservice::testbus
