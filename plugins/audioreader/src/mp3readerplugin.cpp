#include "mp3readerplugin.h"

#include "mp3readerparser.h"
#include "tezmon/Log.h"

QSet<QByteArray> MP3ReaderPlugin::mimeTypes()
{
    return {QByteArrayLiteral("application/x-pelu-mp3z")};
}

QStringList MP3ReaderPlugin::fileExtensions()
{
    return {QStringLiteral("*.mp3z")};
}

QWidget *MP3ReaderPlugin::reader(PluginState *, QWidget *)
{
    // The player view is not built yet: the application gets no view rather than a pretend one.
    qCWarning(ui) << Q_FUNC_INFO << "no audio-book player view in this build";
    return nullptr;
}

ParserInterface *MP3ReaderPlugin::parser()
{
    return new MP3ReaderParser;
}
