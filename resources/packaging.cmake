# The Debian package: `cmake --build <dir> --target package` in a Release build
# gives velkor_<version>_<arch>.deb holding everything `cmake --install` puts
# down.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velkor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "discount calculator with a Japanese interface")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Velkor works out shop discounts given in tenths (wari) or per cent, rounded\n"
    "half up or truncated to a whole amount, and shows the price after the\n"
    "discount and the amount taken off in the user's currency format. A numeric\n"
    "pad window allows entry with the mouse, and the chosen method, rounding rule\n"
    "and window position are remembered. The interface and help are in Japanese.")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velkor developers <velkor@velkor.io>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Qt's Wayland plugin is recommended, not required: the program prefers X11
# (only there can a window keep its place) and runs through XWayland on most
# Wayland desktops, so an X11 machine need not take the plugin and the
# compositor and QML libraries it depends on; apt installs recommends by
# default, so a session with Wayland alone still gets it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-wayland")
# Without a platform plugin the program cannot open a window, and libqt6gui6
# only recommends the package that has them. Qt's Japanese translation gives
# the standard buttons and the context menus Japanese texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
find_program(VELKOR_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VELKOR_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
        ", libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4)"
        ", libstdc++6 (>= 12), libc6")
endif()

include(CPack)
