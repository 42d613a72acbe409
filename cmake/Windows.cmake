# Windows x64 settings for the cross build, read right after each project() call of a build
# configured with cmake/toolchains/mingw-w64-x86_64.cmake.
if(NOT PROJECT_NAME STREQUAL "Aurvel")
    return()
endif()

# Debian's framework package is platform-free; its build-machine tool juceaide runs unchanged.
set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "The framework's CMake package")

# Every binary carries its C and C++ runtimes, threads and zlib, so it needs only system DLLs;
# archives alone are searched, as an import library beside an archive would be picked first.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
add_link_options(-static)

# The build machine has no Windows plug-in folders: a plug-in is copied into the build tree.
set_directory_properties(PROPERTIES
    JUCE_VST3_COPY_DIR ${CMAKE_BINARY_DIR}/plug-ins/VST3
    JUCE_LV2_COPY_DIR ${CMAKE_BINARY_DIR}/plug-ins/LV2)

# The codec library is linked statically, so its headers must not declare DLL imports.
add_compile_definitions(FLAC__NO_DLL)

# The codec archives' package files list a library before the ones it needs, which a static link
# reads in the wrong order; they are named again at the end of every link, users first.
string(APPEND CMAKE_CXX_STANDARD_LIBRARIES
    " -L${AURVEL_WINDOWS_DEPS}/lib -lvorbisenc -lvorbisfile -lvorbis -lFLAC -logg -lpng16 -ljpeg -lz")

# After the whole project is read: the version resource for the binaries whose wrappers give them
# none (the framework writes one for the standalone only), and the Windows test programs.
option(AURVEL_WINDOWS_TESTS "Build the test programs that run under wine" OFF)
function(aurvel_windows_finish)
    foreach(pair "Aurvel_VST3|Aurvel" "aurvel-cli|Aurvel command-line renderer")
        string(REPLACE "|" ";" pair "${pair}")
        list(GET pair 0 target)
        list(GET pair 1 aurvel_rc_description)
        set(rc ${CMAKE_BINARY_DIR}/windows-version/${target}.rc)
        configure_file(${CMAKE_SOURCE_DIR}/cmake/WindowsVersion.rc.in ${rc} @ONLY)
        target_sources(${target} PRIVATE ${rc})
    endforeach()
    if(AURVEL_WINDOWS_TESTS)
        include(${CMAKE_SOURCE_DIR}/tests/windows/WindowsTests.cmake)
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL aurvel_windows_finish)
