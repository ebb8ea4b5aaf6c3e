#include "comicsreaderplugin.h"

#include "comicsreaderparser.h"
#include "tezmon/Log.h"

QSet<QByteArray> ComicsReaderPlugin::mimeTypes()
{
    QSet<QByteArray> types;
    for (const QByteArray &format : ComicsReaderParser::imageFormats())
        types.insert("image/" + format);
    for (const QByteArray &type : ComicsReaderParser::imageMimeTypes())
        types.insert(type);
    types.insert("application/x-cbz");
    types.insert("application/x-cbr");
    types.insert("application/vnd.ms-xpsdocument");
    types.insert("application/msword");
    return types;
}

QStringList ComicsReaderPlugin::fileExtensions()
{
    QStringList extensions = {QStringLiteral("*.cbz"), QStringLiteral("*.cbr"), QStringLiteral("*.xps"),
                              QStringLiteral("*.oxps"), QStringLiteral("*.doc")};
    for (const QByteArray &format : ComicsReaderParser::imageFormats())
        extensions.append(QStringLiteral("*.") + QString::fromLatin1(format));
    return extensions;
}

QWidget *ComicsReaderPlugin::reader(PluginState *, QWidget *)
{
    // The page view is not built yet: the application gets no view rather than a pretend one.
    qCWarning(ui) << Q_FUNC_INFO << "no comics reading view in this build";
    return nullptr;
}

ParserInterface *ComicsReaderPlugin::parser()
{
    return new ComicsReaderParser;
}
