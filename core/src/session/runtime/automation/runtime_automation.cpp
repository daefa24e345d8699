/*
 * Computes the hash that lets an `AutomationOwner` key a hash map, folding the parts of the
 * isolate and then of the creator into one seed, where their order counts.
 */
#include "session/runtime/automation/runtime_automation.hpp"

#include <functional>
#include <string_view>

namespace tarvex_core::session::runtime::automation {
namespace {

void mix(std::size_t& seed, std::size_t value) {
    // The boost::hash_combine step: spreads each part over the whole seed.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

void mix_text(std::size_t& seed, std::string_view text) {
    mix(seed, std::hash<std::string_view>{}(text));
}

} // namespace

std::size_t AutomationOwnerHash::operator()(const AutomationOwner& owner) const {
    // An isolate that is not a package adds nothing beyond this index, so all isolates of one such
    // kind start from the same seed.
    std::size_t seed = owner.isolate.value.index();
    if (const auto* package = std::get_if<IsolateId::Package>(&owner.isolate.value)) {
        mix_text(seed, package->owner.view());
        mix_text(seed, package->name.view());
        mix_text(seed, package->version.view());
    }
    const tarvex_records::automations::Creator::Variant& creator = owner.creator.value;
    // Mixed in for every creator, so kinds without a branch below still differ by their index.
    mix(seed, creator.index());
    if (const auto* module = std::get_if<tarvex_records::automations::Creator::Module>(&creator)) {
        mix_text(seed, module->referrer);
    } else if (const auto* package =
                   std::get_if<tarvex_records::automations::Creator::Package>(&creator)) {
        mix_text(seed, package->owner);
        mix_text(seed, package->name);
        mix_text(seed, package->version);
    }
    return seed;
}

} // namespace tarvex_core::session::runtime::automation
