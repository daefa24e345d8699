#pragma once

namespace v8 {
class Isolate;
} // namespace v8

namespace tarvex_jsrt::runtime {

class RunWatch;

/// The thread running `watch`'s script is back in `isolate` from a relayed host call: the time
/// limit's interrupt, when it was asked for while that thread was out of the isolate, is asked
/// for again, now that V8 would deliver it. Nothing when none was asked for. Internal to jsrt.
void ask_again_for_lost_interrupt(v8::Isolate* isolate, RunWatch& watch);

} // namespace tarvex_jsrt::runtime
