// Another computer's file in the shared folder, as anyone with access to the
// folder may have left it: a name, a 0 byte, then the content. A name names a
// machine only with the safe characters; a file is accepted only with plausible
// metres throughout and keeps no day outside the days read, and what is accepted
// writes out and reads back the same.
#include "logic/store/plausible.h"
#include "logic/sync/machinefile.h"
#include "require.h"

#include <QRegularExpression>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    const QString name = QString::fromUtf8(split < 0 ? QByteArray() : input.left(split));
    const QByteArray content = split < 0 ? input : input.mid(split + 1);

    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    const machinefile::Name kind = machinefile::classify(name);
    if (kind.kind == machinefile::Kind::Machine || kind.kind == machinefile::Kind::Conflict)
        require(safe.match(kind.machine).hasMatch(), "a machine name outside the safe characters");
    else
        require(kind.machine.isEmpty(), "a machine for a file that names none");
    require(safe.match(machinefile::safeHost(name)).hasMatch(), "an unsafe host part");

    QString why;
    machinefile::Refusal refusal = machinefile::Refusal::None;
    // The bytes are what a bounded read gives; the days those of a clock in 2027.
    const DayRange range{QString::fromLatin1(plausible::firstDay), QStringLiteral("2027-01-02")};
    const std::optional<machinefile::Content> file =
        machinefile::decode(content, &why, &refusal, range);
    if (!file) {
        require(refusal != machinefile::Refusal::None && !why.isEmpty(), "a refusal without why");
        return 0;
    }
    for (const double metres : file->history.days)
        require(plausible::day(metres), "an implausible day accepted");
    for (const QString& day : file->history.days.keys() + file->history.hours.keys())
        require(day >= range.first && day <= range.last, "a day outside the range kept");
    const machinefile::OutOfRange& out = file->outOfRange;
    require((out.entries == 0) == out.earliest.isEmpty() && out.earliest <= out.latest &&
                (out.entries == 0 || out.earliest < range.first || out.latest > range.last),
            "days passed over that lie inside the range");
    for (const HourSlots& slots : file->history.hours)
        for (const double metres : slots)
            require(plausible::hour(metres), "an implausible hour accepted");
    const QByteArray again =
        machinefile::encode(QStringLiteral("m-00000000"), file->host, file->updated, file->history);
    const std::optional<machinefile::Content> back =
        machinefile::decode(again, &why, nullptr, range);
    require(back && back->history == file->history && back->updated == file->updated,
            "an accepted file does not read back the same");
    require(machinefile::larger(*file, *file).history.days == file->history.days,
            "a file and itself are not the file");
    return 0;
}
