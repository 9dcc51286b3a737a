# kesta_library(NAME SOURCES ... DEPS ...): one static library per source folder.
function(kesta_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# The ThreadSanitizer build makes only the test programs marked THREADED, and
# the target kesta_tsan_tests builds them all.
if(KESTA_SANITIZE STREQUAL "thread" AND NOT TARGET kesta_tsan_tests)
    add_custom_target(kesta_tsan_tests)
endif()

# kesta_tests(NAME [THREADED] [SERIAL] SOURCES ... DEPS ... [NEEDS targets...] [DEFINITIONS ...]):
# one test program per folder; every case runs as its own ctest entry, in its own
# process, so global state never leaks between cases. THREADED programs also run under
# ThreadSanitizer. NEEDS names programs the tests run; DEFINITIONS are compile
# definitions of the test program. SERIAL programs run with no other test beside them
# (their tests hold real processes to a wall-clock bound).
function(kesta_tests name)
    cmake_parse_arguments(ARG "THREADED;SERIAL" "" "SOURCES;DEPS;NEEDS;DEFINITIONS" ${ARGN})
    if(KESTA_SANITIZE STREQUAL "thread" AND NOT ARG_THREADED)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest kesta_testing_main
        kesta_platform_sim_for_tests)
    if(ARG_NEEDS)
        add_dependencies(${name} ${ARG_NEEDS})
    endif()
    if(ARG_DEFINITIONS)
        target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
    endif()
    set(serial FALSE)
    if(ARG_SERIAL)
        set(serial TRUE)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 120 RUN_SERIAL ${serial})
    if(KESTA_SANITIZE STREQUAL "thread")
        add_dependencies(kesta_tsan_tests ${name})
    endif()
endfunction()
