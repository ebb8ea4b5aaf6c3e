#include "ChildProcess.h"

#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

bool ChildResult::exitedWith(int code) const
{
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

bool ChildResult::killedBy(int signal) const
{
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

ChildResult runInChild(const std::function<void()> &body)
{
    return runInChild(body, [](int) {});
}

ChildResult runInChild(const std::function<void()> &body, const std::function<void(int pid)> &onStarted)
{
    int fds[2];
    if (pipe(fds) != 0)
        std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        body();
        _exit(0);
    }
    close(fds[1]);
    onStarted(pid);
    ChildResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        result.output.append(buffer, size_t(n));
    close(fds[0]);
    waitpid(pid, &result.status, 0);
    return result;
}
