#pragma once

#include "platform/win32/errors.h"

#include <utility>
#include <windows.h>

namespace platform::win32 {

// A handle closed when it goes, unless taken. Holds INVALID_HANDLE_VALUE
// (what CreateFileW gives on failure) or nullptr (what CreateMutexW gives)
// when it holds none.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() { Discard(); }
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.release()) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept
    {
        if (this != &other) {
            Discard();
            handle_ = other.release();
        }
        return *this;
    }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    // Closes it, reporting nothing: for a file given up after a failure.
    void Discard()
    {
        if (valid())
            ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    void Close()
    {
        const HANDLE handle = release();
        if (!::CloseHandle(handle))
            ThrowLastError();
    }

private:
    HANDLE handle_;
};

} // namespace platform::win32
