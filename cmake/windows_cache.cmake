# Where the cross-built Qt and GMP live: scripts/build-windows.sh builds them
# there, the toolchain file finds them there and the Windows suites run with
# Qt's DLLs from there. The one place that names the two folders:
#
#   include(windows_cache.cmake)      sets VELKOR_WINDOWS_QT, VELKOR_WINDOWS_GMP
#                                     and VELKOR_WINDOWS_QT_RECIPE
#   cmake -P cmake/windows_cache.cmake
#                                     prints the same three, one a line
#
# The environment variables of the same names, or CMake variables set before
# this file is read, override the folders. The default folders are in
# ${XDG_CACHE_HOME:-~/.cache}/velkor/.
#
# The Qt folder's name carries the recipe, the configure options in
# build-windows.sh: raise the number whenever they change. A checkout on
# another recipe then builds and uses a folder of its own, and nobody's Qt is
# rebuilt under a build that is using it.
set(VELKOR_WINDOWS_QT_RECIPE 2)

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(velkor_cache "$ENV{XDG_CACHE_HOME}/velkor")
else()
    set(velkor_cache "$ENV{HOME}/.cache/velkor")
endif()
if(DEFINED ENV{VELKOR_WINDOWS_QT} AND NOT "$ENV{VELKOR_WINDOWS_QT}" STREQUAL "")
    set(VELKOR_WINDOWS_QT "$ENV{VELKOR_WINDOWS_QT}")
elseif(NOT VELKOR_WINDOWS_QT)
    set(VELKOR_WINDOWS_QT "${velkor_cache}/qt-6.4.2-mingw-r${VELKOR_WINDOWS_QT_RECIPE}")
endif()
if(DEFINED ENV{VELKOR_WINDOWS_GMP} AND NOT "$ENV{VELKOR_WINDOWS_GMP}" STREQUAL "")
    set(VELKOR_WINDOWS_GMP "$ENV{VELKOR_WINDOWS_GMP}")
elseif(NOT VELKOR_WINDOWS_GMP)
    set(VELKOR_WINDOWS_GMP "${velkor_cache}/gmp-mingw")
endif()
unset(velkor_cache)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${VELKOR_WINDOWS_QT}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${VELKOR_WINDOWS_GMP}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${VELKOR_WINDOWS_QT_RECIPE}")
endif()
