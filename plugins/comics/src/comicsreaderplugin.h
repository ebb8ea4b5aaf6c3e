#pragma once
// The comics plug-in's entry. Its metadata block (IID "com.pelu.tezmon.Comics") is generated
// by tezmon_add_plugin.
#include <QObject>

#include "tezmon/PluginInterface.h"

class ComicsReaderPlugin : public QObject, public PluginInterface
{
    Q_OBJECT
    Q_INTERFACES(PluginInterface)
public:
    QSet<QByteArray> mimeTypes() override;
    QStringList fileExtensions() override;
    QWidget *reader(PluginState *state, QWidget *parent) override;
    ParserInterface *parser() override;
};
