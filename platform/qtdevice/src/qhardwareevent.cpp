#include "qtdevice/qhardwareevent.h"

QHardwareEvent::QHardwareEvent(int kind, const QVariant &value)
    : QEvent(HardwareEventType), m_kind(kind), m_value(value)
{
}

// Out of line so that the class's type information lives once, in this library, and dynamic_cast
// works across every plug-in that links it.
QHardwareEvent::~QHardwareEvent() = default;

const QHardwareEvent *QHardwareEvent::from(const QEvent *event)
{
    if (!event || event->type() != HardwareEventType)
        return nullptr;
    return dynamic_cast<const QHardwareEvent *>(event);
}
