#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace tarvex_jsrt::inspector {

/// The text a module was written in, by the URL it runs under; none for a module that runs as
/// written, or whose code no longer stands on the lines it was written on.
using WrittenText = std::function<std::optional<std::string>(std::string_view url)>;

/// Stands between V8's protocol session and the front end. The front end is shown a transpiled
/// module's written text instead of the code V8 runs (the two keep their lines, so breakpoints
/// and pauses fall on the lines shown; columns are the code's), and each script under a readable
/// name, which its requests carry back to V8 as V8 knows it. Runtime's thread only.
class FrontEndView {
public:
    explicit FrontEndView(WrittenText written);

    /// A message from V8, as the front end is to get it.
    [[nodiscard]] std::string to_front_end(std::string message);

    /// A front-end message for V8, names as V8 knows them.
    struct ForV8 {
        std::string message;
    };
    /// The answer to a front-end request this view serves itself; V8 never sees the request.
    struct Answer {
        std::string message;
    };
    [[nodiscard]] std::variant<ForV8, Answer> from_front_end(std::string_view message);

private:
    struct Script {
        std::string url;
        /// Present when the front end was shown the written text.
        std::optional<std::string> written;
    };
    void note_parsed_script(std::string& message);

    WrittenText written_;
    /// By V8's script id.
    std::unordered_map<std::string, Script> scripts_;
    /// Each name the front end was given, to the URL V8 runs its script under.
    std::unordered_map<std::string, std::string> urls_by_shown_;
};

/// `url` with its escapes undone where the text still reads as the same URL: a run of escapes
/// stays when it would decode to '%', '#', '?', a space, a control character or bytes that are
/// not UTF-8.
[[nodiscard]] std::string readable_url(std::string_view url);

} // namespace tarvex_jsrt::inspector
