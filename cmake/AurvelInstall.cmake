# `cmake --install` lays the deliverables out where Linux hosts, desktops, man and bash look for
# them under the prefix: plug-in bundles in lib/vst3 and lib/lv2, programs in bin, the rest in share.
# Instrumented builds and other systems install nothing: their binaries are not for users.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR AURVEL_SANITIZE OR AURVEL_FUZZ)
    return()
endif()

include(GNUInstallDirs)
set(aurvel_packaging ${CMAKE_SOURCE_DIR}/packaging)

function(aurvel_artefact_of target variable)
    set(${variable} "$<TARGET_GENEX_EVAL:${target},$<TARGET_PROPERTY:${target},JUCE_PLUGIN_ARTEFACT_FILE>>"
        PARENT_SCOPE)
endfunction()

# Hosts scan lib/vst3 and lib/lv2 themselves, never a multiarch sub-folder.
aurvel_artefact_of(Aurvel_VST3 aurvel_vst3_bundle)
install(DIRECTORY ${aurvel_vst3_bundle} DESTINATION lib/vst3)
install(DIRECTORY ${AURVEL_LV2_BUNDLE} DESTINATION lib/lv2)

# Commands on Linux are lower case; the window keeps the product's name.
install(PROGRAMS $<TARGET_FILE:Aurvel_Standalone> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME aurvel)
install(TARGETS aurvel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${aurvel_packaging}/aurvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${aurvel_packaging}/aurvel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${aurvel_packaging}/aurvel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${aurvel_packaging}/aurvel-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME aurvel-cli)
install(FILES ${aurvel_packaging}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/aurvel)

# The manual page is written from the built program's own help, so the two always agree; a
# cross-built program cannot run here, so such builds go without it.
if(NOT CMAKE_CROSSCOMPILING)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(aurvel_cli_manpage ${CMAKE_BINARY_DIR}/packaging/aurvel-cli.1)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
    add_custom_command(OUTPUT ${aurvel_cli_manpage}
        COMMAND Python3::Interpreter ${aurvel_packaging}/cli-manpage.py
            --program $<TARGET_FILE:aurvel-cli>
            --changelog ${aurvel_packaging}/debian/changelog
            --output ${aurvel_cli_manpage}
        DEPENDS aurvel-cli ${aurvel_packaging}/cli-manpage.py ${aurvel_packaging}/debian/changelog
        COMMENT "Writing the aurvel-cli manual page from its help"
        VERBATIM)
    add_custom_target(aurvel-cli-manpage ALL DEPENDS ${aurvel_cli_manpage})
    install(FILES ${aurvel_cli_manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
