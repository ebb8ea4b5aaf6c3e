#pragma once
// Runs a piece of a test in a forked child and collects what it printed and how it ended.
#include <functional>
#include <string>

struct ChildResult {
    int status = 0;      // as waitpid gives it
    std::string output;  // standard output and standard error together

    bool exitedWith(int code) const;
    bool killedBy(int signal) const;
};

// The child runs body with stdout and stderr on a pipe, then exits 0 if body returns.
// Core dumps are switched off in the child.
ChildResult runInChild(const std::function<void()> &body);

// Same, but onStarted runs in the parent while the child is still alive.
ChildResult runInChild(const std::function<void()> &body, const std::function<void(int pid)> &onStarted);
