/*
 * Keeps two moments in the defaults, when a tray host was last seen and when the notification was
 * last given, and weighs them against the clock to decide whether the notification is due.
 * hostSeen() writes the first; notificationDue() reads both through moment() and writes the second
 * when it answers yes. text() uses none of this state and builds the message from its arguments
 * alone.
 */
#include "traynotice.h"

#include "platform/clock.h"
#include "platform/defaults.h"

#include <QJsonValue>
#include <QStringList>

namespace {

const QString seenKey = QStringLiteral("trayHostSeen");
const QString givenKey = QStringLiteral("trayNoticeGiven");

} // namespace

TrayNotice::TrayNotice(const Clock& clock, Defaults& defaults)
    : m_clock(clock), m_defaults(defaults)
{}

QDateTime TrayNotice::moment(const QString& key) const
{
    // Seconds since 1970; anything else (a hand-edited string, a negative
    // number) counts as never.
    const QJsonValue value = m_defaults.value(key);
    // The comparison is negated so that NaN, which fails every comparison, is turned away too.
    // Zero passes and gives a valid moment.
    if (!value.isDouble() || !(value.toDouble() >= 0))
        return {};
    return QDateTime::fromSecsSinceEpoch(qint64(value.toDouble()));
}

void TrayNotice::hostSeen()
{
    // Stored as a number because moment() takes a string for never.
    m_defaults.setValue(seenKey, double(m_clock.now().toSecsSinceEpoch()));
}

bool TrayNotice::notificationDue()
{
    const QDateTime now = m_clock.now();
    // With given at 1000 and seen at 5000, the notification is due from 5000 + 86400 = 91400.
    // Giving it then moves given past seen, so the next call says no until hostSeen() stores a
    // later moment.
    const QDateTime given = moment(givenKey);
    const QDateTime seen = moment(seenKey);
    // A clock set back puts "now" before both: the host's absence is not
    // measured from a moment still to come.
    const bool due = !given.isValid() ||
                     (seen.isValid() && seen > given && seen.secsTo(now) >= againAfterSeconds);
    if (due)
        m_defaults.setValue(givenKey, double(now.toSecsSinceEpoch()));
    return due;
}

QString TrayNotice::text(const QStringList& desktops, bool russian)
{
    // Whole entries are compared, in any case: "gnome" matches, "GNOME-Classic" alone does not.
    const bool gnome = desktops.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive);
    if (russian) {
        // Ends both Russian messages; each text before it brings its own trailing space.
        const QString meanwhile = QStringLiteral(
            "А пока: roamwise chart — график, roamwise title --follow — расстояние для "
            "строки состояния.");
        if (gnome)
            return QStringLiteral("Roamwise считает. Чтобы видеть сегодняшнее расстояние в "
                                  "верхней панели, включите расширение AppIndicator: sudo apt "
                                  "install gnome-shell-extension-appindicator, затем "
                                  "gnome-extensions enable ubuntu-appindicators@ubuntu.com и "
                                  "войдите снова. ") +
                   meanwhile;
        return QStringLiteral("Roamwise считает, но на этом рабочем столе нет трея, где "
                              "видно сегодняшнее расстояние. ") +
               meanwhile;
    }
    const QString meanwhile =
        QStringLiteral("Meanwhile: roamwise chart shows the chart, roamwise title --follow "
                       "gives a status bar the distance.");
    if (gnome)
        return QStringLiteral("Roamwise is counting. To see today's distance in the top bar, "
                              "turn on the AppIndicator extension: sudo apt install "
                              "gnome-shell-extension-appindicator, then gnome-extensions enable "
                              "ubuntu-appindicators@ubuntu.com, and log in again. ") +
               meanwhile;
    return QStringLiteral("Roamwise is counting, but no tray on this desktop shows today's "
                          "distance. ") +
           meanwhile;
}
