#include "tezmon/Services.h"

ParserService::ParserService(QObject *parent) : QObject(parent) {}

ParserAdaptor::ParserAdaptor(ParserService *service) : QDBusAbstractAdaptor(service)
{
    setAutoRelaySignals(true);
}

ReaderService::ReaderService(QObject *parent) : QObject(parent) {}

ReaderAdaptor::ReaderAdaptor(ReaderService *service) : QDBusAbstractAdaptor(service)
{
    setAutoRelaySignals(true);
}

SearchService::SearchService(QObject *parent) : QObject(parent) {}

SearchAdaptor::SearchAdaptor(SearchService *service) : QDBusAbstractAdaptor(service)
{
    setAutoRelaySignals(true);
}

ThumbnailerService::ThumbnailerService(QObject *parent) : QObject(parent) {}

ThumbnailerAdaptor::ThumbnailerAdaptor(ThumbnailerService *service) : QDBusAbstractAdaptor(service)
{
    setAutoRelaySignals(true);
}
