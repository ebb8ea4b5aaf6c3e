#include "scribbleplugin.h"

#include <QGuiApplication>
#include <QScreen>

#include "scribble.h"

QSet<QByteArray> ScribblePlugin::mimeTypes()
{
    return {QByteArrayLiteral("application/x-games-Scribble")};
}

QStringList ScribblePlugin::fileExtensions()
{
    return {};
}

QWidget *ScribblePlugin::reader(PluginState *state, QWidget *parent)
{
    auto *container = new ScribbleContainer(parent);
    container->setWindowTitle(tr("Sketch Pad"));
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size()
                                                          : QSize(600, 800);
    container->setGeometry(0, 0, screen.width(), screen.height());
    auto *canvas = new Scribble(container, state);
    connect(container, &ScribbleContainer::renderVolumeSignal, canvas, &Scribble::renderVolume);
    return container;
}

ParserInterface *ScribblePlugin::parser()
{
    return new ScribbleParser;
}

ScribbleContainer::ScribbleContainer(QWidget *parent) : QWidget(parent) {}

void ScribbleContainer::renderVolume(Volume volume)
{
    emit renderVolumeSignal(volume);
}

void ScribbleParser::parse(const QString &) {}
void ScribbleParser::parseCoverImage(const Volume &) {}
bool ScribbleParser::prefers(const QString &) const
{
    return false;
}
