#pragma once

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tarvex_engine::package_state {

/// A value for one thread that many may read or one may change at a time. A conflicting
/// borrow is a programming error (a borrow held across a suspension point) and ends the
/// program rather than letting a resumed coroutine see a half-made change.
template <typename T> class BorrowCell {
public:
    BorrowCell() = default;
    explicit BorrowCell(T value) : value_(std::move(value)) {}
    BorrowCell(const BorrowCell&) = delete;
    BorrowCell& operator=(const BorrowCell&) = delete;

    class Read {
    public:
        explicit Read(const BorrowCell& cell) : cell_(&cell) {
            if (cell.writing_) fail();
            ++cell.readers_;
        }
        Read(const Read&) = delete;
        Read& operator=(const Read&) = delete;
        ~Read() { --cell_->readers_; }
        const T& operator*() const { return cell_->value_; }
        const T* operator->() const { return &cell_->value_; }

    private:
        const BorrowCell* cell_;
    };

    class Write {
    public:
        explicit Write(BorrowCell& cell) : cell_(&cell) {
            if (cell.writing_ || cell.readers_ != 0) fail();
            cell.writing_ = true;
        }
        Write(const Write&) = delete;
        Write& operator=(const Write&) = delete;
        ~Write() { cell_->writing_ = false; }
        T& operator*() const { return cell_->value_; }
        T* operator->() const { return &cell_->value_; }

    private:
        BorrowCell* cell_;
    };

    [[nodiscard]] Read read() const { return Read(*this); }
    [[nodiscard]] Write write() { return Write(*this); }

private:
    [[noreturn]] static void fail() {
        std::fputs("package provider: conflicting borrow of a state cell\n", stderr);
        std::abort();
    }

    T value_{};
    mutable int readers_ = 0;
    mutable bool writing_ = false;
};

} // namespace tarvex_engine::package_state
