# Compiler flags, sanitizers and the compiler cache.

find_program(TARVEX_CCACHE ccache)
# With a file named here, every compile appends its time and peak memory to it
# (scripts/compile-cost reads it).
set(TARVEX_COMPILE_COST_LOG "" CACHE FILEPATH "Where each compile records what it cost")
set(TARVEX_COMPILE_COST_LAUNCHER)
if(TARVEX_COMPILE_COST_LOG)
    set(TARVEX_COMPILE_COST_LAUNCHER
        "${CMAKE_CURRENT_SOURCE_DIR}/scripts/lib/compile-cost-launcher" "${TARVEX_COMPILE_COST_LOG}")
endif()
if(TARVEX_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${TARVEX_COMPILE_COST_LAUNCHER} "${TARVEX_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER ${TARVEX_COMPILE_COST_LAUNCHER} "${TARVEX_CCACHE}")
elseif(TARVEX_COMPILE_COST_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER ${TARVEX_COMPILE_COST_LAUNCHER})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${TARVEX_COMPILE_COST_LAUNCHER})
endif()

add_library(tarvex_options INTERFACE)
target_compile_options(tarvex_options INTERFACE -Wall -Wextra -fno-omit-frame-pointer)
# V8 10.2 as Debian builds it: no pointer compression, no sandbox.

# Every project target links this, so a new warning in our own code fails the build. Headers
# of the libraries come in as system headers (imported targets and the compiler's own paths),
# whose warnings never count.
option(TARVEX_WARNINGS_AS_ERRORS "Fail the build on a warning in the project's own code" ON)
if(TARVEX_WARNINGS_AS_ERRORS)
    target_compile_options(tarvex_options INTERFACE -Werror)
endif()
# GCC 12 takes the frame of every Asio coroutine as freed by a mismatched function: the frame's
# operator new and operator delete are Asio's own pair (awaitable_frame_base), but once the new
# is inlined the compiler compares the aligned_alloc inside it with the class's delete. The
# warning lands on the closing brace of the coroutine, in our code, so only a flag reaches it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(tarvex_options INTERFACE -Wno-mismatched-new-delete)
endif()

# The checkout's own path, for the few tests that read a source file. Given to those files only:
# a path in every compile would keep a fresh clone elsewhere from reusing the compile cache.
set(TARVEX_SOURCE_ROOT_DEFINE "TARVEX_SOURCE_ROOT=\"${PROJECT_SOURCE_DIR}\"")

if(TARVEX_SANITIZE)
    set(TARVEX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    target_compile_options(tarvex_options INTERFACE ${TARVEX_SANITIZER_FLAGS})
    target_link_options(tarvex_options INTERFACE ${TARVEX_SANITIZER_FLAGS})
endif()

# The test and benchmark programs' own sources. Under the sanitizers they compile unoptimised and
# without the three undefined-behaviour checks that cost most to compile (alignment, null and
# pointer overflow: a test group took 88 s with them at -O1 and 53 s without at -O0). The code
# under test, compiled in its libraries, keeps every check at -O1.
add_library(tarvex_test_options INTERFACE)
if(TARVEX_SANITIZE)
    target_compile_options(tarvex_test_options INTERFACE
        -O0 -fno-sanitize=alignment,null,pointer-overflow)
endif()

# lld links the large sanitizer test programs several times faster than the default linker.
option(TARVEX_USE_LLD "Link with lld when it is installed" ON)
find_program(TARVEX_LLD ld.lld)
if(TARVEX_USE_LLD AND TARVEX_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Programs keep their debug information compressed: a sanitizer test program was 0.5-1.4 GB, a
# third of it debug sections, and a build tree held some thirty of them.
add_link_options(-Wl,--compress-debug-sections=zlib)
# Under the sanitizers a position-independent program carries a relocation for every check's
# source location (a quarter of its size) and links slower; those programs only run here, so
# they are linked at a fixed address. The release build's programs stay position-independent.
if(TARVEX_SANITIZE)
    add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# Static libraries as thin archives: they name their objects instead of copying them, so a build
# folder holds each object once (the user interface library alone was 1.2 GB of copies) and an
# archive step writes kilobytes. The archives never leave the build folder.
foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()
