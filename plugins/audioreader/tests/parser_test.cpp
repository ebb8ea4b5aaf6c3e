// The audio-book archive, parser and plug-in shell on .mp3z files written by the test.
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <zip.h>

#include <gtest/gtest.h>

#include <memory>

#include "TezmonTesting.h"
#include "mp3archive.h"
#include "mp3readerparser.h"
#include "tezmon/PluginInterface.h"

namespace {

using Entries = QList<QPair<QString, QByteArray>>;

void writeZip(const QString &path, const Entries &entries)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto &entry : entries) {
        const QByteArray name = entry.first.toUtf8();
        if (name.endsWith('/')) {
            zip_dir_add(z, name.left(name.size() - 1).constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The entries outlive zip_close, which is when libzip reads them.
        zip_source_t *source =
            zip_source_buffer(z, entry.second.constData(), static_cast<zip_uint64_t>(entry.second.size()), 0);
        zip_file_add(z, name.constData(), source, ZIP_FL_ENC_UTF_8);
    }
    ASSERT_EQ(zip_close(z), 0);
}

struct Parsed
{
    QList<Shortcover> tracks;
    QList<Volume> volumes;
};

Parsed parse(const QString &path)
{
    MP3ReaderParser parser;
    Parsed parsed;
    QObject::connect(&parser, &ParserInterface::shortcoverParsed, [&](Shortcover &track) {
        EXPECT_TRUE(parsed.volumes.isEmpty());
        parsed.tracks.append(track);
    });
    QObject::connect(&parser, &ParserInterface::volumeParsed,
                     [&](Volume &volume, const QMap<QString, QVariant> &extra) {
                         EXPECT_TRUE(extra.isEmpty());
                         parsed.volumes.append(volume);
                     });
    parser.parse(path);
    return parsed;
}

QStringList trackNames(const Parsed &parsed, const QString &path)
{
    QStringList names;
    for (const Shortcover &track : parsed.tracks)
        names.append(track.getId().mid(path.size() + 1));
    return names;
}

class AudioBookTest : public ::testing::Test
{
protected:
    QString file(const QString &name) const { return dir.path() + "/" + name; }
    QTemporaryDir dir;
};

TEST_F(AudioBookTest, TracksInPlainStringOrder)
{
    struct Case
    {
        const char *label;
        Entries entries;
        QStringList tracks;
    };
    const Case cases[] = {
        {"case counts", {{"b.mp3", "b"}, {"A.mp3", "A"}, {"a.mp3", "a"}}, {"A.mp3", "a.mp3", "b.mp3"}},
        {"not by number", {{"Track2.mp3", "2"}, {"Track10.mp3", "10"}}, {"Track10.mp3", "Track2.mp3"}},
        {"folders are tracks too", {{"disc1/01.mp3", "1"}, {"disc1/", ""}}, {"disc1/", "disc1/01.mp3"}},
        {"unsafe names are no tracks", {{"zz/x.mp3", "x"}, {"ok.mp3", "o"}}, {"ok.mp3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = file("Book.mp3z");
        writeZip(path, c.entries);
        if (QString(c.label).startsWith("unsafe")) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            bytes.replace("zz/x.mp3", "../x.mp3");
            f.seek(0);
            f.write(bytes);
        }
        const Parsed parsed = parse(path);
        ASSERT_EQ(parsed.volumes.size(), 1);
        EXPECT_EQ(trackNames(parsed, path), c.tracks);
        for (int i = 0; i < parsed.tracks.size(); ++i) {
            EXPECT_EQ(parsed.tracks.at(i).getVolumeIndex(), i);
            EXPECT_EQ(parsed.tracks.at(i).getTitle(), QString("Page %1").arg(i + 1));
        }
    }
}

TEST_F(AudioBookTest, EveryFieldOfAFileUrlBook)
{
    const QString local = file("Tales.mp3z");
    writeZip(local, {{"01.mp3", "one"}, {"02.mp3", "two"}});
    const QString url = "file://" + local;
    const Parsed parsed = parse(url);
    ASSERT_EQ(parsed.volumes.size(), 1);
    const Volume &volume = parsed.volumes.first();
    EXPECT_EQ(volume.getId(), url);
    EXPECT_EQ(volume.getPageCount(), 2);
    EXPECT_EQ(volume.getContentType(), ContentTypeBook);
    EXPECT_EQ(volume.getAttribute(ATTRIBUTE_TITLE).toString(), "Tales");
    EXPECT_TRUE(volume.getAttribute(ATTRIBUTE_DESCRIPTION).isValid());
    EXPECT_EQ(volume.getAttribute(ATTRIBUTE_DESCRIPTION).toString(), "");
    EXPECT_TRUE(volume.getAttribute(ATTRIBUTE_ATTRIBUTION).isValid());
    EXPECT_EQ(volume.getAttribute(ATTRIBUTE_ATTRIBUTION).toString(), "");
    EXPECT_EQ(volume.getAttribute(ATTRIBUTE_MIME_TYPE).toString(), "application/x-pelu-mp3z");
    EXPECT_EQ(volume.getAttribute(ATTRIBUTE_DATE).toDateTime(), QFileInfo(local).lastModified());
    EXPECT_EQ(volume.getUserID(), "mp3z_user");
    EXPECT_TRUE(volume.getImageId().isEmpty());
    ASSERT_EQ(parsed.tracks.size(), 2);
    const Shortcover &second = parsed.tracks.at(1);
    EXPECT_EQ(second.getId(), url + "/02.mp3");
    EXPECT_EQ(second.getContentType(), ContentTypeChapter);
    EXPECT_EQ(second.getBookId(), url);
    EXPECT_EQ(second.getAttribute(ATTRIBUTE_MIME_TYPE).toString(), "application/x-pelu-mp3z");
    EXPECT_EQ(second.getUserID(), "mp3z_user");
}

TEST_F(AudioBookTest, BooksWithoutTracksEmitNothing)
{

    {
        QFile f(file("text.mp3z"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a zip");
    }
    writeZip(file("empty.mp3z"), {});
    for (const QString &path : {file("missing.mp3z"), file("text.mp3z"), file("empty.mp3z")}) {
        SCOPED_TRACE(path.toStdString());
        const Parsed parsed = parse(path);
        EXPECT_TRUE(parsed.tracks.isEmpty());
        EXPECT_TRUE(parsed.volumes.isEmpty());
    }
    MP3ReaderParser parser;
    QSignalSpy images(&parser, &ParserInterface::imageParsed);
    parser.parseCoverImage(Volume());
    EXPECT_EQ(images.count(), 0);
    EXPECT_FALSE(parser.prefers(file("x.mp3z")));
}

TEST_F(AudioBookTest, ArchiveDataByExactName)
{
    const QString path = file("b.mp3z");
    writeZip(path, {{"Kapitel Größe.mp3", "bytes"}, {"empty.mp3", ""}, {"big.mp3", QByteArray(4096, 'x')}});
    MP3Archive archive("file://" + path);
    EXPECT_TRUE(archive.files().contains("Kapitel Größe.mp3"));
    EXPECT_EQ(archive.data("Kapitel Größe.mp3"), "bytes");
    EXPECT_TRUE(archive.data("missing.mp3").isNull());
    EXPECT_TRUE(archive.data("kapitel größe.mp3").isNull());
    const QByteArray empty = archive.data("empty.mp3");
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    // Entries above the cap are refused, not allocated.
    const qint64 cap = MP3Archive::maxTrackBytes();
    MP3Archive::maxTrackBytes() = 1024;
    EXPECT_TRUE(archive.data("big.mp3").isNull());
    MP3Archive::maxTrackBytes() = cap;
    EXPECT_EQ(archive.data("big.mp3").size(), 4096);

    MP3Archive closed(file("missing.mp3z"));
    EXPECT_TRUE(closed.files().isEmpty());
    EXPECT_TRUE(closed.data("x").isNull());
}

TEST(AudioBookPlugin, Identity)
{
    QPluginLoader loader(QStringLiteral(AUDIOREADER_PLUGIN_PATH));
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value("IID").toString(), "com.pelu.tezmon.MP3");
    EXPECT_EQ(meta.value("className").toString(), "MP3ReaderPlugin");
    EXPECT_TRUE(meta.value("MetaData").isObject() && meta.value("MetaData").toObject().isEmpty());
    QObject *instance = loader.instance();
    ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
    EXPECT_EQ(loader.instance(), instance);
    auto *plugin = qobject_cast<PluginInterface *>(instance);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(instance->qt_metacast("MP3ReaderPlugin"), static_cast<void *>(instance));
    EXPECT_EQ(instance->qt_metacast("PluginInterface"), static_cast<void *>(plugin));
    EXPECT_EQ(plugin->mimeTypes(), QSet<QByteArray>{"application/x-pelu-mp3z"});
    EXPECT_EQ(plugin->fileExtensions(), QStringList{"*.mp3z"});
    std::unique_ptr<ParserInterface> parser(plugin->parser());
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->parent(), nullptr);
}

} // namespace
