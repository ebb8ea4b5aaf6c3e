#pragma once
#include <QObject>

#include "tezmon/PluginInterface.h"

// The card game's entry: announces its content type and opens the game for it.
class SolitairePlugin : public QObject, public PluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.pelu.tezmon.Solitaire" FILE "solitaire.json")
    Q_INTERFACES(PluginInterface)
public:
    QSet<QByteArray> mimeTypes() override;
    QWidget *reader(PluginState *state, QWidget *parent) override;
    ParserInterface *parser() override;
};
