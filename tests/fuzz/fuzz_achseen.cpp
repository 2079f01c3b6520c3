// "achSeen" is a stored "day:count" text that anything may have rewritten. It
// gives a count only for the working day's key and only when the rest is one
// whole number; anything else reads as none seen.
#include "logic/menu/menucontents.h"

#include <QJsonValue>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString today = QStringLiteral("2025-03-07");
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const int n = achSeenCount(QJsonValue(text), today);
    if (n != 0) {
        const QStringList pieces = text.split(u':', Qt::SkipEmptyParts);
        if (pieces.size() != 2 || pieces[0] != today || pieces[1].toInt() != n)
            std::abort();
    }
    // Another day's count, the same text, is never today's.
    if (achSeenCount(QJsonValue(text), QStringLiteral("2025-03-08")) != 0 && text.contains(today) &&
        !text.contains(QStringLiteral("2025-03-08")))
        std::abort();
    // Not a text at all: none seen.
    if (achSeenCount(QJsonValue(double(size)), today) != 0)
        std::abort();
    return 0;
}
