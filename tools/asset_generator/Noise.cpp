/*
 * Produces repeatable random numbers in two ways: a generator whose state moves on with every
 * draw, and noise that depends on nothing but its arguments. The noise hashes the four lattice
 * corners around a point and blends them with an eased weight, and the fractal forms add octaves
 * of halving strength. Draw order matters for the generator but not for the noise.
 */
#include "tools/asset_generator/Noise.h"

#include <cmath>

namespace ondessa::tools {

std::uint64_t Random::next()
{
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float Random::uniform()
{
    // Keeps the top 24 bits, which a float holds exactly, so the largest result is 1 - 2^-24 and
    // rounding can't reach 1.
    return float(next() >> 40) / float(1u << 24);
}

namespace {
std::uint32_t mix(std::uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float fade(float t) { return t * t * (3.0f - 2.0f * t); }

int wrap(int value, int period)
{
    const int r = value % period;
    // The remainder of a negative value is negative in C++: with period 3, -1 gives -1 and becomes
    // 2.
    return r < 0 ? r + period : r;
}
} // namespace

float Noise::hash(int x, int y, std::uint32_t seed)
{
    const std::uint32_t h = mix(std::uint32_t(x) * 0x8DA6B343u ^ mix(std::uint32_t(y) * 0xD8163841u ^ mix(seed)));
    return float(h >> 8) / float(1u << 24);
}

float Noise::value(float x, float y, std::uint32_t seed)
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = int(fx);
    const int iy = int(fy);
    const float tx = fade(x - fx);
    const float ty = fade(y - fy);
    const float a = hash(ix, iy, seed);
    const float b = hash(ix + 1, iy, seed);
    const float c = hash(ix, iy + 1, seed);
    const float d = hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Noise::fractal(float x, float y, int octaves, std::uint32_t seed)
{
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * value(x, y, seed + std::uint32_t(i) * 101u);
        total += weight;
        x = x * 2.03f + 17.1f;
        y = y * 2.03f - 9.7f;
        weight *= 0.5f;
    }
    // Dividing by the weights used keeps the range the same for any octave count: three octaves
    // add up to 0.875. At least one octave is needed, or this is 0 / 0.
    return sum / total;
}

float Noise::periodic(float x, float y, int periodX, int periodY, std::uint32_t seed)
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = int(fx);
    const int iy = int(fy);
    const float tx = fade(x - fx);
    const float ty = fade(y - fy);
    const float a = hash(wrap(ix, periodX), wrap(iy, periodY), seed);
    const float b = hash(wrap(ix + 1, periodX), wrap(iy, periodY), seed);
    const float c = hash(wrap(ix, periodX), wrap(iy + 1, periodY), seed);
    const float d = hash(wrap(ix + 1, periodX), wrap(iy + 1, periodY), seed);
    const float top = a + (b - a) * tx;
    const float bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float Noise::periodicFractal(float x, float y, int periodX, int periodY, int octaves, std::uint32_t seed)
{
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * periodic(x, y, periodX, periodY, seed + std::uint32_t(i) * 101u);
        total += weight;
        // The scale must be exactly 2 and the periods must double with it, so that each octave
        // still closes at the tile's edge.
        x *= 2.0f;
        y *= 2.0f;
        periodX *= 2;
        periodY *= 2;
        weight *= 0.5f;
    }
    return sum / total;
}

} // namespace ondessa::tools
