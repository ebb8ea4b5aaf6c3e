// The plug-in's entry as the reading application loads it.
#include <QJsonObject>
#include <QPluginLoader>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "PdfViewTesting.h"
#include "TezmonTesting.h"
#include "tezmon/BookSearchDelegate.h"
#include "tezmon/ParserInterface.h"
#include "tezmon/PluginState.h"
#include "tezmon/PreviewInterface.h"

namespace {

TEST(PdfViewPlugin, IdentityInterfacesAndContentTypes)
{
    QPluginLoader loader(QStringLiteral(PDFVIEW_PLUGIN_PATH));
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value("IID").toString(), "com.pelu.tezmon.Foxit");
    EXPECT_EQ(meta.value("className").toString(), "FoxitPdfPlugin");
    ASSERT_TRUE(meta.value("MetaData").isObject());
    EXPECT_TRUE(meta.value("MetaData").toObject().isEmpty());

    QObject *instance = loader.instance();
    ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
    EXPECT_EQ(loader.instance(), instance);
    auto *plugin = qobject_cast<PluginInterface *>(instance);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(instance->qt_metacast("FoxitPdfPlugin"), static_cast<void *>(instance));
    EXPECT_EQ(instance->qt_metacast("PluginInterface"), static_cast<void *>(plugin));
    EXPECT_EQ(instance->qt_metacast("com.pelu.tezmon.PluginInterface5"), static_cast<void *>(plugin));
    for (const char *other : {"com.pelu.tezmon.PluginInterface4", "ParserInterface", "com.pelu.tezmon.Foxit"})
        EXPECT_EQ(instance->qt_metacast(other), nullptr) << other;
    EXPECT_EQ(instance->qt_metacast(nullptr), nullptr);
    EXPECT_EQ(instance->metaObject()->methodCount(), QObject::staticMetaObject.methodCount());

    EXPECT_EQ(plugin->mimeTypes(), (QSet<QByteArray>{"application/pdf", "application/x-pdf"}));
    EXPECT_EQ(plugin->fileExtensions(), QStringList{"*.pdf"});
    EXPECT_EQ(plugin->getPluginName(), "FoxitPdfReader");
    EXPECT_EQ(plugin->exporter(), nullptr);
    EXPECT_EQ(plugin->notePad(), nullptr);
}

TEST(PdfViewPlugin, FactoriesMakeNewObjectsWithoutParent)
{
    PluginInterface *plugin = pdfviewtest::plugin();
    ASSERT_NE(plugin, nullptr);
    pdfhosttest::PdfHostBus::instance();

    std::unique_ptr<ParserInterface> parserA(plugin->parser()), parserB(plugin->parser());
    ASSERT_NE(parserA, nullptr);
    EXPECT_NE(parserA.get(), parserB.get());
    EXPECT_EQ(parserA->parent(), nullptr);
    EXPECT_STREQ(parserA->metaObject()->className(), "FoxitParser");

    std::unique_ptr<QObject> searchA(plugin->searcher()), searchB(plugin->searcher());
    ASSERT_NE(qobject_cast<BookSearchDelegate *>(searchA.get()), nullptr);
    EXPECT_NE(searchA.get(), searchB.get());
    EXPECT_EQ(searchA->parent(), nullptr);

    std::unique_ptr<QObject> previewA(plugin->previewer()), previewB(plugin->previewer());
    ASSERT_NE(qobject_cast<PreviewInterface *>(previewA.get()), nullptr);
    EXPECT_NE(previewA.get(), previewB.get());
    EXPECT_EQ(previewA->parent(), nullptr);

    PluginState state;
    QWidget window;
    QWidget parent(&window);
    QWidget *view = plugin->reader(&state, &parent);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), &parent);
    EXPECT_STREQ(view->metaObject()->className(), "FoxitReader");
    EXPECT_TRUE(state.readerConstructed);

    // A search delegate's last word is a cancel to the search service: let it arrive.
    searchA.reset();
    searchB.reset();
    tezmon::testing::spin(300);
    EXPECT_TRUE(pdfhosttest::waitFor([] { return pdfhosttest::PdfHostBus::instance().ownerPid("search") == 0; }));
}

TEST(PdfViewPlugin, ANewInstanceAfterTheOldOneIsDeleted)
{
    QPluginLoader loader(QStringLiteral(PDFVIEW_PLUGIN_PATH));
    QObject *first = loader.instance();
    ASSERT_NE(first, nullptr);
    QPointer<QObject> guard(first);
    delete first;
    EXPECT_TRUE(guard.isNull());
    QObject *second = loader.instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(loader.instance(), second);
    EXPECT_NE(qobject_cast<PluginInterface *>(second), nullptr);
}

} // namespace
