#pragma once

#include "cloud_api/account_records.hpp"
#include "cloud_api/cloud_error.hpp"
#include "element/element.hpp"
#include "look/theme.hpp"
#include "styles/style_set.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The pieces a window picks friends to share with from: the friend filter, the scrolled list
// and the lines saying how each share went. Each is built over the window's own message.

namespace tarvex_ui::components::share_picker {

namespace element = tarvex_toolkit::element;

inline constexpr double kShareText = 13;
inline constexpr double kShareNote = 12;
inline constexpr double kLineHeight = 1.3;

/// What the pieces are drawn with: a window's theme and its named styles, and the colour of
/// its headings and notes.
struct PickerLook {
    const tarvex_theme::styles::StyleSet& styles;
    const tarvex_theme::look::Theme& theme;
    element::Color muted = theme.text;
};

/// The friend's nickname, else its user id in the 36-character lower-case form.
[[nodiscard]] std::string friend_label(const tarvex_cloud::cloud_api::FriendView& friend_view);
/// Whether the label holds the filter, trimmed, ignoring letter case (Unicode's full
/// lower-casing); an empty filter keeps every friend.
[[nodiscard]] bool friend_matches_filter(const tarvex_cloud::cloud_api::FriendView& friend_view,
                                         std::string_view filter);

/// The friend filter's input: every edit sends `on_input` with the whole text.
template <typename M>
[[nodiscard]] element::Element<M> filter_input(const PickerLook& look, const std::string& filter,
                                               std::string placeholder, std::string id,
                                               std::function<M(std::string)> on_input) {
    return element::text_input<M>(std::move(placeholder), filter)
        .id(std::move(id))
        .size(kShareText)
        .style(look.styles.text_input)
        .on_input(std::move(on_input));
}

/// `content` in a vertical scroll area at most `max_height` high.
template <typename M>
[[nodiscard]] element::Element<M> scrolled(const PickerLook& look, element::Element<M> content,
                                           double max_height) {
    return element::container<M>(
               element::scrollable<M>(std::move(content)).style(look.styles.scrollable))
        .max_height(max_height);
}

/// A line a friend of the last change: shared, or why not. `Result` has the friend's `label`
/// and an optional `CloudError` `error` (none: shared).
template <typename M, typename Result>
[[nodiscard]] element::Element<M> share_result_lines(const PickerLook& look,
                                                     const std::vector<Result>& results) {
    using tarvex_cloud::cloud_api::CloudError;
    const auto line = [](std::string text, element::Color color) {
        return element::text(std::move(text))
            .size(kShareNote)
            .line_height(element::LineHeight::relative(kLineHeight))
            .color(color);
    };
    auto lines = element::column<M>().spacing(2);
    for (const Result& result : results) {
        if (!result.error) {
            lines.push(line("Shared with " + result.label + ".", look.theme.success));
        } else if (result.error->template is<CloudError::NotFoundOrNoAccess>()) {
            lines.push(
                line("Couldn't share with " + result.label + " \u2014 are you still friends?",
                     look.theme.danger));
        } else {
            lines.push(line("Couldn't share with " + result.label + " \u2014 " +
                                tarvex_cloud::cloud_api::cloud_error_text(*result.error),
                            look.theme.danger));
        }
    }
    return lines;
}

} // namespace tarvex_ui::components::share_picker
