# Velkor as a Windows program: the executable's icon, version information and
# subsystem, the package layout (velkor.exe with everything it needs beside
# it) and the two packages, a portable ZIP and a per-user NSIS installer.
# Included by the top-level CMakeLists.txt in place of the Debian packaging.

# --- The executable ---------------------------------------------------------

# The About box's line, read from where the program keeps it, so the version
# information and the box cannot disagree.
file(STRINGS ${PROJECT_SOURCE_DIR}/main_window/form1.cpp about_line
    REGEX "kAboutPrompt = QStringLiteral\\(\"[^\"]+\"\\)")
string(REGEX REPLACE ".*QStringLiteral\\(\"([^\"]+)\"\\).*" "\\1" VELKOR_ABOUT_LINE "${about_line}")
if(NOT VELKOR_ABOUT_LINE OR NOT VELKOR_ABOUT_LINE MATCHES "Version ${PROJECT_VERSION} ")
    message(FATAL_ERROR "The About line in main_window/form1.cpp was not found or names another version")
endif()
set(VELKOR_ICO ${PROJECT_SOURCE_DIR}/resources/icons/velkor.ico)
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/velkor.rc.in
    ${PROJECT_BINARY_DIR}/velkor.rc @ONLY)
target_sources(velkor PRIVATE ${PROJECT_BINARY_DIR}/velkor.rc)
set_property(SOURCE ${PROJECT_BINARY_DIR}/velkor.rc APPEND PROPERTY OBJECT_DEPENDS ${VELKOR_ICO})
# A window program: no console opens beside it.
set_target_properties(velkor PROPERTIES WIN32_EXECUTABLE ON)
# libstdc++, libgcc and winpthread come as DLLs beside the executable, like
# Qt's, rather than linked in: Qt's DLLs need them anyway.

# --- The package layout ------------------------------------------------------
# Everything sits in one folder, as Windows programs expect:
#   velkor.exe, Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, the mingw runtime,
#   platforms/qwindows.dll, styles/qwindowsvistastyle.dll, qt.conf,
#   translations/qtbase_ja.qm, velkor.html, readme-ja.txt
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
# The ZIP unpacks into a folder named after it.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

# The installer: per user, no administrator rights, into
# %LOCALAPPDATA%\Programs\Velkor, with a Start-menu entry and an uninstaller.
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")
set(CPACK_NSIS_PACKAGE_NAME "Velkor")
set(CPACK_NSIS_DISPLAY_NAME "Velkor")
set(CPACK_PACKAGE_EXECUTABLES velkor Velkor)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME velkor.exe)
set(CPACK_NSIS_MUI_ICON ${VELKOR_ICO})
set(CPACK_NSIS_MUI_UNIICON ${VELKOR_ICO})
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")

# CPack's NSIS script installs for all users when it may (and asks for
# administrator rights to), writing to HKLM. A per-user copy of it: the same
# script with the current user's context, registry hive and folders.
file(READ ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in nsis_template)
foreach(pair
        "RequestExecutionLevel admin|RequestExecutionLevel user"
        "SetShellVarContext all|SetShellVarContext current"
        "StrCpy $SV_ALLUSERS \"AllUsers\"|StrCpy $SV_ALLUSERS \"JustMe\""
        "$DOCUMENTS\\@CPACK_PACKAGE_INSTALL_DIRECTORY@|@CPACK_NSIS_INSTALL_ROOT@\\@CPACK_PACKAGE_INSTALL_DIRECTORY@"
        "HKLM \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall|HKCU \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    string(FIND "${nsis_template}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "CPack's NSIS template has no '${from}' to make per-user")
    endif()
    string(REPLACE "${from}" "${to}" nsis_template "${nsis_template}")
endforeach()
# A 64-bit installer for the 64-bit program: it runs wherever the program
# does, and under a Wine without 32-bit support.
string(REPLACE "; CPack install script designed for a nmake build"
    "; CPack install script designed for a nmake build\nTarget amd64-unicode"
    nsis_template "${nsis_template}")
file(WRITE ${PROJECT_BINARY_DIR}/nsis/NSIS.template.in "${nsis_template}")
file(COPY ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.InstallOptions.ini.in
    DESTINATION ${PROJECT_BINARY_DIR}/nsis)
set(CPACK_MODULE_PATH ${PROJECT_BINARY_DIR}/nsis)

include(CPack)
