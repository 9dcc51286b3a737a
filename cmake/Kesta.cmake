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

# kesta_tests(NAME [THREADED] [SERIAL] [TIMEOUT seconds] SOURCES ... DEPS ... [NEEDS targets...]
#             [DEFINITIONS ...]):
# one test program per folder; every case runs as its own ctest entry, in its own
# process, so global state never leaks between cases. THREADED programs also run under
# ThreadSanitizer. NEEDS names programs the tests run; DEFINITIONS are compile
# definitions of the test program. SERIAL programs run with no other test beside them
# (their tests hold real processes to a wall-clock bound). TIMEOUT bounds each case
# (120 s unless given).
function(kesta_tests name)
    cmake_parse_arguments(ARG "THREADED;SERIAL" "TIMEOUT" "SOURCES;DEPS;NEEDS;DEFINITIONS" ${ARGN})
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
    set(timeout 120)
    if(ARG_TIMEOUT)
        set(timeout ${ARG_TIMEOUT})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${timeout} RUN_SERIAL ${serial})
    if(KESTA_SANITIZE STREQUAL "thread")
        add_dependencies(kesta_tsan_tests ${name})
    endif()
endfunction()

# Only the simulated desktop's own folder, the scenario player, the executables and the
# test programs may link kesta_platform_sim; production libraries reach the desktop
# through the platform headers. Checked over every library once the whole tree is read:
# a library that links it, directly or through another library, fails the configure.
set(KESTA_SIM_LIBRARY kesta_platform_sim)
set(KESTA_SIM_ALLOWED_LIBRARIES kesta_scenario kesta_engine_testing kesta_render_gallery)
set(KESTA_SIM_FOLDER "${PROJECT_SOURCE_DIR}/src/platform/sim")

function(kesta_collect_targets dir out)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        kesta_collect_targets("${sub}" more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The targets `target` links, directly or through the libraries it links.
function(kesta_linked_targets target out)
    set(seen "")
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue current)
        get_target_property(links ${current} LINK_LIBRARIES)
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        foreach(item IN LISTS links interface)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
            if(TARGET "${item}" AND NOT item IN_LIST seen)
                list(APPEND seen ${item})
                list(APPEND queue ${item})
            endif()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(kesta_check_simulated_desktop_links)
    kesta_collect_targets("${PROJECT_SOURCE_DIR}" targets)
    set(offenders "")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "LIBRARY$")
            continue()
        endif()
        get_target_property(folder ${target} SOURCE_DIR)
        if(target IN_LIST KESTA_SIM_ALLOWED_LIBRARIES OR folder STREQUAL KESTA_SIM_FOLDER)
            continue()
        endif()
        kesta_linked_targets(${target} linked)
        if(KESTA_SIM_LIBRARY IN_LIST linked)
            list(APPEND offenders ${target})
        endif()
    endforeach()
    if(offenders)
        list(JOIN offenders ", " named)
        message(FATAL_ERROR "These libraries link ${KESTA_SIM_LIBRARY}: ${named}. Production libraries "
            "reach the desktop through platform/desktop.h; only the scenario player, the executables "
            "and the test programs may link the simulated desktop.")
    endif()
endfunction()

cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL kesta_check_simulated_desktop_links)
