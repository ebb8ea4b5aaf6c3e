#pragma once
// btbridge as a real program on a private system bus, with the stack simulator's
// world set through its control socket and the service's signals recorded.
#include "TestBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

// Readable failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace bttest {

// Text form of a D-Bus value: numbers carry their type letter ("u:0"), strings are
// quoted, maps are {key: value, ...} in wire order, arrays [a, b].
QString format(const QVariant &value);
QString formatMessage(const QDBusMessage &message);

// Records every signal the service sends, as "Member path args...".
class SignalRecorder : public QObject
{
    Q_OBJECT
public:
    SignalRecorder(QDBusConnection connection, const QString &service);
    QStringList take();
    const QStringList &seen() const { return m_signals; }
    bool waitForCount(int count, int timeoutMs = 10000);

public slots:
    void onSignal(const QDBusMessage &message);

private:
    QStringList m_signals;
};

// Writes lines to a Unix socket and reads the replies up to a terminating line.
QStringList talk(const QString &socketPath, const QStringList &lines, const QString &terminator = QStringLiteral("ok"));

class ProgramFixture
{
public:
    ProgramFixture();
    ~ProgramFixture();

    bool busUp() const { return m_bus && m_bus->isUp(); }
    sessionservice::testbus::PrivateBus &bus() { return *m_bus; }
    QDBusConnection connection() const { return m_bus->connection(); }
    const QString &root() const { return m_rootPath; }

    // Starts btbridge (with the daemon stand-in under the device root unless
    // withDaemon is false) and waits until it owns its name.
    bool start(const QStringList &arguments = {}, bool withDaemon = true, QProcessEnvironment extra = {});
    QProcess *process() { return m_program.get(); }
    QString output();

    QStringList sim(const QString &line);
    QStringList simLog();
    void simSync();
    QStringList daemon(const QString &line);

    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments = {});
    QVariant get(const QString &path, const QString &interface, const QString &property);
    QDBusMessage set(const QString &path, const QString &interface, const QString &property, const QVariant &value);

private:
    QString m_dir;
    QString m_rootPath;
    std::unique_ptr<sessionservice::testbus::PrivateBus> m_bus;
    std::unique_ptr<QProcess> m_program;
    QByteArray m_output;
};

} // namespace bttest
