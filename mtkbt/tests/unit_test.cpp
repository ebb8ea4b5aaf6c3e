// Tables of the device object: icons and service UUIDs.
#include "Device1.h"

#include <gtest/gtest.h>

namespace {

TEST(Device1Tables, IconOfEveryClassRow)
{
    struct Case {
        quint32 cls;
        const char *icon;
    };
    auto c = [](quint32 major, quint32 minor) { return (major << 8) | (minor << 2); };
    const Case cases[] = {
        {c(1, 0), "computer"},         {c(2, 1), "phone"},           {c(2, 2), "phone"},
        {c(2, 3), "phone"},            {c(2, 5), "phone"},           {c(2, 4), "modem"},
        {c(2, 0), ""},                 {c(2, 6), ""},                {c(3, 9), "network-wireless"},
        {c(4, 1), "audio-headset"},    {c(4, 2), "audio-headset"},   {c(4, 6), "audio-headphones"},
        {c(4, 11), "camera-video"},    {c(4, 12), "camera-video"},   {c(4, 13), "camera-video"},
        {c(4, 3), "audio-card"},       {0x240404, "audio-headset"},  {0x000540, "input-keyboard"},
        {0x000504, "input-gaming"},    {0x000508, "input-gaming"},   {0x000594, "input-tablet"},
        {0x000580, "input-mouse"},     {0x0005c0, ""},               {0x00050c, ""},
        {0x000620, "camera-photo"},    {0x0006a0, "camera-photo"},   {0x000680, "printer"},
        {0x000600, ""},                {c(0, 1), ""},                {c(7, 1), ""},
        {c(31, 1), ""},
    };
    for (const Case &row : cases)
        EXPECT_EQ(Device1::iconFor(row.cls), QString::fromLatin1(row.icon)) << std::hex << row.cls;
}

TEST(Device1Tables, UuidsFollowTheMaskInBitOrder)
{
    const QString audioSource = QStringLiteral("0000110c-0000-1000-8000-00805f9b34fb");
    const QString remoteControl = QStringLiteral("0000110e-0000-1000-8000-00805f9b34fb");
    const QString pan = QStringLiteral("00001117-0000-1000-8000-00805f9b34fb");
    EXPECT_EQ(Device1::uuidsFor(1u << 19), (QStringList{audioSource, remoteControl}));
    EXPECT_EQ(Device1::uuidsFor((1u << 4) | (1u << 16)), (QStringList{pan, pan}));
    EXPECT_EQ(Device1::uuidsFor(1u << 31), (QStringList{QString()}));
    EXPECT_EQ(Device1::uuidsFor(1u << 17), (QStringList{QStringLiteral("0000112D-0000-1000-8000-00805f9b34fb")}));
    EXPECT_EQ(Device1::uuidsFor(0), QStringList());
}

TEST(Device1Tables, AddressAndAdapterComeFromThePath)
{
    Device1 device(QStringLiteral("/org/bluez/hci0/dev_00_11_22_33_44_55"), nullptr);
    EXPECT_EQ(device.address(), QStringLiteral("00:11:22:33:44:55"));
    EXPECT_EQ(device.adapter().path(), QStringLiteral("/org/bluez/hci0"));
    device.setDeviceClass(0x240404);
    EXPECT_TRUE(device.hasAudioService());
    device.setDeviceClass(0x000540);
    EXPECT_FALSE(device.hasAudioService());
}

} // namespace
