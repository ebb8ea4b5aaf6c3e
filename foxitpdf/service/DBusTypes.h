#pragma once
// D-Bus value types shared by the four PDF services.
#include <QList>
#include <QVariantMap>

using VariantMapList = QList<QVariantMap>;

// Registers QList<QVariantMap> under that name with Qt's and the D-Bus type systems.
void registerPdfHostTypes();
