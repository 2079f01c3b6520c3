#pragma once

#include "logic/achievements/achievements.h"
#include "logic/menu/menucontents.h"
#include "logic/menu/menupanel.h"
#include "logic/remarks/livecursor.h"
#include "logic/store/store.h"
#include "logic/sync/syncfolder.h"
#include "logic/tracking/displaysizes.h"
#include "logic/tracking/tracker.h"
#include "logic/updates/updates.h"
#include "loginitem.h"

#include <QDateTime>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class Clock;
class Defaults;
class Pointer;
class Power;
class Screens;

/// What the application logic needs of the desktop, as interfaces.
struct Platform
{
    const Clock& clock;
    Defaults& defaults;
    Screens& screens;
    Pointer& pointer;
    Power& power;
};

/// The application object: owns the store, the medals, the remark engine, the
/// update checker and the tracker; runs the launch sequence, the one-minute
/// housekeeping, sleep and wake, and the save on the way out. It reaches the
/// desktop only through Platform and its signals, so all of it runs in tests
/// without a display.
class App : public QObject
{
    Q_OBJECT
    /// Today's distance as the tray shows it, e.g. "1.50 km".
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    /// Metres of the working day, booked or not.
    Q_PROPERTY(double todayMeters READ todayMeters NOTIFY todayChanged)
public:
    App(const Platform& platform, const QTimeZone& cal, QString backupPath, LoginItem loginItem,
        QObject* parent = nullptr);

    Store store;
    /// The other computers' histories, in the user's shared folder.
    SyncFolder sync;
    Achievements achievements;
    LiveCursor live;
    Updates updates;
    Tracker tracker;
    /// The status menu: open or not, its rows, when it last closed.
    MenuPanel menu;
    /// The tray item's rectangle on screen, which the menu hangs under; unset, or
    /// empty when the tray host does not say, means the menu opens at the pointer.
    std::function<QRect()> statusItemRect;
    /// Takes in the input the desktop has already seen and the program may hold
    /// back in a batch (the presses above all), so that a press on the item is
    /// judged before the menu it opens, not after.
    std::function<void()> catchUpInput;
    /// The text the tray shows now; "" before the first refresh and after a language switch.
    QString shownTitle;
    const QDateTime launchedAt;

    QString title() const { return shownTitle; }
    /// Where pointer movements come from: "x11-record" (the X server's core motion,
    /// recorded), "x11-xi2" (its raw motion), "libinput", or "none" while nothing
    /// can be counted.
    QString pointerSource() const { return m_pointerSource; }
    /// What stops the counting and the command that fixes it; "" while counting.
    QString pointerProblem() const { return m_pointerProblem; }
    /// Says where movements come from and, while nothing is counted, why
    /// (problem, for the bus and the log), and what the menu shows of it.
    void setPointerState(const QString& source, const QString& problem,
                         PointerTrouble trouble = PointerTrouble::None, const QString& fix = {});
    const Clock& clock() const { return m_platform.clock; }
    Defaults& defaults() const { return m_platform.defaults; }
    double todayMeters() const { return store.today(); }
    /// Metres of the working day on this computer and every other one in the
    /// shared folder (their entries for the working day's key).
    double allTodayMeters() const;
    /// The title for allTodayMeters(), as the tray would show it.
    QString allTitle() const;
    /// The defaults say "titleCounts": "all": the title and the menu's first row
    /// show every computer's metres; medals and remarks stay this computer's.
    bool titleCountsAll() const;
    /// Sets (an absolute path) or, with "", turns off the shared folder; "" when
    /// done, else why not. The history is saved, and this computer's file written
    /// there, at once.
    QString setSyncFolder(const QString& path);

    /// The launch sequence, after any other copy has been dealt with.
    void start();
    /// Shows the working day's distance, touching the tray only when the text changed.
    void updateTitle();
    /// Russian <-> English, at once everywhere.
    void toggleLang();
    /// The program was opened again while running: after its first ten seconds
    /// that means "show me my history".
    void reopen();
    /// The program is quitting, however that came about: save.
    void willTerminate();

    /// The menu's rows as they stand, with their actions; the panel shows them, and
    /// so does a tray host's own menu.
    QList<RWRow> menuRows();
    /// Books what is pending and credits due medals, as before the menu shows.
    void prepareMenu();

    /// The displays with the widths their movements are measured with, as of the
    /// last change of either.
    QList<DisplaySize> displays() const { return m_displays; }
    /// Measures the display called name with widthMm from the next movement on,
    /// and keeps that; "" when done, else why not (nothing changes then).
    QString setDisplayWidth(const QString& name, double widthMm);
    /// Back to the width the display called name reports; "" when done, else why not.
    QString resetDisplayWidth(const QString& name);
    /// Opens the window that measures the display called name; "" for the first
    /// display measured by guess, or the primary one. "" when it opens, else why not.
    QString showCalibration(const QString& name);

    // Actions, from the tray, the menu and D-Bus.
    void toggleMenu();
    void showChart();
    void showAchievements();
    void toggleLive();
    void liveDemo();
    void toggleLogin();
    /// Ends the program the normal way, through willTerminate().
    Q_INVOKABLE void quit();

    /// The minute's chores, as the one-minute timer runs them: save, refresh the
    /// title, evaluate medals, then let the remark engine have its say.
    void housekeeping();

Q_SIGNALS:
    void titleChanged(const QString& title);
    /// The minute's chores are done: medals and update state may have changed.
    void housekept();
    /// The working day's metres changed (at most once a second while moving).
    void todayChanged();
    /// allTodayMeters() changed.
    void allChanged();
    /// The program should end (the menu's Quit, Ctrl+Q in the menu).
    void quitRequested();
    /// An address should open in the desktop's web browser.
    void openUrlRequested(const QUrl& url);
    void chartRequested();
    /// The achievements window should show, opening on startTab if it is made
    /// anew; rebuild: there are unseen medals, so an open window gets new content.
    void achievementsRequested(int startTab, bool rebuild);
    /// Both windows should close (the language changed).
    void closeWindowsRequested();
    /// The pointer source or its problem changed.
    void pointerStateChanged();
    /// text should go to the clipboard (the command that fixes the counting).
    void copyRequested(const QString& text);
    /// The window that measures display should show.
    void calibrationRequested(const DisplaySize& display);
    /// The displays, or the widths they are measured with, changed.
    void displaysChanged();

private:
    void booked();
    /// Measures with the displays and widths as they are now.
    void reloadScreens();
    std::optional<DisplaySize> display(const QString& name) const;

    Platform m_platform;
    LoginItem m_loginItem;
    QTimer m_minute;
    double m_lastToday = -1;
    double m_lastAll = -1;
    /// The title's text for metres in the interface language.
    QString titleFor(double metres) const;
    QString m_pointerSource;
    QString m_pointerProblem;
    PointerTrouble m_trouble = PointerTrouble::None;
    QString m_fix;
    QList<DisplaySize> m_displays;
};
