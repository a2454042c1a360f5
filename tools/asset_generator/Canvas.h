#pragma once
// A floating-point RGB image that scenes are rendered into, with supersampled evaluation of a
// shading function (so shapes come out anti-aliased) and conversion to 8-bit rows.

#include <cstdint>
#include <functional>
#include <vector>

namespace ondessa::tools {

struct Rgb {
    float r = 0;
    float g = 0;
    float b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return { a.r + b.r, a.g + b.g, a.b + b.b }; }
inline Rgb operator*(Rgb a, float s) { return { a.r * s, a.g * s, a.b * s }; }
inline Rgb operator*(Rgb a, Rgb b) { return { a.r * b.r, a.g * b.g, a.b * b.b }; }
inline Rgb mix(Rgb a, Rgb b, float t) { return a + (b + a * -1.0f) * t; }
inline Rgb rgb8(int r, int g, int b) { return { float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f }; }

float clamp01(float v);
float smoothstep(float edge0, float edge1, float x);

class Canvas {
public:
    // Shading function: x across the width in [0, 1], y down in [0, height / width].
    using Shader = std::function<Rgb(float x, float y)>;

    Canvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    float aspect() const { return float(m_height) / float(m_width); }

    // Evaluates `shader` on a `samples` x `samples` grid inside every pixel and averages.
    void render(const Shader& shader, int samples);

    Rgb& at(int x, int y) { return m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)]; }
    const Rgb& at(int x, int y) const { return m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)]; }

    // Interleaved 8-bit RGB, rows top-down.
    std::vector<std::uint8_t> toBytes() const;

private:
    int m_width;
    int m_height;
    std::vector<Rgb> m_pixels;
};

} // namespace ondessa::tools
