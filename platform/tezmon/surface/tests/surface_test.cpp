#include "tezmon/FoxitPixmapSurface.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUuid>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString uniqueKey()
{
    return QStringLiteral("t") + QUuid::createUuid().toString(QUuid::Id128);
}

struct App {
    App()
    {
        static int argc = 1;
        static char name[] = "surface-test";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};

TEST(FoxitPixmapSurface, CreatedSegmentIsPrivateAndAttachable)
{
    App app;
    const QString key = uniqueKey();
    FoxitPixmapSurface owner(key, QSize(30, 20), true);
    ASSERT_TRUE(owner.isValid());
    EXPECT_EQ(owner.bytesPerLine(), 120);
    EXPECT_EQ(owner.getImage().size(), QSize(30, 20));

    const QByteArray name = FoxitPixmapSurface::segmentName(key).toUtf8();
    const int fd = shm_open(name.constData(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    owner.data()[5] = 0x7f;
    FoxitPixmapSurface attached(key, QSize(30, 20), false);
    ASSERT_TRUE(attached.isValid());
    EXPECT_EQ(attached.data()[5], 0x7f);
    attached.clear();
    EXPECT_EQ(owner.data()[5], 0);
}

TEST(FoxitPixmapSurface, AttachRefusesOtherSizesAndMissingKeys)
{
    App app;
    const QString key = uniqueKey();
    FoxitPixmapSurface owner(key, QSize(30, 20), true);
    ASSERT_TRUE(owner.isValid());
    const QSize sizes[] = {{31, 20}, {30, 21}, {20, 30}, {29, 20}};
    for (const QSize &size : sizes)
        EXPECT_FALSE(FoxitPixmapSurface(key, size, false).isValid()) << size.width() << "x" << size.height();
    EXPECT_FALSE(FoxitPixmapSurface(uniqueKey(), QSize(30, 20), false).isValid());
}

TEST(FoxitPixmapSurface, SizesOutsideTheCapMakeNothing)
{
    App app;
    const QSize sizes[] = {{0, 10}, {10, 0}, {-1, 10}, {16385, 1}, {1, 16385}, {100000, 100000}};
    for (const QSize &size : sizes) {
        const QString key = uniqueKey();
        FoxitPixmapSurface surface(key, size, true);
        EXPECT_FALSE(surface.isValid());
        EXPECT_EQ(surface.data(), nullptr);
        EXPECT_FALSE(surface.lock());
        const int fd = shm_open(FoxitPixmapSurface::segmentName(key).toUtf8().constData(), O_RDONLY, 0);
        EXPECT_LT(fd, 0) << "no segment for " << size.width() << "x" << size.height();
        if (fd >= 0)
            close(fd);
    }
}

TEST(FoxitPixmapSurface, RecreatingAKeyLeavesOldHoldersTheirSegment)
{
    App app;
    const QString key = uniqueKey();
    auto first = std::make_unique<FoxitPixmapSurface>(key, QSize(4, 4), true);
    FoxitPixmapSurface oldHolder(key, QSize(4, 4), false);
    ASSERT_TRUE(oldHolder.isValid());
    oldHolder.data()[0] = 1;

    FoxitPixmapSurface second(key, QSize(8, 2), true);
    ASSERT_TRUE(second.isValid());
    second.data()[0] = 2;
    EXPECT_EQ(oldHolder.data()[0], 1);
    // Destroying the first creator must not remove the newer segment's name.
    first.reset();
    FoxitPixmapSurface newHolder(key, QSize(8, 2), false);
    ASSERT_TRUE(newHolder.isValid());
    EXPECT_EQ(newHolder.data()[0], 2);
}

TEST(FoxitPixmapSurface, LockHoldsAcrossProcessesAndSurvivesADeadHolder)
{
    App app;
    const QString key = uniqueKey();
    FoxitPixmapSurface owner(key, QSize(4, 4), true);
    ASSERT_TRUE(owner.isValid());

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        FoxitPixmapSurface other(key, QSize(4, 4), false);
        const char ok = other.lock() ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        sleep(3);
        _exit(0); // dies holding the lock
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, '1');
    EXPECT_FALSE(owner.lock()) << "the child holds the lock";
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(owner.lock()) << "a dead holder's lock is taken over";
    owner.unlock();
    EXPECT_TRUE(owner.lock());
    owner.unlock();
    close(ready[0]);
    close(ready[1]);
}

} // namespace
