#include "Adaptors.h"

ObjectManagerAdaptor::ObjectManagerAdaptor(ObjectManager *parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

DBusManagerStruct ObjectManagerAdaptor::GetManagedObjects()
{
    return parent()->GetManagedObjects();
}

BluedroidManager1Adaptor::BluedroidManager1Adaptor(ObjectManager *parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

bool BluedroidManager1Adaptor::limitedInquiry() const
{
    return parent()->property("LimitedInquiry").toBool();
}

void BluedroidManager1Adaptor::setLimitedInquiry(bool value)
{
    parent()->setProperty("LimitedInquiry", value);
}

void BluedroidManager1Adaptor::On()
{
    parent()->On();
}

void BluedroidManager1Adaptor::Off()
{
    parent()->Off();
}

Adapter1Adaptor::Adapter1Adaptor(Adapter1 *parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

Media1Adaptor::Media1Adaptor(Adapter1 *parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

AgentManager1Adaptor::AgentManager1Adaptor(AgentManager1 *parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

BroadcastAgentManager1Adaptor::BroadcastAgentManager1Adaptor(AgentManager1 *parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

BlueAlsaManager1Adaptor::BlueAlsaManager1Adaptor(BlueAlsaManager1 *parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

Device1Adaptor::Device1Adaptor(Device1 *parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

MediaTransport1Adaptor::MediaTransport1Adaptor(MediaTransport1 *parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

BlueAlsaPCM1Adaptor::BlueAlsaPCM1Adaptor(BlueAlsaPCM1 *parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}
