#pragma once
// Starts the stack daemon as a child, copies its output into the log and reports its end.
#include <QObject>
#include <QProcess>

class BluedroidServiceWatcher : public QObject
{
    Q_OBJECT
public:
    BluedroidServiceWatcher();

    // Starts the daemon unless it is starting or running.
    void on();
    // Kills the daemon.
    void off();

signals:
    void died();

private:
    void finished(int exitCode, QProcess::ExitStatus exitStatus);
    void readOutput();

    QProcess m_process;
    char m_line[1024];
};
