# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX
# threading variant, which std::thread and Qt need). Used for the cross Qt
# itself and for Velkor's Windows build; the latter also finds Qt here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELKOR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELKOR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELKOR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELKOR_MINGW_TRIPLE}-windres)

# The cross Qt and GMP (for the tests' exact oracle), in the folders that
# scripts/build-windows.sh fills. The Qt build itself reads this file as a copy
# inside its own folder, beside a copy of windows_cache.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/windows_cache.cmake)
# A build tree that moves to another cross Qt (a new recipe) forgets where the
# last one's CMake packages were, or it would go on building against them.
if(NOT "$CACHE{VELKOR_WINDOWS_QT_CONFIGURED}" STREQUAL "${VELKOR_WINDOWS_QT}")
    get_cmake_property(cached CACHE_VARIABLES)
    foreach(variable IN LISTS cached)
        if(variable MATCHES "^Qt6.*_DIR$")
            unset(${variable} CACHE)
        endif()
    endforeach()
    set(VELKOR_WINDOWS_QT_CONFIGURED "${VELKOR_WINDOWS_QT}" CACHE INTERNAL
        "The cross Qt whose packages the cache names")
endif()

# Headers, libraries and packages come only from the target's trees; programs
# (moc, rcc, uic come from the host Qt) only from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VELKOR_MINGW_TRIPLE} ${VELKOR_WINDOWS_QT} ${VELKOR_WINDOWS_GMP})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's tools run on the build machine: they come from the host's Qt 6.4.
set(QT_HOST_PATH /usr CACHE PATH "Host Qt prefix")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Host Qt CMake folder")

# The folders holding the mingw runtime DLLs (libstdc++, libgcc, winpthread),
# for the package and for running under Wine.
set(VELKOR_MINGW_RUNTIME_DIRS
    /usr/lib/gcc/${VELKOR_MINGW_TRIPLE}/12-posix
    /usr/${VELKOR_MINGW_TRIPLE}/lib)
