// plugin-host as a program: loading checks, listing, and screenshots under the offscreen platform.
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct HostRun
{
    int status = -1;
    QString out;
    QString err;
};

HostRun runHost(const QStringList &arguments, const QString &root)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QVR_DEVICE_ROOT", root);
    process.setProcessEnvironment(env);
    process.start(PLUGIN_HOST_PATH, arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

TEST(PluginHost, RefusesWhatIsNoPlugInOfTheApplication)
{
    QTemporaryDir root;
    const HostRun missing = runHost({"--plugin", root.path() + "/nothing.so", "--list"}, root.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("is not a Qt plug-in")) << missing.err.toStdString();
    const HostRun library = runHost({"--plugin", TEZMON_LIBRARY_PATH, "--list"}, root.path());
    EXPECT_EQ(library.status, 1);
    const HostRun noPlugin = runHost({"--list"}, root.path());
    EXPECT_EQ(noPlugin.status, 2);
}

#ifdef SOLITAIRE_PLUGIN_PATH
TEST(PluginHost, ListsAndShowsTheDealtCardGame)
{
    QTemporaryDir root;
    const HostRun list = runHost({"--plugin", SOLITAIRE_PLUGIN_PATH, "--list"}, root.path());
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "mime application/x-games-Solitaire\n");

    const QString png = root.path() + "/s.png";
    const HostRun shot = runHost({"--plugin", SOLITAIRE_PLUGIN_PATH, "--choose", "Klondike", "--screenshot", png,
                              "--wait", "1200", "--size", "600x800"},
                             root.path());
    ASSERT_EQ(shot.status, 0) << shot.err.toStdString();
    EXPECT_TRUE(shot.out.contains("doneLoading"));
    EXPECT_TRUE(shot.err.contains("view has no slot renderVolume(Volume)"));
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(600, 800));
    // Card faces, backs and outlines: many colours, not an empty page.
    EXPECT_GT(distinctColours(image), 10);
}
#endif

#ifdef SCRIBBLE_PLUGIN_PATH
TEST(PluginHost, ShowsTheSketchPad)
{
    QTemporaryDir root;
    const QString png = root.path() + "/p.png";
    const HostRun shot = runHost({"--plugin", SCRIBBLE_PLUGIN_PATH, "--screenshot", png, "--wait", "200"},
                             root.path());
    ASSERT_EQ(shot.status, 0) << shot.err.toStdString();
    EXPECT_TRUE(shot.out.contains("doneLoading"));
    EXPECT_TRUE(shot.out.contains("hideFooter"));
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // A white page above a footer with button labels.
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 3)), QColor(Qt::white));
    const QImage footer = image.copy(0, image.height() - 60, image.width(), 60);
    EXPECT_GT(distinctColours(footer), 2);
}
#endif

#ifdef COMICS_PLUGIN_PATH
TEST(PluginHost, OpensABookThroughThePlugInsParser)
{
    QTemporaryDir root;
    QImage page(300, 400, QImage::Format_RGB32);
    page.fill(QColor(0, 128, 255));
    const QString book = root.path() + "/page.png";
    ASSERT_TRUE(page.save(book));
    const QString png = root.path() + "/c.png";
    const HostRun shot = runHost({"--plugin", COMICS_PLUGIN_PATH, "--file", book, "--screenshot", png, "--wait", "300",
                                  "--size", "600x800"},
                                 root.path());
    ASSERT_EQ(shot.status, 0) << shot.err.toStdString();
    EXPECT_TRUE(shot.out.contains("setHeaderText page"));
    EXPECT_TRUE(shot.out.contains("footerEvent  1/1"));
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 2)), QColor(0, 128, 255));
}
#endif

} // namespace
