// The simulated stack: one stack thread delivers every event in order; calls from
// the service queue their events there and return at once.
#include "mtkbt/mtk_bt_client.h"
#include "mtkbt/sim_control.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace mtkbt_sim {
namespace {

struct Stack {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    bool busy = false;          // a task runs on the stack thread
    bool prompting = false;

    std::string localAddress = kDefaultLocalAddress;
    std::map<std::string, Device> devices;
    std::map<std::string, int32_t> results;
    std::vector<std::string> log;

    MTKRPCAPI_BT_APP_CB_FUNC gap{};
    void *gapUser = nullptr;
    BtA2dpEventCallback a2dp = nullptr;
    void *a2dpUser = nullptr;
    BtAvrcpEventCallback avrcp = nullptr;
    void *avrcpUser = nullptr;
    BtHidhEventCallback hidh = nullptr;
    void *hidhUser = nullptr;
    bool powered = false;
};

Stack &stack()
{
    static Stack *s = new Stack; // lives as long as the process; the thread uses it to the end
    return *s;
}

void runStackThread()
{
    Stack &s = stack();
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            s.changed.wait(lock, [&] { return !s.queue.empty(); });
            task = std::move(s.queue.front());
            s.queue.pop_front();
            s.busy = true;
        }
        task();
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.busy = false;
        }
        s.changed.notify_all();
    }
}

bool gThreadStarted = false; // guarded by the stack mutex

// Caller holds the mutex.
void postTask(Stack &s, std::function<void()> task)
{
    if (!gThreadStarted) {
        std::thread(runStackThread).detach();
        gThreadStarted = true;
    }
    s.queue.push_back(std::move(task));
    s.changed.notify_all();
}

std::string hex(const void *data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; ++i) {
        if (i)
            out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

void copyText(char *dst, size_t size, const std::string &text)
{
    std::memset(dst, 0, size);
    std::memcpy(dst, text.data(), std::min(text.size(), size - 1));
}

// Caller holds the mutex.
int32_t logCall(Stack &s, const std::string &name, const std::string &arguments)
{
    s.log.push_back(name + "(" + arguments + ")");
    const auto it = s.results.find(name);
    return it == s.results.end() ? 0 : it->second;
}

std::string addressText(const char *address)
{
    return address ? std::string(address) : std::string("(null)");
}

tBTMW_GAP_STATE gapRecord(int32_t state, const std::string &address, uint8_t reason = 0)
{
    tBTMW_GAP_STATE record{};
    record.state = state;
    record.reason = reason;
    copyText(record.bd_addr, sizeof record.bd_addr, address);
    return record;
}

tBTMW_GAP_DEVICE_INFO infoRecord(const Device &d, int32_t kind)
{
    tBTMW_GAP_DEVICE_INFO info{};
    info.device_kind = kind;
    copyText(info.bd_addr, sizeof info.bd_addr, d.address);
    copyText(info.name, sizeof info.name, d.name);
    info.cod = d.deviceClass;
    info.rssi = d.rssi;
    info.service = d.services;
    return info;
}

// Caller holds the mutex. The callbacks run on the stack thread without it.
void queueGap(Stack &s, const tBTMW_GAP_STATE &record)
{
    postTask(s, [&s, record] {
        BtGapEventCallback cb;
        void *user;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            cb = s.gap.gap_event_cb;
            user = s.gapUser;
        }
        tBTMW_GAP_STATE copy = record;
        if (cb)
            cb(&copy, user);
    });
}

void queueInfo(Stack &s, const tBTMW_GAP_DEVICE_INFO &record)
{
    postTask(s, [&s, record] {
        BtGapDeviceInfoCallback cb;
        void *user;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            cb = s.gap.dev_info_cb;
            user = s.gapUser;
        }
        tBTMW_GAP_DEVICE_INFO copy = record;
        if (cb)
            cb(&copy, user);
    });
}

void queueA2dp(Stack &s, int32_t event, const std::string &address)
{
    BT_A2DP_EVENT_PARAM record{};
    record.event = event;
    copyText(record.addr, sizeof record.addr, address);
    postTask(s, [&s, record] {
        BtA2dpEventCallback cb;
        void *user;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            cb = s.a2dp;
            user = s.a2dpUser;
        }
        BT_A2DP_EVENT_PARAM copy = record;
        if (cb)
            cb(&copy, user);
    });
}

void queueAvrcp(Stack &s, int32_t event, const std::string &address, uint8_t value, uint32_t state)
{
    auto record = std::make_shared<BT_AVRCP_EVENT_PARAM>();
    std::memset(record.get(), 0, sizeof *record);
    copyText(record->addr, sizeof record->addr, address);
    record->event = event;
    record->value = value;
    record->state = state;
    postTask(s, [&s, record] {
        BtAvrcpEventCallback cb;
        void *user;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            cb = s.avrcp;
            user = s.avrcpUser;
        }
        BT_AVRCP_EVENT_PARAM copy = *record;
        if (cb)
            cb(&copy, user);
    });
}

void queueHidh(Stack &s, int32_t event, const std::string &address)
{
    _BT_HIDH_CBK_STRUCT record{};
    record.event = event;
    copyText(record.addr, sizeof record.addr, address);
    postTask(s, [&s, record] {
        BtHidhEventCallback cb;
        void *user;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            cb = s.hidh;
            user = s.hidhUser;
        }
        _BT_HIDH_CBK_STRUCT copy = record;
        if (cb)
            cb(&copy, user);
    });
}

// Bonding as the device decides it; a prompting device blocks the stack thread
// until the service answers.
void queuePairing(Stack &s, const std::string &address)
{
    postTask(s, [&s, address] {
        Device d;
        BtGapPairingKeyCallback cb;
        void *user;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            const auto it = s.devices.find(address);
            if (it == s.devices.end()) {
                queueGap(s, gapRecord(GAP_STATE_NO_BOND, address));
                return;
            }
            d = it->second;
            cb = s.gap.get_pairing_key_cb;
            user = s.gapUser;
        }
        uint8_t answer = 1;
        if (d.pairing != Pairing::None) {
            pairing_key_value_t key{};
            key.key_type = d.pairing == Pairing::Pin ? 0 : 1;
            copyText(key.bd_addr, sizeof key.bd_addr, address);
            copyText(key.pin_code, sizeof key.pin_code, kPinCode);
            key.key_value = kPasskey;
            answer = 0;
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                s.prompting = true;
            }
            if (cb)
                cb(&key, &answer, user);
            std::lock_guard<std::mutex> lock(s.mutex);
            s.prompting = false;
            s.log.push_back("pairing answer " + std::to_string(answer));
        }
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.devices.find(address);
        if (answer == 1 && it != s.devices.end() && it->second.acceptsBonding) {
            it->second.bonded = true;
            queueGap(s, gapRecord(GAP_STATE_BONDED, address));
            queueInfo(s, infoRecord(it->second, 2));
        } else {
            queueGap(s, gapRecord(GAP_STATE_NO_BOND, address));
        }
    });
}

Device *findDevice(Stack &s, const char *address)
{
    if (!address)
        return nullptr;
    const auto it = s.devices.find(address);
    return it == s.devices.end() ? nullptr : &it->second;
}

// A profile connect of a bonded device: link up and the profile's events.
void profileConnect(Stack &s, const char *address, bool audio)
{
    Device *d = findDevice(s, address);
    if (!d || !d->bonded)
        return;
    if (audio && d->a2dpTimesOut) {
        queueA2dp(s, BT_A2DP_EVENT_CONNECT_TIMEOUT, d->address);
        return;
    }
    if (!audio && d->hidFails) {
        queueHidh(s, BT_HIDH_EVENT_CONNECT_FAIL, d->address);
        return;
    }
    if (!(audio ? d->answersA2dp : d->answersHid))
        return;
    d->connected = true;
    queueGap(s, gapRecord(GAP_STATE_ACL_CONNECTED, d->address));
    if (audio) {
        queueA2dp(s, BT_A2DP_EVENT_CONNECTED, d->address);
        queueAvrcp(s, BT_AVRCP_EVENT_CONNECTED, d->address, 0, 0);
        queueAvrcp(s, BT_AVRCP_EVENT_FEATURE, d->address, 0, d->absoluteVolume ? 1 : 0);
    } else {
        queueHidh(s, BT_HIDH_EVENT_CONNECTED, d->address);
    }
}

void profileDisconnect(Stack &s, const char *address, bool audio)
{
    Device *d = findDevice(s, address);
    if (!d || !d->connected)
        return;
    d->connected = false;
    if (audio) {
        queueA2dp(s, BT_A2DP_EVENT_DISCONNECTED, d->address);
        queueAvrcp(s, BT_AVRCP_EVENT_DISCONNECTED, d->address, 0, 0);
    } else {
        queueHidh(s, BT_HIDH_EVENT_DISCONNECTED, d->address);
    }
    queueGap(s, gapRecord(GAP_STATE_ACL_DISCONNECTED, d->address));
}

} // namespace

void reset()
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.localAddress = kDefaultLocalAddress;
    s.devices.clear();
    s.results.clear();
    s.log.clear();
    s.powered = false;
}

void setLocalAddress(const std::string &address)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.localAddress = address;
}

void putDevice(const Device &device)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.devices[device.address] = device;
}

void removeDevice(const std::string &address)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.devices.erase(address);
}

bool device(const std::string &address, Device *out)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.devices.find(address);
    if (it == s.devices.end())
        return false;
    *out = it->second;
    return true;
}

void setResult(const std::string &call, int32_t result)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (result == 0)
        s.results.erase(call);
    else
        s.results[call] = result;
}

std::vector<std::string> callLog()
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.log;
}

void clearLog()
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.log.clear();
}

void injectGapState(int32_t state, const std::string &address, uint8_t reason)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    queueGap(s, gapRecord(state, address, reason));
}

void injectRawGapState(const tBTMW_GAP_STATE &state)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    queueGap(s, state);
}

void injectDeviceInfo(const tBTMW_GAP_DEVICE_INFO &info)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    queueInfo(s, info);
}

void injectA2dp(int32_t event, const std::string &address)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    queueA2dp(s, event, address);
}

void injectAvrcp(int32_t event, const std::string &address, uint8_t value, uint32_t state)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    queueAvrcp(s, event, address, value, state);
}

void injectHidh(int32_t event, const std::string &address)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    queueHidh(s, event, address);
}

void requestPairing(const std::string &address)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    queuePairing(s, address);
}

bool waitIdle(int timeoutMs)
{
    Stack &s = stack();
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return s.queue.empty() && !s.busy; });
}

bool promptWaiting()
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.prompting;
}

} // namespace mtkbt_sim

using namespace mtkbt_sim;

extern "C" {

int32_t a_mtk_bt_service_init(void)
{
    Stack &s = stack();
    int32_t result;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        result = logCall(s, "a_mtk_bt_service_init", "");
    }
    if (const char *path = std::getenv("MTKBT_SIM_CONTROL"); path && *path)
        startControlSocket(path);
    return result;
}

int32_t a_mtkapi_gap_bt_base_init(MTKRPCAPI_BT_APP_CB_FUNC *callbacks, void *user)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int32_t result = logCall(s, "a_mtkapi_gap_bt_base_init",
                                   callbacks ? hex(callbacks, sizeof *callbacks) : std::string("(null)"));
    if (callbacks)
        s.gap = *callbacks;
    s.gapUser = user;
    return result;
}

int32_t a_mtkapi_a2dp_register_callback(BtA2dpEventCallback callback, void *user)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.a2dp = callback;
    s.a2dpUser = user;
    return logCall(s, "a_mtkapi_a2dp_register_callback", "");
}

int32_t a_mtkapi_avrcp_register_callback(BtAvrcpEventCallback callback, void *user)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.avrcp = callback;
    s.avrcpUser = user;
    return logCall(s, "a_mtkapi_avrcp_register_callback", "");
}

int32_t a_mtkapi_hidh_register_callback(BtHidhEventCallback callback, void *user)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.hidh = callback;
    s.hidhUser = user;
    return logCall(s, "a_mtkapi_hidh_register_callback", "");
}

int32_t a_mtkapi_bt_gap_on_off(uint8_t on)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int32_t result = logCall(s, "a_mtkapi_bt_gap_on_off", std::to_string(on));
    if (result != 0)
        return result;
    s.powered = on != 0;
    if (on) {
        queueGap(s, gapRecord(GAP_STATE_ON, ""));
        for (const auto &[address, d] : s.devices)
            if (d.bonded)
                queueInfo(s, infoRecord(d, 2));
    } else {
        for (auto &[address, d] : s.devices)
            d.connected = false;
        queueGap(s, gapRecord(GAP_STATE_OFF, ""));
    }
    return result;
}

int32_t a_mtkapi_a2dp_sink_enable(uint8_t enable)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    return logCall(s, "a_mtkapi_a2dp_sink_enable", std::to_string(enable));
}

int32_t a_mtkapi_a2dp_src_enable(uint8_t enable)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    return logCall(s, "a_mtkapi_a2dp_src_enable", std::to_string(enable));
}

int32_t a_mtkapi_bt_gap_set_name(char *name)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    return logCall(s, "a_mtkapi_bt_gap_set_name", addressText(name));
}

int32_t a_mtkapi_bt_gap_get_local_dev_info(tBTMW_GAP_LOCAL_INFO *info)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int32_t result = logCall(s, "a_mtkapi_bt_gap_get_local_dev_info", "");
    if (result == 0 && info) {
        std::memset(info, 0, sizeof *info);
        copyText(info->bdAddr, sizeof info->bdAddr, s.localAddress);
        copyText(info->name, sizeof info->name, "Pelu");
    }
    return result;
}

int32_t a_mtkapi_bt_gap_set_connectable_and_discoverable(uint8_t connectable, uint8_t discoverable)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    return logCall(s, "a_mtkapi_bt_gap_set_connectable_and_discoverable",
                   std::to_string(connectable) + ", " + std::to_string(discoverable));
}

int32_t a_mtkapi_bt_gap_start_inquiry_scan(uint32_t filter)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int32_t result = logCall(s, "a_mtkapi_bt_gap_start_inquiry_scan", std::to_string(filter));
    if (result != 0)
        return result;
    queueGap(s, gapRecord(GAP_STATE_DISCOVERY_STARTED, ""));
    for (const auto &[address, d] : s.devices)
        if (d.inRange)
            queueInfo(s, infoRecord(d, d.bonded ? 2 : 1));
    queueGap(s, gapRecord(GAP_STATE_DISCOVERY_STOPPED, ""));
    return result;
}

int32_t a_mtkapi_bt_gap_stop_inquiry_scan(void)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    return logCall(s, "a_mtkapi_bt_gap_stop_inquiry_scan", "");
}

int32_t a_mtkapi_bt_gap_pair(char *address, int32_t transport)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int32_t result = logCall(s, "a_mtkapi_bt_gap_pair", addressText(address) + ", " + std::to_string(transport));
    if (result == 0 && address)
        queuePairing(s, address);
    return result;
}

int32_t a_mtkapi_bt_gap_unpair(char *address)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int32_t result = logCall(s, "a_mtkapi_bt_gap_unpair", addressText(address));
    Device *d = findDevice(s, address);
    if (result == 0 && d && d->bonded) {
        d->bonded = false;
        queueGap(s, gapRecord(GAP_STATE_NO_BOND, d->address));
        queueGap(s, gapRecord(GAP_STATE_UNPAIR_SUCCESS, d->address));
    }
    return result;
}

int32_t a_mtkapi_bt_gap_get_rssi(char *address, int16_t *rssi)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int32_t result = logCall(s, "a_mtkapi_bt_gap_get_rssi", addressText(address));
    const Device *d = findDevice(s, address);
    if (result == 0 && d && rssi)
        *rssi = d->rssi;
    return result;
}

int32_t a_mtkapi_a2dp_connect(char *address, int32_t role)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int32_t result = logCall(s, "a_mtkapi_a2dp_connect", addressText(address) + ", " + std::to_string(role));
    if (result == 0)
        profileConnect(s, address, true);
    return result;
}

int32_t a_mtkapi_a2dp_disconnect(char *address)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int32_t result = logCall(s, "a_mtkapi_a2dp_disconnect", addressText(address));
    if (result == 0)
        profileDisconnect(s, address, true);
    return result;
}

int32_t a_mtkapi_hidh_connect(char *address)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int32_t result = logCall(s, "a_mtkapi_hidh_connect", addressText(address));
    if (result == 0)
        profileConnect(s, address, false);
    return result;
}

int32_t a_mtkapi_hidh_disconnect(char *address)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int32_t result = logCall(s, "a_mtkapi_hidh_disconnect", addressText(address));
    if (result == 0)
        profileDisconnect(s, address, false);
    return result;
}

int32_t a_mtkapi_avrcp_change_volume(char *address, uint8_t volume)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    return logCall(s, "a_mtkapi_avrcp_change_volume", addressText(address) + ", " + std::to_string(volume));
}

int32_t a_mtkapi_avrcp_update_player_media_info(avrcp_player_media_info_t *info)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    return logCall(s, "a_mtkapi_avrcp_update_player_media_info",
                   info ? hex(info, sizeof *info) : std::string("(null)"));
}

int32_t a_mtkapi_avrcp_update_player_status(avrcp_player_status_t *status)
{
    Stack &s = stack();
    std::lock_guard<std::mutex> lock(s.mutex);
    return logCall(s, "a_mtkapi_avrcp_update_player_status",
                   status ? hex(status, sizeof *status) : std::string("(null)"));
}

} // extern "C"
