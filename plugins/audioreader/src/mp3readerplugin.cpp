#include "mp3readerplugin.h"

#include "mp3readerparser.h"
#include "mp3reader.h"

QSet<QByteArray> MP3ReaderPlugin::mimeTypes()
{
    return {QByteArrayLiteral("application/x-pelu-mp3z")};
}

QStringList MP3ReaderPlugin::fileExtensions()
{
    return {QStringLiteral("*.mp3z")};
}

QWidget *MP3ReaderPlugin::reader(PluginState *state, QWidget *parent)
{
    return new MP3Reader(parent, state);
}

ParserInterface *MP3ReaderPlugin::parser()
{
    return new MP3ReaderParser;
}
