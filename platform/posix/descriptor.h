#pragma once

#include <cerrno>
#include <cstddef>
#include <utility>

// Open descriptors and the calls made on them: retried when a signal
// interrupts them, written whole, locked whole.
namespace platform::posix {

// An open descriptor, closed with its owner.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() { Reset(); }

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void Reset();

private:
    int fd_ = -1;
};

// Makes the system call `call` again for as long as a signal interrupts it
// (it fails with EINTR); gives its last result.
template <class Call>
auto Retried(Call&& call)
{
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR))
            return result;
    }
}

// Writes all `size` bytes at the file's position. False with errno telling
// why when a write fails; a write that takes nothing gives ENOSPC.
bool WriteAll(int fd, const char* data, std::size_t size);

// Locks the whole file open at `fd` for writing (or reading), as every
// instance of the program does before it changes the file, without
// waiting. False when it is held elsewhere (errno EAGAIN or EACCES) or
// cannot be taken (errno tells why).
bool TryLockWhole(int fd, bool write);

} // namespace platform::posix
