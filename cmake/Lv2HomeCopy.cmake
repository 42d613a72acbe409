# Copies the built LV2 bundle into ~/.lv2, or says why not: with the package installed, a second
# bundle of the same URI in the home folder would make hosts warn of a duplicate and pick one.
#   cmake -Dbundle=BUILT-BUNDLE -Dhome=HOME -P Lv2HomeCopy.cmake
foreach(system_folder /usr/lib/lv2 /usr/local/lib/lv2)
    if(EXISTS ${system_folder}/Aurvel.lv2/manifest.ttl)
        message(STATUS "Aurvel.lv2 is installed in ${system_folder}; the build is not copied into "
                       "${home}/.lv2 beside it (hosts would see two). It stays in ${bundle}.")
        if(EXISTS ${home}/.lv2/Aurvel.lv2)
            message(WARNING "${home}/.lv2/Aurvel.lv2 is an earlier copy beside the installed "
                            "${system_folder}/Aurvel.lv2; hosts see both. Remove one of them.")
        endif()
        return()
    endif()
endforeach()
if(home STREQUAL "")
    return()
endif()
file(REMOVE_RECURSE ${home}/.lv2/Aurvel.lv2)
file(MAKE_DIRECTORY ${home}/.lv2)
file(COPY ${bundle} DESTINATION ${home}/.lv2)
