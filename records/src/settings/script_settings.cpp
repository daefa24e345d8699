/*
 * Copies the script-readable part of the user's settings into its own record and renders that
 * record, with its optional palette, as a value tree. The copy starts without a palette; once one
 * is set, `script_settings_to_script_form` nests the result of `script_palette_to_script_form` in
 * its own object.
 */
#include "settings/script_settings.hpp"

#include <string_view>

namespace tarvex_records::settings {
namespace {

// These camel-case spellings are for scripts only; `settings.json` spells the same values with
// underscores, such as "select_all".
std::string_view behavior_script_name(CommandInputBehavior behavior) {
    switch (behavior) {
    case CommandInputBehavior::Clear:
        return "clear";
    case CommandInputBehavior::SelectAll:
        return "selectAll";
    case CommandInputBehavior::SelectAllClearOnBlur:
        return "selectAllClearOnBlur";
    }
    return "clear";
}

} // namespace

ScriptSettings script_settings_from_settings(const Settings& settings) {
    // Designated initializers must follow the order in which `ScriptSettings` declares its fields,
    // or this does not compile.
    return {
        .command_separator = settings.command_separator,
        .raw_line_prefix = settings.raw_line_prefix,
        .scrollback_length = settings.scrollback_length,
        .terminal_font_family = settings.terminal_font_family,
        .terminal_font_size = settings.terminal_font_size,
        .terminal_line_length = settings.terminal_line_length,
        .theme = settings.theme,
        .command_input_behavior = settings.command_input_behavior,
        .palette = std::nullopt,
    };
}

json::Value script_settings_to_script_form(const ScriptSettings& settings) {
    json::Object object;
    object.insert_or_assign("commandSeparator", settings.command_separator);
    object.insert_or_assign("rawLinePrefix", settings.raw_line_prefix);
    object.insert_or_assign("scrollbackLength", settings.scrollback_length);
    object.insert_or_assign("terminalFontFamily", settings.terminal_font_family);
    // Widening keeps the float's exact value, so 16.0 stays 16 but 12.1 reaches scripts as about
    // 12.1000004.
    object.insert_or_assign("terminalFontSize", static_cast<double>(settings.terminal_font_size));
    // An unset length leaves the member out instead of writing null, so a script finds no such
    // key.
    if (settings.terminal_line_length) {
        object.insert_or_assign("terminalLineLength", *settings.terminal_line_length);
    }
    object.insert_or_assign("theme", settings.theme);
    object.insert_or_assign("commandInputBehavior",
                            behavior_script_name(settings.command_input_behavior));
    if (settings.palette) {
        object.insert_or_assign("palette", script_palette_to_script_form(*settings.palette));
    }
    return json::Value(std::move(object));
}

json::Value script_palette_to_script_form(const ScriptPalette& palette) {
    // Copies the colours in index order, which keeps the normal eight at 0 to 7 and the bright
    // eight at 8 to 15.
    json::Array ansi(palette.ansi.begin(), palette.ansi.end());
    json::Object object;
    object.insert_or_assign("ansi", std::move(ansi));
    object.insert_or_assign("foreground", palette.foreground);
    object.insert_or_assign("background", palette.background);
    object.insert_or_assign("echo", palette.echo);
    object.insert_or_assign("warn", palette.warn);
    object.insert_or_assign("output", palette.output);
    object.insert_or_assign("selection", palette.selection);
    object.insert_or_assign("inputBackground", palette.input_background);
    // Left out when the theme has none, like the optional members of the settings object.
    if (palette.accent) object.insert_or_assign("accent", *palette.accent);
    return json::Value(std::move(object));
}

} // namespace tarvex_records::settings
