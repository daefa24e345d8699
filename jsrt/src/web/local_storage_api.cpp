/*
 * Gives scripts the `localStorage` object, backed by the runtime's LocalStorage. A call first
 * converts its arguments, if it takes any, then asks storage_of for the connection, and last turns
 * the Result into a return value or a pending exception. The connection is opened by the first
 * call that needs it and kept in the RuntimeContext for later ones. Writes are also measured
 * against the runtime's quota before they reach the database.
 */
#include "web/local_storage_api.hpp"

#include "convert/strings.hpp"
#include "ops/errors.hpp"
#include "runtime/runtime_context.hpp"
#include "web/globals.hpp"

#include <fmt/format.h>
#include <v8.h>

#include <tuple>

namespace tarvex_jsrt::web {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

// The runtime's open storage, opened on first use. The pointer leads into the runtime's own
// optional, so callers use it within their call and don't keep it. A failed open leaves the
// optional empty, and the next call tries again. The folder is dereferenced unchecked because
// install_local_storage defines these functions only when it is set.
Result<LocalStorage*> storage_of(v8::Isolate* isolate) {
    runtime::RuntimeContext& runtime = runtime::RuntimeContext::of(isolate);
    if (runtime.local_storage) return &*runtime.local_storage;
    const std::filesystem::path& folder = *runtime.webstorage_dir;
    std::error_code error;
    // LocalStorage::open creates the file but not its folder. A folder that already exists is no
    // error.
    std::filesystem::create_directories(folder, error);
    if (error) {
        return std::unexpected(tarvex_platform::os_error(error).context(
            "failed to create script webstorage dir " + folder.string()));
    }
    auto opened = LocalStorage::open(folder / kLocalStorageFileName);
    if (!opened) return std::unexpected(std::move(opened.error()));
    runtime.local_storage.emplace(std::move(*opened));
    return &*runtime.local_storage;
}

// Reads argument `index` as a string by ToString; false with the exception pending when that
// throws. Arguments are all read before the database is touched.
bool string_argument(const v8::FunctionCallbackInfo<v8::Value>& info, int index, std::string& out) {
    v8::Isolate* isolate = info.GetIsolate();
    v8::Local<v8::String> text;
    // A missing argument reads as undefined and so becomes the text "undefined". ToString can run
    // the script's own toString, and it throws for a Symbol.
    if (!info[index]->ToString(isolate->GetCurrentContext()).ToLocal(&text)) return false;
    out = convert::utf8(isolate, text);
    return true;
}

// Leaves the exception pending, so a caller must return to the script straight after.
void throw_failure(v8::Isolate* isolate, const Error& error) {
    ops::throw_error(isolate, ops::ErrorClass::Error, error.full_text());
}

void set_optional_text(const v8::FunctionCallbackInfo<v8::Value>& info,
                       const std::optional<std::string>& text) {
    v8::Isolate* isolate = info.GetIsolate();
    // Null tells a missing item from one stored as an empty string.
    if (!text) {
        info.GetReturnValue().SetNull();
        return;
    }
    v8::Local<v8::String> made;
    // Text too long for a V8 string yields no handle, and the script gets a TypeError instead.
    if (!convert::make_string(isolate, *text).ToLocal(&made)) {
        ops::throw_type_error(isolate, "Cannot allocate String: buffer exceeds maximum length.");
        return;
    }
    info.GetReturnValue().Set(made);
}

void get_item(const v8::FunctionCallbackInfo<v8::Value>& info) {
    std::string key;
    if (!string_argument(info, 0, key)) return;
    auto storage = storage_of(info.GetIsolate());
    if (!storage) return throw_failure(info.GetIsolate(), storage.error());
    auto value = (*storage)->get(key);
    // Only a database failure throws; a key that isn't stored is a success holding no text.
    if (!value) return throw_failure(info.GetIsolate(), value.error());
    set_optional_text(info, *value);
}

// The web's error for a full storage area: a DOMException named "QuotaExceededError".
void throw_quota_exceeded(v8::Isolate* isolate, std::size_t quota) {
    const std::string message =
        fmt::format("the storage quota of {} bytes would be exceeded", quota);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Value> constructor;
    // DOMException is looked up at the time of the throw, so what counts is the global as the
    // script has left it. If it is no longer a function, a plain Error is given the same name,
    // which is what scripts test for.
    if (!context->Global()
             ->Get(context, convert::small_string(isolate, "DOMException"))
             .ToLocal(&constructor) ||
        !constructor->IsFunction()) {
        v8::Local<v8::Value> error = ops::make_error(isolate, ops::ErrorClass::Error, message);
        std::ignore =
            error.As<v8::Object>()->Set(context, convert::small_string(isolate, "name"),
                                        convert::small_string(isolate, "QuotaExceededError"));
        isolate->ThrowException(error);
        return;
    }
    v8::Local<v8::Value> arguments[] = {convert::small_string(isolate, message),
                                        convert::small_string(isolate, "QuotaExceededError")};
    v8::Local<v8::Object> error;
    // If the constructor itself throws, that exception stays pending and reaches the script in
    // place of this one.
    if (!constructor.As<v8::Function>()->NewInstance(context, 2, arguments).ToLocal(&error)) return;
    isolate->ThrowException(error);
}

// Whether storing `value` under `key` stays within the runtime's quota; false with the
// exception thrown when it does not, or when the storage cannot be measured.
bool within_quota(v8::Isolate* isolate, LocalStorage& storage, std::string_view key,
                  std::string_view value) {
    // Without a quota there is no limit, and the sum over the whole table is skipped.
    const std::optional<std::size_t> quota = runtime::RuntimeContext::of(isolate).storage_quota;
    if (!quota) return true;
    auto others = storage.bytes_except(key);
    if (!others) {
        throw_failure(isolate, others.error());
        return false;
    }
    // The item's old value is left out of the sum, so an overwrite counts only its new size. With
    // a quota of 100 and 60 bytes in other items, a 4-byte key takes a value of 36 bytes but not
    // 37. Sizes are UTF-8 bytes, so "é" counts as 2.
    if (*others + key.size() + value.size() <= *quota) return true;
    throw_quota_exceeded(isolate, *quota);
    return false;
}

void set_item(const v8::FunctionCallbackInfo<v8::Value>& info) {
    std::string key;
    std::string value;
    // The key is converted first, and the value isn't touched if that throws.
    if (!string_argument(info, 0, key) || !string_argument(info, 1, value)) return;
    auto storage = storage_of(info.GetIsolate());
    if (!storage) return throw_failure(info.GetIsolate(), storage.error());
    // within_quota has already thrown when it returns false.
    if (!within_quota(info.GetIsolate(), **storage, key, value)) return;
    if (auto stored = (*storage)->set(key, value); !stored) {
        throw_failure(info.GetIsolate(), stored.error());
    }
}

void remove_item(const v8::FunctionCallbackInfo<v8::Value>& info) {
    std::string key;
    if (!string_argument(info, 0, key)) return;
    auto storage = storage_of(info.GetIsolate());
    if (!storage) return throw_failure(info.GetIsolate(), storage.error());
    // Removing a key that isn't stored succeeds and changes nothing.
    if (auto removed = (*storage)->remove(key); !removed) {
        throw_failure(info.GetIsolate(), removed.error());
    }
}

void clear(const v8::FunctionCallbackInfo<v8::Value>& info) {
    auto storage = storage_of(info.GetIsolate());
    if (!storage) return throw_failure(info.GetIsolate(), storage.error());
    if (auto cleared = (*storage)->clear(); !cleared) {
        throw_failure(info.GetIsolate(), cleared.error());
    }
}

void key(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    std::uint32_t index = 0;
    // Conversion wraps modulo 2^32 and drops fractions: 1.9 becomes 1, a missing argument 0, and
    // -1 becomes 4294967295, which lies past the end of any ordinary storage and gives null.
    if (!info[0]->Uint32Value(isolate->GetCurrentContext()).To(&index)) return;
    auto storage = storage_of(isolate);
    if (!storage) return throw_failure(isolate, storage.error());
    auto found = (*storage)->key(index);
    if (!found) return throw_failure(isolate, found.error());
    set_optional_text(info, *found);
}

void length(const v8::FunctionCallbackInfo<v8::Value>& info) {
    auto storage = storage_of(info.GetIsolate());
    if (!storage) return throw_failure(info.GetIsolate(), storage.error());
    // Counted by a query at each read, so items that other connections have committed are
    // included.
    auto count = (*storage)->length();
    if (!count) return throw_failure(info.GetIsolate(), count.error());
    info.GetReturnValue().Set(*count);
}

} // namespace

void install_local_storage(v8::Local<v8::Context> context) {
    v8::Isolate* isolate = context->GetIsolate();
    if (!runtime::RuntimeContext::of(isolate).webstorage_dir) return;
    // A plain object: a property that a script sets on it directly stays in the isolate and is not
    // stored as an item.
    v8::Local<v8::Object> storage = v8::Object::New(isolate);
    define_function(context, storage, "getItem", get_item, 1);
    define_function(context, storage, "setItem", set_item, 2);
    define_function(context, storage, "removeItem", remove_item, 1);
    define_function(context, storage, "clear", clear, 0);
    define_function(context, storage, "key", key, 1);
    // define_function makes only value properties, so the getter is routed to the owner's thread
    // here by hand.
    const runtime::HostCallback length_host = runtime::host_callback(isolate, length);
    v8::Local<v8::Function> length_getter =
        v8::Function::New(context, length_host.callback, length_host.data, 0,
                          v8::ConstructorBehavior::kThrow)
            .ToLocalChecked();
    // There is no setter, so assigning to `length` is ignored, or throws in strict mode.
    storage->SetAccessorProperty(convert::small_string(isolate, "length"), length_getter);
    define_builtin(context, context->Global(), "localStorage", storage);
}

} // namespace tarvex_jsrt::web
