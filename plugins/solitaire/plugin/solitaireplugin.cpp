#include "solitaireplugin.h"

#include "solitairegame.h"

QSet<QByteArray> SolitairePlugin::mimeTypes()
{
    return {QByteArrayLiteral("application/x-games-Solitaire")};
}

QWidget *SolitairePlugin::reader(PluginState *, QWidget *)
{
    return new SolitaireGame(nullptr);
}

ParserInterface *SolitairePlugin::parser()
{
    return nullptr;
}
