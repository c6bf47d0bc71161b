# Installs the Windows package's layout into a scratch folder, as CPack does
# for the ZIP and the installer, and checks what a careful user and a
# distributor look for in it:
#   - every file is covered by a notice: THIRD-PARTY-NOTICES.txt names it on
#     one of its "Files:" lines (and names no file the package lacks), and
#     Velkor's own licence is there as LICENSE.txt;
#   - every program and DLL asks for ASLR with 64-bit entropy and a
#     non-executable data area (DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT);
#   - its texts (*.txt) end every line in CRLF and hold no byte-order mark;
#   - velkor.exe carries its manifest: the user's own rights (asInvoker),
#     Windows 10 and 11, per-monitor DPI awareness version 2.
# cmake -DBUILD_DIR=<windows build> -DSTAGE=<scratch folder> -P check_package.cmake

foreach(var BUILD_DIR STAGE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

set(failures)
macro(fail text)
    list(APPEND failures "${text}")
endmacro()

file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component windows
        --prefix "${STAGE}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

file(GLOB_RECURSE shipped LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")

# Names are compared without case, as Windows compares them.
set(notices "${STAGE}/THIRD-PARTY-NOTICES.txt")
set(noticed)
if(NOT EXISTS "${notices}")
    fail("the package has no THIRD-PARTY-NOTICES.txt")
else()
    file(STRINGS "${notices}" lines REGEX "^Files: ")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^Files: +" "" line "${line}")
        string(REGEX REPLACE " +" ";" names "${line}")
        string(TOLOWER "${names}" names)
        list(APPEND noticed ${names})
    endforeach()
endif()
if(NOT EXISTS "${STAGE}/LICENSE.txt")
    fail("the package has no LICENSE.txt")
endif()
set(shipped_lower)
foreach(file IN LISTS shipped)
    string(TOLOWER "${file}" key)
    list(APPEND shipped_lower "${key}")
    list(FIND noticed "${key}" at)
    if(at EQUAL -1)
        fail("${file} is shipped with no notice: THIRD-PARTY-NOTICES.txt names it on no Files: line")
    endif()
endforeach()
foreach(name IN LISTS noticed)
    list(FIND shipped_lower "${name}" at)
    if(at EQUAL -1)
        fail("THIRD-PARTY-NOTICES.txt names ${name}, which the package does not hold")
    endif()
endforeach()

find_program(OBJDUMP x86_64-w64-mingw32-objdump)
if(NOT OBJDUMP)
    fail("x86_64-w64-mingw32-objdump is missing (scripts/install-deps.sh installs mingw-w64)")
else()
    foreach(file IN LISTS shipped)
        if(NOT file MATCHES "\\.(exe|dll)$")
            continue()
        endif()
        execute_process(COMMAND "${OBJDUMP}" -p "${STAGE}/${file}"
            RESULT_VARIABLE result OUTPUT_VARIABLE headers ERROR_VARIABLE headers)
        if(NOT result EQUAL 0)
            fail("objdump could not read ${file}")
            continue()
        endif()
        foreach(flag DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT)
            if(NOT headers MATCHES "DllCharacteristics[^\n]*\n([ \t]+[A-Z_]+\n)*[ \t]+${flag}\n")
                fail("${file} lacks ${flag}")
            endif()
        endforeach()
    endforeach()
endif()

# The texts a user opens in Notepad: CRLF line ends throughout, and no
# byte-order mark anywhere (a stray one from a pasted licence shows as a
# blank). Compared as hex, two digits and a space a byte, so that a match
# always starts at a byte.
foreach(file IN LISTS shipped)
    if(NOT file MATCHES "\\.txt$")
        continue()
    endif()
    file(READ "${STAGE}/${file}" hex HEX)
    string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
    string(FIND "${bytes}" "ef bb bf " bom)
    if(NOT bom EQUAL -1)
        math(EXPR bom "${bom} / 3")
        fail("${file} holds a byte-order mark (U+FEFF) at byte ${bom}")
    endif()
    string(REPLACE "0d 0a " "" bare "${bytes}")
    string(FIND "${bare}" "0a " lf)
    string(FIND "${bare}" "0d " cr)
    if(NOT lf EQUAL -1 OR NOT cr EQUAL -1)
        fail("${file} has a line end other than CRLF")
    endif()
endforeach()

# The manifest is stored as its own text in the executable.
set(exe "${STAGE}/velkor.exe")
if(EXISTS "${exe}")
    file(STRINGS "${exe}" manifest REGEX "requestedExecutionLevel|supportedOS|dpiAwareness")
    foreach(wanted
            "level=\"asInvoker\""
            "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"
            ">PerMonitorV2</dpiAwareness>")
        string(FIND "${manifest}" "${wanted}" at)
        if(at EQUAL -1)
            fail("velkor.exe's manifest lacks ${wanted}")
        endif()
    endforeach()
endif()

file(REMOVE_RECURSE "${STAGE}")
if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "${text}")
endif()
message(STATUS "every file has its notice; the texts are CRLF without a byte-order mark; "
    "the programs are hardened and velkor.exe has its manifest")
