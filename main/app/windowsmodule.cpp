// The entry point of the windows module, which the program loads when its first
// window opens.

#include "platform/linux/desktopmotionsettings.h"
#include "views/ui/motion.h"
#include "windowhost.h"

#include <QQmlEngineExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Roamwise_UiPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_FramePlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_ChartPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_AchievementsPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_BubblePlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_MedalsPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_MenuPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_CalibratePlugin)

/// The window host for what sources name; the caller owns it.
extern "C" Q_DECL_EXPORT QObject* roamwise_windows(const WindowSources* sources)
{
    WindowHost::useSoftwareRendering();
    auto* host = new WindowHost(*sources);
    // Every view of the module moves as little as the desktop asks, from the
    // first window on and as the setting changes.
    Motion::shared().setPreference(new DesktopMotionSettings(host));
    return host;
}
