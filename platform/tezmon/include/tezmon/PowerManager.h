#pragma once
#include <QObject>

// A request for permission that any receiver may refuse by clearing `allowed`.
struct PermissionRequest
{
    bool allowed = true;
};

// The device's power states. Off the device nothing suspends; tests ask as the device would.
class PowerManager : public QObject
{
    Q_OBJECT
public:
    static PowerManager *sharedInstance();
    // Asks every receiver of aboutToSuspend; true when nobody refused.
    bool requestSuspend();

signals:
    void aboutToSuspend(PermissionRequest *request);
};

// Power-off: the listeners hear of it before the device goes down (nothing goes down here).
class N3PowerWorkflowManager : public QObject
{
    Q_OBJECT
public:
    static N3PowerWorkflowManager *sharedInstance();
    void powerOff() { emit aboutToPowerOff(); }

signals:
    void aboutToPowerOff();

private:
    N3PowerWorkflowManager() = default;
};
