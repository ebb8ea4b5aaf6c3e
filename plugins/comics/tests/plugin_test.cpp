// The comics plug-in as the reading application loads it.
#include <QImageReader>
#include <QJsonObject>
#include <QPluginLoader>

#include <gtest/gtest.h>

#include <memory>

#include "TezmonTesting.h"
#include "tezmon/ParserInterface.h"
#include "tezmon/PluginInterface.h"

namespace {

TEST(ComicsPlugin, IdentityTypesAndExtensions)
{
    QPluginLoader loader(QStringLiteral(COMICS_PLUGIN_PATH));
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value("IID").toString(), "com.pelu.tezmon.Comics");
    EXPECT_EQ(meta.value("className").toString(), "ComicsReaderPlugin");
    EXPECT_FALSE(meta.value("debug").toBool());
    EXPECT_TRUE(meta.value("MetaData").isObject() && meta.value("MetaData").toObject().isEmpty());
    QObject *instance = loader.instance();
    ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
    EXPECT_EQ(loader.instance(), instance);
    auto *plugin = qobject_cast<PluginInterface *>(instance);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(instance->qt_metacast("ComicsReaderPlugin"), static_cast<void *>(instance));
    EXPECT_EQ(instance->qt_metacast("PluginInterface"), static_cast<void *>(plugin));
    EXPECT_EQ(instance->qt_metacast("com.pelu.tezmon.PluginInterface5"), static_cast<void *>(plugin));

    QStringList extensions = {"*.cbz", "*.cbr", "*.xps", "*.oxps", "*.doc"};
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        extensions.append("*." + QString::fromLatin1(format));
    EXPECT_EQ(plugin->fileExtensions(), extensions);

    const QSet<QByteArray> types = plugin->mimeTypes();
    for (const char *fixed : {"application/x-cbz", "application/x-cbr", "application/vnd.ms-xpsdocument",
                              "application/msword", "image/png", "image/jpeg"})
        EXPECT_TRUE(types.contains(fixed)) << fixed;
    for (const QByteArray &type : QImageReader::supportedMimeTypes())
        EXPECT_TRUE(types.contains(type)) << type.constData();

    std::unique_ptr<ParserInterface> parser(plugin->parser());
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->parent(), nullptr);
    EXPECT_FALSE(parser->prefers("/books/a.cbz"));
}

} // namespace
