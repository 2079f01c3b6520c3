#pragma once

#include <QStringList>

class Defaults;

/// What the devices module needs to read pointer devices as the user wants.
struct DevicesSetup
{
    /// The event nodes to read; empty means every pointer device.
    QStringList nodes;
    /// For the "pointerAccel" setting, which wins over the desktop's pointer speed.
    Defaults& defaults;
};
