#include "windows/automations/package_settings/param_values.hpp"

#include "json/codec.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tarvex_ui::windows::automations {
namespace {

namespace json = tarvex_platform::json;
using tarvex_records::script_packages::ParamType;
using List = std::vector<ParamValue>;
using Table = std::vector<ParamRow>;

constexpr std::string_view kNotANumber = "must be a number.";

bool is_option(const PackageParameter& parameter, std::string_view value) {
    return std::ranges::any_of(parameter.options,
                               [&](const ParamOption& option) { return option.value == value; });
}

const PackageParameter* element_of(std::span<const PackageParameter> fields) {
    return fields.empty() ? nullptr : &fields.front();
}

// A list entry or a table cell: one level deep, so nested types are shown as text.
ParamValue element_value(const PackageParameter& element, const json::Value* stored) {
    switch (element.type) {
    case ParamType::Bool:
        return {stored ? stored->as_bool().value_or(false) : false};
    case ParamType::Dropdown:
        return {ParamValue::Choice{param_dropdown_value(element, stored)}};
    default:
        return {stored ? json_value_display_text(*stored) : std::string()};
    }
}

bool whole_match(std::from_chars_result result, const char* end) {
    return result.ptr == end && result.ec == std::errc();
}

// Takes a whole signed integer, unsigned integer or finite float, in that order; a '+' is
// allowed before the digits of each.
std::optional<json::Value> number_value(std::string_view text) {
    const char* const end = text.data() + text.size();
    std::string_view digits = text;
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
        if (digits.empty() || digits.front() == '-' || digits.front() == '+') return std::nullopt;
    }
    const char* const first = digits.data();
    if (std::int64_t whole = 0; whole_match(std::from_chars(first, end, whole), end)) {
        return json::Value(whole);
    }
    if (!digits.starts_with('-')) {
        std::uint64_t whole = 0;
        if (whole_match(std::from_chars(first, end, whole), end)) return json::Value(whole);
    }
    double real = 0;
    if (!whole_match(std::from_chars(first, end, real), end) || !std::isfinite(real)) {
        return std::nullopt;
    }
    return json::Value(real);
}

template <typename Payload> Payload* held(ParamValue& value) {
    return std::get_if<Payload>(&value.value);
}

} // namespace

ParamValue param_default_value(const PackageParameter& parameter) {
    const auto& given = parameter.default_value;
    switch (parameter.type) {
    case ParamType::Bool:
        return {given ? given->as_bool().value_or(false) : false};
    case ParamType::Dropdown: {
        const std::string* text = given ? given->as_string() : nullptr;
        if (text && is_option(parameter, *text)) return {ParamValue::Choice{*text}};
        return {ParamValue::Choice{std::nullopt}};
    }
    default:
        return {std::string()};
    }
}

ParamRow param_values_from_specs(std::span<const PackageParameter> columns) {
    ParamRow row;
    row.reserve(columns.size());
    for (const PackageParameter& column : columns) {
        row.push_back(param_default_value(column));
    }
    return row;
}

std::string json_value_display_text(const json::Value& value) {
    if (value.is_null()) return {};
    if (const std::string* text = value.as_string()) return *text;
    // A parsed value holds no infinite float, the only thing the writer refuses.
    return json::to_text(value, {.layout = json::Layout::Compact}).value_or(std::string());
}

std::optional<std::string> param_dropdown_value(const PackageParameter& parameter,
                                                const json::Value* stored) {
    const std::string* candidate = stored ? stored->as_string() : nullptr;
    if (!candidate && parameter.default_value) candidate = parameter.default_value->as_string();
    if (!candidate || !is_option(parameter, *candidate)) return std::nullopt;
    return *candidate;
}

ParamValue param_value_from_json(const PackageParameter& parameter, const json::Value* stored) {
    const json::Array* elements = stored ? stored->as_array() : nullptr;
    switch (parameter.type) {
    case ParamType::Bool: {
        if (auto flag = stored ? stored->as_bool() : std::nullopt) return {*flag};
        const auto& given = parameter.default_value;
        return {given ? given->as_bool().value_or(false) : false};
    }
    case ParamType::Dropdown:
        return {ParamValue::Choice{param_dropdown_value(parameter, stored)}};
    case ParamType::List: {
        List entries;
        if (elements) {
            const PackageParameter* element = element_of(parameter.fields);
            for (const json::Value& stored_entry : *elements) {
                entries.push_back(element ? element_value(*element, &stored_entry)
                                          : ParamValue{json_value_display_text(stored_entry)});
            }
        }
        return {std::move(entries)};
    }
    case ParamType::Table: {
        Table rows;
        if (elements) {
            for (const json::Value& stored_row : *elements) {
                const json::Object* members = stored_row.as_object();
                ParamRow row;
                row.reserve(parameter.fields.size());
                for (const PackageParameter& column : parameter.fields) {
                    row.push_back(
                        element_value(column, members ? members->find(column.key) : nullptr));
                }
                rows.push_back(std::move(row));
            }
        }
        return {std::move(rows)};
    }
    default:
        return {stored ? json_value_display_text(*stored) : std::string()};
    }
}

ParamJson param_scalar_to_json(const PackageParameter* parameter, const ParamValue& value) {
    if (const auto* text = std::get_if<std::string>(&value.value)) {
        const std::string_view trimmed = tarvex_platform::text::trim_white_space(*text);
        if (trimmed.empty()) return std::nullopt;
        if (!parameter || parameter->type != ParamType::Number) return json::Value(trimmed);
        auto number = number_value(trimmed);
        if (!number) return std::unexpected(std::string(kNotANumber));
        return std::move(*number);
    }
    if (const auto* flag = std::get_if<bool>(&value.value)) return json::Value(*flag);
    if (const auto* choice = std::get_if<ParamValue::Choice>(&value.value)) {
        if (!choice->value) return std::nullopt;
        if (parameter && !parameter->options.empty() && !is_option(*parameter, *choice->value)) {
            return std::unexpected(
                fmt::format("\u201c{}\u201d is not one of the choices.", *choice->value));
        }
        return json::Value(*choice->value);
    }
    return std::nullopt;
}

ParamJson param_value_to_json(const PackageParameter& parameter, const ParamValue& value) {
    if (const auto* entries = std::get_if<List>(&value.value);
        entries && parameter.type == ParamType::List) {
        const PackageParameter* element = element_of(parameter.fields);
        json::Array stored;
        for (const ParamValue& entry : *entries) {
            auto converted = param_scalar_to_json(element, entry);
            if (!converted) return converted;
            if (*converted) stored.push_back(std::move(**converted));
        }
        if (stored.empty()) return std::nullopt;
        return json::Value(std::move(stored));
    }
    if (const auto* rows = std::get_if<Table>(&value.value);
        rows && parameter.type == ParamType::Table) {
        json::Array stored;
        for (const ParamRow& row : *rows) {
            json::Object members;
            const std::size_t cells = std::min(row.size(), parameter.fields.size());
            for (std::size_t column = 0; column < cells; ++column) {
                const PackageParameter& spec = parameter.fields[column];
                auto converted = param_scalar_to_json(&spec, row[column]);
                if (!converted) return converted;
                if (*converted) members.insert_or_assign(spec.key, std::move(**converted));
            }
            if (!members.empty()) stored.emplace_back(std::move(members));
        }
        if (stored.empty()) return std::nullopt;
        return json::Value(std::move(stored));
    }
    return param_scalar_to_json(&parameter, value);
}

void param_value_assign_scalar(ParamValue& value, const ParamScalar& scalar) {
    if (auto* text = held<std::string>(value)) {
        if (const auto* given = std::get_if<std::string>(&scalar)) *text = *given;
    } else if (auto* flag = held<bool>(value)) {
        if (const auto* given = std::get_if<bool>(&scalar)) *flag = *given;
    } else if (auto* choice = held<ParamValue::Choice>(value)) {
        if (const auto* given = std::get_if<ParamValue::Choice>(&scalar)) {
            choice->value = given->value && !given->value->empty() ? given->value : std::nullopt;
        }
    }
}

void apply_param_value_edit(std::span<const PackageParameter> fields, ParamValue& value,
                            const ParamValueEdit& edit) {
    const auto new_entry = [&] {
        const PackageParameter* element = element_of(fields);
        return element ? param_default_value(*element) : ParamValue{std::string()};
    };
    List* entries = held<List>(value);
    Table* rows = held<Table>(value);
    std::visit(
        [&]<typename Edit>(const Edit& change) {
            using param_edit::AddEntry, param_edit::InsertEntry, param_edit::RemoveEntry,
                param_edit::SetEntry, param_edit::AddRow, param_edit::InsertRow,
                param_edit::RemoveRow, param_edit::SetCell;
            if constexpr (std::same_as<Edit, param_edit::Set>) {
                param_value_assign_scalar(value, change.scalar);
            } else if constexpr (std::same_as<Edit, AddEntry>) {
                if (entries) entries->push_back(new_entry());
            } else if constexpr (std::same_as<Edit, InsertEntry>) {
                if (entries) {
                    const auto at = std::min(change.index, entries->size());
                    entries->insert(entries->begin() + static_cast<std::ptrdiff_t>(at),
                                    new_entry());
                }
            } else if constexpr (std::same_as<Edit, RemoveEntry>) {
                if (entries && change.index < entries->size()) {
                    entries->erase(entries->begin() + static_cast<std::ptrdiff_t>(change.index));
                }
            } else if constexpr (std::same_as<Edit, SetEntry>) {
                if (entries && change.index < entries->size()) {
                    param_value_assign_scalar((*entries)[change.index], change.scalar);
                }
            } else if constexpr (std::same_as<Edit, AddRow>) {
                if (rows) rows->push_back(param_values_from_specs(fields));
            } else if constexpr (std::same_as<Edit, InsertRow>) {
                if (rows) {
                    const auto at = std::min(change.index, rows->size());
                    rows->insert(rows->begin() + static_cast<std::ptrdiff_t>(at),
                                 param_values_from_specs(fields));
                }
            } else if constexpr (std::same_as<Edit, RemoveRow>) {
                if (rows && change.index < rows->size()) {
                    rows->erase(rows->begin() + static_cast<std::ptrdiff_t>(change.index));
                }
            } else if constexpr (std::same_as<Edit, SetCell>) {
                if (rows && change.row < rows->size() &&
                    change.column < (*rows)[change.row].size()) {
                    param_value_assign_scalar((*rows)[change.row][change.column], change.scalar);
                }
            }
        },
        edit);
}

} // namespace tarvex_ui::windows::automations
