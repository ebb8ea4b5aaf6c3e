#include "TezmonDebug/CrashHandler.h"

#include <QDebug>
#include <QRegularExpression>

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>
#include <vector>

namespace {

// The demangled name, or an empty string when the text is no mangled name.
QString demangle(const QByteArray &text)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(text.constData(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !name)
        return QString();
    return QString::fromUtf8(name.get());
}

} // namespace

QStringList printStackTraceLines(int depth)
{
    QStringList result;
    if (depth <= 0)
        return result;
    std::vector<void *> addresses(static_cast<size_t>(depth));
    const int frames = backtrace(addresses.data(), depth);
    std::unique_ptr<char *, decltype(&std::free)> symbols(backtrace_symbols(addresses.data(), frames), &std::free);
    if (!symbols)
        return result;

    static const QRegularExpression nonWord(QStringLiteral("\\W+"));
    for (int i = 0; i < frames; ++i) {
        const QString line = QString::fromUtf8(symbols.get()[i]);
        QString name = demangle(line.toUtf8());
        if (name.isEmpty()) {
            for (const QString &part : line.split(nonWord, Qt::KeepEmptyParts)) {
                name = demangle(part.toUtf8());
                if (!name.isEmpty())
                    break;
            }
        }
        if (name.isEmpty())
            result.append(line);
        else if (result.isEmpty() || result.last() != name)
            result.append(name);
    }
    return result;
}

void printStackTrace()
{
    for (const QString &line : printStackTraceLines(50))
        qDebug() << line;
}
