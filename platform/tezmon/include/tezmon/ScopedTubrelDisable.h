#pragma once
// Suspends the application watchdog while it lives: Suspend on the watchdog service when
// it runs on the session bus, Resume at the end. Nothing happens when no watchdog runs.
class ScopedTubrelDisable
{
public:
    ScopedTubrelDisable();
    ~ScopedTubrelDisable();
    ScopedTubrelDisable(const ScopedTubrelDisable &) = delete;
    ScopedTubrelDisable &operator=(const ScopedTubrelDisable &) = delete;

private:
    bool m_suspended = false;
};
