# Packs the Windows download: cmake -Dfrom=DIR -Dreadme=FILE -Dzip=FILE -P WindowsPackage.cmake
# DIR holds Aurvel.vst3, Aurvel.exe and aurvel-cli.exe; README.txt is written with Windows line ends.
set(stage ${from}/package)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
file(COPY ${from}/Aurvel.vst3 ${from}/Aurvel.exe ${from}/aurvel-cli.exe DESTINATION ${stage})
file(READ ${readme} text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${stage}/README.txt "${text}")
file(REMOVE ${zip})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip Aurvel.vst3 Aurvel.exe aurvel-cli.exe README.txt
    WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "Packing ${zip} failed")
endif()
