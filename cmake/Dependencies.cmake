# Every third-party library comes from Debian (scripts/bootstrap installs them), except V8,
# which bootstrap unpacks from Debian's libnode packages into third_party/prefix.

find_package(Threads REQUIRED)
find_package(Boost 1.81.0 EXACT REQUIRED CONFIG COMPONENTS stacktrace_backtrace)
find_package(fmt REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg)

set(TARVEX_V8_PREFIX "${PROJECT_SOURCE_DIR}/third_party/prefix/usr" CACHE PATH
    "Where scripts/bootstrap unpacked libnode")
find_library(TARVEX_V8_LIBRARY NAMES node.108 libnode.so.108 node
    PATHS "${TARVEX_V8_PREFIX}/lib/x86_64-linux-gnu" NO_DEFAULT_PATH REQUIRED)
add_library(tarvex_v8 SHARED IMPORTED GLOBAL)
set_target_properties(tarvex_v8 PROPERTIES
    IMPORTED_LOCATION "${TARVEX_V8_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${TARVEX_V8_PREFIX}/include/nodejs/deps/v8/include")
# The unpacked library is found beside the build, not on the system path.
set(CMAKE_BUILD_RPATH "${TARVEX_V8_PREFIX}/lib/x86_64-linux-gnu")
set(CMAKE_INSTALL_RPATH "${TARVEX_V8_PREFIX}/lib/x86_64-linux-gnu")

if(TARVEX_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(TARVEX_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()
