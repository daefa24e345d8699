#pragma once

#include <v8-local-handle.h>
#include <v8-persistent-handle.h>
#include <v8-template.h>

#include <memory>
#include <string_view>
#include <unordered_map>

namespace tarvex_jsrt::handles {

/// The type tag of a kind of wrapper object. Define one per wrapped C++ type, with static
/// storage duration: its address is the tag stored in the object, so tags never collide.
struct WrapperType {
    std::string_view class_name;       ///< shown by heap tools, e.g. "Area"
    std::string_view expected_message; ///< the TypeError when another value is passed
};

class WrapperRegistry;

namespace detail {
struct WrapperCell {
    void* payload;
    void (*destroy)(void*);
    v8::Global<v8::Object> handle;
    WrapperRegistry* owner;
};
} // namespace detail

/// The wrapper objects of one runtime: script objects carrying a type tag and a native payload
/// in internal fields. A payload lives until script drops its object (a weak finaliser frees it)
/// or the runtime goes, whichever is first. Owning thread only.
class WrapperRegistry {
public:
    WrapperRegistry() = default;
    WrapperRegistry(const WrapperRegistry&) = delete;
    WrapperRegistry& operator=(const WrapperRegistry&) = delete;
    /// Frees the payloads of every live wrapper; the isolate must still exist.
    ~WrapperRegistry();

    /// A new object of `type` owning `payload`; empty (with an exception pending) on failure.
    template <typename T>
    v8::MaybeLocal<v8::Object> wrap(v8::Local<v8::Context> context, const WrapperType& type,
                                    std::unique_ptr<T> payload) {
        return wrap_erased(context, type, payload.release(),
                           [](void* p) { delete static_cast<T*>(p); });
    }

    /// Makes `object`, which `new` made from `class_template(type)` (or a subclass of it), a
    /// wrapper of `type` owning `payload`: how a script-visible constructor fills its instance.
    template <typename T>
    void adopt(v8::Local<v8::Object> object, const WrapperType& type, std::unique_ptr<T> payload) {
        adopt_erased(object, type, payload.release(), [](void* p) { delete static_cast<T*>(p); });
    }

    /// The class of `type`'s wrappers, one per runtime. A type whose objects scripts construct
    /// gets its call handler and prototype members here, before its function is first made.
    [[nodiscard]] v8::Local<v8::FunctionTemplate> class_template(v8::Isolate* isolate,
                                                                 const WrapperType& type);

    [[nodiscard]] std::size_t live_count() const { return cells_.size(); }

private:
    using Cell = detail::WrapperCell;
    v8::MaybeLocal<v8::Object> wrap_erased(v8::Local<v8::Context> context, const WrapperType& type,
                                           void* payload, void (*destroy)(void*));
    void adopt_erased(v8::Local<v8::Object> object, const WrapperType& type, void* payload,
                      void (*destroy)(void*));
    static void on_collected(const v8::WeakCallbackInfo<Cell>& info);
    void release(Cell* cell);

    std::unordered_map<Cell*, std::unique_ptr<Cell>> cells_;
    std::unordered_map<const WrapperType*, v8::Global<v8::FunctionTemplate>> templates_;
};

/// The payload of `value` if it is a live wrapper tagged `type`, else null.
[[nodiscard]] void* unwrap_erased(v8::Local<v8::Value> value, const WrapperType& type);

template <typename T> [[nodiscard]] T* unwrap(v8::Local<v8::Value> value, const WrapperType& type) {
    return static_cast<T*>(unwrap_erased(value, type));
}

} // namespace tarvex_jsrt::handles
