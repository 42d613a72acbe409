# The framework as the product uses it, compiled once per build tree into aurvel_framework, which
# the libraries, the programs, the tests and the plug-in's shared code link alike.
aurvel_add_framework(aurvel_framework
    MODULES
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_gui_extra
    DEFINITIONS
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        # Linux studios route audio through JACK; the framework loads its library only when it is there.
        JUCE_JACK=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
)
target_link_libraries(aurvel_framework PRIVATE juce::juce_recommended_config_flags)
# Inside the plug-in's bundles the framework's symbols stay private, so they never meet a host's own.
set_target_properties(aurvel_framework PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)

# Some framework sources read the product's identity that juce_add_plugin gives the plug-in's shared
# code (the name of its JACK client and accessibility tree, the formats it builds), so the framework,
# and every source that includes its headers, compiles with that same identity.
function(aurvel_framework_takes_identity_of plugin)
    get_target_property(definitions ${plugin} COMPILE_DEFINITIONS)
    list(FILTER definitions INCLUDE REGEX "^(JucePlugin_|JUCE_STANDALONE_APPLICATION=)")
    target_compile_definitions(aurvel_framework PRIVATE ${definitions})
endfunction()

function(aurvel_framework_module_source module variable)
    get_target_property(path juce::${module} INTERFACE_JUCE_MODULE_PATH)
    set(${variable} ${path}/${module}/${module}.cpp PARENT_SCOPE)
endfunction()

if(AURVEL_SANITIZE STREQUAL "address")
    # The framework's FLAC codec shifts negative samples left by design; that one report is not ours.
    aurvel_framework_module_source(juce_audio_formats source)
    set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=shift-base")
endif()

if(AURVEL_FUZZ)
    # The fuzzers feed bytes to the state and preset loaders only, which never reach the framework's
    # windowing, drawing, device or codec modules; uninstrumented, those compile in about a third of
    # the time and leave the fuzzers' coverage to the code that sees the bytes.
    foreach(module juce_gui_basics juce_graphics juce_gui_extra juce_audio_utils juce_audio_devices
                   juce_audio_formats)
        aurvel_framework_module_source(${module} source)
        set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all")
    endforeach()
endif()
