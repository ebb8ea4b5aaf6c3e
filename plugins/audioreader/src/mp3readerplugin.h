#pragma once
// The audio-book plug-in's entry. Its metadata block (IID "com.pelu.tezmon.MP3") is generated
// by tezmon_add_plugin.
#include <QObject>

#include "tezmon/PluginInterface.h"

class MP3ReaderPlugin : public QObject, public PluginInterface
{
    Q_OBJECT
    Q_INTERFACES(PluginInterface)
public:
    QSet<QByteArray> mimeTypes() override;
    QStringList fileExtensions() override;
    QWidget *reader(PluginState *state, QWidget *parent) override;
    ParserInterface *parser() override;
};
