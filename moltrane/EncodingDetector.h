#pragma once
// Character-encoding detection behind a small interface, so that the service does
// not depend on one detection library.
#include <QByteArray>
#include <QString>

#include <memory>

namespace moltrane {

class EncodingDetector
{
public:
    virtual ~EncodingDetector() = default;
    // The detector's own name of the encoding of bytes; empty when it has none.
    virtual QByteArray detect(const QByteArray &bytes) = 0;
};

// The detector backed by uchardet.
std::unique_ptr<EncodingDetector> makeUchardetDetector();

// The codec name reported to clients for a detector answer: ASCII and UTF-8 give
// "UTF-8", the GB2312 family gives "GB18030", any other name is passed on.
QString codecNameFor(const QByteArray &detectedName);

} // namespace moltrane
