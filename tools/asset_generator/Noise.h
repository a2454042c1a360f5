#pragma once
// Deterministic pseudo-random numbers and value noise for the asset generator. Everything is
// derived from integer hashes and a fixed-seed generator, so a rerun reproduces every byte.

#include <cstdint>

namespace ondessa::tools {

// SplitMix64: small, well mixed, and identical on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) { }
    std::uint64_t next();
    // Uniform in [0, 1).
    float uniform();
    float range(float low, float high) { return low + (high - low) * uniform(); }

private:
    std::uint64_t m_state;
};

class Noise {
public:
    // A hash of a lattice point, uniform in [0, 1).
    static float hash(int x, int y, std::uint32_t seed);
    // Smooth value noise in [0, 1).
    static float value(float x, float y, std::uint32_t seed);
    // Fractal sum of `octaves` layers of value noise, normalised to [0, 1).
    static float fractal(float x, float y, int octaves, std::uint32_t seed);
    // Value noise that repeats every `periodX` x `periodY` lattice cells (for seamless tiles).
    static float periodic(float x, float y, int periodX, int periodY, std::uint32_t seed);
    static float periodicFractal(float x, float y, int periodX, int periodY, int octaves, std::uint32_t seed);
};

} // namespace ondessa::tools
