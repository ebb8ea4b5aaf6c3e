// The solitaire plug-in loaded the way the reading application loads it.
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "TezmonTesting.h"
#include "tezmon/PluginInterface.h"

namespace {

TEST(SolitairePlugin, LoadsWithItsIdentityAndOneInstance)
{
    QPluginLoader loader(QStringLiteral(SOLITAIRE_PLUGIN_PATH));
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value("IID").toString(), "com.pelu.tezmon.Solitaire");
    EXPECT_EQ(meta.value("className").toString(), "SolitairePlugin");
    ASSERT_TRUE(meta.value("MetaData").isObject());
    EXPECT_TRUE(meta.value("MetaData").toObject().isEmpty());

    QObject *instance = loader.instance();
    ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
    EXPECT_EQ(loader.instance(), instance);

    auto *plugin = qobject_cast<PluginInterface *>(instance);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(instance->qt_metacast("SolitairePlugin"), static_cast<void *>(instance));
    EXPECT_EQ(instance->qt_metacast("PluginInterface"), static_cast<void *>(plugin));
    EXPECT_EQ(instance->qt_metacast("com.pelu.tezmon.PluginInterface5"), static_cast<void *>(plugin));
    EXPECT_EQ(instance->metaObject()->methodCount(), QObject::staticMetaObject.methodCount());

    EXPECT_EQ(plugin->mimeTypes(), QSet<QByteArray>{"application/x-games-Solitaire"});
    EXPECT_TRUE(plugin->fileExtensions().isEmpty());
    EXPECT_EQ(plugin->parser(), nullptr);
    EXPECT_EQ(plugin->exporter(), nullptr);
    EXPECT_TRUE(plugin->getPluginName().isEmpty());
}

TEST(SolitairePlugin, ReaderIsFramedByTheApplicationAndReadyAfterASecond)
{
    QPluginLoader loader(QStringLiteral(SOLITAIRE_PLUGIN_PATH));
    auto *plugin = qobject_cast<PluginInterface *>(loader.instance());
    ASSERT_NE(plugin, nullptr);
    std::unique_ptr<QWidget> view(plugin->reader(nullptr, nullptr));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parent(), nullptr);
    EXPECT_TRUE(view->property("showIndicators").toBool());
    EXPECT_TRUE(view->property("showTitle").toBool());
    EXPECT_EQ(view->windowTitle(), "Solitaire");
    EXPECT_GE(view->metaObject()->indexOfSlot("hint()"), 0);

    QSignalSpy ready(view.get(), SIGNAL(doneLoading()));
    QElapsedTimer clock;
    view->show();
    clock.start();
    ASSERT_TRUE(tezmon::testing::waitFor([&] { return ready.count() > 0; }, 5000));
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_EQ(ready.count(), 1);
    tezmon::testing::closeAllDialogs();
}

} // namespace
