// plugin-host: load a plug-in of the reading application, list what it opens, show it, and
// optionally write a screenshot of it.
#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <string_view>
#include <vector>

#include "PluginHost.h"
#include "tezmon/DevicePaths.h"

namespace {

QSize parseSize(const QString &text, bool *ok)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool okW = false;
    bool okH = false;
    const int w = parts.size() == 2 ? parts.at(0).toInt(&okW) : 0;
    const int h = parts.size() == 2 ? parts.at(1).toInt(&okH) : 0;
    *ok = okW && okH && w > 0 && h > 0 && w <= 16384 && h <= 16384;
    return QSize(w, h);
}

} // namespace

int main(int argc, char **argv)
{
    // QGuiApplication takes "-plugin"/"--plugin" for itself: keep the arguments as given.
    QStringList arguments;
    std::vector<char *> qtArguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
        const std::string_view word(argv[i]);
        if ((word == "--plugin" || word == "-plugin") && i + 1 < argc) {
            arguments.append(QString::fromLocal8Bit(argv[++i]));
            continue;
        }
        if (!word.starts_with("--plugin=") && !word.starts_with("-plugin="))
            qtArguments.push_back(argv[i]);
    }
    int qtArgc = static_cast<int>(qtArguments.size());
    qtArguments.push_back(nullptr);
    QApplication app(qtArgc, qtArguments.data());
    QCoreApplication::setOrganizationName(QStringLiteral("Pelu"));
    QCoreApplication::setApplicationName(QStringLiteral("plugin-host"));
    // Saved state of plug-ins (the card game's) lives under the device root, as on the device.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       tezmon::devicePath(QStringLiteral("/mnt/onboard/.pelu")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Opens a reading-application plug-in. Mouse input arrives as touch; hold Shift for the pen."));
    parser.addHelpOption();
    const QCommandLineOption pluginOption(QStringLiteral("plugin"), QStringLiteral("The plug-in to load."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption listOption(QStringLiteral("list"),
                                        QStringLiteral("List its MIME types and file extensions, then exit."));
    const QCommandLineOption fileOption(QStringLiteral("file"), QStringLiteral("The book to open."),
                                        QStringLiteral("PATH"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
                                              QStringLiteral("Write what the view shows to a PNG, then exit."),
                                              QStringLiteral("PNG"));
    const QCommandLineOption waitOption(QStringLiteral("wait"),
                                        QStringLiteral("Milliseconds to wait before the screenshot (1500)."),
                                        QStringLiteral("ms"), QStringLiteral("1500"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Size of the view."),
                                        QStringLiteral("WxH"));
    const QCommandLineOption choiceOption(QStringLiteral("choose"),
                                          QStringLiteral("Tap the dialog button with this text once open."),
                                          QStringLiteral("TEXT"));
    parser.addOptions({pluginOption, listOption, fileOption, screenshotOption, waitOption, sizeOption, choiceOption});
    parser.process(arguments);

    if (!parser.isSet(pluginOption)) {
        std::fprintf(stderr, "plugin-host: --plugin PATH is required\n");
        return 2;
    }
    PluginHost host;
    QString error;
    if (!host.load(parser.value(pluginOption), &error)) {
        std::fprintf(stderr, "plugin-host: %s\n", error.toUtf8().constData());
        return 1;
    }
    if (parser.isSet(listOption)) {
        for (const QString &type : host.mimeTypes())
            std::printf("mime %s\n", type.toUtf8().constData());
        for (const QString &extension : host.fileExtensions())
            std::printf("extension %s\n", extension.toUtf8().constData());
        return 0;
    }

    QSize size;
    if (parser.isSet(sizeOption)) {
        bool ok = false;
        size = parseSize(parser.value(sizeOption), &ok);
        if (!ok) {
            std::fprintf(stderr, "plugin-host: --size wants WxH\n");
            return 2;
        }
    }
    bool waitOk = false;
    const int wait = parser.value(waitOption).toInt(&waitOk);
    if (!waitOk || wait < 0) {
        std::fprintf(stderr, "plugin-host: --wait wants milliseconds\n");
        return 2;
    }

    QWidget *view = host.open(parser.value(fileOption), size);
    if (view == nullptr) {
        std::fprintf(stderr, "plugin-host: the plug-in made no view\n");
        return 1;
    }
    if (parser.isSet(choiceOption)) {
        const QString choice = parser.value(choiceOption);
        QTimer::singleShot(0, &host, [&host, choice] {
            if (!host.tapDialogButton(choice))
                std::fprintf(stderr, "plugin-host: no dialog button \"%s\"\n", choice.toUtf8().constData());
        });
    }
    int status = 0;
    if (parser.isSet(screenshotOption)) {
        const QString out = parser.value(screenshotOption);
        QTimer::singleShot(wait, &host, [&host, &status, out] {
            if (host.view() == nullptr || !host.view()->grab().save(out, "PNG")) {
                std::fprintf(stderr, "plugin-host: could not write %s\n", out.toUtf8().constData());
                status = 1;
            }
            QCoreApplication::exit(status);
        });
    }
    app.exec();
    // Dialogs the plug-in left open, and the main window.
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget> &window : windows)
        delete window.data();
    return status;
}
