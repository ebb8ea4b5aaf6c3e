#pragma once
// The calls and records of the MediaTek Bluetooth stack's client libraries that
// btbridge uses. Off the device they are served by libmtkbt_sim; the device build
// links the vendor's libraries against the same declarations.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// GAP state codes delivered through the GAP event callback.
enum BTMW_GAP_STATE {
    GAP_STATE_ON = 100,
    GAP_STATE_OFF = 101,
    GAP_STATE_ACL_CONNECTED = 102,
    GAP_STATE_ACL_DISCONNECTED = 103,
    GAP_STATE_BONDED = 104,
    GAP_STATE_BONDING = 105,
    GAP_STATE_NO_BOND = 106,
    GAP_STATE_UNPAIR_SUCCESS = 107,
    GAP_STATE_DISCOVERY_STARTED = 108,
    GAP_STATE_DISCOVERY_STOPPED = 109,
};

enum BT_A2DP_EVENT {
    BT_A2DP_EVENT_CONNECTED = 0,
    BT_A2DP_EVENT_DISCONNECTED = 1,
    BT_A2DP_EVENT_CONNECT_TIMEOUT = 2,
    BT_A2DP_EVENT_STREAM_SUSPEND = 3,
    BT_A2DP_EVENT_STREAM_START = 4,
    BT_A2DP_EVENT_CONNECT_COMING = 5,
    BT_A2DP_EVENT_PLAYER_EVENT = 6,
    BT_A2DP_EVENT_ROLE_CHANGED = 7,
};

enum BT_AVRCP_EVENT {
    BT_AVRCP_EVENT_CONNECTED = 0,
    BT_AVRCP_EVENT_DISCONNECTED = 1,
    BT_AVRCP_EVENT_FEATURE = 2,
    BT_AVRCP_EVENT_TRACK_CHANGE = 3,
    BT_AVRCP_EVENT_PLAYER_SETTING_CHANGE = 4,
    BT_AVRCP_EVENT_PLAYER_SETTING_RSP = 5,
    BT_AVRCP_EVENT_LIST_PLAYER_SETTING_RSP = 6,
    BT_AVRCP_EVENT_POS_CHANGE = 7,
    BT_AVRCP_EVENT_PLAY_STATUS_CHANGE = 8,
    BT_AVRCP_EVENT_VOLUME_CHANGE = 9,
    BT_AVRCP_EVENT_SET_VOLUME_REQ = 10,
    BT_AVRCP_EVENT_PASSTHROUGH_CMD_REQ = 11,
};

enum BT_HIDH_EVENT {
    BT_HIDH_EVENT_CONNECTED = 0,
    BT_HIDH_EVENT_CONNECTING = 1,
    BT_HIDH_EVENT_DISCONNECTED = 2,
    BT_HIDH_EVENT_DISCONNECTING = 3,
    BT_HIDH_EVENT_CONNECT_FAIL = 4,
    BT_HIDH_EVENT_DISCONNECT_FAIL = 5,
};

#define MTKBT_ADDRESS_FIELD 18

// GAP event, 24 bytes on every ABI.
typedef struct {
    int32_t state;                      // BTMW_GAP_STATE
    uint8_t reason;                     // extra code
    char bd_addr[MTKBT_ADDRESS_FIELD];  // colon form
    uint8_t reserved;
} tBTMW_GAP_STATE;

// Pairing prompt, answered through the byte passed beside it.
typedef struct {
    int32_t key_type;                   // 0: PIN code to show; otherwise a passkey to confirm
    char bd_addr[MTKBT_ADDRESS_FIELD];
    char pin_code[MTKBT_ADDRESS_FIELD]; // Latin-1
    uint32_t key_value;                 // passkey
} pairing_key_value_s;
typedef pairing_key_value_s pairing_key_value_t;

// Report of a remote device, 80 bytes on every ABI.
typedef struct {
    int32_t device_kind;                // 0: ignore; 2: bonded
    int32_t reserved0;
    char bd_addr[MTKBT_ADDRESS_FIELD];
    char name[34];                      // UTF-8, up to offset 60
    uint32_t cod;                       // class of device, 0 = not given
    int16_t rssi;
    uint16_t reserved1;
    uint32_t reserved2;
    uint32_t service;                   // service bit mask
    uint32_t reserved3;
} tBTMW_GAP_DEVICE_INFO;

// Local adapter, 72 bytes on every ABI; the address text comes first.
typedef struct {
    char bdAddr[MTKBT_ADDRESS_FIELD];
    char name[50];
    uint32_t state;
} tBTMW_GAP_LOCAL_INFO;

// A2DP event, 64 bytes.
typedef struct {
    int32_t event;                      // BT_A2DP_EVENT
    char addr[MTKBT_ADDRESS_FIELD];
    uint8_t data[42];
} BT_A2DP_EVENT_PARAM;

// AVRCP event, 1060 bytes.
typedef struct {
    char addr[20];
    int32_t event;                      // BT_AVRCP_EVENT
    uint8_t value;                      // volume, or pass-through key
    uint8_t reserved0[3];
    uint32_t state;                     // pass-through key state; feature flag in its low byte
    uint8_t data[1028];
} BT_AVRCP_EVENT_PARAM;

// HID host event, 24 bytes.
typedef struct {
    int32_t event;                      // BT_HIDH_EVENT
    char addr[MTKBT_ADDRESS_FIELD];
    uint8_t reserved[2];
} _BT_HIDH_CBK_STRUCT;

// Media record of the registered player, 1044 bytes.
typedef struct {
    char title[255];
    char artist[255];
    char album[255];
    uint8_t zero0[3];
    uint32_t track_number;
    uint8_t zero1[4];
    char genre[255];
    uint8_t zero2;
    uint32_t position;
    uint8_t track_id[8];
} avrcp_player_media_info_t;

// Play status record, 12 bytes.
typedef struct {
    uint32_t position;
    uint32_t length;
    int32_t status;                     // 0 stopped, 1 playing, 2 paused
} avrcp_player_status_t;

typedef void (*BtGapEventCallback)(tBTMW_GAP_STATE *state, void *user);
typedef void (*BtGapPairingKeyCallback)(pairing_key_value_t *key, uint8_t *accept, void *user);
typedef void (*BtGapDeviceInfoCallback)(tBTMW_GAP_DEVICE_INFO *info, void *user);
typedef void (*BtA2dpEventCallback)(BT_A2DP_EVENT_PARAM *param, void *user);
typedef void (*BtAvrcpEventCallback)(BT_AVRCP_EVENT_PARAM *param, void *user);
typedef void (*BtHidhEventCallback)(_BT_HIDH_CBK_STRUCT *param, void *user);

// The three GAP callbacks, in this order.
typedef struct {
    BtGapEventCallback gap_event_cb;
    BtGapPairingKeyCallback get_pairing_key_cb;
    BtGapDeviceInfoCallback dev_info_cb;
} MTKRPCAPI_BT_APP_CB_FUNC;

int32_t a_mtk_bt_service_init(void);
int32_t a_mtkapi_gap_bt_base_init(MTKRPCAPI_BT_APP_CB_FUNC *callbacks, void *user);
int32_t a_mtkapi_a2dp_register_callback(BtA2dpEventCallback callback, void *user);
int32_t a_mtkapi_avrcp_register_callback(BtAvrcpEventCallback callback, void *user);
int32_t a_mtkapi_hidh_register_callback(BtHidhEventCallback callback, void *user);
int32_t a_mtkapi_bt_gap_on_off(uint8_t on);
int32_t a_mtkapi_a2dp_sink_enable(uint8_t enable);
int32_t a_mtkapi_a2dp_src_enable(uint8_t enable);
int32_t a_mtkapi_bt_gap_set_name(char *name);
int32_t a_mtkapi_bt_gap_get_local_dev_info(tBTMW_GAP_LOCAL_INFO *info);
int32_t a_mtkapi_bt_gap_set_connectable_and_discoverable(uint8_t connectable, uint8_t discoverable);
int32_t a_mtkapi_bt_gap_start_inquiry_scan(uint32_t filter);
int32_t a_mtkapi_bt_gap_stop_inquiry_scan(void);
int32_t a_mtkapi_bt_gap_pair(char *address, int32_t transport);
int32_t a_mtkapi_bt_gap_unpair(char *address);
int32_t a_mtkapi_bt_gap_get_rssi(char *address, int16_t *rssi);
int32_t a_mtkapi_a2dp_connect(char *address, int32_t role);
int32_t a_mtkapi_a2dp_disconnect(char *address);
int32_t a_mtkapi_hidh_connect(char *address);
int32_t a_mtkapi_hidh_disconnect(char *address);
int32_t a_mtkapi_avrcp_change_volume(char *address, uint8_t volume);
int32_t a_mtkapi_avrcp_update_player_media_info(avrcp_player_media_info_t *info);
int32_t a_mtkapi_avrcp_update_player_status(avrcp_player_status_t *status);

#ifdef __cplusplus
} // extern "C"
#endif

#ifdef __cplusplus
static_assert(sizeof(tBTMW_GAP_STATE) == 24);
static_assert(offsetof(tBTMW_GAP_STATE, bd_addr) == 5);
static_assert(offsetof(pairing_key_value_s, bd_addr) == 4);
static_assert(offsetof(pairing_key_value_s, pin_code) == 22);
static_assert(offsetof(pairing_key_value_s, key_value) == 40);
static_assert(sizeof(tBTMW_GAP_DEVICE_INFO) == 80);
static_assert(offsetof(tBTMW_GAP_DEVICE_INFO, bd_addr) == 8);
static_assert(offsetof(tBTMW_GAP_DEVICE_INFO, name) == 26);
static_assert(offsetof(tBTMW_GAP_DEVICE_INFO, cod) == 60);
static_assert(offsetof(tBTMW_GAP_DEVICE_INFO, rssi) == 64);
static_assert(offsetof(tBTMW_GAP_DEVICE_INFO, service) == 72);
static_assert(sizeof(tBTMW_GAP_LOCAL_INFO) == 72);
static_assert(sizeof(BT_A2DP_EVENT_PARAM) == 64);
static_assert(offsetof(BT_A2DP_EVENT_PARAM, addr) == 4);
static_assert(sizeof(BT_AVRCP_EVENT_PARAM) == 1060);
static_assert(offsetof(BT_AVRCP_EVENT_PARAM, event) == 20);
static_assert(offsetof(BT_AVRCP_EVENT_PARAM, value) == 24);
static_assert(offsetof(BT_AVRCP_EVENT_PARAM, state) == 28);
static_assert(sizeof(_BT_HIDH_CBK_STRUCT) == 24);
static_assert(offsetof(_BT_HIDH_CBK_STRUCT, addr) == 4);
static_assert(sizeof(avrcp_player_media_info_t) == 1044);
static_assert(offsetof(avrcp_player_media_info_t, artist) == 255);
static_assert(offsetof(avrcp_player_media_info_t, album) == 510);
static_assert(offsetof(avrcp_player_media_info_t, track_number) == 768);
static_assert(offsetof(avrcp_player_media_info_t, genre) == 776);
static_assert(offsetof(avrcp_player_media_info_t, position) == 1032);
static_assert(offsetof(avrcp_player_media_info_t, track_id) == 1036);
static_assert(sizeof(avrcp_player_status_t) == 12);
#if UINTPTR_MAX == 0xFFFFFFFF
static_assert(sizeof(MTKRPCAPI_BT_APP_CB_FUNC) == 12);
#else
static_assert(sizeof(MTKRPCAPI_BT_APP_CB_FUNC) == 3 * sizeof(void *));
#endif
#endif
