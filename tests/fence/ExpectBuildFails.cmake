# cmake -DBUILD_DIR=DIR -DTARGET=NAME -DEXPECT=TEXT;... -P ExpectBuildFails.cmake
# Builds TARGET in DIR and passes only if the build fails with every TEXT in its output.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "${TARGET} built, but the fence should have refused it:\n${output}")
endif()
foreach(text IN LISTS EXPECT)
    string(FIND "${output}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${TARGET} failed without \"${text}\" in its output:\n${output}")
    endif()
endforeach()
