#include "record_files/path_pieces.hpp"

namespace tarvex_records::record_files {

std::vector<std::string_view> path_pieces(std::string_view path) {
    std::vector<std::string_view> pieces;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view piece = path.substr(0, slash);
        if (!piece.empty()) pieces.push_back(piece);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return pieces;
}

} // namespace tarvex_records::record_files
