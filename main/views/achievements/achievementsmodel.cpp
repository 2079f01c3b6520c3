/*
 * Turns the earned medals, the history and the settings into the lists and texts QML shows, and
 * sets off the celebration of medals not seen yet. One timer looks for new medals, one rebuilds
 * the tabs, one refreshes the live medal. The work behind them waits until the three inputs are
 * set, in whatever order they come. Results are kept in members and compared with each new
 * description, so views are told only of real differences.
 */
#include "achievementsmodel.h"

#include "canberrasound.h"
#include "logic/achievements/tabtexts.h"
#include "logic/language/language.h"
#include "platform/scheduler.h"
#include "views/ui/motion.h"

AchievementsModel::AchievementsModel(QObject* parent)
    : QObject(parent),
      m_celebration(Scheduler::main(), &CanberraSound::shared(), Motion::shared().preference())
{
    m_checkTimer.setInterval(checkMs);
    m_describeTimer.setInterval(describeMs);
    m_liveTimer.setInterval(liveMs);
    connect(&m_checkTimer, &QTimer::timeout, this, &AchievementsModel::check);
    connect(&m_describeTimer, &QTimer::timeout, this, &AchievementsModel::describe);
    connect(&m_liveTimer, &QTimer::timeout, this, &AchievementsModel::updateLiveMedal);
    // The tabs are described again with every change of the celebration, so a
    // medal found by the 15 s look is listed as its celebration starts.
    for (auto signal :
         {&Celebration::pendingChanged, &Celebration::burstChanged, &Celebration::freshChanged})
        connect(&m_celebration, signal, this, &AchievementsModel::describe);
    // Runs from construction, while the other two timers wait for begin() and setLiveActive(); a
    // tick before the inputs are set returns at ready().
    m_describeTimer.start();
}

void AchievementsModel::setAchievements(Achievements* achievements)
{
    if (achievements == m_achievements)
        return;
    // Kept but not owned, so the object must outlive its use here. Null is accepted: ready() then
    // fails and the last lists stay as they were.
    m_achievements = achievements;
    inputsChanged();
}

void AchievementsModel::setStore(Store* store)
{
    if (store == m_store)
        return;
    m_store = store;
    inputsChanged();
}

void AchievementsModel::setDefaults(Defaults* defaults)
{
    if (defaults == m_defaults)
        return;
    m_defaults = defaults;
    inputsChanged();
}

void AchievementsModel::inputsChanged()
{
    // Both check ready() themselves, so the first two inputs to arrive change nothing and the
    // third fills in everything.
    describe();
    updateLiveMedal();
}

QStringList AchievementsModel::tabTitles() const
{
    // Follows the language of the last description, so titles and lists switch together; before
    // the first one it is English.
    return m_ru ? QStringList{QStringLiteral("Сегодня"), QStringLiteral("Все достижения")}
                : QStringList{QStringLiteral("Today"), QStringLiteral("All Achievements")};
}

QString AchievementsModel::emptyTodayTitle() const
{
    return m_ru ? QStringLiteral("Погнали за наградами!")
                : QStringLiteral("Let\u2019s go get some awards!");
}

QString AchievementsModel::emptyAllText() const
{
    return m_ru ? QStringLiteral("Двигайте мышью \u2014 первая медаль уже на 330 м.")
                : QStringLiteral("Move your mouse \u2014 the first medal is just 330 m away.");
}

void AchievementsModel::setLiveActive(bool active)
{
    if (active == m_liveTimer.isActive())
        return;
    if (active) {
        // The first tick comes only after 250 ms, so the medal is brought up to date before the
        // timer starts.
        updateLiveMedal();
        m_liveTimer.start();
    } else {
        m_liveTimer.stop();
    }
    Q_EMIT liveActiveChanged();
}

void AchievementsModel::begin()
{
    // Without an evaluation: this celebrates what is already known as unseen, and the first
    // evaluation comes with the first tick, 15 s later.
    celebrateUnseen();
    m_checkTimer.start();
}

void AchievementsModel::check()
{
    if (!ready())
        return;
    // Has to come first, so that medals earned since the last look are among the unseen ones.
    m_achievements->evaluate();
    celebrateUnseen();
    describe();
}

void AchievementsModel::celebrateUnseen()
{
    if (!ready())
        return;
    // Taken before they are marked, and passed whole: a medal counts as seen the
    // moment its celebration begins, even if the window closes before its reveal.
    const QSet<QString> unseen = m_achievements->unseenIDs();
    if (unseen.isEmpty())
        return;
    m_achievements->markAllSeen();
    m_celebration.start(unseen);
}

void AchievementsModel::describe()
{
    if (!ready())
        return;
    const Store& store = *m_store;
    const Defaults& defaults = *m_defaults;
    const bool ru = isRU(defaults);
    const QString todayKey = store.key(store.dayDate);
    const QMap<QString, QString>& earned = m_achievements->earned;

    QVariantList today;
    QVariantList all;
    const QString todayDate = earnedDateText(todayKey, store, defaults);
    // Walking the catalogue gives its order, where the map would give that of the ids; an earned
    // id the catalogue lacks is left out.
    for (const MedalDef& medal : allMedals()) {
        const auto it = earned.constFind(medal.id);
        if (it == earned.cend())
            continue;
        all.append(QVariantMap{
            {QStringLiteral("id"), medal.id},
            {QStringLiteral("date"), tabtexts::cardDate(medal.id, *it, store, defaults)}});
        // Today's medals are in both lists: with five earned, two of them under today's key, all
        // holds five, today two, and the count is made for 2.
        if (*it == todayKey)
            today.append(
                QVariantMap{{QStringLiteral("id"), medal.id}, {QStringLiteral("date"), todayDate}});
    }
    const QString caption = tabtexts::todayCaption(store.workingDate(), store.cal, ru);
    const QString count = today.isEmpty() ? QString() : tabtexts::countText(int(today.size()), ru);

    // Unchanged lists are not handed out again: the cards would be made anew and
    // lose their animations mid-flight.
    if (ru == m_ru && today == m_todayItems && all == m_allItems && caption == m_todayCaption &&
        count == m_countText)
        return;
    // Everything is stored before the signal, since bindings read the getters while it is emitted.
    m_ru = ru;
    m_todayItems = today;
    m_allItems = all;
    m_todayCaption = caption;
    m_countText = count;
    Q_EMIT changed();
}

void AchievementsModel::updateLiveMedal()
{
    if (!ready())
        return;
    const tabtexts::LiveMedal medal = tabtexts::liveMedal(m_store->today());
    // Read from the settings rather than m_ru, which may lag until the next description.
    const bool ru = isRU(*m_defaults);
    const QVariantMap map{
        {QStringLiteral("id"), QStringLiteral("today")},
        {QStringLiteral("kind"), int(MedalKind::distance)},
        {QStringLiteral("value"), ru ? medal.valueRU : medal.valueEN},
        {QStringLiteral("unit"), ru ? medal.unitRU : medal.unitEN},
        {QStringLiteral("title"), QString()},
        {QStringLiteral("fontSize"), medal.fontSize},
    };
    if (map == m_liveMedal)
        return;
    m_liveMedal = map;
    Q_EMIT liveMedalChanged();
}
