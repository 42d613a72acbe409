# The distribution's hardening for every binary a plain Linux build makes, so that what the tests run
# is what the package ships: the preprocessor, compiler and linker flags that dpkg-buildflags gives
# with all hardening features on, less its optimisation, debug and path-mapping choices, which stay
# the build's own (a path map would also differ between checkouts and defeat the compiler cache).
option(AURVEL_HARDENING "Build with the distribution's hardening flags" ON)

find_program(AURVEL_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT AURVEL_HARDENING OR NOT AURVEL_DPKG_BUILDFLAGS OR CMAKE_CROSSCOMPILING OR AURVEL_SANITIZE OR AURVEL_FUZZ)
    return()
endif()

function(aurvel_buildflags kind out)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${AURVEL_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        set(flags "")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g.*|O.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
    set(${out} ${flags} PARENT_SCOPE)
endfunction()

aurvel_buildflags(CPPFLAGS aurvel_hardening_cppflags)
aurvel_buildflags(CXXFLAGS aurvel_hardening_cxxflags)
aurvel_buildflags(LDFLAGS aurvel_hardening_ldflags)
add_compile_options(${aurvel_hardening_cppflags} ${aurvel_hardening_cxxflags})
add_link_options(${aurvel_hardening_ldflags})
message(STATUS "Hardening: ${aurvel_hardening_cppflags} ${aurvel_hardening_cxxflags} ${aurvel_hardening_ldflags}")
