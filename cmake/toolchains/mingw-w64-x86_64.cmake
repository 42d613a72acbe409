# Cross-builds for Windows x64 with Debian's mingw-w64 (the posix-thread compilers, which
# std::thread and std::mutex need). AURVEL_WINDOWS_DEPS names the prefix with the codec libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(CMAKE_AR ${mingw_triplet}-gcc-ar-posix)
set(CMAKE_RANLIB ${mingw_triplet}-gcc-ranlib-posix)

set(AURVEL_WINDOWS_DEPS "" CACHE PATH "Prefix holding the Windows builds of the codec libraries")
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} ${AURVEL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages come from the target's prefixes only; the framework's package is platform-free and is
# named by JUCE_DIR, which bypasses the search.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the target's .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${AURVEL_WINDOWS_DEPS}/lib/pkgconfig:/usr/${mingw_triplet}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Windows settings that apply after project(): static runtime, codec archives, framework options.
set(CMAKE_PROJECT_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/../Windows.cmake)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES AURVEL_WINDOWS_DEPS)
