# A static library that compiles the named framework modules once, with the given configuration.
# Its users take the modules' include paths and definitions from it by property rather than by
# link, since linking a module would compile the module's sources into each of them again.
function(aurvel_add_framework target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "MODULES;DEFINITIONS")
    add_library(${target} STATIC)
    target_link_libraries(${target} PRIVATE ${arg_MODULES} PkgConfig::AURVEL_CODECS)
    target_compile_definitions(${target}
        PRIVATE ${arg_DEFINITIONS}
        INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
endfunction()

# A target that includes framework headers compiles with the product's framework configuration and
# links its one compiled copy (cmake/AurvelFramework.cmake); a library passes on only the link.
function(aurvel_use_juce target)
    target_link_libraries(${target} PRIVATE aurvel_framework)
endfunction()

# Executables that run the processor outside a plug-in host link the subsystem libraries.
function(aurvel_link_processor target)
    aurvel_use_juce(${target})
    target_link_libraries(${target} PRIVATE aurvel_editor aurvel_core aurvel_listen)
endfunction()
