#include "app.h"

#include "logic/achievements/tabtexts.h"
#include "logic/language/language.h"
#include "logic/menu/menucontents.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/pointer.h"
#include "platform/power.h"
#include "platform/screens.h"

#include <QPointer>

#include <algorithm>

namespace {

const QString positionKey = QStringLiteral("NSStatusItem Preferred Position RoamwiseItem");
const QString loginAutoSetKey = QStringLiteral("loginItemAutoSet");

/// Re-opening within this long of launch is the launch itself, not a request.
constexpr qint64 reopenQuietMs = 10 * 1000;

} // namespace

App::App(const Platform& platform, const QTimeZone& cal, QString backupPath, LoginItem loginItem,
         QObject* parent)
    : QObject(parent), store(platform.clock, platform.defaults, cal, std::move(backupPath)),
      sync(platform.clock, platform.defaults),
      achievements(platform.clock, platform.defaults, store),
      live(platform.clock, platform.defaults, store, [this] { return updates.latest; }),
      updates(platform.clock, platform.defaults),
      tracker(platform.clock, platform.defaults, store, live), menu(platform.clock),
      launchedAt(platform.clock.now()), m_platform(platform), m_loginItem(std::move(loginItem))
{
    tracker.updateTitle = [this] { booked(); };
    // This computer's file in the shared folder is written whenever the history is.
    store.afterSave = [this](bool wrote) { sync.saved(History{store.days, store.hours}, wrote); };
    connect(&sync, &SyncFolder::othersChanged, this, &App::booked);
}

void App::start()
{
    Defaults& defaults = m_platform.defaults;

    store.reload();
    sync.start();
    achievements.reload();
    achievements.evaluate();

    if (!defaults.contains(positionKey))
        defaults.setValue(positionKey, 1);

    reloadScreens();
    updateTitle();

    connect(&m_platform.pointer, &Pointer::moved, this,
            [this](const QList<PointerMotion>& motions) { tracker.pointerMoved(motions); });
    live.catchUp = [this] { m_platform.pointer.flush(); };

    connect(&m_platform.screens, &Screens::changed, this, &App::reloadScreens);
    connect(&m_platform.power, &Power::woke, this, [this] {
        store.commit();
        store.dayDate = m_platform.clock.now();
        booked();
    });
    connect(&m_platform.power, &Power::aboutToSleep, this, [this] {
        m_platform.pointer.flush();
        store.save();
    });
    m_minute.setInterval(60 * 1000);
    // Coarse: the timer may be batched with other wake-ups, as a minute's chores allow.
    m_minute.setTimerType(Qt::CoarseTimer);
    connect(&m_minute, &QTimer::timeout, this, &App::housekeeping);
    m_minute.start();

    if (!defaults.value(loginAutoSetKey).toBool()) {
        defaults.setValue(loginAutoSetKey, true);
        if (!m_loginItem.isEnabled())
            m_loginItem.enable();
    }
    // What the launch wrote is written now, not a minute from now.
    defaults.flush();

    updates.start();
}

QString App::titleFor(double metres) const
{
    return QString::asprintf("%.2f ", metres / 1000) +
           (isRU(m_platform.defaults) ? QStringLiteral("км") : QStringLiteral("km"));
}

double App::allTodayMeters() const
{
    return store.today() + sync.othersOn(store.key(store.dayDate));
}

QString App::allTitle() const
{
    return titleFor(allTodayMeters());
}

bool App::titleCountsAll() const
{
    return m_platform.defaults.value(QStringLiteral("titleCounts")).toString() ==
           QLatin1String("all");
}

QString App::setSyncFolder(const QString& path)
{
    const QString why = sync.setFolder(path);
    if (!why.isEmpty())
        return why;
    // What the pointer did before the request is in what is written.
    m_platform.pointer.flush();
    store.save();
    booked();
    return {};
}

void App::updateTitle()
{
    const QString text = titleFor(titleCountsAll() ? allTodayMeters() : store.today());
    if (text == shownTitle)
        return;
    shownTitle = text;
    Q_EMIT titleChanged(shownTitle);
}

void App::setPointerState(const QString& source, const QString& problem, PointerTrouble trouble,
                          const QString& fix)
{
    // Kept before the comparison below, because the signal depends on source and problem alone. A
    // change of only the trouble or the fix is silent and shows when menuRows() is next called.
    m_trouble = trouble;
    m_fix = fix;
    if (source == m_pointerSource && problem == m_pointerProblem)
        return;
    m_pointerSource = source;
    m_pointerProblem = problem;
    Q_EMIT pointerStateChanged();
}

void App::booked()
{
    updateTitle();
    const double today = store.today();
    if (today != m_lastToday) {
        m_lastToday = today;
        Q_EMIT todayChanged();
    }
    const double all = allTodayMeters();
    if (all != m_lastAll) {
        m_lastAll = all;
        Q_EMIT allChanged();
    }
}

void App::reloadScreens()
{
    // Asked once per change: the menu and the bus read the list often, and each
    // asking is a round trip to the display server.
    m_displays =
        displaySizes(m_platform.screens.monitors(), m_platform.defaults.value(displaySizesKey));
    QList<ScreenInfo> screens;
    for (const DisplaySize& d : std::as_const(m_displays))
        screens.append(ScreenInfo{d.frame, d.mpp});
    tracker.setScreens(screens);
    Q_EMIT displaysChanged();
}

namespace {

QString noDisplayCalled(const QString& name)
{
    return QStringLiteral("there is no display called \"%1\"").arg(name);
}

} // namespace

std::optional<DisplaySize> App::display(const QString& name) const
{
    for (const DisplaySize& d : displays()) {
        if (d.name == name)
            return d;
    }
    return std::nullopt;
}

// Returns an empty string on success, otherwise the reason for the refusal; a refused width leaves
// the store and the screens untouched.
QString App::setDisplayWidth(const QString& name, double widthMm)
{
    const std::optional<DisplaySize> d = display(name);
    if (!d)
        return noDisplayCalled(name);
    const QString why = storeDisplayWidth(m_platform.defaults, *d, widthMm);
    if (!why.isEmpty())
        return why;
    // What was moved so far was measured with the old width and stays so.
    store.commit();
    m_platform.defaults.flush();
    reloadScreens();
    return {};
}

QString App::resetDisplayWidth(const QString& name)
{
    const std::optional<DisplaySize> d = display(name);
    if (!d)
        return noDisplayCalled(name);
    // Comes before the reload for the same reason as in setDisplayWidth(): distance already moved
    // keeps the scale it was measured with.
    store.commit();
    removeDisplayWidth(m_platform.defaults, d->identity);
    m_platform.defaults.flush();
    reloadScreens();
    return {};
}

QString App::showCalibration(const QString& name)
{
    const QList<DisplaySize> all = displays();
    // An empty name means "whichever needs it": the first display whose width is a fallback, or
    // failing that the first display of the list. It is an error only when there are no displays.
    // A name that is given must match exactly.
    const auto it = std::find_if(all.begin(), all.end(), [&name](const DisplaySize& d) {
        return name.isEmpty() ? d.source == WidthSource::Fallback : d.name == name;
    });
    if (it != all.end())
        Q_EMIT calibrationRequested(*it);
    else if (name.isEmpty() && !all.isEmpty())
        Q_EMIT calibrationRequested(all.first());
    else
        return noDisplayCalled(name);
    return {};
}

void App::toggleLang()
{
    toggleLanguage(m_platform.defaults);
    m_platform.defaults.flush();
    // With the remembered text gone, the comparison in updateTitle() cannot match, so the title is
    // sent again in the new language.
    shownTitle.clear();
    updateTitle();
    Q_EMIT closeWindowsRequested();
}

void App::reopen()
{
    if (launchedAt.msecsTo(m_platform.clock.now()) > reopenQuietMs)
        showChart();
}

void App::willTerminate()
{
    // What the pointer did before the request is booked in what is saved.
    m_platform.pointer.flush();
    store.save();
    // Last, so that anything the two steps above put into the defaults is written as well.
    m_platform.defaults.flush();
}

void App::prepareMenu()
{
    store.commit();
    achievements.evaluate();
}

QList<RWRow> App::menuRows()
{
    MenuFigures figures;
    figures.trouble = m_trouble;
    figures.fix = m_fix;
    figures.metres = titleCountsAll() ? allTodayMeters() : store.today();
    figures.medalsToday = achievements.todayCount();
    figures.seen = achSeenCount(m_platform.defaults.value(QStringLiteral("achSeen")),
                                store.key(store.dayDate));
    figures.latest = updates.latest;
    figures.note = updates.note;
    figures.live = live.enabled();
    for (const DisplaySize& d : displays()) {
        if (d.source == WidthSource::Fallback) {
            figures.unsizedDisplay = d.name;
            break;
        }
    }

    // A row is run after the panel has closed, from an event of the panel's
    // window; the program may be on its way out by then.
    const QPointer<App> self(this);
    MenuActions actions;
    actions.chart = [self] {
        if (self)
            self->showChart();
    };
    actions.achievements = [self] {
        if (self)
            self->showAchievements();
    };
    actions.update = [self, url = updates.downloadURL] {
        if (self && url.isValid())
            Q_EMIT self->openUrlRequested(url);
    };
    actions.setLive = [self](bool on) {
        if (!self)
            return;
        self->live.setEnabled(on);
        self->m_platform.defaults.flush();
    };
    actions.language = [self] {
        if (self)
            self->toggleLang();
    };
    actions.quit = [self] {
        if (self)
            self->quit();
    };
    actions.calibrate = [self, name = figures.unsizedDisplay] {
        if (self)
            self->showCalibration(name);
    };
    actions.fix = [self] {
        if (self)
            Q_EMIT self->copyRequested(self->m_fix);
    };
    return ::menuRows(figures, isRU(m_platform.defaults), actions);
}

void App::toggleMenu()
{
    // The press that began this click came before it: heard first, it finds the
    // menu as it was.
    if (catchUpInput)
        catchUpInput();
    // Booked and judged first, whatever the press then does with the menu.
    prepareMenu();
    if (menu.isOpen())
        menu.close();
    // The press that began this click, on the item, already closed the menu.
    else if (menu.takeItemPress())
        return;
    else if (menu.mayOpen())
        menu.open(menuRows(), statusItemRect ? statusItemRect() : QRect());
}

void App::quit()
{
    Q_EMIT quitRequested();
}

void App::showChart()
{
    Q_EMIT chartRequested();
}

void App::showAchievements()
{
    // Evaluated first, so the count stored below and the unseen ids include what has just been
    // earned.
    achievements.evaluate();
    // The menu compares this with the present count to tell whether anything
    // credited today has not been shown yet.
    const QString seen =
        store.key(store.dayDate) + u':' + QString::number(achievements.todayCount());
    m_platform.defaults.setValue(QStringLiteral("achSeen"), seen);
    m_platform.defaults.flush();
    // Only read here, not marked as seen, so the receiver of the signal can still tell which
    // medals are new.
    const QSet<QString> unseen = achievements.unseenIDs();
    Q_EMIT achievementsRequested(
        tabtexts::startTab(unseen, achievements.earned, store.key(store.dayDate)),
        !unseen.isEmpty());
}

void App::toggleLive()
{
    live.setEnabled(!live.enabled());
    m_platform.defaults.flush();
}

void App::liveDemo()
{
    // Asked for from outside (the bus, a terminal): the request is the moment,
    // whatever the pointer has been doing.
    live.sayNow(LiveCursor::Demo::AtOnce);
}

void App::toggleLogin()
{
    if (m_loginItem.isEnabled())
        m_loginItem.disable();
    else
        m_loginItem.enable();
}

void App::housekeeping()
{
    // Saved before the medals and live are evaluated, and housekept goes out last, when the
    // minute's work is done.
    store.save();
    booked();
    achievements.evaluate();
    live.evaluate();
    Q_EMIT housekept();
}
