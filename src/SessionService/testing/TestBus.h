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
    PrivateBus();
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

private:
    QProcess m_daemon;
    QString m_address;
    QString m_connectionName;
};

} // namespace sessionservice::testbus
