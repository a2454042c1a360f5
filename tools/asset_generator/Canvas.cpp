/*
 * Turns a shading function into pixels by averaging a grid of samples per pixel in floating point,
 * then rounds the result to bytes. Colours may pass 1 while a scene is rendered, because the
 * averages are stored unclamped and the byte conversion does the clamping. Both sample coordinates
 * are divided by the width, so a circle stays round on a picture that isn't square.
 */
#include "tools/asset_generator/Canvas.h"

#include <algorithm>
#include <cmath>

namespace ondessa::tools {

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

float smoothstep(float edge0, float edge1, float x)
{
    const float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

Canvas::Canvas(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_pixels(std::size_t(width) * std::size_t(height))
{
}

void Canvas::render(const Shader& shader, int samples)
{
    const float scale = 1.0f / float(m_width);
    const float weight = 1.0f / float(samples * samples);
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            Rgb sum;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    // Samples sit at sub-cell centres: with 3 per side the offsets within the
                    // pixel are 1/6, 1/2 and 5/6.
                    const float px = (float(x) + (float(sx) + 0.5f) / float(samples)) * scale;
                    const float py = (float(y) + (float(sy) + 0.5f) / float(samples)) * scale;
                    sum = sum + shader(px, py);
                }
            }
            at(x, y) = sum * weight;
        }
    }
}

std::vector<std::uint8_t> Canvas::toBytes() const
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(m_pixels.size() * 3);
    for (const Rgb& p : m_pixels) {
        for (float c : { p.r, p.g, p.b })
            bytes.push_back(std::uint8_t(std::lround(clamp01(c) * 255.0f)));
    }
    return bytes;
}

} // namespace ondessa::tools
