#pragma once
// What the watchdog does to the device when the application stops pinging. The
// device build signals and reboots for real; a build for any other machine only
// logs what it would do.
#include <memory>

#include <sys/types.h>

namespace tubrel {

inline constexpr char kApplicationName[] = "tezmon";
inline constexpr char kAnimationScript[] = "animator.sh";
inline constexpr int kApplicationSignal = 11;

class TubrelActions
{
public:
    virtual ~TubrelActions() = default;
    // Sends the application's process the kill signal; pid 0 means never seen.
    virtual void killApplication(pid_t pid) = 0;
    virtual void killAnimation() = 0;
    // Restarts the device; returns only when that failed.
    virtual void reboot() = 0;
};

std::unique_ptr<TubrelActions> makeLoggingActions();
std::unique_ptr<TubrelActions> makeDeviceActions();

// Whether pid is a running process named like the reading application.
bool isApplicationProcess(pid_t pid);
// Signals pid only when it still is the reading application; true when sent.
bool signalApplication(pid_t pid, int signal);

// Creates the marker file, or renews its time stamp, and flushes it to disk.
bool writeMarker(const char *path);

} // namespace tubrel
