#include "tezmon/DeviceAttributes.h"

#include <QVariant>
#include <QWidget>

namespace tezmon {

namespace {
QByteArray propertyName(int attribute)
{
    return "deviceAttribute" + QByteArray::number(attribute);
}
constexpr char kLogProperty[] = "deviceAttributeLog";
} // namespace

void setDeviceAttribute(QWidget *widget, int attribute, bool on)
{
    if (widget == nullptr)
        return;
    widget->setProperty(propertyName(attribute).constData(), on);
    QStringList log = widget->property(kLogProperty).toStringList();
    log.append(QString::number(attribute) + (on ? QStringLiteral("=1") : QStringLiteral("=0")));
    widget->setProperty(kLogProperty, log);
}

bool testDeviceAttribute(const QWidget *widget, int attribute)
{
    return widget != nullptr && widget->property(propertyName(attribute).constData()).toBool();
}

QStringList deviceAttributeLog(const QWidget *widget)
{
    return widget != nullptr ? widget->property(kLogProperty).toStringList() : QStringList();
}

} // namespace tezmon
