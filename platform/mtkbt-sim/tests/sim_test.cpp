// The simulated stack's events, their order and thread, and its call log.
#include "mtkbt/sim_control.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex gMutex;
std::vector<std::string> gEvents;
std::thread::id gEventThread;
uint8_t gAnswer = 0;

void record(const std::string &event)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gEvents.push_back(event);
    gEventThread = std::this_thread::get_id();
}

void onGap(tBTMW_GAP_STATE *state, void *)
{
    record("gap " + std::to_string(state->state) + " " + std::string(state->bd_addr));
}

void onKey(pairing_key_value_t *key, uint8_t *accept, void *)
{
    record("key " + std::to_string(key->key_type) + " " + key->pin_code + " " + std::to_string(key->key_value));
    *accept = gAnswer;
}

void onInfo(tBTMW_GAP_DEVICE_INFO *info, void *)
{
    record("info " + std::to_string(info->device_kind) + " " + info->bd_addr + " " + info->name);
}

class SimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mtkbt_sim::reset();
        MTKRPCAPI_BT_APP_CB_FUNC callbacks{onGap, onKey, onInfo};
        a_mtkapi_gap_bt_base_init(&callbacks, nullptr);
        std::lock_guard<std::mutex> lock(gMutex);
        gEvents.clear();
    }
    std::vector<std::string> events()
    {
        EXPECT_TRUE(mtkbt_sim::waitIdle());
        std::lock_guard<std::mutex> lock(gMutex);
        return gEvents;
    }
    static mtkbt_sim::Device device(const char *address, const char *name)
    {
        mtkbt_sim::Device d;
        d.address = address;
        d.name = name;
        return d;
    }
};

using Events = std::vector<std::string>;

TEST_F(SimTest, PowerAndInquiryReportTheWorldInOrderOnTheStackThread)
{
    auto bonded = device("00:11:22:33:44:55", "Headset");
    bonded.bonded = true;
    auto far = device("66:77:88:99:AA:BB", "Far");
    far.inRange = false;
    mtkbt_sim::putDevice(bonded);
    mtkbt_sim::putDevice(device("00:00:00:00:00:01", "Keyboard"));
    mtkbt_sim::putDevice(far);
    a_mtkapi_bt_gap_on_off(1);
    a_mtkapi_bt_gap_start_inquiry_scan(255);
    EXPECT_EQ(events(), (Events{"gap 100 ", "info 2 00:11:22:33:44:55 Headset", "gap 108 ",
                                "info 1 00:00:00:00:00:01 Keyboard", "info 2 00:11:22:33:44:55 Headset", "gap 109 "}));
    EXPECT_NE(gEventThread, std::this_thread::get_id());
}

TEST_F(SimTest, PairingFollowsTheDevicesMethodAndTheAnswer)
{
    struct Case {
        mtkbt_sim::Pairing pairing;
        bool accepts;
        uint8_t answer;
        Events expected;
    };
    const std::string a = "00:11:22:33:44:55";
    const Case cases[] = {
        {mtkbt_sim::Pairing::None, true, 0, {"gap 104 " + a, "info 2 " + a + " Dev"}},
        {mtkbt_sim::Pairing::Passkey, true, 1, {"key 1 0000 123456", "gap 104 " + a, "info 2 " + a + " Dev"}},
        {mtkbt_sim::Pairing::Passkey, true, 0, {"key 1 0000 123456", "gap 106 " + a}},
        {mtkbt_sim::Pairing::Pin, true, 1, {"key 0 0000 123456", "gap 104 " + a, "info 2 " + a + " Dev"}},
        {mtkbt_sim::Pairing::None, false, 0, {"gap 106 " + a}},
    };
    for (const Case &c : cases) {
        SetUp();
        auto d = device(a.c_str(), "Dev");
        d.pairing = c.pairing;
        d.acceptsBonding = c.accepts;
        mtkbt_sim::putDevice(d);
        gAnswer = c.answer;
        char address[18];
        std::snprintf(address, sizeof address, "%s", a.c_str());
        a_mtkapi_bt_gap_pair(address, 0);
        EXPECT_EQ(events(), c.expected);
    }
}

TEST_F(SimTest, ProfilesAnswerOnlyForBondedDevicesThatAnswer)
{
    auto d = device("00:11:22:33:44:55", "Headset");
    d.bonded = true;
    d.answersHid = false;
    mtkbt_sim::putDevice(d);
    char address[] = "00:11:22:33:44:55";
    a_mtkapi_hidh_connect(address);
    EXPECT_TRUE(events().empty());
    a_mtkapi_a2dp_connect(address, 0);
    a_mtkapi_a2dp_disconnect(address);
    EXPECT_EQ(events(), (Events{"gap 102 00:11:22:33:44:55", "gap 103 00:11:22:33:44:55"}));
}

TEST_F(SimTest, CallsAreLoggedAndResultsInjectable)
{
    mtkbt_sim::clearLog();
    mtkbt_sim::setResult("a_mtkapi_bt_gap_get_local_dev_info", 1);
    tBTMW_GAP_LOCAL_INFO info{};
    EXPECT_EQ(a_mtkapi_bt_gap_get_local_dev_info(&info), 1);
    mtkbt_sim::setResult("a_mtkapi_bt_gap_get_local_dev_info", 0);
    EXPECT_EQ(a_mtkapi_bt_gap_get_local_dev_info(&info), 0);
    EXPECT_STREQ(info.bdAddr, mtkbt_sim::kDefaultLocalAddress);
    avrcp_player_status_t status{1, 2, 1};
    a_mtkapi_avrcp_update_player_status(&status);
    a_mtkapi_bt_gap_set_connectable_and_discoverable(1, 0);
    EXPECT_EQ(mtkbt_sim::callLog(),
              (Events{"a_mtkapi_bt_gap_get_local_dev_info()", "a_mtkapi_bt_gap_get_local_dev_info()",
                      "a_mtkapi_avrcp_update_player_status(01 00 00 00 02 00 00 00 01 00 00 00)",
                      "a_mtkapi_bt_gap_set_connectable_and_discoverable(1, 0)"}));
}

TEST_F(SimTest, ControlLinesSetTheWorld)
{
    EXPECT_EQ(mtkbt_sim::runCommand("device 00:11:22:33:44:55 name=\"My Headset\" class=0x240404 bonded=1"),
              (Events{"ok"}));
    mtkbt_sim::Device d;
    ASSERT_TRUE(mtkbt_sim::device("00:11:22:33:44:55", &d));
    EXPECT_EQ(d.name, "My Headset");
    EXPECT_EQ(d.deviceClass, 0x240404u);
    EXPECT_TRUE(d.bonded);
    EXPECT_EQ(mtkbt_sim::runCommand("device 00:11:22:33:44:55 colour=red")[0].rfind("error", 0), 0u);
    EXPECT_EQ(mtkbt_sim::runCommand("frobnicate")[0], "error unknown command");
}

} // namespace
