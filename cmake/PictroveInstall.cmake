# What an installation adds beside the bundle so that desktops and software
# centres know the application: its icon in the hicolor theme, its AppStream
# entry, and a Debian package of it all (`cpack -G DEB` in the build folder).

set(PICTROVE_ICON_NAME "dev.lumvik.pictrove")
set(PICTROVE_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(icons "${PICTROVE_ROOT}/App/Resources/Icons")

# The bundle carries its icon too, for a start from the build with nothing
# installed.
file(COPY "${icons}/${PICTROVE_ICON_NAME}.svg" DESTINATION "${PICTROVE_BUNDLE_DIR}/Resources/Icons")
install(FILES "${icons}/${PICTROVE_ICON_NAME}.svg" DESTINATION "${PICTROVE_BUNDLE_INSTALL_DIR}/Resources/Icons")

install(FILES "${icons}/${PICTROVE_ICON_NAME}.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
foreach(size IN LISTS PICTROVE_ICON_SIZES)
  install(FILES "${icons}/${PICTROVE_ICON_NAME}-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME "${PICTROVE_ICON_NAME}.png")
endforeach()

configure_file("${PICTROVE_ROOT}/App/Resources/Desktop/${PICTROVE_ICON_NAME}.metainfo.xml"
               "${CMAKE_BINARY_DIR}/share/metainfo/${PICTROVE_ICON_NAME}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/share/metainfo/${PICTROVE_ICON_NAME}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The Debian package: installed under /usr, stripped, depending on the
# libraries its programs link (found by dpkg-shlibdeps) and on what they load
# or start without linking it.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "pictrove")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Screenshots and screen recordings for AI and coding agents")
set(CPACK_PACKAGE_CONTACT "The Pictrove developers")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${PICTROVE_BUILD_NUMBER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform and SVG icon engine are plugins, loaded by name; the
# icon theme is the fallback for symbols the desktop's theme lacks.
# The libraries opened on first use are loaded by name too (MediaModule/CMakeLists.txt).
get_property(first_use_packages GLOBAL PROPERTY PICTROVE_FIRST_USE_PACKAGES)
set(depends qt6-wayland qt6-qpa-plugins libqt6svg6 adwaita-icon-theme "dbus-user-session | dbus-x11" ${first_use_packages})
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Screen sharing on Wayland, and the repository of a terminal's folder.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-desktop-portal, pipewire, git")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Pictrove takes screenshots and screen recordings on X11 and Wayland desktops,\n annotates and redacts them, and hands them to AI and to coding agents through\n a command-line tool and an MCP server.")
include(CPack)
