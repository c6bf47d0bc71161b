# Installs the build into a scratch prefix and checks what a desktop needs of
# it: every file in its place, the desktop entry and the metainfo clean under
# their validators and pointing at the installed program and icon. Checks too
# that no program looks for libraries where it should not: the installed one
# has no RUNPATH at all, and none in the build tree has an entry that depends
# on the current folder (an empty or relative one).
# And that the program is built hardened (below).
# cmake -DBUILD_DIR=<build> -DSTAGE=<scratch prefix> -DHELP_IN_BUILD=<file>
#       [-DBUILD_TYPE=<CMAKE_BUILD_TYPE>] -P check_install.cmake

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

# The library search path an ELF file carries (RUNPATH or RPATH) as a list,
# in out; "NONE" when it carries none, "NOTELF" when it is no ELF file and
# "UNREADABLE" when readelf fails.
find_program(READELF readelf)
function(library_search_path file out)
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        set(${out} NOTELF PARENT_SCOPE)
        return()
    endif()
    execute_process(COMMAND "${READELF}" -d "${file}"
        RESULT_VARIABLE result OUTPUT_VARIABLE dynamic ERROR_VARIABLE dynamic)
    if(NOT result EQUAL 0)
        set(${out} UNREADABLE PARENT_SCOPE)
        return()
    endif()
    if(dynamic MATCHES "\\((RUNPATH|RPATH)\\)[^[]*\\[([^]\n]*)\\]")
        # Keep empty entries as list elements: "" alone would vanish.
        string(REPLACE ":" ";" path "x${CMAKE_MATCH_2}")
        string(REGEX REPLACE "^x" "" path "${path}")
        if(path STREQUAL "")
            set(path "<empty>")
        endif()
        set(${out} "${path}" PARENT_SCOPE)
    else()
        set(${out} NONE PARENT_SCOPE)
    endif()
endfunction()

# Only ELF platforms have library search paths; a Windows build has none.
set(elf_build FALSE)
if(EXISTS "${BUILD_DIR}/velkor")
    file(READ "${BUILD_DIR}/velkor" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        set(elf_build TRUE)
    endif()
endif()
if(elf_build AND NOT READELF)
    fail("readelf is missing (scripts/install-deps.sh installs binutils)")
elseif(elf_build)
    # Every program the build made: the executable, tests, benchmarks.
    file(GLOB_RECURSE built LIST_DIRECTORIES false "${BUILD_DIR}/*")
    set(programs 0)
    foreach(file IN LISTS built)
        string(FIND "${file}" "${STAGE}/" in_stage)
        if(file MATCHES "/CMakeFiles/|\\.(o|a|obj|cpp|h|txt|cmake|json|ninja|log)$"
           OR in_stage EQUAL 0)
            continue()
        endif()
        library_search_path("${file}" path)
        if(path STREQUAL "NOTELF")
            continue()
        elseif(path STREQUAL "UNREADABLE")
            fail("readelf -d ${file} failed")
            continue()
        endif()
        math(EXPR programs "${programs} + 1")
        if(path STREQUAL "NONE")
            continue()
        endif()
        foreach(entry IN LISTS path)
            if(NOT entry MATCHES "^(/|\\$ORIGIN)")
                string(REPLACE ";" ":" shown "${path}")
                fail("${file} looks for libraries in the current folder: RUNPATH [${shown}]")
                break()
            endif()
        endforeach()
    endforeach()
    if(programs EQUAL 0)
        fail("no program found in ${BUILD_DIR}")
    endif()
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

# Qt comes from the system: the installed program needs no library path of
# its own, and $ORIGIN would make it search beside itself first.
if(elf_build AND READELF AND EXISTS "${STAGE}/bin/velkor")
    library_search_path("${STAGE}/bin/velkor" path)
    if(NOT path STREQUAL "NONE")
        string(REPLACE ";" ":" shown "${path}")
        fail("the installed program carries a library search path: [${shown}]")
    endif()
endif()

# Hardening, as Debian builds its packages: the program in the build tree and
# the installed one call the stack protector's check (__stack_chk_fail),
# have full RELRO (a GNU_RELRO segment, bound at start: BIND_NOW), are
# position-independent executables and keep a stack that cannot execute
# (GNU_STACK without E). _FORTIFY_SOURCE shows in a binary only where the
# code calls a checkable function with a size known to the compiler, which
# Velkor's may never do, so the compile commands are checked for it instead:
# every one carries -fstack-protector-strong and, in an optimised build,
# -D_FORTIFY_SOURCE=2.
function(check_hardened file)
    execute_process(COMMAND "${READELF}" -W --dynamic --program-headers --dyn-syms "${file}"
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        fail("readelf could not read ${file}")
        set(failures "${failures}" PARENT_SCOPE)
        return()
    endif()
    set(missing)
    if(NOT out MATCHES "UND __stack_chk_fail@")
        list(APPEND missing "a stack protector (no __stack_chk_fail)")
    endif()
    if(NOT out MATCHES "GNU_RELRO")
        list(APPEND missing "RELRO (no GNU_RELRO segment)")
    endif()
    if(NOT out MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW" AND NOT out MATCHES "\\(FLAGS_1\\)[^\n]*NOW")
        list(APPEND missing "full RELRO (no BIND_NOW)")
    endif()
    if(NOT out MATCHES "\\(FLAGS_1\\)[^\n]*PIE")
        list(APPEND missing "position independence (no PIE flag)")
    endif()
    if(NOT out MATCHES "GNU_STACK[^\n]* RW  ")
        list(APPEND missing "a non-executable stack (GNU_STACK is not RW)")
    endif()
    foreach(item IN LISTS missing)
        fail("${file} lacks ${item}")
    endforeach()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

if(elf_build AND READELF)
    check_hardened("${BUILD_DIR}/velkor")
    if(EXISTS "${STAGE}/bin/velkor")
        check_hardened("${STAGE}/bin/velkor")
    endif()
    file(READ "${BUILD_DIR}/compile_commands.json" commands)
    string(JSON count LENGTH "${commands}")
    math(EXPR last "${count} - 1")
    set(wanted -fstack-protector-strong)
    if(BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
        list(APPEND wanted -D_FORTIFY_SOURCE=2)
    endif()
    foreach(i RANGE ${last})
        string(JSON command GET "${commands}" ${i} command)
        string(JSON source GET "${commands}" ${i} file)
        foreach(flag IN LISTS wanted)
            string(FIND "${command}" " ${flag} " at)
            if(at EQUAL -1)
                fail("${source} is compiled without ${flag}")
            endif()
        endforeach()
    endforeach()
endif()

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
