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

// Media keys through a recording device-file table.
#include "BlueAlsaPCM1.h"
#include "UInputHandler.h"

#include "QvrDevIo.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <linux/input.h>
#include <linux/uinput.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

struct Recording {
    std::vector<std::string> calls;
    bool failOpen = false;
    bool failWrite = false;
    bool failCreate = false;
    std::string setupName;
};
Recording gRec;

int recOpen(const char *path, int, mode_t)
{
    gRec.calls.push_back(std::string("open ") + path);
    return gRec.failOpen ? -1 : 7;
}
ssize_t recRead(int, void *, size_t) { return -1; }
ssize_t recWrite(int, const void *buffer, size_t size)
{
    if (gRec.failWrite)
        return -1;
    if (size == sizeof(uinput_user_dev)) {
        uinput_user_dev setup;
        std::memcpy(&setup, buffer, sizeof setup);
        gRec.setupName = setup.name;
        gRec.calls.push_back("setup");
    } else if (size == sizeof(input_event)) {
        input_event e;
        std::memcpy(&e, buffer, sizeof e);
        gRec.calls.push_back("event " + std::to_string(e.type) + " " + std::to_string(e.code) + " " +
                             std::to_string(e.value));
    }
    return ssize_t(size);
}
off_t recSeek(int, off_t, int) { return -1; }
int recIoctl(int, unsigned long request, void *argument)
{
    if (request == UI_DEV_CREATE) {
        gRec.calls.push_back("create");
        return gRec.failCreate ? -1 : 0;
    }
    if (request == UI_DEV_DESTROY)
        gRec.calls.push_back("destroy");
    else
        gRec.calls.push_back("ioctl " + std::to_string(reinterpret_cast<uintptr_t>(argument)));
    return 0;
}
void *recMap(size_t, int, int, int, off_t) { return nullptr; }
int recUnmap(void *, size_t) { return -1; }
int recClose(int)
{
    gRec.calls.push_back("close");
    return 0;
}
int recStat(const char *, struct stat *)
{
    errno = ENOSYS;
    return -1;
}

const QvrDevIo kRecording = {recOpen, recRead, recWrite, recSeek, recIoctl, recMap, recUnmap, recClose, recStat};

class MediaKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gRec = Recording();
        UInputHandler::setDevIo(&kRecording, QStringLiteral("/dev/uinput"));
    }
    void TearDown() override { UInputHandler::setDevIo(nullptr, QString()); }
};

TEST_F(MediaKeys, FailuresStopTheSetUpBeforeTheRepeatDelay)
{
    struct Case {
        bool open, write, create;
        std::vector<std::string> last;
    };
    const Case cases[] = {
        {true, false, false, {"open /dev/uinput"}},
        {false, true, false, {"open /dev/uinput"}},
        {false, false, true, {"create"}},
        {false, false, false, {"create", "event 20 0 300"}},
    };
    for (const Case &c : cases) {
        gRec = Recording();
        gRec.failOpen = c.open;
        gRec.failWrite = c.write;
        gRec.failCreate = c.create;
        {
            UInputHandler keys(QStringLiteral("Headset"), nullptr);
            const std::vector<std::string> tail(gRec.calls.end() - std::ptrdiff_t(c.last.size()), gRec.calls.end());
            EXPECT_EQ(tail, c.last);
        }
        // Only an opened descriptor is destroyed and closed.
        EXPECT_EQ(gRec.calls.back() == "close", !c.open);
    }
}

TEST_F(MediaKeys, KeysBecomePressAndReleaseEvents)
{
    UInputHandler keys(QStringLiteral("Headset"), nullptr);
    gRec.calls.clear();
    keys.send(quint8(0), true);
    keys.send(quint8(0), false);
    keys.send(quint8(12), true);
    keys.send(quint8(13), true);
    EXPECT_EQ(gRec.calls, (std::vector<std::string>{"event 1 200 1", "event 0 0 0", "event 1 200 0", "event 0 0 0",
                                                    "event 1 116 1", "event 0 0 0"}));
    EXPECT_EQ(gRec.setupName, "Headset (AVRCP)");
}

TEST_F(MediaKeys, LongNamesAreCutToWholeCharacters)
{
    EXPECT_EQ(UInputHandler::deviceName(QString(100, QLatin1Char('x'))), QByteArray(71, 'x') + " (AVRCP)");
    // 71 three-byte characters and the suffix exceed 79 bytes: the cut ends
    // after the last whole character.
    const QByteArray cut = UInputHandler::deviceName(QString(71, QChar(0x3042)));
    EXPECT_EQ(cut, QString(26, QChar(0x3042)).toUtf8());
    EXPECT_EQ(QString::fromUtf8(cut).toUtf8(), cut);
}

// A mixer socket whose owner never accepts must not hold the caller.
TEST(PcmVolume, AMixerThatNeverAcceptsDoesNotBlock)
{
    const QByteArray name = "btbridge-test-mixer-" + QByteArray::number(getpid());
    BlueAlsaPCM1::setMixerSocketName(name);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), size), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    // Fill the backlog so that a blocking connect would wait for ever.
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr *>(&address), size);
        fillers.push_back(fd);
    }
    Device1 device(QStringLiteral("/org/bluez/hci0/dev_00_11_22_33_44_55"), nullptr);
    BlueAlsaPCM1 pcm(QStringLiteral("/org/bluealsa/hci0/dev_00_11_22_33_44_55/a2dpsrc/sink"), &device);
    pcm.setSoftVolume(true);
    QElapsedTimer clock;
    clock.start();
    pcm.setVolume(0x4040);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(pcm.volume(), 0x4040);
    for (int fd : fillers)
        close(fd);
    close(listener);
    BlueAlsaPCM1::setMixerSocketName("pelu:mtkbtmwrpc");
}

TEST(PcmVolume, AbsoluteVolumeRoundTrips)
{
    Device1 device(QStringLiteral("/org/bluez/hci0/dev_00_11_22_33_44_55"), nullptr);
    BlueAlsaPCM1 pcm(QStringLiteral("/org/bluealsa/hci0/dev_00_11_22_33_44_55/a2dpsrc/sink"), &device);
    pcm.setAbsoluteVolume(50);
    EXPECT_EQ(pcm.volume(), 0x3f3f);
    EXPECT_EQ(pcm.absoluteVolume(), 49);
    pcm.setAbsoluteVolume(100);
    EXPECT_EQ(pcm.volume(), 0x7f7f);
    EXPECT_EQ(pcm.absoluteVolume(), 100);
    // A muted PCM stays muted when the remote reports 0.
    pcm.setSoftVolume(true);
    BlueAlsaPCM1::setMixerSocketName("btbridge-test-nobody");
    pcm.setVolume(0x0080);
    pcm.setAbsoluteVolume(0);
    EXPECT_EQ(pcm.volume(), 0x0080);
    const uint first = pcm.sequence();
    EXPECT_EQ(pcm.sequence(), first + 1);
    BlueAlsaPCM1::setMixerSocketName("pelu:mtkbtmwrpc");
}

} // namespace

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Only where the kernel offers uinput and evtest is installed: the real device.
TEST(MediaKeysOnTheKernel, EvtestListsTheCreatedDevice)
{
    if (!QFileInfo(QStringLiteral("/dev/uinput")).isWritable() ||
        QStandardPaths::findExecutable(QStringLiteral("evtest")).isEmpty())
        GTEST_SKIP() << "no writable /dev/uinput or no evtest here";
    UInputHandler::setDevIo(QvrDevIo_System(), QStringLiteral("/dev/uinput"));
    {
        UInputHandler keys(QStringLiteral("btbridge test"), nullptr);
        QProcess evtest;
        evtest.setProcessChannelMode(QProcess::MergedChannels);
        evtest.start(QStringLiteral("evtest"), QStringList());
        evtest.closeWriteChannel();
        evtest.waitForFinished(5000);
        EXPECT_TRUE(evtest.readAll().contains("btbridge test (AVRCP)"));
    }
    UInputHandler::setDevIo(nullptr, QString());
}

} // namespace
