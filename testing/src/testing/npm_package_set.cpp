/*
 * Turns a seed and a shape into a dependency graph of generated packages, publishes it version by
 * version to a registry fixture, and returns a module that imports and checks the result. The
 * graph is drawn in full first; then each package is published from its oldest version to its
 * newest, and only the newest gets real code and filler. One random engine feeds both the graph
 * and the filler text, so adding or reordering a draw changes everything drawn after it. Package
 * values are built so that an import resolved to an old version fails the final check.
 */
#include "testing/npm_package_set.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>

namespace tarvex_testing {
namespace {

constexpr std::size_t kFillerFileBytes = 512 * 1024;
/// Functions of generated code in each package's entry, so parsing and compiling it costs what a
/// real library's does.
constexpr int kEntryFunctions = 400;
constexpr std::array<std::string_view, 16> kWords = {
    "render", "value",  "token", "stream", "parse",  "color",  "buffer", "index",
    "escape", "format", "merge", "option", "string", "number", "module", "handle"};

// Tarballs, dependency lists and import statements must all agree on this spelling. Index 7 gives
// "seeded-pkg-07"; an index of 100 or more simply gets longer.
std::string package_name(int index) { return fmt::format("seeded-pkg-{:02}", index); }

// Text of `bytes` seeded words, as a library's unused files (docs, other builds) are.
std::string filler(std::mt19937& random, std::size_t bytes) {
    std::string text;
    // The loop can overshoot by at most one word and its separator, seven characters, so 16 spare
    // bytes avoid a reallocation.
    text.reserve(bytes + 16);
    std::uniform_int_distribution<std::size_t> word(0, kWords.size() - 1);
    while (text.size() < bytes) {
        text += kWords[word(random)];
        text += (text.size() % 97 == 0) ? '\n' : ' ';
    }
    // Cuts the overshoot, possibly in the middle of a word, so the size is exactly what was asked
    // for.
    text.resize(bytes);
    return text;
}

// Index and function number make each name unique within the entry. For package 7, function 17 is
// helper_7_17, which splits on "value" (17 % 16 = 1), weighs part lengths by 17 and starts its sum
// at 7.
std::string generated_functions(int index) {
    std::string code;
    for (int f = 0; f < kEntryFunctions; ++f) {
        code += fmt::format("function helper_{0}_{1}(input) {{\n"
                            "  const parts = String(input).split('{2}');\n"
                            "  return parts.map((part, at) => part.length * {1} + at).reduce("
                            "(a, b) => a + b, {0});\n"
                            "}}\n",
                            index, f, kWords[static_cast<std::size_t>(f) % kWords.size()]);
    }
    return code;
}

// The exported value is index + 1 plus the values of all dependencies, so it is right only if each
// of them loaded too. Package 3 using 41 and 45 exports "4 + d0 + d1"; if those two have no
// dependencies they give 42 and 46, and the result is 92. The helper export needs kEntryFunctions
// to be at least 1.
std::string entry_code(int index, bool commonjs, const std::vector<int>& dependencies) {
    std::string code = generated_functions(index);
    std::string sum = std::to_string(index + 1);
    for (std::size_t d = 0; d < dependencies.size(); ++d) {
        const std::string dependency = package_name(dependencies[d]);
        code += commonjs ? fmt::format("const d{} = require('{}').value;\n", d, dependency)
                         : fmt::format("import {{ value as d{} }} from '{}';\n", d, dependency);
        sum += fmt::format(" + d{}", d);
    }
    if (commonjs) {
        code += fmt::format("exports.value = {};\nexports.helper = helper_{}_0;\n", sum, index);
    } else {
        code += fmt::format("export const value = {};\nexport const helper = helper_{}_0;\n", sum,
                            index);
    }
    return code;
}

std::string version_members(int index, int version, const std::vector<int>& dependencies) {
    std::string listed;
    for (int dependency : dependencies) {
        if (!listed.empty()) listed += ",";
        listed += fmt::format(R"("{}":"^1.0.0")", package_name(dependency));
    }
    return fmt::format(
        R"("description":"Seeded package {0}, release {1}: {2}",)"
        R"("keywords":["seeded","{3}","{4}","{5}"],"license":"MIT",)"
        R"("repository":{{"type":"git","url":"https://example.invalid/seeded/{0}.git"}},)"
        R"("scripts":{{"test":"node test/{1}.js","build":"node build.js --release {1}"}},)"
        R"("dependencies":{{{6}}})",
        index, version, std::string(kWords[static_cast<std::size_t>(version) % kWords.size()]),
        kWords[static_cast<std::size_t>(index) % kWords.size()],
        kWords[static_cast<std::size_t>(index + 3) % kWords.size()],
        kWords[static_cast<std::size_t>(index + 7) % kWords.size()], listed);
}

} // namespace

// Needs packages above zero, as it divides by it, and imported no larger than packages, or the
// module would import names that were never published.
NpmPackageSet publish_npm_package_set(NpmRegistryFixture& registry,
                                      const NpmPackageSetShape& shape) {
    std::mt19937 random(shape.seed);
    // Imported packages depend on shared ones; a shared one only on shared ones after it, so
    // the graph has no cycle. Odd packages are CommonJS.
    std::vector<std::vector<int>> dependencies(static_cast<std::size_t>(shape.packages));
    for (int index = 0; index < shape.packages; ++index) {
        // With the default shape, package 0 picks from 39 to 54 and package 39 from 40 to 54;
        // package 54 has nothing after it and gets no dependencies.
        const int first = std::max(index + 1, shape.imported);
        if (first >= shape.packages) continue;
        std::uniform_int_distribution<int> count(0, index < shape.imported ? 3 : 2);
        std::uniform_int_distribution<int> pick(first, shape.packages - 1);
        // The set drops repeated picks, which would otherwise give the dependencies object the
        // same key twice.
        std::set<int> chosen;
        // A rejected or repeated pick still uses up its turn, so a package may get fewer than were
        // drawn. Retrying instead could loop forever: package 53 of 55 can only pick 54, which its
        // parity rules out.
        for (int n = count(random); n > 0; --n) {
            const int dependency = pick(random);
            // CommonJS requires CommonJS, as on npm: require cannot load an ES module.
            if (index % 2 == 1 && dependency % 2 == 0) continue;
            chosen.insert(dependency);
        }
        dependencies[static_cast<std::size_t>(index)].assign(chosen.begin(), chosen.end());
    }
    const std::size_t per_package = shape.unpacked_bytes / static_cast<std::size_t>(shape.packages);
    for (int index = 0; index < shape.packages; ++index) {
        const bool commonjs = index % 2 == 1;
        const std::string name = package_name(index);
        const std::vector<int>& uses = dependencies[static_cast<std::size_t>(index)];
        // Ascending order matters, because publish moves "latest" to whatever version it was given
        // last.
        for (int version = 0; version < shape.versions; ++version) {
            const std::string number = fmt::format("1.{}.0", version);
            // Node reads a .js file as CommonJS unless the manifest says "type":"module", so ES
            // packages need that member. Dependencies are listed only in the registry's version
            // document, not here.
            const std::string manifest =
                fmt::format(R"({{"name":"{}","version":"{}",{}"main":"index.js"}})", name, number,
                            commonjs ? "" : R"("type":"module",)");
            const bool newest = version + 1 == shape.versions;
            std::vector<TarEntry> files =
                package_files({{"package.json", manifest},
                               {"index.js", newest ? entry_code(index, commonjs, uses)
                                                   : std::string(commonjs ? "exports.value = 0;"
                                                                          : "export const "
                                                                            "value = 0;")}});
            if (newest) {
                const std::size_t code_bytes = files.back().data.size();
                std::size_t left = per_package > code_bytes ? per_package - code_bytes : 0;
                for (int part = 0; left > 0; ++part) {
                    // The last part takes the remainder: 1,200,000 bytes would become two files of
                    // 524,288 and one of 151,424.
                    const std::size_t size = std::min(left, kFillerFileBytes);
                    files.push_back({.path = fmt::format("package/dist/part-{}.txt", part),
                                     .data = filler(random, size)});
                    left -= size;
                }
            }
            registry.publish(name, number, files,
                             {.members = version_members(index, version, uses)});
        }
    }
    NpmPackageSet set;
    std::string imports;
    std::string checks;
    for (int index = 0; index < shape.imported; ++index) {
        set.imported.push_back(package_name(index));
        imports +=
            fmt::format("import {{ value as v{} }} from 'npm:{}';\n", index, package_name(index));
        // Newest versions give at least index + 1, while older ones give 0 and fail even for index
        // 0. Negating the comparison also catches undefined, which compares false with any number.
        checks += fmt::format("if (!(v{0} > {0})) throw new Error('{1} gave ' + v{0});\n", index,
                              package_name(index));
    }
    set.main_module = imports + checks;
    return set;
}

} // namespace tarvex_testing
