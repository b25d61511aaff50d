# The fence between the libraries, as the build keeps it:
#  - Includes. Each library sees its own headers and those of the libraries it names in DEPS
#    (and theirs), nothing else: its include folder holds one link, NAME -> src/NAME, so an
#    include of a library above it does not compile. The system libraries platform wraps
#    (SDL, epoxy, FreeType, fontconfig, libpng, libjpeg, zlib) are its PRIVATE_DEPS, so their
#    include folders reach no other library and <SDL.h> or <ft2build.h> does not compile
#    there. What sits in /usr/include itself (<SDL2/SDL.h>, <epoxy/gl.h>, <iconv.h>) and a
#    "../lib/Foo.h" that climbs past the include folders, the compiler cannot refuse;
#    tools/check-fence does, from CI and as the test fence.sources.
#  - Links. A static library hands its private link dependencies on to every program that
#    links it, so the program would link a call to SDL_GetTicks() or glGetError() written
#    in graphics. So each library's archive, as soon as it is made, is read by
#    tools/check-fence --symbols: any undefined SDL, GL, FreeType, fontconfig, iconv, libpng,
#    libjpeg, zlib (or, outside sound, Vorbis) function fails the build. Reading the archive
#    with nm costs milliseconds and leaves platform the plain static library it is; a shared
#    platform with hidden symbols would do the same at the price of a different program.

# tsuzuri_fence_symbols(TARGET LIB): fails the build of TARGET, a static library of src/LIB,
# if its objects call a system library that LIB may not use.
function(tsuzuri_fence_symbols target lib)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E env NM=${CMAKE_NM}
                ${PROJECT_SOURCE_DIR}/tools/check-fence --symbols ${lib} $<TARGET_FILE:${target}>
        VERBATIM)
endfunction()

# tsuzuri_library(NAME [DEPS lib...] [PRIVATE_DEPS lib...])
# Builds src/NAME/*.cpp into tsuzuri_NAME. Headers are included as "NAME/Foo.h".
function(tsuzuri_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
    set(target tsuzuri_${name})
    set(include_root ${CMAKE_BINARY_DIR}/include/${name})
    file(MAKE_DIRECTORY ${include_root})
    if(NOT EXISTS ${include_root}/${name})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${name} ${include_root}/${name} SYMBOLIC)
    endif()
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${include_root})
        target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
        tsuzuri_fence_symbols(${target} ${name})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${include_root})
        target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# tsuzuri_test_dir(NAME LIBS lib...): tests/NAME/*.cpp become the test program tests_NAME,
# linked with only the libraries it names (the subsystems under test and their fakes).
function(tsuzuri_test_dir name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(tests_${name} ${sources})
    target_include_directories(tests_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    # A program with a Main.cpp makes the engine each of its tests runs on.
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/Main.cpp)
        set(gtest_lib GTest::gtest)
    else()
        set(gtest_lib GTest::gtest_main)
    endif()
    target_link_libraries(tests_${name} PRIVATE ${ARG_LIBS} GTest::gmock ${gtest_lib})
    gtest_discover_tests(tests_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # Every test program also runs whole, shuffled and twice in one process: isolation may
    # not rest on a process per test.
    add_test(NAME tests_${name}.shuffled_twice
        COMMAND tests_${name} --gtest_shuffle --gtest_repeat=2 --gtest_brief=1
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # The whole program twice: under the sanitizers that is far longer than one test.
    set_tests_properties(tests_${name}.shuffled_twice PROPERTIES TIMEOUT 2400)
endfunction()
