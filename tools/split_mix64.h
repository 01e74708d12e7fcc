#pragma once

#include <cstdint>

namespace contest {

// A small, fast generator whose sequence is the same on every platform and
// standard library, so that a seed always gives the same contest.
class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : state_(seed) {}

    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // 0 .. n-1 (0 when n is 0). The slight modulo bias does not matter here.
    uint64_t Below(uint64_t n) { return n == 0 ? 0 : Next() % n; }
    int Between(int low, int high) { return low + int(Below(uint64_t(high - low + 1))); }
    // [0, 1)
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    bool Chance(double p) { return Unit() < p; }

private:
    uint64_t state_;
};

// One well-mixed value from a seed and a few numbers, independent of any
// sequence: lets a decision about one contact be made without a pass over
// all the others.
inline uint64_t Mix(uint64_t seed, uint64_t a, uint64_t b = 0, uint64_t c = 0)
{
    SplitMix64 g(seed ^ (a * 0xD6E8FEB86659FD93ull) ^ (b * 0xA0761D6478BD642Full) ^ (c * 0xE7037ED1A0B428DBull));
    g.Next();
    return g.Next();
}

} // namespace contest
