#include "ChildProcess.h"
#include "TestLogging.h"
#include "TezmonDebug/Categories.h"
#include "TezmonDebug/DebugHooks.h"
#include "TezmonDebug/ServiceFrame.h"
#include "TezmonDebug/SyslogMixin.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <syslog.h>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int, std::string>> gSyslogLines;

void captureSyslog(int priority, const char *text)
{
    gSyslogLines.emplace_back(priority, text);
}

struct CategoryCase {
    const QLoggingCategory &(*accessor)();
    const char *name;
    bool debugByDefault;
};

const CategoryCase kCategories[] = {
    {frontlightPopup, "frontlight.Popup", false}, {bedtimeManager, "frontlight.BedtimeManager", false},
    {ambientLight, "frontlight.AmbientLight", false}, {channelMixer, "frontlight.ChannelMixer", false},
    {syncTrace, "sync", false}, {performance, "performance", false}, {headerdump, "headerdump", false},
    {cookiedump, "cookiedump", false}, {packetdump, "packetdump", false}, {powermanager, "powermanager", false},
    {battery, "battery", false}, {leak, "leak", false}, {wifi, "wifi", false}, {wpa, "wpa", false},
    {input, "input", false}, {keyboard, "keyboard", false}, {dictTrace, "dictionary", false},
    {sql, "sql", false}, {ui, "ui", true}, {epubParser, "epub", false}, {quickturn, "quickturn", false},
    {gyro, "gyro", false}, {libraryLayout, "libraryLayout", false}, {eink, "eink", false},
    {crypto, "crypto", false}, {oauth, "oauth", false}, {devicemanager, "devicemanager", false},
    {dropbox, "dropbox", false}, {gdrive, "gdrive", false}, {diskflush, "diskflush", false}, {bt, "bt", false},
    {foxitpdf, "foxitpdf", false}, {cpumanager, "cpumanager", false}, {kmod, "kmod", false},
    {inkstroke, "inkstroke", false}, {userTrace, "usertrace", true},
};

class LoggingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gSyslogLines.clear();
        QLoggingCategory::setFilterRules(QString());
        installCapturedLogging(captureSyslog);
    }

    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        TezmonDebugHooks::setSyslogWriter(nullptr);
        QLoggingCategory::setFilterRules(QString());
    }

    static UserTraceSegment &ring()
    {
        return *static_cast<UserTraceSegment *>(TezmonDebugHooks::userTraceSegment());
    }

    static std::string slot(int index)
    {
        return std::string(reinterpret_cast<const char *>(ring().entries[index]));
    }
};

TEST_F(LoggingTest, CategoriesHaveTheirNamesAndDefaultLevels)
{
    for (const CategoryCase &c : kCategories) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.accessor().categoryName(), c.name);
        EXPECT_EQ(c.accessor().isDebugEnabled(), c.debugByDefault);
        EXPECT_TRUE(c.accessor().isWarningEnabled());
        EXPECT_TRUE(c.accessor().isCriticalEnabled());
    }
}

TEST_F(LoggingTest, FilterRulesSwitchOnDebugMessagesOfACategory)
{
    qCDebug(foxitpdf) << "hidden";
    qCDebug(ui) << "shown";
    QLoggingCategory::setFilterRules(QStringLiteral("foxitpdf.debug=true"));
    qCDebug(foxitpdf) << "now shown";
    ASSERT_EQ(gSyslogLines.size(), 2u);
    EXPECT_NE(gSyslogLines[0].second.find("/ ui.debug) shown"), std::string::npos);
    EXPECT_NE(gSyslogLines[1].second.find("/ foxitpdf.debug) now shown"), std::string::npos);
}

TEST_F(LoggingTest, LinesFollowTheMessagePatternAndTheirSyslogPriority)
{
    qCWarning(bt) << "warned";
    qCCritical(bt) << "critical";
    qCDebug(ui) << "debug";
    ASSERT_EQ(gSyslogLines.size(), 3u);
    EXPECT_EQ(gSyslogLines[0].first, LOG_WARNING);
    EXPECT_EQ(gSyslogLines[1].first, LOG_CRIT);
    EXPECT_EQ(gSyslogLines[2].first, LOG_DEBUG);
    const std::string &line = gSyslogLines[0].second;
    // "(<time> @ <thread id> / bt.warning) warned" and a line feed.
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.front(), '(');
    EXPECT_NE(line.find(" @ "), std::string::npos);
    EXPECT_NE(line.find(" / bt.warning) warned\n"), std::string::npos);
    EXPECT_EQ(line.back(), '\n');
}

TEST_F(LoggingTest, SyslogPriorityTable)
{
    EXPECT_EQ(syslogPriority(QtWarningMsg), 4);
    EXPECT_EQ(syslogPriority(QtCriticalMsg), 2);
    EXPECT_EQ(syslogPriority(QtFatalMsg), 3);
    EXPECT_EQ(syslogPriority(QtDebugMsg), 7);
    EXPECT_EQ(syslogPriority(QtInfoMsg), 7);
}

TEST_F(LoggingTest, UserTraceSegmentIsPrivateToItsOwner)
{
    shmid_ds info;
    ASSERT_EQ(shmctl(TezmonDebugHooks::userTraceSegmentId(), IPC_STAT, &info), 0);
    EXPECT_EQ(info.shm_perm.mode & 0777, 0600);
    EXPECT_EQ(info.shm_segsz, 2056u);
}

TEST_F(LoggingTest, UserTraceGoesToTheRingOnly)
{
    qCDebug(userTrace, "first");
    EXPECT_TRUE(gSyslogLines.empty());
    EXPECT_EQ(ring().start, 0);
    EXPECT_EQ(ring().count, 1);
    EXPECT_EQ(slot(0), "first");
}

TEST_F(LoggingTest, UserTraceEntriesAreCutTo15BytesAndPadded)
{
    qCDebug(userTrace, "%s", "twenty bytes message");
    qCDebug(userTrace, "%s", "");
    EXPECT_EQ(slot(0), "twenty bytes me");
    EXPECT_EQ(ring().entries[0][15], 0);
    for (unsigned char byte : ring().entries[1])
        EXPECT_EQ(byte, 0);
}

TEST_F(LoggingTest, FullRingOverwritesTheOldestEntry)
{
    for (int i = 0; i < 128; ++i)
        qCDebug(userTrace, "m%d", i);
    EXPECT_EQ(ring().count, 128);
    EXPECT_EQ(ring().start, 0);
    qCDebug(userTrace, "m128");
    EXPECT_EQ(slot(0), "m128");
    EXPECT_EQ(ring().start, 1);
    EXPECT_EQ(ring().count, 128);
    for (int i = 129; i < 128 + 127; ++i)
        qCDebug(userTrace, "m%d", i);
    EXPECT_EQ(ring().start, 127);
    qCDebug(userTrace, "wrap");
    EXPECT_EQ(slot(127), "wrap");
    EXPECT_EQ(ring().start, 0);
}

TEST_F(LoggingTest, UserTraceWithoutSegmentTakesTheOrdinaryPath)
{
    // A key whose segment exists with a smaller size cannot be got at our size.
    const int key = 0x7e57 + int(getpid());
    const int small = shmget(key, 16, IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_GE(small, 0);
    TezmonDebugHooks::setUserTraceKey(key);
    gSyslogLines.clear();
    SyslogMixin mixin;
    (void)mixin;
    shmctl(small, IPC_RMID, nullptr);
    ASSERT_FALSE(gSyslogLines.empty());
    EXPECT_EQ(gSyslogLines[0], std::make_pair(int(LOG_DEBUG), std::string("shmget error")));
    qCDebug(userTrace, "kept");
    ASSERT_EQ(gSyslogLines.size(), 2u);
    EXPECT_NE(gSyslogLines[1].second.find("usertrace.debug) kept"), std::string::npos);
}

TEST_F(LoggingTest, StandardOutputFlagSendsFormattedLinesToStdout)
{
    const ChildResult child = runInChild([] {
        TezmonDebugHooks::setStandardOutputFlag(true);
        qCWarning(ui) << "to stdout";
        qCDebug(userTrace, "ring only");
    });
    EXPECT_TRUE(child.exitedWith(0));
    EXPECT_NE(child.output.find(" / ui.warning) to stdout\n"), std::string::npos) << child.output;
    EXPECT_EQ(child.output.find("ring only"), std::string::npos);
    EXPECT_TRUE(gSyslogLines.empty());
}

} // namespace
