# Grouped compiles: a target's sources compiled a few at a time as one translation unit, so the
# templates they share (Asio's coroutines and channels, GoogleTest, fmt) are instantiated and
# compiled once per group instead of once per file. Test programs gain most: their sources use
# the same harnesses and differ mostly in the test bodies.
#
# CMake's own unity build is not used: it includes the sources by absolute path, so a clone in
# another folder would never reuse the compile cache. The group files here include their sources
# by a path relative to themselves, which is the same in every checkout with its build folder in
# the same place (the presets put it under build/).
#
# Sources of a group share one translation unit: file-local names (anonymous namespaces, static
# functions, using-directives) must differ between the files of a target, except the log target
# `kLog` each source defines, which the group file renames per source. A source with flags of
# its own (definitions, options, include paths, no precompiled header) is compiled alone.

option(TARVEX_UNITY_BUILD "Compile the sources of each target in groups" ON)
set(TARVEX_UNITY_GROUP_SIZE 6 CACHE STRING "Sources per group compile")
# Sources that reach Qt parse far more headers and instantiate more: their groups are smaller,
# which keeps a GUI group compile's memory near that of the other groups.
set(TARVEX_UNITY_GUI_GROUP_SIZE 4 CACHE STRING "Sources per group compile of targets that reach Qt")
# The large compiles are those of the user interface's libraries and of everything that links
# them (its tests, the program's tests, the benchmarks): with the sanitizers they peak at 2-3.4 GB
# where the median compile of the rest takes 0.5 GB (scripts/compile-cost measures them). They
# are the targets that reach `tarvex_ui_base`, and with a number here no more of their compiles
# run at once, however many jobs the build runs; the rest run at up to the job
# count (scripts/lib/build.sh chooses both from the free memory).
set(TARVEX_LARGE_COMPILE_JOBS "" CACHE STRING "Most compiles of targets with large compiles at once")
if(TARVEX_LARGE_COMPILE_JOBS)
    set_property(GLOBAL APPEND PROPERTY JOB_POOLS tarvex_large_compile=${TARVEX_LARGE_COMPILE_JOBS})
endif()

# The source properties that give a file flags the rest of its target does not have.
set(tarvex_unity_own_flags COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
    SKIP_PRECOMPILE_HEADERS SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY GENERATED)

# Writes the group collected in `content` as the next file of `group_files` and starts another.
# A group of one stays its own source.
macro(tarvex_unity_write_group)
    if(members EQUAL 1)
        list(APPEND group_files "${first_member}")
    elseif(members GREATER 1)
        list(LENGTH group_files group_index)
        set(group_file "${group_dir}/group_${group_index}.cpp")
        file(CONFIGURE OUTPUT "${group_file}" CONTENT "${content}" @ONLY)
        list(APPEND group_files "${group_file}")
    endif()
    set(content "")
    set(members 0)
    set(load 0)
endmacro()

# Replaces the C++ sources of `target` by group files of `size` sources each, made in its build
# folder. Sources are taken in path order, so a group holds neighbours of one folder.
function(tarvex_unity_groups target size)
    tarvex_reaches(qt Qt6::Widgets ${target})
    set(large FALSE)
    if(TARGET tarvex_ui_base)
        tarvex_reaches(large tarvex_ui_base ${target})
    endif()
    if(large AND TARVEX_LARGE_COMPILE_JOBS)
        set_property(TARGET ${target} PROPERTY JOB_POOL_COMPILE tarvex_large_compile)
    endif()
    if(NOT size)
        if(qt)
            set(size ${TARVEX_UNITY_GUI_GROUP_SIZE})
        else()
            set(size ${TARVEX_UNITY_GROUP_SIZE})
        endif()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(kept)
    set(grouped)
    foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")
            list(APPEND kept "${source}")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE
            OUTPUT_VARIABLE path)
        set(alone FALSE)
        if(NOT path MATCHES "\\.(cpp|cc|cxx)$")
            set(alone TRUE)
        endif()
        foreach(property IN LISTS tarvex_unity_own_flags)
            get_source_file_property(value "${path}" DIRECTORY "${source_dir}" ${property})
            if(value)
                set(alone TRUE)
            endif()
        endforeach()
        if(alone)
            list(APPEND kept "${source}")
        else()
            list(APPEND grouped "${path}")
        endif()
    endforeach()
    list(LENGTH grouped count)
    if(count LESS 2)
        return()
    endif()
    list(SORT grouped)

    set(group_dir "${binary_dir}/CMakeFiles/${target}.dir/groups")
    set(group_files)
    set(content "")
    set(members 0)
    set(load 0)
    set(folder "")
    set(window "")
    math(EXPR half "(${size} + 1) / 2")
    foreach(path IN LISTS grouped)
        # A source marked TARVEX_UNITY_WEIGHT n fills n places of its group (one that alone
        # takes several times the memory of its neighbours).
        get_source_file_property(weight "${path}" DIRECTORY "${source_dir}" TARVEX_UNITY_WEIGHT)
        if(NOT weight)
            set(weight 1)
        endif()
        # A group is closed when full, or at a new folder once half full, so a source added
        # to one folder moves few others into new groups (and out of the compile cache). A
        # group never holds two windows' sources, so a change to one window recompiles none of
        # another's.
        cmake_path(GET path PARENT_PATH path_folder)
        set(path_window "")
        file(RELATIVE_PATH target_relative "${source_dir}" "${path}")
        if(target_relative MATCHES "(^|/)windows/([^/]+)/")
            set(path_window "${CMAKE_MATCH_2}")
        endif()
        math(EXPR next_load "${load} + ${weight}")
        if((members GREATER 0 AND next_load GREATER size)
           OR (load GREATER_EQUAL half AND NOT path_folder STREQUAL folder)
           OR (members GREATER 0 AND NOT path_window STREQUAL window))
            tarvex_unity_write_group()
        endif()
        set(folder "${path_folder}")
        set(window "${path_window}")
        if(members EQUAL 0)
            set(first_member "${path}")
        endif()
        file(RELATIVE_PATH relative "${group_dir}" "${path}")
        # Sources name their own log target `kLog`: each gets a name of its own here.
        file(STRINGS "${path}" log_target REGEX "kLog" LIMIT_COUNT 1)
        if(log_target)
            string(APPEND content "#define kLog tarvex_group_log_${members}\n"
                "#include \"${relative}\"\n#undef kLog\n")
        else()
            string(APPEND content "#include \"${relative}\"\n")
        endif()
        math(EXPR members "${members} + 1")
        math(EXPR load "${load} + ${weight}")
    endforeach()
    tarvex_unity_write_group()
    # GCC warns of a class with a member of a file-local type only outside the main file, where
    # it takes the class for one a header defines in many translation units. A group file
    # includes its sources, so every such class (and every coroutine frame holding a file-local
    # type) defined in a source would warn, though each is defined once. Sources compiled alone
    # keep the warning.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        foreach(group_file IN LISTS group_files)
            if(group_file MATCHES "/groups/group_[0-9]+\\.cpp$")
                set_property(SOURCE "${group_file}" DIRECTORY "${source_dir}" APPEND
                    PROPERTY COMPILE_OPTIONS -Wno-subobject-linkage)
            endif()
        endforeach()
    endif()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${group_files})
endfunction()

# tarvex_unity(TARGET [SIZE n])
#   Compiles TARGET's sources in groups of n (by default TARVEX_UNITY_GUI_GROUP_SIZE for targets
#   that reach Qt, TARVEX_UNITY_GROUP_SIZE for the rest), decided at the end of the configure
#   step, once every source property and link of the target is set. A second call for a target
#   changes nothing.
function(tarvex_unity target)
    if(NOT TARVEX_UNITY_BUILD)
        return()
    endif()
    get_target_property(grouped ${target} TARVEX_UNITY)
    if(grouped)
        return()
    endif()
    set_property(TARGET ${target} PROPERTY TARVEX_UNITY ON)
    cmake_parse_arguments(ARG "" "SIZE" "" ${ARGN})
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
        CALL tarvex_unity_groups [[${target}]] [[${ARG_SIZE}]])")
endfunction()
