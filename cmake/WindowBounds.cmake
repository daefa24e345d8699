# A window of the user interface is a library of its own (ui/CMakeLists.txt) that no other window
# and nothing the windows share may include: the headers all sit under one include root, so the
# compiler would let such an include through. Each library's build checks its files' includes
# first and fails on one that crosses a bound.
set(tarvex_window_bounds_script "${CMAKE_CURRENT_LIST_DIR}/check_window_bounds.cmake")

# tarvex_window_bounds(TARGET FORBIDDEN regex FILES files...)
#   Before TARGET builds, fails when one of FILES includes a quoted path matching the regex.
function(tarvex_window_bounds target)
    cmake_parse_arguments(ARG "" "FORBIDDEN" "FILES" ${ARGN})
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_bounds.txt")
    list(JOIN ARG_FILES "\n" listed)
    file(CONFIGURE OUTPUT "${list_file}" CONTENT "${listed}\n")
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_bounds.stamp")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND "${CMAKE_COMMAND}" "-DLIST=${list_file}" "-DFORBIDDEN=${ARG_FORBIDDEN}"
            "-DTARGET=${target}" -P "${tarvex_window_bounds_script}"
        COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
        DEPENDS ${ARG_FILES} "${list_file}" "${tarvex_window_bounds_script}"
        COMMENT "Checking what ${target} includes" VERBATIM)
    add_custom_target(${target}_bounds DEPENDS "${stamp}")
    add_dependencies(${target} ${target}_bounds)
endfunction()
