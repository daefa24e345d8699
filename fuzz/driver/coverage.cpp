#include "driver/coverage.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace tarvex_fuzz::driver {
namespace {

// The hooks run at every basic block of the code under test, so they stay free of sanitizer
// checks, allocation and locks.
#define TARVEX_FUZZ_HOOK extern "C" __attribute__((no_sanitize("address", "undefined"), used))

constexpr std::size_t kEdgeMask = kEdgeMapSize - 1;
constexpr std::size_t kIntegerSlots = 4096;
constexpr std::size_t kBlockSlots = 256;
constexpr std::size_t kLongestBlock = 32;
constexpr std::size_t kShortestBlock = 2;

std::array<std::uint8_t, kEdgeMapSize> run_hits{};
std::array<std::uint8_t, kEdgeMapSize> bands_seen{};
std::size_t edges_reached = 0;
thread_local std::size_t previous_block = 0;

// Hit counts fall into bands, so a loop running once more is not new coverage but running
// twice as often is.
constexpr std::array<std::uint8_t, 256> kBandOfCount = [] {
    std::array<std::uint8_t, 256> bands{};
    for (std::size_t count = 1; count < bands.size(); ++count) {
        if (count <= 3) {
            bands[count] = static_cast<std::uint8_t>(1U << (count - 1));
        } else if (count <= 7) {
            bands[count] = 1U << 3;
        } else if (count <= 15) {
            bands[count] = 1U << 4;
        } else if (count <= 31) {
            bands[count] = 1U << 5;
        } else if (count <= 127) {
            bands[count] = 1U << 6;
        } else {
            bands[count] = 1U << 7;
        }
    }
    return bands;
}();

struct Block {
    std::uint8_t length = 0;
    std::array<char, kLongestBlock> bytes{};
};

// Operands of comparisons against constants and of failed memcmp calls: what the code under
// test was looking for, which random mutation rarely guesses.
std::array<bool, 256> byte_seen{};
std::array<std::uint8_t, 256> seen_bytes{};
std::size_t seen_byte_count = 0;
std::array<std::uint64_t, kIntegerSlots> integers{};
std::size_t integer_count = 0;
std::array<Block, kBlockSlots> blocks{};
std::size_t next_block = 0;
std::size_t block_count = 0;

[[gnu::always_inline]] inline void note_byte(std::uint64_t value) {
    if (value > 0xFF || byte_seen[value]) return;
    byte_seen[value] = true;
    seen_bytes[seen_byte_count++] = static_cast<std::uint8_t>(value);
}

[[gnu::always_inline]] inline void note_integer(std::uint64_t value) {
    if (value <= 0xFF) {
        note_byte(value);
        return;
    }
    // Open addressing with a short probe; a full neighbourhood drops the value.
    constexpr std::size_t kProbes = 4;
    std::size_t slot = (value * 0x9E3779B97F4A7C15ULL) >> 52;
    for (std::size_t probe = 0; probe < kProbes; ++probe, slot = (slot + 1) % kIntegerSlots) {
        if (integers[slot] == value) return;
        if (integers[slot] == 0) {
            integers[slot] = value;
            ++integer_count;
            return;
        }
    }
}

void note_block(const void* data, std::size_t length) {
    if (length < kShortestBlock) return;
    Block& block = blocks[next_block];
    block.length = static_cast<std::uint8_t>(std::min(length, kLongestBlock));
    std::memcpy(block.bytes.data(), data, block.length);
    next_block = (next_block + 1) % kBlockSlots;
    block_count = std::min(block_count + 1, kBlockSlots);
}

} // namespace

void coverage_begin_run() { previous_block = 0; }

bool coverage_end_run() {
    bool found_new = false;
    for (std::size_t slot = 0; slot < kEdgeMapSize; slot += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, &run_hits[slot], sizeof word);
        if (word == 0) continue;
        for (std::size_t i = slot; i < slot + sizeof word; ++i) {
            const std::uint8_t band = kBandOfCount[run_hits[i]];
            run_hits[i] = 0;
            if ((bands_seen[i] & band) == band) continue;
            if (bands_seen[i] == 0) ++edges_reached;
            bands_seen[i] |= band;
            found_new = true;
        }
    }
    return found_new;
}

std::size_t coverage_edges_reached() { return edges_reached; }

std::string coverage_compare_operand(std::uint64_t choice) {
    enum Kind : std::uint64_t { kBlock, kInteger, kByte, kKinds };
    const std::uint64_t pick = choice / kKinds;
    const std::uint64_t kind = choice % kKinds;
    if (kind == kBlock && block_count != 0) {
        const Block& block = blocks[pick % block_count];
        return std::string(block.bytes.data(), block.length);
    }
    if (kind == kInteger && integer_count != 0) {
        std::size_t slot = pick % kIntegerSlots;
        while (integers[slot] == 0)
            slot = (slot + 1) % kIntegerSlots;
        return std::to_string(integers[slot]);
    }
    if (seen_byte_count == 0) return {};
    return std::string(1, static_cast<char>(seen_bytes[pick % seen_byte_count]));
}

} // namespace tarvex_fuzz::driver

using tarvex_fuzz::driver::kEdgeMask;
using tarvex_fuzz::driver::note_block;
using tarvex_fuzz::driver::note_byte;
using tarvex_fuzz::driver::note_integer;
using tarvex_fuzz::driver::previous_block;
using tarvex_fuzz::driver::run_hits;

TARVEX_FUZZ_HOOK void __sanitizer_cov_trace_pc() {
    const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    const std::size_t block = (pc * 0x9E3779B97F4A7C15ULL) >> 48;
    std::uint8_t& hits = run_hits[(block ^ previous_block) & kEdgeMask];
    // Saturates instead of wrapping, so 256 hits never look like none.
    hits = static_cast<std::uint8_t>(hits + (hits != 0xFF));
    previous_block = block >> 1;
}

// Comparisons between two variables say little about what to try; those against constants
// and switch labels say exactly that.
TARVEX_FUZZ_HOOK void __sanitizer_cov_trace_cmp1(std::uint8_t, std::uint8_t) {}
TARVEX_FUZZ_HOOK void __sanitizer_cov_trace_cmp2(std::uint16_t, std::uint16_t) {}
TARVEX_FUZZ_HOOK void __sanitizer_cov_trace_cmp4(std::uint32_t, std::uint32_t) {}
TARVEX_FUZZ_HOOK void __sanitizer_cov_trace_cmp8(std::uint64_t, std::uint64_t) {}
TARVEX_FUZZ_HOOK void __sanitizer_cov_trace_cmpf(float, float) {}
TARVEX_FUZZ_HOOK void __sanitizer_cov_trace_cmpd(double, double) {}
TARVEX_FUZZ_HOOK void __sanitizer_cov_trace_const_cmp1(std::uint8_t constant, std::uint8_t) {
    note_byte(constant);
}
TARVEX_FUZZ_HOOK void __sanitizer_cov_trace_const_cmp2(std::uint16_t constant, std::uint16_t) {
    note_integer(constant);
}
TARVEX_FUZZ_HOOK void __sanitizer_cov_trace_const_cmp4(std::uint32_t constant, std::uint32_t) {
    note_integer(constant);
}
TARVEX_FUZZ_HOOK void __sanitizer_cov_trace_const_cmp8(std::uint64_t constant, std::uint64_t) {
    note_integer(constant);
}
// cases[0] is the number of labels, cases[1] their width in bits, the labels follow.
TARVEX_FUZZ_HOOK void __sanitizer_cov_trace_switch(std::uint64_t, std::uint64_t* cases) {
    for (std::uint64_t i = 0; i < cases[0]; ++i)
        note_integer(cases[2 + i]);
}
// Called by the address sanitizer's memcmp interceptor after every call.
TARVEX_FUZZ_HOOK void __sanitizer_weak_hook_memcmp(void*, const void* left, const void* right,
                                                   std::size_t length, int result) {
    if (result == 0) return;
    note_block(left, length);
    note_block(right, length);
}
