#pragma once
// Widget attributes that only the device's Qt build knows (how the e-paper panel refreshes
// a widget). Stock Qt gives these numbers other meanings (128 is WA_AlwaysStackOnTop, 130
// WA_ContentsMarginsRespectsSafeArea), so off the device they are recorded on the widget,
// as dynamic properties, and never passed to QWidget::setAttribute.
#include <QStringList>

class QWidget;

namespace tezmon {

inline constexpr int kAttributeUpdateFull = 128;
inline constexpr int kAttributeForcePartial = 130;
inline constexpr int kAttributeUpdateNow = 134;
inline constexpr int kAttributeWaitForUpdate = 150;

void setDeviceAttribute(QWidget *widget, int attribute, bool on);
bool testDeviceAttribute(const QWidget *widget, int attribute);
// Every change so far, oldest first, as "128=1" / "128=0".
QStringList deviceAttributeLog(const QWidget *widget);

} // namespace tezmon
