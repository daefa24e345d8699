#include "threads/thread_identity.hpp"

#include "text/utf8.hpp"

#include <atomic>
#include <cstring>
#include <string>

#ifndef _WIN32
#include <pthread.h>
#endif

namespace tarvex_platform::threads {
namespace {

constexpr std::size_t kMaxNameBytes = 63;
// Linux keeps 16 bytes for a thread's name, the terminating zero included.
constexpr std::size_t kMaxSystemNameBytes = 15;

std::atomic<std::uint64_t> g_next_number{1};

// Plain arrays rather than std::string: a thread_local with a destructor registers it on
// first use, which allocates, and these are read from signal handlers.
thread_local std::uint64_t t_number = 0;
thread_local char t_name[kMaxNameBytes + 1] = {};
thread_local std::size_t t_name_length = 0;
thread_local bool t_named = false;

void store_name(std::string_view name) {
    const std::string_view kept = text::truncate_utf8_bytes(name, kMaxNameBytes);
    std::memcpy(t_name, kept.data(), kept.size());
    t_name[kept.size()] = '\0';
    t_name_length = kept.size();
    t_named = true;
}

void tell_operating_system(std::string_view name) {
#ifndef _WIN32
    const std::string system_name(text::truncate_utf8_bytes(name, kMaxSystemNameBytes));
    // Only a diagnostic aid for debuggers and `ps`; a refusal changes nothing for us.
    (void)pthread_setname_np(pthread_self(), system_name.c_str());
#else
    (void)name;
#endif
}

// Static initialisation runs on the main thread before any other thread exists, so the main
// thread is number 1 whatever thread later asks first.
[[maybe_unused]] const std::uint64_t g_main_thread_number = current_thread_number();

} // namespace

std::uint64_t current_thread_number() noexcept {
    if (t_number == 0) t_number = detail::take_thread_number();
    return t_number;
}

std::optional<std::string_view> current_thread_name() noexcept {
    if (!t_named) return std::nullopt;
    return std::string_view(t_name, t_name_length);
}

void set_current_thread_name(std::string_view name, SystemThreadName system) {
    store_name(name);
    switch (system) {
    case SystemThreadName::Told:
        tell_operating_system(name);
        return;
    case SystemThreadName::Kept:
        return;
    }
}

std::string helper_thread_name(std::string_view what) {
    std::string name(what);
    const std::optional<std::string_view> own = current_thread_name();
    if (!own) return name;
    const std::size_t dash = own->find_last_of('-');
    if (dash == std::string_view::npos || dash + 1 == own->size()) return name;
    const std::string_view number = own->substr(dash + 1);
    if (number.find_first_not_of("0123456789") != std::string_view::npos) return name;
    return name.append(own->substr(dash));
}

namespace detail {

std::uint64_t take_thread_number() noexcept {
    return g_next_number.fetch_add(1, std::memory_order_relaxed);
}

void adopt_thread_identity(std::uint64_t number, std::string_view name) {
    t_number = number;
    set_current_thread_name(name);
}

} // namespace detail
} // namespace tarvex_platform::threads
