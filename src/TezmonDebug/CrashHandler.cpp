#include "TezmonDebug/CrashHandler.h"

#include "TezmonDebug/DebugHooks.h"
#include "TezmonDebug/SyslogMixin.h"

#include <QtGlobal>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <typeinfo>
#include <unistd.h>

namespace {

constexpr int kFatalSignals[] = {SIGHUP, SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSTKFLT, SIGPIPE};
constexpr int kWriteAttempts = 10;

// Set up before any signal arrives; the handler only reads them.
char gListenerName[sizeof(sockaddr_un::sun_path) - 1] = "pelu:vozoveruro";
size_t gListenerNameLength = sizeof(kCrashListenerName) - 1;
std::atomic<int> gAnswerTimeoutMs{5000};
std::atomic<int> gSyslogSocket{-1};

constexpr char kHumanity[] = "OH THE HUMANITY!";
constexpr char kHumanityLine[] = "OH THE HUMANITY!\n";

// Only write(2)/send(2) here: the handler may interrupt malloc or a lock holder.
void logFromSignal()
{
    if (logsToStandardOutput()) {
        ssize_t ignored = write(STDOUT_FILENO, kHumanityLine, sizeof(kHumanityLine) - 1);
        (void)ignored;
        return;
    }
    const int fd = gSyslogSocket.load();
    if (fd >= 0) {
        // "<15>" is the user facility at the debug level, as syslog(3) would send it.
        char packet[128] = "<15>";
        size_t length = 4;
        const char *ident = program_invocation_short_name;
        for (size_t i = 0; ident[i] != '\0' && length < 64; ++i)
            packet[length++] = ident[i];
        packet[length++] = ':';
        packet[length++] = ' ';
        std::memcpy(packet + length, kHumanity, sizeof(kHumanity) - 1);
        length += sizeof(kHumanity) - 1;
        if (send(fd, packet, length, MSG_NOSIGNAL) >= 0)
            return;
    }
    ssize_t ignored = write(STDERR_FILENO, kHumanityLine, sizeof(kHumanityLine) - 1);
    (void)ignored;
}

void restoreDefaultAction(int signal)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// A listener that does not take or answer the report must not hold a dying
// process forever: give up and let the signal end it the ordinary way.
void giveUpToDefaultAction(int fd, int signal)
{
    close(fd);
    restoreDefaultAction(signal);
    raise(signal);
}

void openSyslogSocket()
{
    if (gSyslogSocket.load() >= 0)
        return;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_un address;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        close(fd);
        return;
    }
    gSyslogSocket.store(fd);
}

} // namespace

void set_sig_actions()
{
    openSyslogSocket();
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = sighandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signal : kFatalSignals)
        sigaction(signal, &action, nullptr);
    std::set_terminate(handle_exception);
}

void sighandler(int signal)
{
    const int savedErrno = errno;
    sockaddr_un address;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, gListenerName, gListenerNameLength);
    const socklen_t addressLength = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + gListenerNameLength);

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        _exit(1);

    const int timeoutMs = gAnswerTimeoutMs.load();
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));

    if (connect(fd, reinterpret_cast<sockaddr *>(&address), addressLength) != 0) {
        if (errno == EAGAIN || errno == EINPROGRESS || errno == ETIMEDOUT) {
            giveUpToDefaultAction(fd, signal);
            errno = savedErrno;
            return;
        }
        close(fd);
        _exit(1);
    }

    const int32_t threadId = int32_t(syscall(SYS_gettid));
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        if (send(fd, &threadId, sizeof(threadId), MSG_NOSIGNAL) == ssize_t(sizeof(threadId)))
            break;
    }

    pollfd waitFor{fd, POLLIN, 0};
    int ready;
    do {
        ready = poll(&waitFor, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        giveUpToDefaultAction(fd, signal);
        errno = savedErrno;
        return;
    }
    unsigned char answer[4];
    if (ready < 0 || read(fd, answer, sizeof(answer)) <= 0)
        _exit(1);

    logFromSignal();
    close(fd);
    restoreDefaultAction(signal);
    errno = savedErrno;
}

void handle_exception()
{
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        qDebug("null");
        std::abort();
    }
    try {
        std::rethrow_exception(current);
    } catch (const std::exception &error) {
        qDebug("%s", typeid(error).name());
    } catch (int value) {
        qDebug("%d", value);
    } catch (...) {
        qDebug("unknown");
    }
    std::abort();
}

namespace TezmonDebugHooks {

void setCrashListenerName(const char *name)
{
    const size_t length = std::min(std::strlen(name), sizeof(gListenerName));
    std::memset(gListenerName, 0, sizeof(gListenerName));
    std::memcpy(gListenerName, name, length);
    gListenerNameLength = length;
}

void setCrashAnswerTimeoutMs(int ms)
{
    gAnswerTimeoutMs.store(ms);
}

} // namespace TezmonDebugHooks
