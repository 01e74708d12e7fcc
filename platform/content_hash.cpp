/*
 * Hashes text that arrives in pieces, up to the first 0x1A byte, with a result that does not
 * depend on where the pieces were cut. Add passes full blocks to Block and carries the remainder
 * in pending_; Value folds the lanes, the length and that remainder without changing them, so more
 * can be added afterwards.
 */
#include "file_snapshot.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87u;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Fu;
constexpr char kEndOfText = '\x1A';

// r must lie between 1 and 63: at 0 the right shift would be by 64, which is undefined.
std::uint64_t Rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

std::uint64_t Load64(const unsigned char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t Mix(std::uint64_t lane, std::uint64_t word) { return Rotl(lane + word * kPrime2, 31) * kPrime1; }

} // namespace

// Four independent lanes over 32-byte blocks, so the multiplications of one
// block do not wait for each other.
void ContentHash::Block(const unsigned char* block)
{
    for (int i = 0; i < 4; ++i)
        lanes_[i] = Mix(lanes_[i], Load64(block + 8 * i));
}

void ContentHash::Add(const char* data, size_t size)
{
    // Once the end mark has been met, later pieces are ignored as well.
    if (ended_ || size == 0)
        return;
    if (const void* z = std::memchr(data, kEndOfText, size)) {
        size = size_t(static_cast<const char*>(z) - data);
        ended_ = true;
    }
    total_ += size;
    auto* p = reinterpret_cast<const unsigned char*>(data);
    if (pendingSize_ > 0) {
        const size_t take = std::min(size, sizeof pending_ - pendingSize_);
        std::memcpy(pending_ + pendingSize_, p, take);
        pendingSize_ += take;
        p += take;
        size -= take;
        // Still short of a block: returning here keeps the copy at the end from overwriting the
        // bytes already pending.
        if (pendingSize_ < sizeof pending_)
            return;
        Block(pending_);
        pendingSize_ = 0;
    }
    for (; size >= sizeof pending_; p += sizeof pending_, size -= sizeof pending_)
        Block(p);
    // Less than a block is left and nothing is pending, so the remainder starts at the front.
    std::memcpy(pending_, p, size);
    pendingSize_ = size;
}

std::uint64_t ContentHash::Value() const
{
    std::uint64_t h = Rotl(lanes_[0], 1) + Rotl(lanes_[1], 7) + Rotl(lanes_[2], 12) + Rotl(lanes_[3], 18);
    h = (h ^ total_) * kPrime1;
    for (size_t i = 0; i < pendingSize_; ++i)
        h = Rotl(h ^ (pending_[i] * kPrime2), 11) * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    return h;
}

} // namespace platform
