#include "handles/function_table.hpp"

#include <cassert>

namespace tarvex_jsrt::handles {

std::size_t FunctionTable::push(v8::Isolate* isolate, v8::Local<v8::Function> function) {
    functions_.emplace_back(isolate, function);
    return functions_.size() - 1;
}

v8::MaybeLocal<v8::Function> FunctionTable::get(v8::Isolate* isolate, std::size_t position) const {
    if (position >= functions_.size() || functions_[position].IsEmpty()) return {};
    return functions_[position].Get(isolate);
}

void FunctionTable::remove(std::size_t position) {
    if (position < functions_.size()) functions_[position].Reset();
}

FunctionRing::FunctionRing(std::size_t capacity) : slots_(capacity) {
    assert(capacity > 0 && "a function ring needs at least one slot");
}

std::uint64_t FunctionRing::push(v8::Isolate* isolate, v8::Local<v8::Function> function) {
    const std::uint64_t id = next_id_++;
    Slot& slot = slots_[id % slots_.size()];
    slot.id = id;
    slot.function.Reset(isolate, function);
    return id;
}

v8::MaybeLocal<v8::Function> FunctionRing::get(v8::Isolate* isolate, std::uint64_t id) const {
    if (slots_.empty()) return {};
    const Slot& slot = slots_[id % slots_.size()];
    if (slot.id != id || slot.function.IsEmpty()) return {};
    return slot.function.Get(isolate);
}

} // namespace tarvex_jsrt::handles
