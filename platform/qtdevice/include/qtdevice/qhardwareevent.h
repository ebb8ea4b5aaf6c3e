#pragma once
// The device's Qt build delivers hardware notifications to the application object as an event of
// its own type; stock Qt has no such event. This class gives plug-ins and tests the same shape:
// the event type 426, an int kind, then a variant value.

#include <QtCore/QEvent>
#include <QtCore/QVariant>

class QHardwareEvent : public QEvent
{
public:
    static constexpr QEvent::Type HardwareEventType = static_cast<QEvent::Type>(426);

    QHardwareEvent(int kind, const QVariant &value);
    ~QHardwareEvent() override;

    int kind() const { return m_kind; }
    QVariant value() const { return m_value; }

    // The event as a hardware event, or null when it is of another type or class (a foreign event
    // that merely reuses the number is never taken for one).
    static const QHardwareEvent *from(const QEvent *event);

private:
    int m_kind;
    QVariant m_value;
};
