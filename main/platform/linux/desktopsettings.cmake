# The pointer speed the desktop sets (GNOME's GSettings, KDE Plasma's kcminputrc,
# sway's per-device settings from its IPC),
# for the libinput backend to accelerate every device as the compositor does.
# GIO's signals come from GLib's main context, which Qt's event loop runs on Linux.
# GLOBAL: the tests write GSettings values through GIO themselves.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET GLOBAL gio-2.0)
# KDE's settings files, read through their cascade and watched, for both below.
add_library(roamwise_kdeconfig STATIC linux/kdeconfig.cpp linux/kdeconfig.h)
target_link_libraries(roamwise_kdeconfig PUBLIC Qt6::Core)
roamwise_strict(roamwise_kdeconfig)
target_sources(roamwise_platform PRIVATE pointeraccel.h)
add_library(roamwise_desktopsettings STATIC
    linux/desktoppointersettings.cpp linux/desktoppointersettings.h
    linux/swayinputs.cpp linux/swayinputs.h
)
target_link_libraries(roamwise_desktopsettings PUBLIC roamwise_platform Qt6::Network
    PRIVATE roamwise_kdeconfig PkgConfig::GIO Qt6::DBus)
roamwise_strict(roamwise_desktopsettings)

# Whether the desktop wants less motion (GNOME's enable-animations, KDE's
# AnimationDurationFactor), for the windows module.
add_library(roamwise_desktopmotion STATIC
    linux/desktopmotionsettings.cpp linux/desktopmotionsettings.h
)
target_link_libraries(roamwise_desktopmotion PUBLIC roamwise_platform
    PRIVATE roamwise_kdeconfig PkgConfig::GIO)
roamwise_strict(roamwise_desktopmotion)
