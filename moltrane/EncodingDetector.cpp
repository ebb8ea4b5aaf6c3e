#include "EncodingDetector.h"

#include <uchardet/uchardet.h>

namespace moltrane {

namespace {

class UchardetDetector final : public EncodingDetector
{
public:
    UchardetDetector() : m_handle(uchardet_new()) {}
    ~UchardetDetector() override { uchardet_delete(m_handle); }
    UchardetDetector(const UchardetDetector &) = delete;
    UchardetDetector &operator=(const UchardetDetector &) = delete;

    QByteArray detect(const QByteArray &bytes) override
    {
        uchardet_reset(m_handle);
        if (uchardet_handle_data(m_handle, bytes.constData(), size_t(bytes.size())) != 0)
            return {};
        uchardet_data_end(m_handle);
        return QByteArray(uchardet_get_charset(m_handle));
    }

private:
    uchardet_t m_handle;
};

} // namespace

std::unique_ptr<EncodingDetector> makeUchardetDetector()
{
    return std::make_unique<UchardetDetector>();
}

QString codecNameFor(const QByteArray &detectedName)
{
    const QByteArray upper = detectedName.toUpper();
    if (upper == "ASCII" || upper == "UTF-8")
        return QStringLiteral("UTF-8");
    if (upper == "GB18030" || upper == "GB2312" || upper == "GBK")
        return QStringLiteral("GB18030");
    return QString::fromLatin1(detectedName);
}

} // namespace moltrane
