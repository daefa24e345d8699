#include "runtime/capped_allocator.hpp"

#include <v8.h>

namespace tarvex_jsrt::runtime {
namespace {

class CappedAllocator final : public v8::ArrayBuffer::Allocator {
public:
    CappedAllocator(std::size_t cap, std::shared_ptr<std::atomic<bool>> exceeded)
        : base_(v8::ArrayBuffer::Allocator::NewDefaultAllocator()), cap_(cap),
          exceeded_(std::move(exceeded)) {}

    void set_isolate(v8::Isolate* isolate) { isolate_.store(isolate, std::memory_order_relaxed); }

    void* Allocate(std::size_t length) override {
        if (!reserve(length)) return nullptr;
        return base_->Allocate(length);
    }
    void* AllocateUninitialized(std::size_t length) override {
        if (!reserve(length)) return nullptr;
        return base_->AllocateUninitialized(length);
    }
    void Free(void* data, std::size_t length) override {
        base_->Free(data, length);
        used_.fetch_sub(length, std::memory_order_relaxed);
    }

private:
    // Past the cap the script is stopped. The allocation itself still succeeds up to twice the
    // cap: a failed one makes V8 collect garbage again and again before it gives up, and the
    // stop would wait for all of that.
    bool reserve(std::size_t length) {
        const std::size_t before = used_.fetch_add(length, std::memory_order_relaxed);
        const bool within = length <= cap_ && before <= cap_ - length;
        if (within) return true;
        exceeded_->store(true, std::memory_order_relaxed);
        if (v8::Isolate* isolate = isolate_.load(std::memory_order_relaxed))
            isolate->TerminateExecution();
        if (length <= cap_ && before <= 2 * cap_ - length) return true;
        used_.fetch_sub(length, std::memory_order_relaxed);
        return false;
    }

    std::unique_ptr<v8::ArrayBuffer::Allocator> base_;
    const std::size_t cap_;
    std::shared_ptr<std::atomic<bool>> exceeded_;
    std::atomic<std::size_t> used_{0};
    std::atomic<v8::Isolate*> isolate_{nullptr};
};

} // namespace

std::shared_ptr<v8::ArrayBuffer::Allocator>
make_capped_allocator(std::size_t cap, std::shared_ptr<std::atomic<bool>> exceeded) {
    return std::make_shared<CappedAllocator>(cap, std::move(exceeded));
}

void attach_capped_allocator(v8::ArrayBuffer::Allocator& allocator, v8::Isolate* isolate) {
    static_cast<CappedAllocator&>(allocator).set_isolate(isolate);
}

} // namespace tarvex_jsrt::runtime
