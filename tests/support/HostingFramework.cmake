# The framework with VST3 and LV2 hosting, for the test programs that load the built bundles as a
# host would; it shares nothing with the plug-in's own copy.
function(aurvel_add_hosting_framework target)
    aurvel_add_framework(${target}
        MODULES juce::juce_audio_processors
        DEFINITIONS
            JUCE_STANDALONE_APPLICATION=1
            JUCE_PLUGINHOST_VST3=1
            JUCE_PLUGINHOST_LV2=1
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_MODAL_LOOPS_PERMITTED=1
            JUCE_DISPLAY_SPLASH_SCREEN=0)
    if(AURVEL_SANITIZE STREQUAL "address")
        # The hosting copy is the host's code, not the plug-in's: uninstrumented it compiles in about
        # half the time, while the plug-in it loads and every allocation stay checked.
        target_compile_options(${target} PRIVATE -fno-sanitize=all)
    endif()
endfunction()
