// Stand-in for the stack daemon: prints what it is told and ends on request.
// Commands arrive as lines on the Unix socket named by BTSERVICE_SIM_CONTROL:
//   print TEXT   writes TEXT to standard output, "\n" in TEXT standing for a line feed
//   exit N       ends with status N
//   signal N     ends by signal N
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string unescape(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void run(const std::string &line)
{
    if (line.rfind("print ", 0) == 0) {
        const std::string text = unescape(line.substr(6));
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    } else if (line.rfind("exit ", 0) == 0) {
        std::fflush(stdout);
        std::_Exit(std::atoi(line.c_str() + 5));
    } else if (line.rfind("signal ", 0) == 0) {
        const int sig = std::atoi(line.c_str() + 7);
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}

} // namespace

int main()
{
    const char *path = std::getenv("BTSERVICE_SIM_CONTROL");
    if (!path || !*path) {
        for (;;)
            pause();
    }
    sockaddr_un address{};
    if (std::strlen(path) >= sizeof address.sun_path)
        return 2;
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    unlink(path);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener, 4) != 0)
        return 2;
    for (;;) {
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0)
            continue;
        std::string buffer;
        char chunk[512];
        ssize_t n;
        while ((n = read(client, chunk, sizeof chunk)) > 0) {
            buffer.append(chunk, size_t(n));
            size_t end;
            while ((end = buffer.find('\n')) != std::string::npos) {
                const std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                run(line);
                const char ok[] = "ok\n";
                if (write(client, ok, 3) < 0)
                    break;
            }
        }
        close(client);
    }
}
