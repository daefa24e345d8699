# Declaration files built into the records for the editor typings folder, read through
# typings/typings_resources.hpp. Included from records/CMakeLists.txt after the records target.
#
# Each name starts with the set its file belongs to:
#   api/<file>       a scripting API declaration file, written into .tarvex/types in this order
#   runtime/<file>   the script runtime's own declarations (every file of typings/runtime)
#   node/<path>      the @types/node package, laid out as @types/node/...
include(Embed)

set(tarvex_typings_dir "${CMAKE_CURRENT_LIST_DIR}")
set(tarvex_node_types_dir "${PROJECT_SOURCE_DIR}/node_modules/@types/node")
if(NOT EXISTS "${tarvex_node_types_dir}/package.json")
    message(FATAL_ERROR "npm package @types/node missing under ${tarvex_node_types_dir}: run scripts/bootstrap")
endif()

# A scripting API module's declarations ship by adding its line here.
set(tarvex_typings_files
    "api/tarvex.d.ts=${tarvex_typings_dir}/api/tarvex.d.ts"
    "api/tarvex-params.d.ts=${tarvex_typings_dir}/api/tarvex-params.d.ts"
    "api/tarvex-widgets.d.ts=${tarvex_typings_dir}/api/tarvex-widgets.d.ts"
    "api/tarvex-mapper.d.ts=${tarvex_typings_dir}/api/tarvex-mapper.d.ts")

file(GLOB tarvex_runtime_typings CONFIGURE_DEPENDS "${tarvex_typings_dir}/runtime/*.d.ts")
foreach(file IN LISTS tarvex_runtime_typings)
    get_filename_component(file_name "${file}" NAME)
    list(APPEND tarvex_typings_files "runtime/${file_name}=${file}")
endforeach()

file(GLOB_RECURSE tarvex_node_typings LIST_DIRECTORIES false RELATIVE "${tarvex_node_types_dir}"
    "${tarvex_node_types_dir}/*")
list(SORT tarvex_node_typings)
foreach(file IN LISTS tarvex_node_typings)
    list(APPEND tarvex_typings_files "node/@types/node/${file}=${tarvex_node_types_dir}/${file}")
endforeach()

tarvex_embed(tarvex_core_typings SYMBOL tarvex_core_typings FILES ${tarvex_typings_files})
# The typings are read by typings/typings_resources.cpp.
target_link_libraries(tarvex_core_records PRIVATE tarvex_core_typings)

# The version goes into the runtime types marker, so a new @types/node is written out again.
file(READ "${tarvex_node_types_dir}/package.json" tarvex_node_types_package)
string(JSON tarvex_node_types_version GET "${tarvex_node_types_package}" version)
set_property(SOURCE "${CMAKE_CURRENT_LIST_DIR}/typings_resources.cpp" APPEND PROPERTY
    COMPILE_DEFINITIONS "TARVEX_NODE_TYPES_VERSION=\"${tarvex_node_types_version}\"")
