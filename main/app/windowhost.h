#pragma once

#include "windowsources.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

class MenuWindow;
class QQmlEngine;

/// Creates the secondary windows on first demand, brings them forward on later
/// ones and forgets them when they close. Qt Quick is started with the first
/// window, so a program that stays in the tray never pays for it.
class WindowHost : public QObject
{
    Q_OBJECT
public:
    explicit WindowHost(WindowSources sources, QObject* parent = nullptr);
    ~WindowHost() override;

    Q_INVOKABLE void showChart();
    /// Shows the achievements window: a new one opens on startTab; an open one
    /// gets a new content on startTab only when rebuild (unseen medals) is set.
    Q_INVOKABLE void showAchievements(int startTab, bool rebuild);
    Q_INVOKABLE void closeAll();
    /// Shows the status menu's panel with the menu's rows, under its anchor.
    Q_INVOKABLE void showMenu();
    /// Takes the menu's panel away.
    Q_INVOKABLE void closeMenu();
    /// Shows the window that measures a display, on that display. display holds
    /// name, identity, x, y, width, height, reportedMm, usedMm and source.
    Q_INVOKABLE void showCalibration(const QVariantMap& display);
    QQuickWindow* calibrationWindow() const { return m_calibration; }
    /// A window showing a remark bubble for model (a BubbleModel), as a
    /// BubblePanel the caller owns; null if it cannot be made.
    Q_INVOKABLE QObject* makeBubble(QObject* model);
    QQuickWindow* chartWindow() const { return m_chart; }
    QQuickWindow* achievementsWindow() const { return m_achievements; }

    /// Every window draws with the software scene graph: an OpenGL one would keep
    /// tens of megabytes for the rest of the day once a window was opened. Call
    /// before the first window.
    static void useSoftwareRendering();

private:
    QQmlEngine& engine();
    /// Counts window until it is destroyed; with the last one gone the QML
    /// engine goes too, and the memory it held is handed back.
    void track(QObject* window);
    void releaseEngine();
    QQuickWindow* create(const QString& module, const QString& type, const QVariantMap& properties);
    void present(QQuickWindow* window);

    WindowSources m_sources;
    QQmlEngine* m_engine = nullptr;
    QPointer<QQuickWindow> m_chart;
    QPointer<MenuWindow> m_menu;
    QPointer<QQuickWindow> m_achievements;
    QPointer<QQuickWindow> m_calibration;
    int m_open = 0;
};
