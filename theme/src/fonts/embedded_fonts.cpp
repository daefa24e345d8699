#include "fonts/embedded_fonts.hpp"

#include "resources/embedded_table.hpp"

#include <array>
#include <cassert>
#include <vector>

extern "C" const TarvexEmbeddedEntry tarvex_theme_fonts[];
extern "C" const std::uint64_t tarvex_theme_fonts_count;

namespace tarvex_theme::fonts {

namespace {

struct Face {
    std::string_view file; ///< its name in the embedded table
    std::string_view family;
};

constexpr std::array kProgramFaces{
    Face{"Geist-Regular.ttf", "Geist"},
    Face{"GeistMono-Regular.ttf", "Geist Mono"},
    Face{"bootstrap-icons.woff", "bootstrap-icons"},
    Face{"MonaspaceArgon-Regular.woff", "Monaspace Argon"},
    Face{"MonaspaceKrypton-Regular.woff", "Monaspace Krypton"},
    Face{"MonaspaceNeon-Regular.woff", "Monaspace Neon"},
    Face{"MonaspaceRadon-Regular.woff", "Monaspace Radon"},
    Face{"MonaspaceXenon-Regular.woff", "Monaspace Xenon"},
    Face{"CourierPrime-Regular.ttf", "Courier Prime"},
    Face{"CourierPrime-Bold.ttf", "Courier Prime"},
    Face{"CourierPrime-Italic.ttf", "Courier Prime"},
    Face{"CourierPrime-BoldItalic.ttf", "Courier Prime"},
    Face{"DepartureMono-Regular.otf", "Departure Mono"},
    Face{"FiraMono-Regular.ttf", "Fira Mono"},
    Face{"FiraMono-Medium.ttf", "Fira Mono"},
    Face{"FiraMono-Bold.ttf", "Fira Mono"},
    Face{"Lilex-Regular.woff", "Lilex"},
    Face{"VT323-Regular.ttf", "VT323"},
};

constexpr std::array kInterfaceWeightFaces{
    Face{"Geist-Light.ttf", "Geist"},
    Face{"Geist-Bold.ttf", "Geist"},
};

std::string_view embedded_bytes(std::string_view file) {
    static const std::vector<tarvex_platform::resources::EmbeddedFile> files =
        tarvex_platform::resources::embedded_table_files(tarvex_theme_fonts,
                                                         tarvex_theme_fonts_count);
    for (const auto& embedded : files) {
        if (embedded.name == file) return embedded.contents;
    }
    assert(false && "font file missing from the embedded table");
    return {};
}

template <std::size_t N> std::array<FontFile, N> load(const std::array<Face, N>& faces) {
    std::array<FontFile, N> result{};
    for (std::size_t i = 0; i < N; ++i) {
        result[i] = {.family = faces[i].family, .bytes = embedded_bytes(faces[i].file)};
    }
    return result;
}

} // namespace

std::span<const FontFile> program_fonts() {
    static const auto files = load(kProgramFaces);
    return files;
}

std::span<const FontFile> interface_weight_fonts() {
    static const auto files = load(kInterfaceWeightFaces);
    return files;
}

} // namespace tarvex_theme::fonts
