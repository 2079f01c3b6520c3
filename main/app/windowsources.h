#pragma once

#include <QString>

#include <functional>

class Achievements;
class Defaults;
class MenuPanel;
class Store;
class SyncFolder;

/// What the windows show and act on, handed to the windows module when the
/// program loads it.
struct WindowSources
{
    Store& store;
    Defaults& defaults;
    Achievements& achievements;
    MenuPanel& menu;
    /// The other computers in the sync folder, for the chart.
    SyncFolder& sync;
    /// Ends the program (Ctrl+Q in the menu).
    std::function<void()> quit;
    /// Measures the display called name with widthMm from now on; "" when done,
    /// else why not.
    std::function<QString(const QString& name, double widthMm)> setDisplayWidth;
    /// Back to the width the display called name reports; "" when done, else why not.
    std::function<QString(const QString& name)> resetDisplayWidth;
};
