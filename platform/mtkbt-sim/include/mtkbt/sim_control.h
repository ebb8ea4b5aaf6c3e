#pragma once
// Test control of the simulated Bluetooth stack (libmtkbt_sim): the world of remote
// devices, injected results and events, and the log of every call.
#include "mtkbt/mtk_bt_client.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mtkbt_sim {

enum class Pairing { None, Pin, Passkey };

struct Device {
    std::string address;            // colon form
    std::string name;
    uint32_t deviceClass = 0;
    int16_t rssi = 0;
    uint32_t services = 0;          // service bit mask as the stack reports it
    bool bonded = false;
    Pairing pairing = Pairing::None;
    bool acceptsBonding = true;
    bool inRange = true;            // reported by an inquiry
    bool answersA2dp = true;        // a2dp_connect brings the link up
    bool answersHid = true;         // hidh_connect brings the link up
    bool hidFails = false;          // hidh_connect reports a failure (HID host event 4)
    bool a2dpTimesOut = false;      // a2dp_connect reports a time-out (A2DP event 2)
    bool absoluteVolume = true;     // the AVRCP feature event's flag
    bool connected = false;
};

// PIN code and passkey that the simulated devices show.
constexpr char kPinCode[] = "0000";
constexpr uint32_t kPasskey = 123456;
constexpr char kDefaultLocalAddress[] = "00:0C:E7:12:34:56";

// Forgets the world, the injected results and the log; the callbacks stay.
void reset();
void setLocalAddress(const std::string &address);
void putDevice(const Device &device);
void removeDevice(const std::string &address);
bool device(const std::string &address, Device *out);

// Result of the named call (its function name) from now on; 0 restores success.
void setResult(const std::string &call, int32_t result);

std::vector<std::string> callLog();
void clearLog();

// Queue events on the stack thread as if the stack had sent them.
void injectGapState(int32_t state, const std::string &address, uint8_t reason = 0);
void injectDeviceInfo(const tBTMW_GAP_DEVICE_INFO &info);
void injectRawGapState(const tBTMW_GAP_STATE &state);
void injectA2dp(int32_t event, const std::string &address);
void injectAvrcp(int32_t event, const std::string &address, uint8_t value = 0, uint32_t state = 0);
void injectHidh(int32_t event, const std::string &address);
// The remote device asks to pair, as a_mtkapi_bt_gap_pair would start it.
void requestPairing(const std::string &address);

// Waits until every queued event has been delivered and no prompt is waiting.
bool waitIdle(int timeoutMs = 5000);
// True while a pairing prompt blocks the stack thread.
bool promptWaiting();

// Serves the line protocol of README.md on a Unix socket at path (whole-program
// tests); started by a_mtk_bt_service_init when MTKBT_SIM_CONTROL names a path.
bool startControlSocket(const std::string &path);
// Runs one line of that protocol; returns the reply lines.
std::vector<std::string> runCommand(const std::string &line);

} // namespace mtkbt_sim
