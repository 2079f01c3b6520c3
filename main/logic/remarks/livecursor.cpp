#include "livecursor.h"

#include "logic/language/language.h"
#include "logic/store/store.h"
#include "platform/clock.h"
#include "platform/defaults.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>

// Each remark as it goes on screen; off unless asked for
// (QT_LOGGING_RULES="roamwise.live.info=true").
Q_LOGGING_CATEGORY(lcLive, "roamwise.live", QtWarningMsg)

namespace {

/// Readings older than this are dropped: a little over an hour, so the oldest one
/// left still reaches back the full hour that "5 km in an hour" measures.
constexpr double sampleWindow = 3720;
/// A remark that finds no pause within this long is dropped.
constexpr double waitLimit = 1800;
/// After the stern shake remark, shaking says nothing for this long.
constexpr double shakeQuiet = 3600;
/// Stillness this long means the user has left; the remark waits for their return.
constexpr double awayAfter = 20;
/// How soon a remark held back by a pressed button or an open menu looks again:
/// neither says when it ends.
constexpr double heldLook = 0.2;

QString live(const QString& id)
{
    return QStringLiteral("live.") + id;
}

} // namespace

LiveCursor::LiveCursor(const Clock& clock, Defaults& defaults, const Store& store,
                       std::function<std::optional<QString>()> latestVersion, QObject* parent)
    : QObject(parent), m_clock(clock), m_defaults(defaults), m_store(store),
      m_latestVersion(std::move(latestVersion))
{
    const double lastSeen = m_defaults.value(QStringLiteral("liveLastSeen")).toDouble();
    returned = lastSeen > 0 && epochNow() - lastSeen > 259200;
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &LiveCursor::poll);
    connect(this, &LiveCursor::showRequested, this,
            [this](const QString& text, double duration) { show(text, duration); });
}

bool LiveCursor::enabled() const
{
    const QJsonValue on = m_defaults.value(QStringLiteral("liveCursor"));
    return on.isBool() ? on.toBool() : true;
}

void LiveCursor::setEnabled(bool on)
{
    m_defaults.setValue(QStringLiteral("liveCursor"), on);
    if (!on)
        pending.reset();
}

void LiveCursor::action(const QString& id, const QString& text, double idle)
{
    if (!enabled() || remarkShown() || menuShown() || pending)
        return;
    const QString markKey = live(id);
    const QString today = todayKey();
    if (m_defaults.value(markKey).toString() == today)
        return;
    m_defaults.setValue(markKey, today);
    pending = text;
    startWaiting(false, idle);
}

void LiveCursor::evaluate()
{
    record();
    if (!enabled() || remarkShown() || menuShown() || pending || shownToday() >= maxPerDay)
        return;
    const QString lastShownKey = QStringLiteral("liveLastShown");
    const double now = epochNow();
    double lastShown = m_defaults.value(lastShownKey).toDouble();
    // A remark shown "later" than now means the clock has been set back since.
    // The gap then counts from now: a clock that was wrong for a while holds the
    // remarks back by one gap, not by however far it was wrong.
    if (lastShown > now) {
        lastShown = now;
        m_defaults.setValue(lastShownKey, now);
    }
    if (!(now - lastShown > minGap))
        return;
    if (!(m_clock.uptime() - lastMove < 60))
        return;
    std::optional<QString> text = pick();
    if (!text)
        return;
    pending = std::move(text);
    startWaiting(false, std::nullopt);
}

void LiveCursor::record()
{
    const double m = m_store.today();
    const double now = m_clock.uptime();
    // A smaller distance than the last reading means the working day turned over.
    if (!samples.empty() && samples.back().m > m)
        samples.clear();
    samples.push_back({now, m});
    std::erase_if(samples, [now](const Sample& s) { return s.t < now - sampleWindow; });
    m_defaults.setValue(QStringLiteral("liveLastSeen"), epochNow());
}

bool LiveCursor::once(const QString& id)
{
    const QString today = todayKey();
    if (m_defaults.value(live(id)).toString() == today)
        return false;
    m_defaults.setValue(live(id), today);
    return true;
}

std::optional<QString> LiveCursor::pick()
{
    const QDateTime now = m_clock.now().toTimeZone(m_store.cal);
    const int hour = now.time().hour();
    const int weekday = now.date().dayOfWeek() % 7 + 1; // 1 = Sunday … 7 = Saturday
    const double today = m_store.today();
    const QString todayK = todayKey();
    const double yesterday = m_store.days.value(m_store.keyOfDayBefore(m_store.workingDate()), 0);
    double usual = 0;
    {
        double sum = 0;
        int n = 0;
        for (auto it = m_store.days.cbegin(); it != m_store.days.cend(); ++it) {
            if (it.key() != todayK && it.value() > 0) {
                sum += it.value();
                ++n;
            }
        }
        if (n >= 3)
            usual = sum / n;
    }
    const double active = std::trunc((m_clock.uptime() - activeSince) / 60);
    const bool ru = isRU(m_defaults);
    auto say = [ru](const char* r, const char* e) {
        return ru ? QString::fromUtf8(r) : QString::fromUtf8(e);
    };

    const QString firstKey = QStringLiteral("live.firstDone");
    if (!m_defaults.contains(firstKey)) {
        m_defaults.setValue(firstKey, true);
        return say("Погнали", "Let’s roll!");
    }
    if (returned) {
        returned = false;
        return say("Какие люди!", "Look who’s back!");
    }
    if (m_latestVersion) {
        if (const std::optional<QString> v = m_latestVersion()) {
            // One key names the version last announced. Earlier a key per version
            // ("live.update.<version>": true) piled up with every release; those
            // still count, and go once another version is announced.
            const QString key = QStringLiteral("live.update");
            const QString perVersion = key + QLatin1Char('.');
            if (m_defaults.value(key).toString() != *v &&
                !m_defaults.value(perVersion + *v).toBool()) {
                for (const QString& old : m_defaults.keys()) {
                    if (old.startsWith(perVersion))
                        m_defaults.remove(old);
                }
                m_defaults.setValue(key, *v);
                return ru ? QString(QString::fromUtf8("Есть обновление ") + *v)
                          : QString(QStringLiteral("Update ") + *v + QStringLiteral(" is out"));
            }
        }
    }

    // Each condition is tested in full before once() so that a rule that does
    // not hold leaves the day's mark for later.
    struct Rule
    {
        bool holds;
        const char* id;
        const char* ru;
        const char* en;
    };
    const Rule rules[] = {
        {hour >= 23 && usual > 0 && today > usual, "wrap", "Давай уже завтра доделаешь",
         "Finish it tomorrow"},
        {(hour == 0 || hour == 1) && today > 20, "midnight", "Уже за полночь", "Past midnight"},
        {hour >= 2 && hour <= 4 && today > 20, "sleep", "Спать не пора еще?", "Isn’t it bedtime?"},
        {yesterday >= 300 && today > yesterday, "beat", "Наездил больше чем вчера",
         "Farther than yesterday"},
        {today - (samples.empty() ? today : samples.front().m) >= 5000, "hot", "Уже 5 км за час!",
         "5 km in an hour!"},
        {usual >= 100 && today >= 2 * usual, "double", "Двойная норма!", "Double the usual!"},
        {active >= 240, "pause4", "Уже 4 часа без паузы", "4 hours, no break"},
        {active >= 120, "stretch2", "Может паузу?", "Maybe a break?"},
        {(weekday == 7 || weekday == 1) && today >= 1000, "weekend", "Сегодня выходной кстати",
         "It’s the weekend, btw"},
        {hour >= 18 && today < 100, "bored", "Скукатища", "Boooring"},
        {hour >= 18 && yesterday > 0 && yesterday > today, "calm", "Спокойный день", "Quiet day"},
    };
    for (const Rule& r : rules) {
        if (r.holds && once(QString::fromLatin1(r.id)))
            return say(r.ru, r.en);
    }
    return std::nullopt;
}

void LiveCursor::sayNow(Demo demo)
{
    if (!enabled())
        return;
    const bool ru = isRU(m_defaults);
    const double km = m_store.today() / 1000;
    // QString::asprintf ignores the locale: the full stop is always the separator.
    const QString texts[] = {
        ru ? QString(QString::fromUtf8("Сегодня ") + QString::asprintf("%.2f ", km) +
                     QString::fromUtf8("км"))
           : QString(QString::asprintf("%.2f ", km) + QStringLiteral("km today")),
        ru ? QString::fromUtf8("Считаю метры") : QStringLiteral("Counting meters"),
        ru ? QString::fromUtf8("Погнали") : QString::fromUtf8("Let’s roll!"),
    };
    const int n = int(std::size(texts));
    const int i = randomIndex ? randomIndex(n) : int(QRandomGenerator::global()->bounded(n));
    const QString text = texts[qBound(0, i, n - 1)];
    if (demo == Demo::AtOnce) {
        m_wait.stop();
        pending.reset();
        Q_EMIT showRequested(text, showFor);
        return;
    }
    pending = text;
    startWaiting(true, std::nullopt);
}

void LiveCursor::trackShake(QPointF p, double t)
{
    const double dx = p.x() - shakeLastX;
    shakeLastX = p.x();
    if (std::abs(dx) <= 0.5)
        return;
    const int dir = dx > 0 ? 1 : -1;
    if (dir == shakeDir) {
        shakeRun += std::abs(dx);
        return;
    }
    if (shakeRun >= 260 && t - shakeRunStart <= 0.4)
        shakeTurns.push(t);
    else
        shakeTurns.clear();
    shakeDir = dir;
    shakeRun = std::abs(dx);
    shakeRunStart = t;
    while (shakeTurns.size > 0 && shakeTurns.front() < t - 2)
        shakeTurns.popFront();
    if (shakeTurns.size < 5)
        return;
    shakeTurns.clear();

    if (!enabled() || remarkShown() || pending)
        return;
    const QString quietKey = QStringLiteral("live.shakeQuietUntil");
    const QString firstKey = QStringLiteral("live.shakeFirstShown");
    // The wall time of the movement, which may be handled a frame after it.
    const double now = epochAt(t);
    double quietUntil = m_defaults.value(quietKey).toDouble();
    // The quiet lasts an hour from the stern remark. A mark further ahead than
    // that was set by a clock that has been put back since: the quiet then lasts
    // an hour from now, not for as long as the clock was wrong.
    if (quietUntil - now > shakeQuiet) {
        quietUntil = now + shakeQuiet;
        m_defaults.setValue(quietKey, quietUntil);
    }
    if (now < quietUntil)
        return;
    const bool ru = isRU(m_defaults);
    QString text;
    if (!m_defaults.value(firstKey).toBool()) {
        m_defaults.setValue(firstKey, true);
        text = ru ? QString::fromUtf8("Не бесись") : QStringLiteral("Easy there!");
    } else {
        m_defaults.setValue(firstKey, false);
        m_defaults.setValue(quietKey, now + shakeQuiet);
        text = ru ? QString::fromUtf8("Успокойся") : QStringLiteral("Calm down");
    }
    pending = text;
    // The user has to stop shaking first, hence the longer stillness.
    startWaiting(true, 1.2);
}

void LiveCursor::jumpedTo(QPointF p)
{
    shakeLastX = p.x();
    shakeDir = 0;
    shakeRun = 0;
    shakeTurns.clear();
    spLast = p;
    spAngle.reset();
    spTurn = 0;
}

void LiveCursor::trackSpiral(QPointF p, double t)
{
    if (t - spLastT > 0.4) {
        spTurn = 0;
        spAngle.reset();
        spLast = p;
    }
    spLastT = t;
    const QPointF d = p - spLast;
    // Short steps give noisy headings; let them add up from the same point.
    if (d.x() * d.x() + d.y() * d.y() < 16)
        return;
    spLast = p;
    const double a = std::atan2(d.y(), d.x());
    if (spAngle) {
        double delta = a - *spAngle;
        if (delta > std::numbers::pi)
            delta -= 2 * std::numbers::pi;
        else if (delta < -std::numbers::pi)
            delta += 2 * std::numbers::pi;
        if (std::abs(delta) > 2.2)
            spTurn = 0;
        else if (spTurn == 0 || std::abs(delta) <= 0.6 || (delta > 0) == (spTurn > 0))
            spTurn += delta;
        else
            spTurn = delta;
    }
    spAngle = a;
    if (std::abs(spTurn) >= 8 * std::numbers::pi) {
        spTurn = 0;
        action(QStringLiteral("spiral"),
               isRU(m_defaults) ? QString::fromUtf8("Ты успокоишься или нет?")
                                : QStringLiteral("Will you ever calm down?"),
               idleToShow);
    }
}

int LiveCursor::shownToday() const
{
    if (m_defaults.value(QStringLiteral("liveShownDay")).toString() != todayKey())
        return 0;
    return m_defaults.value(QStringLiteral("liveShownCount")).toInt();
}

void LiveCursor::markShown()
{
    const int count = shownToday() + 1;
    m_defaults.setValue(QStringLiteral("liveShownDay"), todayKey());
    m_defaults.setValue(QStringLiteral("liveShownCount"), count);
    m_defaults.setValue(QStringLiteral("liveLastShown"), epochNow());
}

QString LiveCursor::todayKey() const
{
    return m_store.key(m_store.workingDate());
}

double LiveCursor::epochNow() const
{
    return double(m_clock.now().toMSecsSinceEpoch()) / 1000;
}

double LiveCursor::epochAt(double t) const
{
    // In whole milliseconds, as the wall clock counts.
    const qint64 ago = qRound64((m_clock.uptime() - t) * 1000);
    return double(m_clock.now().toMSecsSinceEpoch() - ago) / 1000;
}

void LiveCursor::startWaiting(bool force, std::optional<double> idle)
{
    m_waitStart = m_clock.uptime();
    m_waitForce = force;
    m_waitIdle = idle.value_or(idleToShow);
    scheduleLook(m_waitStart);
}

void LiveCursor::poll()
{
    m_wait.stop();
    m_waitAway = false;
    if (!pending)
        return;
    // A movement held for its batch would move lastMove; the tracker's word about
    // it comes back here only while the user is away, and that is cleared above.
    if (catchUp)
        catchUp();
    const double now = m_clock.uptime();
    const double still = now - lastMove;
    const bool held = (buttonsPressed && buttonsPressed()) || menuShown();
    if (still >= m_waitIdle && still < awayAfter && !held) {
        const QString text = *pending;
        pending.reset();
        if (!m_waitForce)
            markShown();
        Q_EMIT showRequested(text, showFor);
    } else if (now - m_waitStart > waitLimit) {
        pending.reset();
    } else {
        scheduleLook(now);
    }
}

void LiveCursor::scheduleLook(double now)
{
    const double still = now - lastMove;
    // Just past the limit, so that the look there drops the remark.
    const double untilLimit = m_waitStart + waitLimit - now + 0.001;
    double until = untilLimit;
    if (still >= awayAfter)
        m_waitAway = true;
    else if (still < m_waitIdle)
        until = std::min(until, m_waitIdle - still);
    else
        until = std::min(until, heldLook);
    // Never before the moment (a look too early only sets the timer again); the
    // tolerance keeps rounding from adding a millisecond.
    m_wait.start(std::max(0, int(std::ceil(until * 1000 - 1e-6))));
}

void LiveCursor::show(const QString& text, std::optional<double> duration)
{
    if (!enabled() || !view)
        return;
    qCInfo(lcLive, "remark: %s", qUtf8Printable(text));
    view->show(text, duration.value_or(showFor));
}

void LiveCursor::hide()
{
    if (view)
        view->hide();
}
