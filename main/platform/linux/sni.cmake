# Roamwise's own StatusNotifierItem and its menu over D-Bus: the tray of Wayland
# desktops, whose Ayatana hosts show the distance as a text label beside the icon.
# Gui for QImage, the icon the shell draws.
add_library(roamwise_sni STATIC
    linux/statusnotifier.cpp linux/statusnotifier.h
    linux/dbusmenu.cpp linux/dbusmenu.h
)
target_link_libraries(roamwise_sni PUBLIC roamwise_platform Qt6::DBus Qt6::Gui)
roamwise_strict(roamwise_sni)
