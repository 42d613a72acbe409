# The framework's VST3 wrapper copies every input bus's channel mapping, a vector, on every block,
# which allocates and frees on the audio thread. The wrapper target compiles against a copy of the
# one header that holds that line, made here from the installed framework with the copy turned
# into a reference; a framework whose header no longer has the line stops the configure, so that
# an update is looked at rather than silently shipped with or without the fix.
function(aurvel_vst3_reads_channel_maps_in_place target)
    get_target_property(modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    set(header juce_audio_processors/format_types/juce_VST3Common.h)
    set(wrapper ${modules}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp)
    set(by_value "const auto mapping = map[busIndex];")
    set(by_reference "const auto& mapping = map[busIndex];")

    # Reading drops the carriage returns of the framework's CRLF lines, which the compiler reads alike.
    file(READ ${modules}/${header} text)
    string(REPLACE "${by_value}" "${by_reference}" patched "${text}")
    # Exactly one replacement: the patched text is longer by one character per occurrence.
    string(LENGTH "${text}" before)
    string(LENGTH "${patched}" after)
    math(EXPR replaced "${after} - ${before}")
    if(NOT replaced EQUAL 1)
        message(FATAL_ERROR "The framework's ${modules}/${header} holds the line '${by_value}' "
            "${replaced} times, not once: the VST3 wrapper's per-block copy of a channel mapping "
            "cannot be turned into a reference. Check whether this framework version still copies it "
            "on the audio thread, then update cmake/Vst3ChannelMapHeader.cmake.")
    endif()

    # The copy shadows the original only if the wrapper finds the header through the include path.
    file(READ ${wrapper} wrapper_text)
    string(FIND "${wrapper_text}" "#include <${header}>" included)
    if(included EQUAL -1)
        message(FATAL_ERROR "The framework's VST3 wrapper ${wrapper} no longer includes <${header}> "
            "through the include path, so the patched copy made by cmake/Vst3ChannelMapHeader.cmake "
            "would not be used.")
    endif()

    set(copy_root ${CMAKE_CURRENT_BINARY_DIR}/vst3_wrapper_include)
    set(copy ${copy_root}/${header})
    # Rewritten only when it differs, so a reconfigure does not rebuild the wrapper.
    set(current "")
    if(EXISTS ${copy})
        file(READ ${copy} current)
    endif()
    if(NOT current STREQUAL patched)
        file(WRITE ${copy} "${patched}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${modules}/${header} ${wrapper})

    target_include_directories(${target} BEFORE PRIVATE ${copy_root})
endfunction()
