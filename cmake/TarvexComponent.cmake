# The project's libraries are static, or with TARVEX_SHARED_LIBRARIES (the sanitizer build) shared:
# there some fifty programs each carried a whole static copy of the libraries under them (9 GB of
# the 16 GB build tree), and linking them was most of a rebuild. The release programs, which
# ship and which the benchmarks measure, stay static. A shared library gets no <target>_EXPORTS
# define, so that its compiles match the static build's, reuse the compile cache and the family's
# precompiled header. Every project library two others link must be one of these: a static copy
# inside two shared libraries would be two copies of its globals.
if(TARVEX_SHARED_LIBRARIES)
    set(TARVEX_LIBRARY_TYPE SHARED)
    # A program finds what a shared library holds when it starts, so a library rebuilt with the
    # same declarations leaves the programs over it as they are; a change to a header they
    # include recompiles and so relinks them.
    set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
else()
    set(TARVEX_LIBRARY_TYPE STATIC)
endif()

# tarvex_library(NAME SOURCES...)
#   A library of the project's code, static or shared as above.
function(tarvex_library name)
    add_library(${name} ${TARVEX_LIBRARY_TYPE} ${ARGN})
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
endfunction()

# tarvex_component(NAME SOURCES... [DEPENDS targets...] [PRIVATE_DEPENDS targets...]
#                  [PRECOMPILE headers...])
#   A library (tarvex_library) whose include root is <component>/src. Its sources get the precompiled
#   headers of their family (Precompiled.cmake), or PRECOMPILE's headers of their own, and
#   compile in groups (Unity.cmake).
function(tarvex_component name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS;PRECOMPILE" ${ARGN})
    tarvex_library(${name} ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC tarvex_options ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
    tarvex_precompile(${name} KIND lib HEADERS ${ARG_PRECOMPILE})
    tarvex_unity(${name})
endfunction()

# tarvex_tests(NAME SOURCES... DEPENDS targets... [FILTER gtest-filter] [PROPERTIES name value...]
#              [PRECOMPILE headers...])
#   One test executable per component; each TEST (or each one FILTER selects) becomes its own
#   ctest entry, with the given ctest properties added. Precompiled headers and grouped
#   compiles as for components.
function(tarvex_tests name)
    if(NOT TARVEX_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "FILTER" "SOURCES;DEPENDS;PROPERTIES;PRECOMPILE" ${ARGN})
    if(NOT ARG_SOURCES)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    target_link_libraries(${name} PRIVATE tarvex_options tarvex_testing ${ARG_DEPENDS}
        GTest::gtest GTest::gmock GTest::gtest_main)
    tarvex_precompile(${name} KIND tests HEADERS ${ARG_PRECOMPILE})
    tarvex_unity(${name})
    tarvex_discover_tests(${name} FILTER "${ARG_FILTER}" PROPERTIES ${ARG_PROPERTIES})
endfunction()

# tarvex_discover_tests(NAME [FILTER gtest-filter] [PROPERTIES name value...])
#   Makes the tests of a test executable that FILTER selects (all without one) ctest entries
#   with the given properties; a second call gives other tests of it other properties.
function(tarvex_discover_tests name)
    if(NOT TARGET ${name})
        return()
    endif()
    cmake_parse_arguments(ARG "" "FILTER" "PROPERTIES" ${ARGN})
    set(filter)
    if(ARG_FILTER)
        set(filter TEST_FILTER "${ARG_FILTER}")
    endif()
    gtest_discover_tests(${name} ${filter} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120 ${ARG_PROPERTIES})
endfunction()
