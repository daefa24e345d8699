#pragma once

namespace tarvex_jsrt::process {

/// Initialises V8 and its platform for the whole process; later calls do nothing.
/// Safe to call from any thread; must run before the first isolate is created.
void initialize_v8_platform();

} // namespace tarvex_jsrt::process
