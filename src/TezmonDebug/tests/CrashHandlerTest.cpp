#include "ChildProcess.h"
#include "TezmonDebug/CrashHandler.h"
#include "TezmonDebug/DebugHooks.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Kept out of line and exported so that each level is a named frame of its own.
[[gnu::noinline]] QStringList stackTraceRecurse(int levels)
{
    if (levels == 0)
        return printStackTraceLines(50);
    QStringList lines = stackTraceRecurse(levels - 1);
    asm volatile("" ::: "memory");
    return lines;
}

namespace {

// A crash listener on an abstract socket of the test's own, so that parallel
// tests and the device's listener never meet.
class Listener
{
public:
    explicit Listener(const std::string &name)
    {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address;
        std::memset(&address, 0, sizeof(address));
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || listen(m_fd, 4) != 0)
            ADD_FAILURE() << "listener " << name << ": " << std::strerror(errno);
    }
    ~Listener() { close(m_fd); }

    // Takes one report; returns the reported thread id, or -1.
    int32_t takeReport(int &connection)
    {
        // A child that dies without reporting must not hang the test.
        pollfd waitFor{m_fd, POLLIN, 0};
        if (poll(&waitFor, 1, 5000) != 1) {
            connection = -1;
            return -1;
        }
        connection = accept(m_fd, nullptr, nullptr);
        int32_t threadId = -1;
        if (connection < 0 || read(connection, &threadId, sizeof(threadId)) != ssize_t(sizeof(threadId)))
            return -1;
        return threadId;
    }

    void answerNext(int &reportedThread)
    {
        int connection;
        reportedThread = takeReport(connection);
        const char answer = 'k';
        EXPECT_EQ(write(connection, &answer, 1), 1);
        close(connection);
    }

private:
    int m_fd = -1;
};

std::string uniqueName(const char *what)
{
    return std::string("tezmon-test-") + what + "-" + std::to_string(getpid());
}

// A real fault: the handler returns and the access faults again.
void touchProtectedPage()
{
    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int *>(page) = 1;
}

class CrashHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TezmonDebugHooks::setStandardOutputFlag(true);
        TezmonDebugHooks::setCrashAnswerTimeoutMs(2000);
    }
};

TEST_F(CrashHandlerTest, SegmentationFaultIsReportedThenEndsByDefaultAction)
{
    const std::string name = uniqueName("segv");
    TezmonDebugHooks::setCrashListenerName(name.c_str());
    Listener listener(name);
    int reported = 0;
    int childPid = 0;
    const ChildResult child = runInChild(
        [] {
            set_sig_actions();
            touchProtectedPage();
        },
        [&](int pid) {
            childPid = pid;
            listener.answerNext(reported);
        });
    EXPECT_EQ(reported, childPid); // the main thread's kernel id is the process id
    EXPECT_TRUE(child.killedBy(SIGSEGV)) << child.status;
    EXPECT_NE(child.output.find("OH THE HUMANITY!"), std::string::npos) << child.output;
}

TEST_F(CrashHandlerTest, FirstPipeOrHangupIsReportedAndSurvivedTheSecondKills)
{
    for (int signal : {SIGPIPE, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::string name = uniqueName("twice");
        TezmonDebugHooks::setCrashListenerName(name.c_str());
        Listener listener(name);
        int reported = 0;
        const ChildResult child = runInChild(
            [signal] {
                set_sig_actions();
                raise(signal);
                ssize_t ignored = write(STDOUT_FILENO, "survived\n", 9);
                (void)ignored;
                raise(signal);
            },
            [&](int) { listener.answerNext(reported); });
        EXPECT_TRUE(child.killedBy(signal)) << child.status;
        EXPECT_NE(child.output.find("OH THE HUMANITY!\nsurvived\n"), std::string::npos) << child.output;
    }
}

TEST_F(CrashHandlerTest, NoListenerEndsWithExitCodeOne)
{
    TezmonDebugHooks::setCrashListenerName(uniqueName("nobody").c_str());
    for (int signal : {SIGHUP, SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSTKFLT, SIGPIPE}) {
        SCOPED_TRACE(signal);
        const ChildResult child = runInChild([signal] {
            set_sig_actions();
            raise(signal);
            _exit(7);
        });
        EXPECT_TRUE(child.exitedWith(1)) << child.status;
        EXPECT_EQ(child.output.find("OH THE HUMANITY!"), std::string::npos);
    }
}

TEST_F(CrashHandlerTest, ListenerClosingWithoutAnswerEndsWithExitCodeOne)
{
    const std::string name = uniqueName("mute");
    TezmonDebugHooks::setCrashListenerName(name.c_str());
    Listener listener(name);
    const ChildResult child = runInChild(
        [] {
            set_sig_actions();
            raise(SIGSEGV);
            _exit(7);
        },
        [&](int) {
            int connection;
            listener.takeReport(connection);
            close(connection);
        });
    EXPECT_TRUE(child.exitedWith(1)) << child.status;
}

TEST_F(CrashHandlerTest, SilentListenerTimesOutIntoTheDefaultAction)
{
    const std::string name = uniqueName("silent");
    TezmonDebugHooks::setCrashListenerName(name.c_str());
    TezmonDebugHooks::setCrashAnswerTimeoutMs(100);
    Listener listener(name);
    int connection = -1;
    const ChildResult child = runInChild(
        [] {
            set_sig_actions();
            raise(SIGSEGV);
            _exit(7);
        },
        [&](int) { listener.takeReport(connection); });
    close(connection);
    EXPECT_TRUE(child.killedBy(SIGSEGV)) << child.status;
    EXPECT_EQ(child.output.find("OH THE HUMANITY!"), std::string::npos);
}

struct TerminateCase {
    const char *what;
    void (*body)();
    const char *logged;
};

const TerminateCase kTerminateCases[] = {
    {"runtime_error", [] { throw std::runtime_error("secret message"); }, "St13runtime_error"},
    {"int", [] { throw 42; }, "42"},
    {"string literal", [] { throw "text"; }, "unknown"},
    {"no exception", [] { std::terminate(); }, "null"},
};

// Called from a noexcept frame, an exception reaches the terminate handler instead
// of the test framework's own catch.
void throwOutOfRange()
{
    throw std::out_of_range("x");
}

TEST_F(CrashHandlerTest, TerminateHandlerLogsWhatWasThrownAndAborts)
{
    for (const TerminateCase &c : kTerminateCases) {
        SCOPED_TRACE(c.what);
        const ChildResult child = runInChild([&c]() noexcept {
            std::set_terminate(handle_exception);
            c.body();
        });
        EXPECT_TRUE(child.killedBy(SIGABRT)) << child.status;
        EXPECT_NE(child.output.find(std::string(c.logged) + "\n"), std::string::npos) << child.output;
        EXPECT_EQ(child.output.find("secret message"), std::string::npos);
    }
}

TEST_F(CrashHandlerTest, UncaughtExceptionAlsoTakesTheSignalPath)
{
    const std::string name = uniqueName("abort");
    TezmonDebugHooks::setCrashListenerName(name.c_str());
    Listener listener(name);
    int reported = 0;
    const ChildResult child = runInChild(
        []() noexcept {
            set_sig_actions();
            throwOutOfRange();
        },
        [&](int) { listener.answerNext(reported); });
    EXPECT_TRUE(child.killedBy(SIGABRT)) << child.status;
    EXPECT_NE(child.output.find("St12out_of_range"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("OH THE HUMANITY!"), std::string::npos) << child.output;
}

TEST(StackTrace, ConsecutiveFramesOfOneFunctionGiveOneLine)
{
    const QStringList lines = stackTraceRecurse(3);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.count(QStringLiteral("printStackTraceLines(int)")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("stackTraceRecurse(int)")), 1) << lines.join('\n').toStdString();
}

TEST(StackTrace, DepthLimitsTheFrames)
{
    EXPECT_LE(printStackTraceLines(2).size(), 2);
    EXPECT_TRUE(printStackTraceLines(0).isEmpty());
}

} // namespace
