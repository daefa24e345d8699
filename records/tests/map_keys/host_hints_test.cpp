#include "map_keys/host_hints.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tarvex_records::map_keys {
namespace {

TEST(MatchHostHints, NamesTheServersAHintsHostAndPortName) {
    const std::vector<ScopeServer> servers{{"realm", " Game.Example.org ", 4000},
                                           {"realm-tls", "game.example.org", 4443},
                                           {"other", "other.example.org", 4000}};
    struct Case {
        std::vector<std::string> hints;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {{"GAME.example.org:4000"}, {"realm"}},
        {{"game.example.org"}, {"realm", "realm-tls"}},
        {{"  game.example.org:+4443 "}, {"realm-tls"}},
        {{"game.example.org:5000"}, {}},
        // Not a port: the whole hint is the host, and no server has it.
        {{"game.example.org:65536"}, {}},
        {{"game.example.org:123456"}, {}},
        {{"game.example.org:"}, {}},
        {{"game.example.org:40a0"}, {}},
        {{"other.example.org:4000", "game.example.org:4000"}, {"other", "realm"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(match_host_hints(c.hints, servers), c.names)
            << (c.hints.empty() ? std::string("(none)") : c.hints.front());
    }
    EXPECT_TRUE(match_host_hints(std::vector<std::string>{"game.example.org"}, {}).empty());
}

} // namespace
} // namespace tarvex_records::map_keys
