# Precompiled headers: the third-party headers most sources include (the standard library, fmt,
# Boost.Asio, GoogleTest, Qt, V8), parsed once per family of targets instead of once per source.
#
# GCC uses a precompiled header only in compiles with the flags it was made with (position-
# independent code or executable, macros defined on the command line, RTTI), and silently
# mis-compiles when the sanitizer checks differ. So targets are grouped into families by what
# decides their flags: library or test program, and whether they reach Qt (its -fPIC and
# defines) or the script host (the vptr check turned off). Each family's header is made once, by
# a small target of its own that links the same flag-carrying libraries, and every member reuses
# it. The fuzz build's coverage objects add flags of their own and take none: the headers are
# set on each target privately, never passed on to dependents.
#
# Project headers stay out: the templates their inline code uses would be instantiated anew in
# every source of the family, which costs more than parsing them where they are included.

option(TARVEX_PRECOMPILED_HEADERS "Precompile the common third-party headers of each component" ON)

set(tarvex_pch_std
    <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <deque> <expected> <filesystem>
    <functional> <map> <memory> <mutex> <optional> <set> <span> <string> <string_view>
    <unordered_map> <utility> <variant> <vector>
    <fmt/format.h>)
set(tarvex_pch_asio
    <boost/asio/any_io_executor.hpp> <boost/asio/as_tuple.hpp> <boost/asio/awaitable.hpp>
    <boost/asio/co_spawn.hpp> <boost/asio/detached.hpp> <boost/asio/io_context.hpp>
    <boost/asio/post.hpp> <boost/asio/steady_timer.hpp> <boost/asio/this_coro.hpp>
    <boost/asio/use_awaitable.hpp>)
set(tarvex_pch_gtest <gmock/gmock.h> <gtest/gtest.h>)
set(tarvex_pch_v8 <v8.h>)
set(tarvex_pch_qt <QApplication> <QFont> <QKeyEvent> <QMouseEvent> <QPainter> <QString> <QWidget>)

if(TARVEX_PRECOMPILED_HEADERS AND TARVEX_CCACHE)
    # ccache caches compiles that use a precompiled header only with these sloppiness settings
    # (it cannot see macros or time stamps through the header); the header's own time stamps
    # are newer than the compiles that follow it. GCC's -fpch-preprocess keeps the header's
    # use visible in the preprocessed text ccache hashes. Set here rather than in the caller's
    # environment, so every build of the tree stays cached.
    # A header made again is made from nothing, so the cache serves it, and the compiles that use
    # it, to a rebuild and to a fresh clone alike (fresh_pch_launcher.sh).
    set(tarvex_ccache_launcher "${CMAKE_CURRENT_LIST_DIR}/fresh_pch_launcher.sh"
        "${CMAKE_COMMAND}" -E env
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        "${TARVEX_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${TARVEX_COMPILE_COST_LAUNCHER} "${tarvex_ccache_launcher}")
    set(CMAKE_CXX_COMPILER_LAUNCHER ${TARVEX_COMPILE_COST_LAUNCHER} "${tarvex_ccache_launcher}")
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(tarvex_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
    endif()
endif()

# Sets `out` to TRUE when `target` is or reaches `wanted`: among its own link libraries, or the
# usage requirements of those (what they pass on; a dependency's private links change no flags).
function(tarvex_reaches out wanted target)
    get_target_property(pending ${target} LINK_LIBRARIES)
    if(NOT pending)
        set(pending)
    endif()
    list(PREPEND pending ${target})
    set(seen)
    while(pending)
        list(POP_FRONT pending item)
        if(item IN_LIST seen OR NOT TARGET ${item})
            continue()
        endif()
        list(APPEND seen ${item})
        if(item STREQUAL wanted)
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
            list(APPEND pending ${aliased})
        endif()
        get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
        if(links)
            list(APPEND pending ${links})
        endif()
    endwhile()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

# The family's own target, made on first use: an object library (libraries) or a program
# (tests), so that its compiles get the same position-independence flag as the members'.
function(tarvex_pch_owner owner kind v8 qt pthread)
    if(TARGET ${owner})
        return()
    endif()
    set(headers ${tarvex_pch_std})
    set(links tarvex_options fmt::fmt Boost::headers)
    if(v8)
        list(APPEND headers ${tarvex_pch_asio} ${tarvex_pch_v8})
        list(APPEND links tarvex_v8)
        if(TARGET tarvex_jsrt_sanitize)
            list(APPEND links tarvex_jsrt_sanitize)
        endif()
    endif()
    if(qt)
        # Every member reaches Qt through the toolkit, which gives it all of Qt's defines.
        list(APPEND headers ${tarvex_pch_asio})
        list(APPEND links Qt6::Core)
    endif()
    if(pthread)
        # The Secret Service library's flags bring -pthread, which defines _REENTRANT.
        list(APPEND links PkgConfig::LIBSECRET)
    endif()
    set(source "${CMAKE_BINARY_DIR}/precompiled/${owner}.cpp")
    if(kind STREQUAL "tests")
        list(APPEND headers ${tarvex_pch_gtest})
        list(APPEND links GTest::gtest GTest::gmock tarvex_test_options)
        file(CONFIGURE OUTPUT "${source}" CONTENT "int main() { return 0; }\n")
        add_executable(${owner} "${source}")
    else()
        file(CONFIGURE OUTPUT "${source}" CONTENT "\n")
        add_library(${owner} OBJECT "${source}")
    endif()
    target_link_libraries(${owner} PRIVATE ${links})
    target_precompile_headers(${owner} PRIVATE ${headers})
endfunction()

# Gives `target` the precompiled headers of its family (`kind` is lib or tests), found from
# what it links once the whole tree is configured.
function(tarvex_precompile_family target kind)
    tarvex_reaches(v8 tarvex_jsrt ${target})
    tarvex_reaches(qt Qt6::Widgets ${target})
    tarvex_reaches(pthread PkgConfig::LIBSECRET ${target})
    set(owner tarvex_pch_${kind})
    foreach(trait v8 qt pthread)
        if(${trait})
            string(APPEND owner _${trait})
        endif()
    endforeach()
    tarvex_pch_owner(${owner} ${kind} "${v8}" "${qt}" "${pthread}")
    target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# tarvex_precompile(TARGET KIND lib|tests [HEADERS headers...])
#   Gives TARGET the precompiled headers of its family, decided at the end of the configure
#   step, when every library TARGET links is known. With HEADERS, a header of TARGET's own
#   instead, for a component whose sources share more third-party headers than its family
#   does (the toolkit's Qt widgets); no other target can reuse it.
function(tarvex_precompile target)
    cmake_parse_arguments(ARG "" "KIND" "HEADERS" ${ARGN})
    # A test family's programs compile with the test options, as their header does.
    if(ARG_KIND STREQUAL "tests")
        target_link_libraries(${target} PRIVATE tarvex_test_options)
    endif()
    if(NOT TARVEX_PRECOMPILED_HEADERS)
        return()
    endif()
    if(ARG_HEADERS)
        target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
        return()
    endif()
    # A deferred call reads variables when it runs, so the values are written into it now.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
        CALL tarvex_precompile_family [[${target}]] [[${ARG_KIND}]])")
endfunction()
