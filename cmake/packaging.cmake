# Desktop metadata and the Debian package.
#
# What desktops and software centres read besides the program: the icon in every
# size of the hicolor theme (drawn from data/roamwise.svg at build time), the
# AppStream metadata, and the copyright and changelog every Debian package
# carries. CPack's DEB generator puts it all together (scripts/package.sh).

# The icon: PNGs in the sizes panels, menus and software centres ask for. The
# scalable one is installed with the desktop entry (main/app).
set(ROAMWISE_ICON_SIZES 16 22 24 32 48 64 128 256 512)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
    set(icons)
    foreach(size IN LISTS ROAMWISE_ICON_SIZES)
        set(dir ${PROJECT_BINARY_DIR}/icons/${size}x${size})
        add_custom_command(OUTPUT ${dir}/roamwise.png
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
            COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --keep-aspect-ratio
                    --output ${dir}/roamwise.png ${PROJECT_SOURCE_DIR}/data/roamwise.svg
            DEPENDS ${PROJECT_SOURCE_DIR}/data/roamwise.svg
            COMMENT "Drawing the ${size}x${size} icon"
            VERBATIM)
        list(APPEND icons ${dir}/roamwise.png)
        install(FILES ${dir}/roamwise.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(roamwise_icons ALL DEPENDS ${icons})
else()
    message(WARNING "rsvg-convert (librsvg2-bin) not found: only the scalable icon is installed")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/data/app.roamwise.Roamwise.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The package's documents. Roamwise is its own upstream, a native package, so the
# changelog is changelog.gz (not changelog.Debian.gz), compressed without a
# timestamp so that the same sources make the same package.
set(doc ${PROJECT_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${doc}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/doc/changelog ${doc}/changelog
    COMMAND gzip -9nf ${doc}/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/data/doc/changelog
    VERBATIM)
add_custom_target(roamwise_doc ALL DEPENDS ${doc}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/data/doc/copyright ${doc}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/roamwise)
# What lintian says of the package and should not: each override says why.
install(FILES ${PROJECT_SOURCE_DIR}/data/package/lintian-overrides RENAME roamwise
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)

# The manual page (compressed, as Debian ships them) and the shell completions,
# where man and each shell look for them.
add_custom_command(OUTPUT ${doc}/roamwise.1.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/roamwise.1 ${doc}/roamwise.1
    COMMAND gzip -9nf ${doc}/roamwise.1
    DEPENDS ${PROJECT_SOURCE_DIR}/data/roamwise.1
    VERBATIM)
add_custom_target(roamwise_manpage ALL DEPENDS ${doc}/roamwise.1.gz)
install(FILES ${doc}/roamwise.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(completions ${PROJECT_SOURCE_DIR}/data/completions)
install(FILES ${completions}/roamwise.bash RENAME roamwise
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${completions}/_roamwise DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${completions}/roamwise.fish
    DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# A release needs its changelog entry and its AppStream release; say so at
# configure time rather than ship a package whose documents name another version.
file(STRINGS ${PROJECT_SOURCE_DIR}/data/doc/changelog changelog_top LIMIT_COUNT 1)
file(READ ${PROJECT_SOURCE_DIR}/data/app.roamwise.Roamwise.metainfo.xml metainfo)
string(REGEX MATCH "<release version=\"[^\"]*\"" metainfo_release "${metainfo}")
if(NOT changelog_top MATCHES "^roamwise \\(${PROJECT_VERSION}\\) "
   OR NOT metainfo_release STREQUAL "<release version=\"${PROJECT_VERSION}\"")
    message(WARNING "Version ${PROJECT_VERSION} has no entry at the top of data/doc/changelog "
        "or no <release> first in data/app.roamwise.Roamwise.metainfo.xml")
endif()

# The Debian package.
set(ROAMWISE_PACKAGE_MAINTAINER "Roamwise <packages@roamwise.app>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME roamwise)
set(CPACK_PACKAGE_VENDOR Roamwise)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ROAMWISE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The udev rule's destination is absolute; DESTDIR keeps it inside the package.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ROAMWISE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://roamwise.app)
# The synopsis is the summary; CPack puts it before the long description.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Roamwise sits in the tray and measures how far the mouse pointer travels, in
real metres, by the physical size of each display. It keeps the distance by
day and by hour, shows it as a chart, awards medals and now and then makes a
short remark beside the pointer.
.
It reads the pointer devices only and sends nothing anywhere unless an update
host was set when it was built. The history stays in the user's home folder
and is kept when the package is removed.")
# Depends: the libraries the program and its modules link, found by
# dpkg-shlibdeps (which must be told where our own libraries are), and what Qt
# loads by name at run time: the QML modules the windows import (QtQuick pulls
# in QtQml.WorkerScript) and the platform plugin of a Wayland session.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/roamwise)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qt6-wayland")
if(ROAMWISE_UPDATE_HOST)
    # The update check's TLS is verified against the system's authorities.
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ca-certificates")
endif()
# The medals' rounded face; without it their labels fall back to DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-comfortaa)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/data/package/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The package's own tests build it with CPack and check what came out; off by
# default, so that an ordinary test run does not make a release package.
option(ROAMWISE_PACKAGE_TESTS "Build the Debian package and check it as tests (label package)" OFF)
if(ROAMWISE_PACKAGE_TESTS)
    if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        message(FATAL_ERROR "ROAMWISE_PACKAGE_TESTS checks a package for /usr: configure with "
            "-DCMAKE_INSTALL_PREFIX=/usr (as scripts/package.sh does)")
    endif()
    enable_testing()
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/package ${PROJECT_BINARY_DIR}/tests/package)
endif()
