#pragma once
// Developer switches of the reading application, from its settings file
// (group "DeveloperSettings").
#include <QSettings>

namespace DevSettings {
// The PDF reader draws ink from the document itself instead of the service's rendering.
inline bool disabledNativePdfAnnot()
{
    return QSettings().value(QStringLiteral("DeveloperSettings/disabledNativePdfAnnot"), false).toBool();
}
inline void setDisabledNativePdfAnnot(bool disabled)
{
    QSettings().setValue(QStringLiteral("DeveloperSettings/disabledNativePdfAnnot"), disabled);
}
} // namespace DevSettings
