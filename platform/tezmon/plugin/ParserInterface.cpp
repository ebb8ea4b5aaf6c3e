#include "tezmon/ParserInterface.h"

ParserInterface::ParserInterface(QObject *parent) : QObject(parent) {}
ParserInterface::~ParserInterface() = default;
