#include "TubrelAdaptor.h"

#include "TubrelService.h"

#include <QMetaObject>

TubrelAdaptor::TubrelAdaptor(TubrelService *parent) : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

void TubrelAdaptor::Ping()
{
    QMetaObject::invokeMethod(parent(), "Ping");
}

void TubrelAdaptor::Resume()
{
    QMetaObject::invokeMethod(parent(), "Resume");
}

void TubrelAdaptor::Suspend()
{
    QMetaObject::invokeMethod(parent(), "Suspend");
}
