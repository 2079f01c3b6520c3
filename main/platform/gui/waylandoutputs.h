#pragma once

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

/// One output as the Wayland compositor itself describes it (wl_output), before
/// Qt puts in figures of its own where the compositor sent none.
struct WaylandOutput
{
    /// The compositor's name for it ("DP-1"); empty from compositors older than
    /// wl_output version 4, which had no names.
    QString name;
    QString make;
    QString model;
    /// Top left corner in the compositor's global space.
    QPoint position;
    /// The current mode, in the output's own pixels (unturned, unscaled).
    QSize mode;
    /// The panel's size in millimetres as it stands unturned; 0 where the
    /// compositor does not know it (projectors, virtual and headless outputs).
    QSize physicalMm;
    /// How the output is turned (wl_output.transform); an odd value is a quarter
    /// turn, so that its frame's width is the panel's height.
    int transform = 0;

    friend bool operator==(const WaylandOutput&, const WaylandOutput&) = default;
};

/// The outputs of the compositor the session's WAYLAND_DISPLAY names, in the
/// compositor's order, read over a short connection of their own. nullopt when no
/// compositor answers.
std::optional<QList<WaylandOutput>> readWaylandOutputs();
