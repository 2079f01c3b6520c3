#pragma once

#include "live/livecursor.h"
#include "store/store.h"
#include "tracking/tracker.h"

#include <QObject>
#include <QString>
#include <QTimer>

class Clock;
class Defaults;
class Pointer;
class Screens;

/// The application object: owns the store, the remark engine and the tracker,
/// runs the launch sequence, the one-minute housekeeping, and the save on the
/// way out. It reaches the desktop only through the interfaces it is given, so
/// the whole of it runs in tests without a display.
class App : public QObject
{
    Q_OBJECT
    /// Today's distance as the tray shows it, e.g. "1.50 km".
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
public:
    App(const Clock& clock, Defaults& defaults, Screens& screens, Pointer& pointer,
        const QTimeZone& cal, QString backupPath, QObject* parent = nullptr);

    Store store;
    LiveCursor live;
    Tracker tracker;
    /// The text the tray shows now; "" before the first refresh and after a language switch.
    QString shownTitle;

    QString title() const { return shownTitle; }

    /// Reloads what a previous run saved, loads the displays, shows the title,
    /// starts listening to the pointer and the displays, and starts the
    /// one-minute housekeeping.
    void start();
    /// Shows the working day's distance, touching the tray only when the text changed.
    void updateTitle();
    /// The program is quitting, however that came about: save.
    void willTerminate();

Q_SIGNALS:
    void titleChanged(const QString& title);

private:
    void housekeeping();

    const Clock& m_clock;
    Defaults& m_defaults;
    Screens& m_screens;
    Pointer& m_pointer;
    QTimer m_minute;
};
