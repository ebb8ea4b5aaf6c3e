// Line protocol of the simulator for tests of whole programs (see README.md).
#include "mtkbt/sim_control.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace mtkbt_sim {
namespace {

// Splits a line into words; a word may be written "in quotes" to hold spaces.
std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        bool quoted = false;
        while (i < line.size() && (quoted || line[i] != ' ')) {
            if (line[i] == '"')
                quoted = !quoted;
            else
                word += line[i];
            ++i;
        }
        out.push_back(word);
    }
    return out;
}

bool number(const std::string &text, long long *value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0')
        return false;
    *value = v;
    return true;
}

bool setField(Device &d, const std::string &key, const std::string &value)
{
    long long n = 0;
    if (key == "name") {
        d.name = value;
        return true;
    }
    if (key == "pairing") {
        if (value == "none")
            d.pairing = Pairing::None;
        else if (value == "pin")
            d.pairing = Pairing::Pin;
        else if (value == "passkey")
            d.pairing = Pairing::Passkey;
        else
            return false;
        return true;
    }
    if (!number(value, &n))
        return false;
    if (key == "class")
        d.deviceClass = uint32_t(n);
    else if (key == "rssi")
        d.rssi = int16_t(n);
    else if (key == "services")
        d.services = uint32_t(n);
    else if (key == "bonded")
        d.bonded = n != 0;
    else if (key == "accept")
        d.acceptsBonding = n != 0;
    else if (key == "inrange")
        d.inRange = n != 0;
    else if (key == "a2dp")
        d.answersA2dp = n != 0;
    else if (key == "hid")
        d.answersHid = n != 0;
    else if (key == "hidfail")
        d.hidFails = n != 0;
    else if (key == "a2dptimeout")
        d.a2dpTimesOut = n != 0;
    else if (key == "absvolume")
        d.absoluteVolume = n != 0;
    else
        return false;
    return true;
}

void serve(int listener)
{
    for (;;) {
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        std::string buffer;
        char chunk[512];
        for (;;) {
            const ssize_t n = read(client, chunk, sizeof chunk);
            if (n <= 0)
                break;
            buffer.append(chunk, size_t(n));
            size_t end;
            while ((end = buffer.find('\n')) != std::string::npos) {
                const std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                std::string reply;
                for (const std::string &r : runCommand(line))
                    reply += r + "\n";
                size_t sent = 0;
                while (sent < reply.size()) {
                    const ssize_t w = write(client, reply.data() + sent, reply.size() - sent);
                    if (w <= 0)
                        break;
                    sent += size_t(w);
                }
            }
        }
        close(client);
    }
}

} // namespace

std::vector<std::string> runCommand(const std::string &line)
{
    const std::vector<std::string> w = words(line);
    if (w.empty())
        return {"error empty"};
    const std::string &command = w[0];
    if (command == "local" && w.size() == 2) {
        setLocalAddress(w[1]);
        return {"ok"};
    }
    if (command == "device" && w.size() >= 2) {
        Device d;
        if (!device(w[1], &d))
            d.address = w[1];
        for (size_t i = 2; i < w.size(); ++i) {
            const size_t eq = w[i].find('=');
            if (eq == std::string::npos || !setField(d, w[i].substr(0, eq), w[i].substr(eq + 1)))
                return {"error field " + w[i]};
        }
        putDevice(d);
        return {"ok"};
    }
    if (command == "remove" && w.size() == 2) {
        removeDevice(w[1]);
        return {"ok"};
    }
    long long n = 0;
    if (command == "result" && w.size() == 3 && number(w[2], &n)) {
        setResult(w[1], int32_t(n));
        return {"ok"};
    }
    if (command == "gap" && (w.size() == 2 || w.size() == 3) && number(w[1], &n)) {
        injectGapState(int32_t(n), w.size() == 3 ? w[2] : std::string());
        return {"ok"};
    }
    if ((command == "a2dp" || command == "hidh") && w.size() == 3 && number(w[1], &n)) {
        if (command == "a2dp")
            injectA2dp(int32_t(n), w[2]);
        else
            injectHidh(int32_t(n), w[2]);
        return {"ok"};
    }
    if (command == "avrcp" && w.size() >= 3 && number(w[1], &n)) {
        long long value = 0;
        long long state = 0;
        for (size_t i = 3; i < w.size(); ++i) {
            const size_t eq = w[i].find('=');
            const std::string key = eq == std::string::npos ? w[i] : w[i].substr(0, eq);
            long long *target = key == "value" ? &value : key == "state" ? &state : nullptr;
            if (!target || eq == std::string::npos || !number(w[i].substr(eq + 1), target))
                return {"error field " + w[i]};
        }
        injectAvrcp(int32_t(n), w[2], uint8_t(value), uint32_t(state));
        return {"ok"};
    }
    if (command == "pair" && w.size() == 2) {
        requestPairing(w[1]);
        return {"ok"};
    }
    if (command == "report" && w.size() >= 2) {
        Device d;
        if (!device(w[1], &d))
            return {"error unknown device"};
        long long kind = 1;
        for (size_t i = 2; i < w.size(); ++i) {
            const size_t eq = w[i].find('=');
            if (eq == std::string::npos || w[i].substr(0, eq) != "kind" || !number(w[i].substr(eq + 1), &kind))
                return {"error field " + w[i]};
        }
        tBTMW_GAP_DEVICE_INFO info{};
        info.device_kind = int32_t(kind);
        std::strncpy(info.bd_addr, d.address.c_str(), sizeof info.bd_addr - 1);
        std::strncpy(info.name, d.name.c_str(), sizeof info.name - 1);
        info.cod = d.deviceClass;
        info.rssi = d.rssi;
        info.service = d.services;
        injectDeviceInfo(info);
        return {"ok"};
    }
    if (command == "log" && w.size() == 1) {
        std::vector<std::string> out = callLog();
        out.push_back(".");
        return out;
    }
    if (command == "clearlog" && w.size() == 1) {
        clearLog();
        return {"ok"};
    }
    if (command == "sync" && w.size() == 1)
        return {waitIdle(10000) ? "ok" : "error busy"};
    if (command == "prompting" && w.size() == 1)
        return {promptWaiting() ? "1" : "0", "ok"};
    return {"error unknown command"};
}

bool startControlSocket(const std::string &path)
{
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return false;
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    unlink(path.c_str());
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(listener, 4) != 0) {
        close(listener);
        return false;
    }
    std::thread(serve, listener).detach();
    return true;
}

} // namespace mtkbt_sim
