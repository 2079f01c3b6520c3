// The entry point of the windows module, which the program loads when its first
// window opens.

#include "app.h"
#include "windowhost.h"

#include <QQmlEngineExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Roamwise_UiPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_WindowsPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_ChartPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_AchievementsPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_LivePlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_MedalsPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_MenuPlugin)

/// The window host for app; the caller owns it.
extern "C" Q_DECL_EXPORT QObject* roamwise_windows(App* app)
{
    WindowHost::useSoftwareRendering();
    return new WindowHost(*app);
}
