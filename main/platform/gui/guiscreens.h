#pragma once

#include "platform/screens.h"

class QScreen;

/// Displays as Qt's screens describe them: the frame in logical pixels (what a
/// Wayland compositor moves the pointer in) and the physical width the output
/// reports. Where the display server tells Qt no more than that (Wayland), this
/// is all there is to know; on X11, RandR says the same with the monitors'
/// exact root frames.
class GuiScreens final : public Screens
{
    Q_OBJECT
public:
    explicit GuiScreens(QObject* parent = nullptr);

    QList<Monitor> monitors() const override;

private:
    void watch(QScreen* screen);
};
