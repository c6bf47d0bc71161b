# Installs the build into a scratch prefix and checks what a desktop needs of
# it: every file in its place, the desktop entry and the metainfo clean under
# their validators and pointing at the installed program and icon.
# cmake -DBUILD_DIR=<build> -DSTAGE=<scratch prefix> -DHELP_IN_BUILD=<file> -P check_install.cmake

foreach(var BUILD_DIR STAGE HELP_IN_BUILD)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

set(failures)
macro(fail text)
    list(APPEND failures "${text}")
endmacro()

if(NOT EXISTS "${HELP_IN_BUILD}")
    fail("the help document is not next to the executable: ${HELP_IN_BUILD}")
endif()

file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(expected
    bin/velkor
    share/velkor/velkor.html
    share/applications/io.velkor.Velkor.desktop
    share/metainfo/io.velkor.Velkor.metainfo.xml
    share/icons/hicolor/scalable/apps/io.velkor.Velkor.svg
    share/doc/velkor/copyright
)
foreach(size 16 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/io.velkor.Velkor.png)
endforeach()
foreach(file IN LISTS expected)
    if(NOT EXISTS "${STAGE}/${file}")
        fail("not installed: ${file}")
    endif()
endforeach()

# The launcher must start the installed program and find its icon by name.
set(desktop "${STAGE}/share/applications/io.velkor.Velkor.desktop")
if(EXISTS "${desktop}")
    file(STRINGS "${desktop}" exec REGEX "^Exec=")
    file(STRINGS "${desktop}" icon REGEX "^Icon=")
    string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec}")
    string(REGEX REPLACE "^Icon=" "" icon "${icon}")
    if(NOT EXISTS "${STAGE}/bin/${exec}")
        fail("Exec=${exec} names no installed program")
    endif()
    if(NOT EXISTS "${STAGE}/share/icons/hicolor/scalable/apps/${icon}.svg")
        fail("Icon=${icon} names no installed icon")
    endif()
endif()

# The metainfo must launch the desktop entry that is installed.
set(metainfo "${STAGE}/share/metainfo/io.velkor.Velkor.metainfo.xml")
if(EXISTS "${metainfo}")
    file(READ "${metainfo}" text)
    string(REGEX MATCH "<launchable type=\"desktop-id\">([^<]+)</launchable>" match "${text}")
    if(NOT EXISTS "${STAGE}/share/applications/${CMAKE_MATCH_1}")
        fail("the metainfo launches '${CMAKE_MATCH_1}', which is not installed")
    endif()
endif()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
if(NOT DESKTOP_FILE_VALIDATE OR NOT APPSTREAMCLI)
    fail("desktop-file-validate or appstreamcli is missing (scripts/install-deps.sh installs them)")
else()
    execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${desktop}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0 OR NOT output STREQUAL "")
        fail("desktop-file-validate:\n${output}")
    endif()
    execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net --no-color "${metainfo}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        fail("appstreamcli validate:\n${output}")
    endif()
endif()

file(REMOVE_RECURSE "${STAGE}")
if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "${text}")
endif()
message(STATUS "installation is complete and valid")
