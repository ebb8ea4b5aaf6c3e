#include "SafeSave.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeTo(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST(SafeSave, ReplacesTheDocumentThroughANewFileBesideIt)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath("a.pdf");
    ASSERT_TRUE(writeTo(doc, "old"));
    ::chmod(QFile::encodeName(doc).constData(), 0640);
    const ino_t before = inodeOf(doc);
    QString used;
    EXPECT_EQ(saveThroughTemporaryFile(doc, [](const QString &tmp) { return writeTo(tmp, "new"); }, &used),
              SafeSaveResult::Saved);
    EXPECT_EQ(readAll(doc), "new");
    EXPECT_NE(inodeOf(doc), before);
    EXPECT_EQ(QFileInfo(used).absolutePath(), QFileInfo(doc).absolutePath());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.pdf"});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(doc).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(SafeSave, FailuresLeaveTheDocumentAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath("a.pdf");
    ASSERT_TRUE(writeTo(doc, "old"));
    const struct {
        const char *name;
        std::function<bool(const QString &)> write;
    } writers[] = {
        {"writer fails", [](const QString &tmp) { return writeTo(tmp, "half") && false; }},
        {"writer throws", [](const QString &) -> bool { throw std::runtime_error("boom"); }},
        {"writer removes its file", [](const QString &tmp) { return QFile::remove(tmp); }},
    };
    for (const auto &w : writers) {
        EXPECT_EQ(saveThroughTemporaryFile(doc, w.write), SafeSaveResult::WriteFailed) << w.name;
        EXPECT_EQ(readAll(doc), "old") << w.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.pdf"}) << w.name;
    }
}

TEST(SafeSave, ARenameThatCannotLandRemovesTheTemporaryFile)
{
    // A non-empty folder where the document should be: the rename fails, even for root.
    QTemporaryDir dir;
    const QString doc = dir.filePath("b.pdf");
    ASSERT_TRUE(QDir().mkpath(doc));
    ASSERT_TRUE(writeTo(doc + "/keep", "kept"));
    EXPECT_EQ(saveThroughTemporaryFile(doc, [](const QString &tmp) { return writeTo(tmp, "new"); }),
              SafeSaveResult::RenameFailed);
    EXPECT_EQ(readAll(doc + "/keep"), "kept");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"b.pdf"});

    EXPECT_EQ(saveThroughTemporaryFile(dir.filePath("missing/c.pdf"), [](const QString &) { return true; }),
              SafeSaveResult::TemporaryFileFailed);
}

} // namespace
