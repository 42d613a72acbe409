# The framework is compiled once, inside the plug-in's shared-code target "Aurvel"
# (made in hosts/). Every other target that includes framework headers borrows that
# target's include paths and definitions, so all of them see one configuration.
function(aurvel_use_juce target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Aurvel,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Aurvel,COMPILE_DEFINITIONS>)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
        # The framework's symbols live in the shared-code archive, so it follows on the link line.
        target_link_libraries(${target} INTERFACE $<LINK_ONLY:Aurvel>)
    endif()
endfunction()

# Executables that run the processor outside a plug-in host link the subsystem
# libraries, which bring the shared-code target that holds the compiled framework.
function(aurvel_link_processor target)
    aurvel_use_juce(${target})
    target_link_libraries(${target} PRIVATE aurvel_editor aurvel_core aurvel_listen)
endfunction()
