#pragma once
// The start-up frame shared by the D-Bus service programs: settings folder, log
// format, out-of-memory score, bus name and object registration, idle exit.
#include <QByteArray>
#include <QDBusConnection>
#include <QLoggingCategory>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QCoreApplication;

constexpr char kServiceSettingsFolder[] = "/mnt/onboard/.pelu";
constexpr char kServiceMessagePattern[] =
    "(%{time} @ %{threadid}%{if-category} / %{category}.%{type}%{endif}) %{message}";
constexpr char kOutOfMemoryScorePath[] = "/proc/self/oom_score_adj";
constexpr int kServiceIdleIntervalMs = 120000;

// Points every QSettings of the process (native format, user scope) at the folder.
void setServiceSettingsPath(const QString &folder = QString::fromLatin1(kServiceSettingsFolder));

// Installs the message pattern of the service programs.
void installServiceMessagePattern();

// Writes "-1000" so that the kernel's out-of-memory killer never picks the process.
bool writeOutOfMemoryScore(const char *path = kOutOfMemoryScorePath);

// Index of the first of the words (in their fixed order) that equals a whole
// argument after the program name; -1 when none does.
int chooseServiceWord(const QStringList &arguments, const QList<QByteArray> &words);

// Claims the bus name and registers the service's adaptors at "/". Failures are
// logged as warnings of the program's own category and are not fatal.
void registerService(QDBusConnection bus, const QByteArray &busName, QObject *service,
                     const QLoggingCategory &ownCategory);

// registerService, then the event loop; returns the loop's result.
int runService(QCoreApplication &app, QDBusConnection bus, const QByteArray &busName, QObject *service,
               const QLoggingCategory &ownCategory);

// Ends the process with exit code 0 once the service has been idle for the interval.
class ServiceKiller : public QObject
{
    Q_OBJECT
public:
    explicit ServiceKiller(QObject *parent = nullptr, int intervalMs = kServiceIdleIntervalMs);

    // A call that counts as use: wait the full interval again.
    void restart();

private slots:
    void idleExit();

private:
    QTimer m_timer;
};
