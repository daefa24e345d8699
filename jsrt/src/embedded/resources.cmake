# Files built into tarvex_jsrt and read through embedded/embedded_file.hpp: the TypeScript
# compiler with its lib files, the tooling driver, the polyfill bundle and the script sides of
# the web APIs. Included from jsrt/CMakeLists.txt after tarvex_jsrt is defined.
include(Embed)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
find_package(ZLIB REQUIRED)

set(tarvex_npm "${PROJECT_SOURCE_DIR}/node_modules")
if(NOT EXISTS "${tarvex_npm}/typescript/lib/typescript.js")
    message(FATAL_ERROR "npm packages missing under ${tarvex_npm}: run scripts/bootstrap")
endif()
file(GLOB tarvex_typescript_libs CONFIGURE_DEPENDS "${tarvex_npm}/typescript/lib/lib*.d.ts")
set(tarvex_jsrt_embedded_files
    "typescript/typescript.js=${tarvex_npm}/typescript/lib/typescript.js"
    "typescript/tooling.js=${CMAKE_CURRENT_LIST_DIR}/../typescript/tooling.js"
    "polyfill/core-js.js=${tarvex_npm}/core-js-bundle/minified.js"
    "web/broadcast_channel.js=${CMAKE_CURRENT_LIST_DIR}/../web/broadcast_channel.js"
    "web/crypto.js=${CMAKE_CURRENT_LIST_DIR}/../web/crypto.js"
    "web/events.js=${CMAKE_CURRENT_LIST_DIR}/../web/events.js"
    "web/url.js=${CMAKE_CURRENT_LIST_DIR}/../web/url.js"
    "web/encoding.js=${CMAKE_CURRENT_LIST_DIR}/../web/encoding.js"
    "web/fetch.js=${CMAKE_CURRENT_LIST_DIR}/../web/fetch.js"
    "node/node.js=${CMAKE_CURRENT_LIST_DIR}/../node/node.js")
foreach(lib IN LISTS tarvex_typescript_libs)
    get_filename_component(lib_name "${lib}" NAME)
    list(APPEND tarvex_jsrt_embedded_files "typescript/lib/${lib_name}=${lib}")
endforeach()
tarvex_embed(tarvex_jsrt_resources SYMBOL tarvex_jsrt_resources FILES ${tarvex_jsrt_embedded_files})
# SHA-256 for transpile cache keys, CRC-32 for the compiler's code cache.
target_link_libraries(tarvex_jsrt PRIVATE tarvex_jsrt_resources OpenSSL::Crypto ZLIB::ZLIB)
