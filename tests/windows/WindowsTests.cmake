# The Windows test programs, run under wine by tests/windows/*.sh. Read at the end of the project
# (see cmake/Windows.cmake), when the plug-in's targets exist.

# GoogleTest from Debian's sources, compiled for Windows.
set(aurvel_gtest_root /usr/src/googletest)
add_library(aurvel_windows_gtest STATIC
    ${aurvel_gtest_root}/googletest/src/gtest-all.cc
    ${aurvel_gtest_root}/googlemock/src/gmock-all.cc)
target_include_directories(aurvel_windows_gtest
    PUBLIC ${aurvel_gtest_root}/googletest/include ${aurvel_gtest_root}/googlemock/include
    PRIVATE ${aurvel_gtest_root}/googletest ${aurvel_gtest_root}/googlemock)

# The framework with plug-in hosting, for the battery, which loads the built plug-in as a host would.
include(${CMAKE_SOURCE_DIR}/tests/support/HostingFramework.cmake)
aurvel_add_hosting_framework(aurvel_windows_test_host)
target_link_libraries(aurvel_windows_test_host PUBLIC juce::juce_recommended_config_flags)

set(aurvel_battery_dir ${CMAKE_SOURCE_DIR}/tests/battery)
add_executable(aurvel_windows_battery
    ${CMAKE_CURRENT_LIST_DIR}/WindowsBatteryMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowsDisplay.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/BundleLoader.cpp
    ${aurvel_battery_dir}/BatteryHost.cpp
    ${aurvel_battery_dir}/BatterySignals.cpp
    ${aurvel_battery_dir}/ReferenceTruePeak.cpp
    ${aurvel_battery_dir}/OutputScan.cpp
    ${aurvel_battery_dir}/BackgroundAudio.cpp
    ${aurvel_battery_dir}/OpenCloseTests.cpp
    ${aurvel_battery_dir}/ProgramTests.cpp
    ${aurvel_battery_dir}/EditorTests.cpp
    ${aurvel_battery_dir}/AudioGridTests.cpp
    ${aurvel_battery_dir}/AutomationTests.cpp
    ${aurvel_battery_dir}/ParameterFuzzTests.cpp
    ${aurvel_battery_dir}/StateSupport.cpp
    ${aurvel_battery_dir}/StateTests.cpp
    ${aurvel_battery_dir}/ThreadedHostTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowsRealtimeWatch.cpp)
# The framework's Windows VST3 host takes the module inside the bundle as the plug-in file; the
# build tree's path is reached through wine's drive for the root folder.
get_target_property(aurvel_vst3_bundle Aurvel_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/tests/support/BundleLoader.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    AURVEL_VST3_BUNDLE="Z:${aurvel_vst3_bundle}/Contents/x86_64-win/Aurvel.vst3"
    AURVEL_LV2_BUNDLE="")
target_include_directories(aurvel_windows_battery PRIVATE ${aurvel_battery_dir} ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(aurvel_windows_battery PRIVATE aurvel_windows_test_host aurvel_windows_gtest)
# The audio thread's blocks are watched as in the real-time tests below, with the same hooks.
target_link_options(aurvel_windows_battery PRIVATE
    -Wl,--wrap=pthread_mutex_lock,--wrap=pthread_cond_wait,--wrap=pthread_cond_timedwait)
add_dependencies(aurvel_windows_battery Aurvel_VST3)

# Seeds the standalone program's settings and checks what it saved, in the Windows folders.
add_executable(aurvel-standalone-state ${CMAKE_SOURCE_DIR}/tests/hosts/standalone/StandaloneStateTool.cpp)
aurvel_link_processor(aurvel-standalone-state)

# The processor linked in, its audio callbacks watched for allocations, locks and waits.
add_executable(aurvel_windows_realtime_tests
    ${CMAKE_CURRENT_LIST_DIR}/WindowsRealtimeWatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowsRealtimeWatchTests.cpp
    ${aurvel_battery_dir}/RealtimeTests.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/JuceTestMain.cpp)
aurvel_link_processor(aurvel_windows_realtime_tests)
target_include_directories(aurvel_windows_realtime_tests PRIVATE ${aurvel_battery_dir} ${CMAKE_SOURCE_DIR}/core)
target_link_libraries(aurvel_windows_realtime_tests PRIVATE aurvel_windows_gtest)
target_link_options(aurvel_windows_realtime_tests PRIVATE
    -Wl,--wrap=pthread_mutex_lock,--wrap=pthread_cond_wait,--wrap=pthread_cond_timedwait)

add_custom_target(aurvel_windows_tests
    DEPENDS aurvel_windows_battery aurvel-standalone-state aurvel_windows_realtime_tests)
