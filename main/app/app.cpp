#include "app.h"

#include "language.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/pointer.h"
#include "platform/screens.h"

App::App(const Clock& clock, Defaults& defaults, Screens& screens, Pointer& pointer,
         const QTimeZone& cal, QString backupPath, QObject* parent)
    : QObject(parent), store(clock, defaults, cal, std::move(backupPath)),
      live(clock, defaults, store), tracker(clock, defaults, store, live), m_clock(clock),
      m_defaults(defaults), m_screens(screens), m_pointer(pointer)
{
    tracker.updateTitle = [this] { updateTitle(); };
}

void App::start()
{
    store.reload();

    tracker.setScreens(loadScreens(m_screens));
    updateTitle();

    connect(&m_pointer, &Pointer::moved, this, [this](QPointF p) { tracker.pointerMoved(p); });
    connect(&m_screens, &Screens::changed, this,
            [this] { tracker.setScreens(loadScreens(m_screens)); });

    m_minute.setInterval(60 * 1000);
    // Coarse: the timer may be batched with other wake-ups, as a minute's chores allow.
    m_minute.setTimerType(Qt::CoarseTimer);
    connect(&m_minute, &QTimer::timeout, this, &App::housekeeping);
    m_minute.start();
}

void App::updateTitle()
{
    const double km = store.today() / 1000;
    const QString text = QString::asprintf("%.2f ", km) +
                         (isRU(m_defaults) ? QStringLiteral("км") : QStringLiteral("km"));
    if (text == shownTitle)
        return;
    shownTitle = text;
    Q_EMIT titleChanged(shownTitle);
}

void App::willTerminate()
{
    store.save();
}

void App::housekeeping()
{
    store.save();
    updateTitle();
}
