/*
 * Ties native payloads to script objects through two internal fields, a type tag and a pointer to
 * a cell. The registry owns the cells, and each cell holds its object weakly, so collection of the
 * object destroys the payload and then the cell. Unwrapping compares the tag's address before it
 * trusts the cell pointer.
 */
#include "handles/wrapper.hpp"

#include "convert/strings.hpp"

#include <v8.h>

#include <cassert>

namespace tarvex_jsrt::handles {
namespace {

enum InternalField : int { kTagField = 0, kCellField = 1, kFieldCount = 2 };

} // namespace

WrapperRegistry::~WrapperRegistry() {
    // At teardown no script runs again, so objects that outlive their cells are never unwrapped.
    for (auto& [cell, owned] : cells_) {
        // Resetting first also drops the weak callback, so no later collection can reach a freed
        // cell.
        owned->handle.Reset();
        owned->destroy(owned->payload);
    }
}

v8::Local<v8::FunctionTemplate> WrapperRegistry::class_template(v8::Isolate* isolate,
                                                                const WrapperType& type) {
    // Keyed by the tag's address. Later calls return the same template, so members added to it by
    // a caller stay.
    auto found = templates_.find(&type);
    if (found != templates_.end()) return found->second.Get(isolate);
    v8::Local<v8::FunctionTemplate> made = v8::FunctionTemplate::New(isolate);
    made->SetClassName(convert::small_string(isolate, type.class_name));
    made->InstanceTemplate()->SetInternalFieldCount(kFieldCount);
    templates_.emplace(&type, v8::Global<v8::FunctionTemplate>(isolate, made));
    return made;
}

v8::MaybeLocal<v8::Object> WrapperRegistry::wrap_erased(v8::Local<v8::Context> context,
                                                        const WrapperType& type, void* payload,
                                                        void (*destroy)(void*)) {
    v8::Local<v8::Object> object;
    if (!class_template(context->GetIsolate(), type)
             ->InstanceTemplate()
             ->NewInstance(context)
             .ToLocal(&object)) {
        // The caller's smart pointer has already let go of the payload, so it must be destroyed
        // here or it would leak.
        destroy(payload);
        return {};
    }
    adopt_erased(object, type, payload, destroy);
    return object;
}

void WrapperRegistry::adopt_erased(v8::Local<v8::Object> object, const WrapperType& type,
                                   void* payload, void (*destroy)(void*)) {
    assert(object->InternalFieldCount() == kFieldCount && "not an instance of a wrapper class");
    auto cell = std::make_unique<Cell>(Cell{payload, destroy, {}, this});
    object->SetAlignedPointerInInternalField(kTagField, const_cast<WrapperType*>(&type));
    object->SetAlignedPointerInInternalField(kCellField, cell.get());
    cell->handle.Reset(object->GetIsolate(), object);
    // Weak, so the registry does not keep the object alive; V8 passes the cell to the callback as
    // its parameter.
    cell->handle.SetWeak(cell.get(), &WrapperRegistry::on_collected,
                         v8::WeakCallbackType::kParameter);
    // Read before the move, since the order in which arguments are evaluated is not fixed.
    Cell* key = cell.get();
    cells_.emplace(key, std::move(cell));
}

void WrapperRegistry::on_collected(const v8::WeakCallbackInfo<Cell>& info) {
    Cell* cell = info.GetParameter();
    // V8 requires the handle to be reset in this callback. The payload is destroyed during it too,
    // so its destructor must not run script or create V8 objects.
    cell->handle.Reset();
    cell->owner->release(cell);
}

void WrapperRegistry::release(Cell* cell) {
    auto found = cells_.find(cell);
    if (found == cells_.end()) return;
    cell->destroy(cell->payload);
    // Frees the cell itself, so `cell` must not be used after this.
    cells_.erase(found);
}

void* unwrap_erased(v8::Local<v8::Value> value, const WrapperType& type) {
    if (!value->IsObject()) return nullptr;
    v8::Local<v8::Object> object = value.As<v8::Object>();
    // Checked before any field is read, because ordinary objects have no such fields.
    if (object->InternalFieldCount() != kFieldCount) return nullptr;
    if (object->GetAlignedPointerFromInternalField(kTagField) != &type) return nullptr;
    // A cell lives as long as its object: only the object's weak finaliser frees it.
    auto* cell =
        static_cast<detail::WrapperCell*>(object->GetAlignedPointerFromInternalField(kCellField));
    return cell->payload;
}

} // namespace tarvex_jsrt::handles
