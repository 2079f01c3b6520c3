# Roamwise's GNOME Shell extension, in the one form the release's shell loads:
# GNOME 45 and later take ES modules, 43 and 44 scripts with imports, and a shell
# refuses an extension whose metadata names versions of the other form. Debian 12
# has GNOME 43, later releases 48 and on. The extension is put together in the
# build tree (share/gnome-shell/extensions, where the end-to-end test points the
# shell) and installed where the shell looks for extensions of the whole system.
file(STRINGS /etc/os-release os_version_id REGEX "^VERSION_ID=")
if(os_version_id MATCHES "\"?(11|12)\"?$")
    set(form_default imports)
else()
    set(form_default modules)
endif()
set(ROAMWISE_GNOME_SHELL_FORM ${form_default} CACHE STRING
    "The GNOME Shell extension's form: modules (GNOME 45 and later) or imports (43, 44)")
set_property(CACHE ROAMWISE_GNOME_SHELL_FORM PROPERTY STRINGS modules imports)
if(ROAMWISE_GNOME_SHELL_FORM STREQUAL "imports")
    set(ROAMWISE_GNOME_SHELL_VERSIONS "\"43\", \"44\"")
elseif(ROAMWISE_GNOME_SHELL_FORM STREQUAL "modules")
    set(ROAMWISE_GNOME_SHELL_VERSIONS "\"45\", \"46\", \"47\", \"48\"")
else()
    message(FATAL_ERROR "ROAMWISE_GNOME_SHELL_FORM is modules or imports, not "
        "\"${ROAMWISE_GNOME_SHELL_FORM}\"")
endif()

set(source ${CMAKE_CURRENT_LIST_DIR})
set(ROAMWISE_GNOME_EXTENSION_DIR
    ${PROJECT_BINARY_DIR}/share/gnome-shell/extensions/roamwise@roamwise.app)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${source}/feed.js ${source}/${ROAMWISE_GNOME_SHELL_FORM}.js ${source}/metadata.json.in)
file(READ ${source}/feed.js feed)
file(READ ${source}/${ROAMWISE_GNOME_SHELL_FORM}.js extension)
string(REPLACE "@FEED@\n" "${feed}" extension "${extension}")
# Written only when it changed, so that nothing is rebuilt for it.
set(built "")
if(EXISTS ${ROAMWISE_GNOME_EXTENSION_DIR}/extension.js)
    file(READ ${ROAMWISE_GNOME_EXTENSION_DIR}/extension.js built)
endif()
if(NOT built STREQUAL extension)
    file(WRITE ${ROAMWISE_GNOME_EXTENSION_DIR}/extension.js "${extension}")
endif()
configure_file(${source}/metadata.json.in ${ROAMWISE_GNOME_EXTENSION_DIR}/metadata.json @ONLY)
install(FILES ${ROAMWISE_GNOME_EXTENSION_DIR}/extension.js
    ${ROAMWISE_GNOME_EXTENSION_DIR}/metadata.json
    DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions/roamwise@roamwise.app)
message(STATUS "GNOME Shell extension: the ${ROAMWISE_GNOME_SHELL_FORM} form "
    "(${ROAMWISE_GNOME_SHELL_VERSIONS})")
