# Velkor as a Windows program: the executable's icon, version information and
# subsystem, the package layout (velkor.exe with everything it needs beside
# it) and the two packages, a portable ZIP and a per-user NSIS installer.
# Included by the top-level CMakeLists.txt in place of the Debian packaging.

# --- The executable ---------------------------------------------------------

set(VELKOR_ICO ${PROJECT_SOURCE_DIR}/resources/icons/velkor.ico)
set(VELKOR_MANIFEST ${PROJECT_SOURCE_DIR}/resources/windows/velkor.manifest)
# The version and the copyright line come from velkor_version.h, which the
# resource script includes as the code does.
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/velkor.rc.in
    ${PROJECT_BINARY_DIR}/velkor.rc @ONLY)
target_sources(velkor PRIVATE ${PROJECT_BINARY_DIR}/velkor.rc)
set_property(SOURCE ${PROJECT_BINARY_DIR}/velkor.rc APPEND PROPERTY OBJECT_DEPENDS
    ${VELKOR_ICO} ${VELKOR_MANIFEST} ${PROJECT_BINARY_DIR}/resources/velkor_version.h)
# A window program: no console opens beside it.
set_target_properties(velkor PROPERTIES WIN32_EXECUTABLE ON)
# libstdc++, libgcc and winpthread come as DLLs beside the executable, like
# Qt's, rather than linked in: Qt's DLLs need them anyway.

# --- The package layout ------------------------------------------------------
# Everything sits in one folder, as Windows programs expect:
#   velkor.exe, Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, the mingw runtime,
#   platforms/qwindows.dll, styles/qwindowsvistastyle.dll, qt.conf,
#   translations/qtbase_ja.qm, velkor.html, readme-ja.txt, LICENSE.txt,
#   THIRD-PARTY-NOTICES.txt
# Only the component "windows" is packaged; the Linux install rules (bin/,
# share/) are left out of it.
set(component windows)

# Qt's plugins: the platform and the native style.
set(plugins Qt6::QWindowsIntegrationPlugin Qt6::QWindowsVistaStylePlugin)
foreach(plugin IN LISTS plugins)
    if(NOT TARGET ${plugin})
        message(FATAL_ERROR "The cross Qt lacks ${plugin}")
    endif()
endforeach()
install(TARGETS velkor RUNTIME DESTINATION . COMPONENT ${component})
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsIntegrationPlugin
    LIBRARY DESTINATION platforms COMPONENT ${component})
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsVistaStylePlugin
    LIBRARY DESTINATION styles COMPONENT ${component})

# The DLLs they import, and the DLLs those import, from the cross Qt and the
# mingw runtime only; Windows' own (kernel32, user32, ...) stay out. CMake's
# own dependency search (file(GET_RUNTIME_DEPENDENCIES)) lower-cases the
# names it reads from the import tables and then looks for them on a file
# system that minds case, where Qt6Core.dll is not qt6core.dll; hence this
# walk of objdump's import lists.
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT qt_core_dll)
    get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(qt_bin_dir ${qt_core_dll} DIRECTORY)
find_program(VELKOR_MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
install(CODE "
    set(VELKOR_OBJDUMP \"${VELKOR_MINGW_OBJDUMP}\")
    set(VELKOR_STRIP \"${CMAKE_STRIP}\")
    set(VELKOR_DLL_DIRS \"${qt_bin_dir};${VELKOR_MINGW_RUNTIME_DIRS}\")
    set(VELKOR_DLL_ROOTS velkor.exe platforms/qwindows.dll styles/qwindowsvistastyle.dll)
    include(\"${CMAKE_CURRENT_LIST_DIR}/windows_dlls.cmake\")
" COMPONENT ${component})

# qt.conf pins Qt's folders to the program's own: without it Qt looks for
# plugins and translations beside the folder that holds the program (its
# parent, Downloads say), where anything may lie.
install(FILES ${PROJECT_SOURCE_DIR}/resources/windows/qt.conf DESTINATION . COMPONENT ${component})

# Qt's own texts (buttons of the message boxes, the context menu of the
# fields) in Japanese, from the host's Qt translations.
find_file(VELKOR_QTBASE_JA qtbase_ja.qm
    PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT VELKOR_QTBASE_JA)
    message(FATAL_ERROR "qtbase_ja.qm not found: install qt6-translations-l10n")
endif()
install(FILES ${VELKOR_QTBASE_JA} DESTINATION translations COMPONENT ${component})
install(FILES ${VELKOR_HELP_DOCUMENT} DESTINATION . COMPONENT ${component})
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/readme-ja.txt
    ${PROJECT_BINARY_DIR}/readme-ja.txt @ONLY NEWLINE_STYLE WIN32)
install(FILES ${PROJECT_BINARY_DIR}/readme-ja.txt DESTINATION . COMPONENT ${component})

# --- Licences ----------------------------------------------------------------
# Velkor's licence, and a notice for everything else the package holds: for
# each part, its files, its licence and where its source is. The sources are
# named exactly: the Debian source package and version of the cross Qt (as
# scripts/build-windows.sh recorded it in the Qt folder) and of the packages
# the other files come from on this machine.
configure_file(${VELKOR_LICENSE_FILE} ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE WIN32)

# velkor_configure_crlf(<template> <out>): configure_file(@ONLY) with CRLF
# line ends throughout, as Notepad shows them. configure_file's own
# NEWLINE_STYLE WIN32 ends only the template's lines so, not those inside the
# texts it puts in (the licences).
function(velkor_configure_crlf template out)
    get_filename_component(name "${out}" NAME)
    set(lf "${PROJECT_BINARY_DIR}/crlf/${name}")
    configure_file("${template}" "${lf}" @ONLY NEWLINE_STYLE UNIX)
    file(READ "${lf}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${out}" "${text}")
endfunction()

# velkor_debian_source(<out> <package>): "<source package> <version>" of an
# installed package.
function(velkor_debian_source out package)
    execute_process(COMMAND dpkg-query -W "-f=\${source:Package} \${source:Version}" ${package}
        OUTPUT_VARIABLE source RESULT_VARIABLE result ERROR_QUIET)
    if(NOT result EQUAL 0 OR source STREQUAL "")
        message(FATAL_ERROR "dpkg-query knows no package ${package}, whose files the package ships")
    endif()
    set(${out} "${source}" PARENT_SCOPE)
endfunction()
# velkor_source_links(<prefix>): <prefix>_APT and <prefix>_URL for the
# "<package> <version>" in <prefix>.
function(velkor_source_links prefix)
    string(REPLACE " " ";" parts "${${prefix}}")
    list(GET parts 0 name)
    list(GET parts 1 version)
    set(${prefix}_APT "${name}=${version}" PARENT_SCOPE)
    set(${prefix}_URL "https://snapshot.debian.org/package/${name}/${version}/" PARENT_SCOPE)
endfunction()

set(stamp "${VELKOR_WINDOWS_QT}/velkor-qt-source")
if(NOT EXISTS "${stamp}")
    message(FATAL_ERROR "${stamp} is missing: the notices must name the Qt source the cross Qt "
        "was built from (scripts/build-windows.sh writes it)")
endif()
file(STRINGS "${stamp}" qt_stamp LIMIT_COUNT 1)
string(REGEX MATCH "^[^ ]+ [^ ]+" VELKOR_QT_SOURCE "${qt_stamp}")
set(VELKOR_QT_VERSION ${Qt6Core_VERSION})
velkor_debian_source(VELKOR_QT_TRANSLATIONS_SOURCE qt6-translations-l10n)
velkor_debian_source(VELKOR_GCC_SOURCE gcc-mingw-w64-x86-64-posix-runtime)
velkor_debian_source(VELKOR_MINGW_SOURCE mingw-w64-x86-64-dev)
foreach(source QT QT_TRANSLATIONS GCC MINGW)
    velkor_source_links(VELKOR_${source}_SOURCE)
endforeach()
foreach(text LGPL-3 GPL-3)
    string(REPLACE "-" "" name "${text}")
    file(READ /usr/share/common-licenses/${text} VELKOR_${name}_TEXT)
endforeach()
velkor_configure_crlf(${PROJECT_SOURCE_DIR}/resources/windows/THIRD-PARTY-NOTICES.txt.in
    ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt
    DESTINATION . COMPONENT ${component})

# The installer's licence page: a Japanese heading over Velkor's licence.
file(READ ${VELKOR_LICENSE_FILE} VELKOR_LICENSE_TEXT)
velkor_configure_crlf(${PROJECT_SOURCE_DIR}/resources/windows/license-page.txt.in
    ${PROJECT_BINARY_DIR}/nsis/license-page.txt)

# --- Packages -----------------------------------------------------------------

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME Velkor)
set(CPACK_PACKAGE_VENDOR "Velkor developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "割引計算")
set(CPACK_PACKAGE_FILE_NAME Velkor-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Velkor)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
# Only the Windows layout above, in one package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};velkor;${component};/")
# The ZIP unpacks into a folder named after it: the archive generators'
# default, left unset, as the NSIS generator warns of it on every build.

# The installer: per user, no administrator rights, into
# %LOCALAPPDATA%\Programs\Velkor, in Japanese, with a Start-menu folder and an
# uninstaller, from a script of our own (resources/windows/NSIS.template.in):
# CPack's own installs for all users when it may, asks in English where it
# does not use NSIS's language files, and leaves registry keys behind.
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")
set(CPACK_NSIS_PACKAGE_NAME "Velkor")
set(CPACK_NSIS_DISPLAY_NAME "Velkor")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Velkor)
set(CPACK_NSIS_MUI_ICON ${VELKOR_ICO})
set(CPACK_NSIS_MUI_UNIICON ${VELKOR_ICO})
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/nsis/license-page.txt)
# What the template needs beyond CPack's own variables (CPack hands every
# CPACK_ variable to it).
set(CPACK_VELKOR_COPYRIGHT "${VELKOR_COPYRIGHT}")
set(CPACK_VELKOR_PICTURES "${PROJECT_SOURCE_DIR}/resources/windows")
set(CPACK_VELKOR_FILE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/resources/windows)

include(CPack)
