// The update endpoint's answer is whatever a server (or someone between us and
// it) sends. It may set a version of digits and dots, a short note (the first 80
// characters as a reader counts them, combining marks and all, with no control or
// direction characters), and an https address without a user name; nothing
// else, and never a crash. What is stored obeys the same rules as what is shown.
#include "fakes.h"
#include "logic/updates/updates.h"
#include "require.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_update";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    FakeClock clock;
    clock.wall = QDateTime(QDate(2025, 3, 7), QTime(10, 0), QTimeZone::utc());
    MemoryDefaults defaults;
    Updates updates(clock, defaults);
    updates.setHost(QStringLiteral("updates.example.org"));
    updates.answered(body);

    if (!updates.downloadURL.isEmpty()) {
        require(updates.downloadURL.scheme() == QStringLiteral("https"), "https only");
        require(!updates.downloadURL.host().isEmpty(), "an address with a host");
        require(updates.downloadURL.userInfo().isEmpty(), "no user name in the address");
    }
    if (updates.note) {
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, *updates.note);
        int count = 0;
        while (characters.toNextBoundary() >= 0)
            ++count;
        require(count <= Updates::noteLength, "a short note");
        require(updates.note->size() <= Updates::noteUnits, "a note of few code units");
        require(Updates::plainNote(*updates.note) == *updates.note, "a note without controls");
        require(defaults.values.value(QStringLiteral("latestNote")).toString() == *updates.note,
                "the note stored as shown");
    }
    if (updates.latest)
        require(Updates::newer(*updates.latest, Updates::current()), "only a newer version");
    if (const QJsonValue stored = defaults.values.value(QStringLiteral("latestVersion"));
        !stored.isUndefined())
        require(stored.isString() && Updates::isVersion(stored.toString()),
                "only a version stored");

    // Version order: never both ways, never against itself.
    const qsizetype half = body.size() / 2;
    const QString a = QString::fromUtf8(body.left(half));
    const QString b = QString::fromUtf8(body.mid(half));
    require(!(Updates::newer(a, b) && Updates::newer(b, a)), "newer is antisymmetric");
    require(!Updates::newer(a, a), "newer is irreflexive");
    return 0;
}
