#include "windows/settings/message.hpp"

#include "windows/wrapped_impl.hpp"

namespace tarvex_ui::windows {

template struct Wrapped<settings::account::Message>;
template struct Wrapped<settings::preferences::Message>;
template struct Wrapped<settings::security::Message>;
template struct Wrapped<settings::social::Message>;
template struct Wrapped<settings::licenses::Message>;

} // namespace tarvex_ui::windows
