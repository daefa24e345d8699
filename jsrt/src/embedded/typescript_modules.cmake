# tarvex_embed_typescript(<target> SYMBOL <c-name> FILES <name>=<path.ts>...)
#
#   Like tarvex_embed, for our own TypeScript extension modules: each file is transpiled to
#   JavaScript (ES2022, ES modules) while building, with the TypeScript compiler the program
#   embeds, and the JavaScript is embedded under <name>. A syntax error, or a character outside
#   7-bit ASCII in the output, fails the build. Needs node (installed by scripts/bootstrap with
#   npm). Include this file from a component's CMakeLists.txt to use it.
include(Embed)
find_program(TARVEX_NODE_EXECUTABLE NAMES node nodejs REQUIRED)
set(TARVEX_TRANSPILE_MODULE_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/transpile_module.js")

function(tarvex_embed_typescript target)
    cmake_parse_arguments(ARG "" "SYMBOL" "FILES" ${ARGN})
    set(typescript "${PROJECT_SOURCE_DIR}/node_modules/typescript/lib/typescript.js")
    set(embedded "")
    set(outputs "")
    foreach(entry IN LISTS ARG_FILES)
        string(FIND "${entry}" "=" equals)
        if(equals LESS 1)
            message(FATAL_ERROR "tarvex_embed_typescript(${target}): '${entry}' is not <name>=<path>")
        endif()
        string(SUBSTRING "${entry}" 0 ${equals} name)
        math(EXPR path_start "${equals} + 1")
        string(SUBSTRING "${entry}" ${path_start} -1 source)
        set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_js/${name}")
        get_filename_component(output_dir "${output}" DIRECTORY)
        add_custom_command(
            OUTPUT "${output}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_dir}"
            COMMAND "${TARVEX_NODE_EXECUTABLE}" "${TARVEX_TRANSPILE_MODULE_SCRIPT}"
                    "${typescript}" "${source}" "${output}"
            DEPENDS "${source}" "${TARVEX_TRANSPILE_MODULE_SCRIPT}" "${typescript}"
            COMMENT "Transpiling ${name}"
            VERBATIM)
        list(APPEND embedded "${name}=${output}")
        list(APPEND outputs "${output}")
    endforeach()
    tarvex_embed(${target} SYMBOL ${ARG_SYMBOL} FILES ${embedded})
    add_custom_target(${target}_transpile DEPENDS ${outputs})
    add_dependencies(${target} ${target}_transpile)
endfunction()
