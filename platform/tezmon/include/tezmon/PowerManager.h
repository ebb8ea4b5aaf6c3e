#pragma once
// Power: before the device suspends, the power manager asks everyone who listens; a
// listener refuses by clearing the request's flag. The stand-in suspends nothing itself.
#include <QObject>

struct PermissionRequest {
    bool granted = true;
};

class PowerManager : public QObject
{
    Q_OBJECT
public:
    static PowerManager *sharedInstance();
    // Asks the listeners; true when nobody refused (the stand-in then only reports it).
    bool requestSuspend();

signals:
    void aboutToSuspend(PermissionRequest *request);

private:
    PowerManager() = default;
};

class N3PowerWorkflowManager : public QObject
{
    Q_OBJECT
public:
    static N3PowerWorkflowManager *sharedInstance();
    // Tells the listeners that the device is about to power off.
    void powerOff() { emit aboutToPowerOff(); }

signals:
    void aboutToPowerOff();

private:
    N3PowerWorkflowManager() = default;
};
