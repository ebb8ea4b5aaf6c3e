// The sketch pad: names, saving, reset, reopening, and independent views.
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "TezmonTesting.h"
#include "tezmon/ConfirmationDialog.h"
#include "tezmon/DeviceAttributes.h"
#include "tezmon/N3ButtonLabel.h"
#include "tezmon/N3FSSyncManager.h"
#include "tezmon/ParserInterface.h"
#include "tezmon/PluginInterface.h"
#include "tezmon/PluginState.h"
#include "tezmon/SketchNote.h"

using tezmon::testing::closeAllDialogs;
using tezmon::testing::dialogTitled;
using tezmon::testing::openDialogs;

namespace {

QStringList g_warnings;
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && QByteArray(context.category) == "ui")
        g_warnings.append(QString::fromLatin1(context.category) + ": " + message);
}

class ScribbleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drawings = tezmon::testing::deviceRoot() + "/mnt/onboard/drawings";
        QDir(drawings).removeRecursively();
        QDir().mkpath(drawings);
        N3FSSyncManager::sharedInstance()->clearRequests();
        g_warnings.clear();
        plugin = qobject_cast<PluginInterface *>(loader.instance());
        ASSERT_NE(plugin, nullptr) << loader.errorString().toStdString();
    }
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        views.clear();
        closeAllDialogs();
    }

    struct View
    {
        std::unique_ptr<QWidget> container;
        QWidget *canvas = nullptr;
        SketchNote *note = nullptr;
        std::unique_ptr<QSignalSpy> header;
        N3ButtonLabel *button(const QString &text) const
        {
            for (auto *label : container->findChildren<N3ButtonLabel *>())
                if (label->text() == text)
                    return label;
            return nullptr;
        }
    };

    View &open(PluginState *state = nullptr)
    {
        auto view = std::make_unique<View>();
        view->container.reset(plugin->reader(state, nullptr));
        for (QWidget *child : view->container->findChildren<QWidget *>())
            if (QByteArray(child->metaObject()->className()) == "Scribble")
                view->canvas = child;
        view->note = view->container->findChild<SketchNote *>();
        view->header = std::make_unique<QSignalSpy>(view->canvas, SIGNAL(setHeaderText(QString)));
        view->container->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view->container.get()));
        views.push_back(std::move(view));
        return *views.back();
    }

    void tapButton(View &view, const QString &text)
    {
        N3ButtonLabel *button = view.button(text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void touch(const QString &name)
    {
        QFile file(drawings + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>");
    }

    QString lastHeader(const View &view) const
    {
        return view.header->isEmpty() ? QStringLiteral("<none>") : view.header->last().at(0).toString();
    }

    QPluginLoader loader{QStringLiteral(SCRIBBLE_PLUGIN_PATH)};
    PluginInterface *plugin = nullptr;
    QString drawings;
    std::vector<std::unique_ptr<View>> views;
};

TEST_F(ScribbleTest, PluginIdentityAndSilentParser)
{
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value("IID").toString(), "com.pelu.tezmon.Scribble");
    EXPECT_EQ(meta.value("className").toString(), "ScribblePlugin");
    EXPECT_TRUE(meta.value("MetaData").isObject() && meta.value("MetaData").toObject().isEmpty());
    QObject *instance = loader.instance();
    EXPECT_EQ(instance->qt_metacast("ScribblePlugin"), static_cast<void *>(instance));
    EXPECT_EQ(instance->qt_metacast("com.pelu.tezmon.PluginInterface5"), static_cast<void *>(plugin));
    EXPECT_EQ(plugin->mimeTypes(), QSet<QByteArray>{"application/x-games-Scribble"});
    EXPECT_TRUE(plugin->fileExtensions().isEmpty());
    EXPECT_TRUE(plugin->getPluginName().isEmpty());

    std::unique_ptr<ParserInterface> parser(plugin->parser());
    ASSERT_NE(parser, nullptr);
    QSignalSpy volumes(parser.get(), SIGNAL(volumeParsed(Volume &, QMap<QString, QVariant>)));
    parser->parse(drawings + "/sketch1.svg");
    parser->parseCoverImage(Volume());
    EXPECT_FALSE(parser->prefers(drawings + "/sketch1.svg"));
    EXPECT_EQ(volumes.count(), 0);
}

TEST_F(ScribbleTest, ViewIsFramedAndAnnouncesItself)
{
    PluginState state;
    View &view = open(&state);
    EXPECT_FALSE(state.applicationRefresh());
    EXPECT_EQ(view.container->windowTitle(), "Sketch Pad");
    ASSERT_NE(view.canvas, nullptr);
    ASSERT_NE(view.note, nullptr);
    EXPECT_EQ(view.note->backingWidget(), view.canvas);
    QWidget *footer = view.container->findChild<QWidget *>("ScribbleFooter");
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->property("styleSheetFile").toString(), ":/qss/ScribbleFooter.qss");
    EXPECT_TRUE(footer->property("footerFixedHeight").toBool());
    EXPECT_TRUE(QFile::exists(":/qss/ScribbleFooter.qss"));
    EXPECT_EQ(view.canvas->height() + footer->height(), view.container->height());
    // A new drawing has no name yet.
    EXPECT_EQ(lastHeader(view), "");
}

TEST_F(ScribbleTest, FirstSaveTakesTheFirstFreeName)
{
    struct Case
    {
        QStringList present;
        QString expected;
    };
    const Case cases[] = {{{"sketch1.svg", "sketch2.svg"}, "sketch3.svg"}, {{"sketch2.svg"}, "sketch1.svg"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        QDir(drawings).removeRecursively();
        QDir().mkpath(drawings);
        for (const QString &name : c.present)
            touch(name);
        N3FSSyncManager::sharedInstance()->clearRequests();
        View &view = open();
        tezmon::testing::penStroke(view.note, {{20, 20}, {60, 40}, {100, 90}});
        ASSERT_EQ(view.note->strokeCount(), 1);
        tapButton(view, "Save");

        const QString saved = drawings + "/" + c.expected;
        QSvgRenderer renderer(saved);
        EXPECT_TRUE(renderer.isValid());
        EXPECT_EQ(lastHeader(view), c.expected);
        EXPECT_EQ(N3FSSyncManager::sharedInstance()->requests(), QList<QStringList>{{"/mnt/onboard/"}});
        ConfirmationDialog *saved_dialog = dialogTitled("Image saved");
        ASSERT_NE(saved_dialog, nullptr);
        EXPECT_EQ(saved_dialog->text(), c.expected);
        closeAllDialogs();
    }
}

TEST_F(ScribbleTest, SavingAfterAResetAsksAndOverwritesTheSameFile)
{
    View &view = open();
    tezmon::testing::penStroke(view.note, {{20, 20}, {200, 200}});
    tapButton(view, "Save");
    const QString path = drawings + "/sketch1.svg";
    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray drawn = first.readAll();
    first.close();
    EXPECT_TRUE(drawn.contains("<path"));
    closeAllDialogs();

    tapButton(view, "Clear");
    ConfirmationDialog *reset = dialogTitled("Reset image");
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->text(), "Would you like to start a new drawing?");
    reset->accept();
    EXPECT_EQ(view.note->strokeCount(), 0);

    tapButton(view, "Save");
    ConfirmationDialog *confirm = dialogTitled("Save image");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), "Are you sure you want to save\nsketch1.svg?");
    confirm->accept();
    QFile second(path);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    const QByteArray empty = second.readAll();
    EXPECT_FALSE(empty.contains("<path"));
    EXPECT_TRUE(QSvgRenderer(empty).isValid());
    EXPECT_FALSE(QFile::exists(drawings + "/sketch2.svg"));
    EXPECT_EQ(lastHeader(view), "sketch1.svg");
}

TEST_F(ScribbleTest, AFailedSaveWarnsAndKeepsTheOldFile)
{
    View &view = open();
    // A folder where the sketch should be: nothing can be written there.
    const QString blocked = drawings + "/blocked.svg";
    QDir().mkpath(blocked);
    Volume volume;
    volume.setId("file://" + blocked);
    QMetaObject::invokeMethod(view.container.get(), "renderVolume", Q_ARG(Volume, volume));
    tezmon::testing::spin(20);
    tezmon::testing::penStroke(view.note, {{20, 20}, {200, 200}});
    view.header->clear();
    qInstallMessageHandler(captureLog);
    tapButton(view, "Save");
    ASSERT_NE(dialogTitled("Save image"), nullptr);
    dialogTitled("Save image")->accept();
    qInstallMessageHandler(nullptr);
    ASSERT_EQ(g_warnings.size(), 1);
    EXPECT_TRUE(g_warnings.first().startsWith("ui: void Scribble::saveImageConfirmed() failed to open output file"))
        << g_warnings.first().toStdString();
    EXPECT_EQ(dialogTitled("Image saved"), nullptr);
    EXPECT_TRUE(view.header->isEmpty());
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

TEST_F(ScribbleTest, ASavedSketchReopensThroughRenderVolume)
{
    View &first = open();
    tezmon::testing::penStroke(first.note, {{30, 30}, {300, 300}});
    tapButton(first, "Save");
    closeAllDialogs();

    View &second = open();
    Volume volume;
    volume.setId("file://" + drawings + "/sketch1.svg");
    ASSERT_TRUE(QMetaObject::invokeMethod(second.container.get(), "renderVolume", Q_ARG(Volume, volume)));
    ASSERT_TRUE(tezmon::testing::waitFor([&] { return second.note->hasLoadedDrawing(); }));
    second.container->hide();
    second.container->show();
    EXPECT_EQ(lastHeader(second), "sketch1.svg");
    // The reopened drawing is still there when it is saved again.
    EXPECT_TRUE(second.note->toSvg(QRect()).contains("<path"));
}

TEST_F(ScribbleTest, TwoViewsAreIndependent)
{
    View &a = open();
    View &b = open();
    EXPECT_NE(a.note, b.note);
    EXPECT_NE(a.button("Save"), b.button("Save"));
    tezmon::testing::penStroke(a.note, {{10, 10}, {50, 50}});
    EXPECT_EQ(a.note->strokeCount(), 1);
    EXPECT_EQ(b.note->strokeCount(), 0);
    tapButton(b, "Undo");
    EXPECT_EQ(a.note->strokeCount(), 1);
    tapButton(a, "Undo");
    EXPECT_EQ(a.note->strokeCount(), 0);
    tapButton(a, "Redo");
    EXPECT_EQ(a.note->strokeCount(), 1);
}

TEST_F(ScribbleTest, OnlyErasingTriggersTheFullRepaint)
{
    View &view = open();
    tezmon::testing::penStroke(view.note, {{10, 10}, {80, 80}});
    EXPECT_TRUE(tezmon::deviceAttributeLog(view.canvas).isEmpty());
    QTest::mousePress(view.note, Qt::RightButton, {}, {40, 40});
    QTest::mouseRelease(view.note, Qt::RightButton, {}, {40, 40});
    EXPECT_EQ(view.note->strokeCount(), 0);
    EXPECT_EQ(tezmon::deviceAttributeLog(view.canvas),
              QStringList({"134=1", "128=1", "150=1", "150=0", "128=0", "134=0"}));
    tapButton(view, "Undo");
    EXPECT_EQ(view.note->strokeCount(), 1);
}

} // namespace
