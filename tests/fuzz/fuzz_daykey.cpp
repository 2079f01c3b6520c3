// Day keys come from stored tables that anyone may have edited. A key names a
// day or nothing; a day's own key names that day again.
#include "fakes.h"
#include "logic/store/store.h"

#include <QTimeZone>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FakeClock clock;
    static MemoryDefaults defaults;
    static const Store store(clock, defaults, QTimeZone("America/Sao_Paulo"), QString());

    const QString key = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QDateTime> day = store.date(key);
    if (!day)
        return 0;
    if (!day->isValid())
        std::abort();
    const QString canonical = store.key(*day);
    const std::optional<QDateTime> again = store.date(canonical);
    if (!again || store.key(*again) != canonical)
        std::abort();
    return 0;
}
