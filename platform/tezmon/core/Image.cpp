#include "tezmon/Image.h"
#include "tezmon/Settings.h"

#include <QSettings>

namespace Image {

QString cleanId(const QString &id)
{
    QString clean = id;
    for (QChar &c : clean) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
            || u == '_';
        if (!keep)
            c = QLatin1Char('_');
    }
    return clean;
}

} // namespace Image

namespace {
const QString kFacebookNameKey = QStringLiteral("Social/facebookName");
}

Settings::Settings(const Device &, bool) {}

QString Settings::facebookName() const
{
    return QSettings().value(kFacebookNameKey).toString();
}

void Settings::setFacebookName(const QString &name)
{
    QSettings().setValue(kFacebookNameKey, name);
}
