/*
 * Feeds payloads into a RuntimeCatalogue and checks what an entry keeps: count, samples, inferred
 * shape and declaration flags. Entries sit under a producer and a kind, and are found by a
 * lower-cased name. Observing works without inference; switching it on lets the next observation
 * infer from the samples kept so far.
 */
#include "session/runtime/catalogue/runtime_catalogue.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_core::session::runtime::catalogue {
namespace {

const SharedText kGmcpSource("gmcp");

void observe(RuntimeCatalogue& catalogue, std::string_view name, std::string_view payload) {
    catalogue_observe_name(catalogue, "gmcp", CatalogueKind::State, name, kGmcpSource, payload);
}

CatalogueEntry& entry(RuntimeCatalogue& catalogue, std::string_view folded) {
    // Uses at, so an absent producer or entry throws instead of being created by the lookup.
    return catalogue.producers.at("gmcp").state.at(std::string(folded));
}

TEST(RuntimeCatalogue, ShapesAreInferredOnlyWhileSomebodyWatches) {
    RuntimeCatalogue catalogue;
    observe(catalogue, "Char.Vitals", R"({"hp":1})");
    observe(catalogue, "char.vitals", R"({"name":"x"})");
    CatalogueEntry& vitals = entry(catalogue, "char.vitals");
    EXPECT_EQ(vitals.name, "Char.Vitals");
    EXPECT_EQ(vitals.count, 2u);
    EXPECT_FALSE(vitals.shape.holds_anything());

    catalogue.inference_on = true;
    observe(catalogue, "Char.Vitals", R"({"hp":2,"odd key":true})");
    // The third observation also brings in the two samples taken while inference was off. No key
    // occurs in all three payloads, hp being in the first and third, so each is optional; a key
    // with a space is quoted.
    EXPECT_EQ(shape_to_text(vitals.shape),
              R"({ hp?: number; name?: string; "odd key"?: boolean })");
    EXPECT_EQ(vitals.inferred_count, 3u);
}

TEST(RuntimeCatalogue, ShapeTextJoinsKindsArraysAndObjects) {
    struct Case {
        std::vector<std::string_view> payloads;
        std::string_view text;
    };
    const Case kCases[] = {
        {{"1", R"("a")"}, "number | string"},
        {{R"({"hp":1})"}, "{ hp: number }"},
        {{"[1, \"a\"]"}, "(number | string)[]"},
        {{"[]"}, "unknown[]"},
        {{"{}"}, "{}"},
        {{"not json"}, "unknown"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        RuntimeCatalogue catalogue;
        // Must be set before the payloads go in, as inference happens on observing.
        catalogue.inference_on = true;
        for (std::string_view payload : c.payloads)
            observe(catalogue, "x", payload);
        EXPECT_EQ(shape_to_text(entry(catalogue, "x").shape), c.text);
    }
}

TEST(RuntimeCatalogue, RingKeepsTheLastTwentySamplesAndLongPayloadsAreCut) {
    RuntimeCatalogue catalogue;
    for (int i = 0; i < 25; ++i)
        observe(catalogue, "n", std::to_string(i));
    CatalogueEntry& n = entry(catalogue, "n");
    EXPECT_EQ(n.count, 25u);
    ASSERT_EQ(n.samples.size(), kMaxSamples);
    // Of the values 0 to 24 the first five have been pushed out, leaving 5 to 24, while count
    // still covers all 25.
    EXPECT_EQ(n.samples.front()->payload, "5");
    EXPECT_EQ(n.samples.back()->payload, "24");

    // "é" is two bytes; place one across the 4096th byte.
    std::string payload(4095, 'a');
    payload += "\xC3\xA9";
    payload += std::string(5000 - payload.size(), 'b');
    catalogue.inference_on = true;
    observe(catalogue, "long", payload);
    CatalogueEntry& long_entry = entry(catalogue, "long");
    EXPECT_TRUE(long_entry.samples.back()->truncated);
    // A cut at 4096 bytes would keep half of the two-byte character, so the kept text ends before
    // it, at 4095.
    EXPECT_EQ(long_entry.samples.back()->payload.size(), 4095u);
    EXPECT_FALSE(long_entry.shape.holds_anything());
}

TEST(RuntimeCatalogue, CapRefusesNewUndeclaredNamesWithOneDiagnostic) {
    RuntimeCatalogue catalogue;
    for (std::uint64_t i = 0; i < kMaxUndeclaredEntries; ++i) {
        observe(catalogue, "n" + std::to_string(i), "1");
    }
    observe(catalogue, "extra", "1");
    observe(catalogue, "extra2", "1");
    // n0 to n511 fill the 512 places; two refused names still give one diagnostic.
    ASSERT_EQ(catalogue.pending_diagnostics.size(), 1u);
    EXPECT_TRUE(catalogue.pending_diagnostics[0].starts_with(
        "[interop] gmcp: the session catalogue is full for this producer (512 entries)"));
    EXPECT_FALSE(catalogue.producers.at("gmcp").state.contains("extra"));

    observe(catalogue, "n0", "2");
    EXPECT_EQ(entry(catalogue, "n0").count, 2u);
    // A declaration gets in although the catalogue is full, whereas confirming an unknown name
    // adds no entry.
    catalogue_declare(catalogue, "gmcp", CatalogueKind::State, "Declared", std::nullopt,
                      std::nullopt);
    EXPECT_TRUE(entry(catalogue, "declared").declared);
    catalogue_confirm(catalogue, "gmcp", CatalogueKind::State, "another");
    EXPECT_FALSE(catalogue.producers.at("gmcp").state.contains("another"));
}

TEST(RuntimeCatalogue, ReloadClearsDeclaredAndConfirmed) {
    RuntimeCatalogue catalogue;
    catalogue_declare(catalogue, "tarvex://acme/hud", CatalogueKind::Event, "Ready",
                      SharedText("ready"), std::nullopt);
    catalogue_confirm(catalogue, "tarvex://acme/hud", CatalogueKind::Event, "ready");
    CatalogueEntry& ready = catalogue.producers.at("tarvex://acme/hud").event.at("ready");
    EXPECT_TRUE(ready.declared && ready.confirmed);
    catalogue.dirty = false;
    catalogue_reset_declarations(catalogue);
    // The entry itself survives the reset, so the reference taken above is still valid; its two
    // flags are cleared.
    EXPECT_FALSE(ready.declared || ready.confirmed);
    EXPECT_TRUE(catalogue.dirty);
}

} // namespace
} // namespace tarvex_core::session::runtime::catalogue
