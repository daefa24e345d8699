#pragma once

#include "json/enum_text.hpp"

namespace tarvex_records::automations {

namespace json = tarvex_platform::json;

/// The language of an automation's body. Files and scripts name it "Plaintext", "JS" or
/// "TS", letter case counting; the script side's lower-case tags are its own affair.
enum class ScriptLang {
    Plaintext, ///< a command template, sent as text commands
    JS,
    TS,
};

constexpr auto json_variants(json::Tag<ScriptLang>) {
    return json::variants<ScriptLang>({
        {ScriptLang::Plaintext, "Plaintext"},
        {ScriptLang::JS, "JS"},
        {ScriptLang::TS, "TS"},
    });
}

} // namespace tarvex_records::automations
