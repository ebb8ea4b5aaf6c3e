#pragma once
// Test support: a private session bus whose activation files start `pdfhost <word>` for
// each service name, as on the device. One bus per test process: the process's own
// session bus points at it, so surfaces of the test and the services meet.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>

namespace pdfhosttest {

bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000);

// Collects every signal of an interface.
class SignalRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QDBusMessage> messages;
    QList<QDBusMessage> named(const QString &member) const;
public slots:
    void onMessage(const QDBusMessage &message) { messages.append(message); }
};

class PdfHostBus
{
public:
    // The one bus of this test process; idle interval of parser and thumbnailer in ms.
    static PdfHostBus &instance(int idleMs = 120000);

    QDBusConnection connection() const { return QDBusConnection::sessionBus(); }
    QString fixturePath(const QString &name) const { return m_dir.filePath(QStringLiteral("files/") + name); }
    // What the activated service of this word has logged so far.
    QString log(const QString &word) const;

    static QString busName(const QString &word);
    static QString interfaceName(const QString &word);

    // A call to the service's bus name (activating it) with a long timeout.
    QDBusMessage call(const QString &word, const QString &member, const QVariantList &args = {}, int timeoutMs = 60000);
    void callNoReply(const QString &word, const QString &member, const QVariantList &args = {});
    // Records the signals of the word's interface.
    void record(const QString &word, SignalRecorder &recorder);
    // The pid owning the service's name, 0 when none.
    uint ownerPid(const QString &word);
    // Stops the running service of the word (by its pid) and waits for its name to go.
    void stop(const QString &word);

    // Starts pdfhost directly with these arguments; its output goes to log(logName).
    std::unique_ptr<QProcess> startDirect(const QStringList &arguments, const QString &logName,
                                          const QProcessEnvironment &extra = {});

    // Stops every service on the bus, then the bus.
    void shutDown();

private:
    explicit PdfHostBus(int idleMs);
    QTemporaryDir m_dir;
    QProcess m_daemon;
};

} // namespace pdfhosttest
