/*
 * Paints a set of pictures as functions of one point: given x and y, a scene works out the colour
 * there by laying down background, then nearer things over it, so the order of the statements is
 * the depth order. Both coordinates are in units of the picture's width, with y growing downwards
 * to the height-to-width ratio; vertical places are mostly fractions of the height multiplied by
 * that ratio. The entry points pick a scene, prepare any random layout once, and let the canvas
 * average several samples per pixel. The icon has its own sampling loop because it also needs
 * transparency.
 */
#include "tools/asset_generator/Scenes.h"

#include "tools/asset_generator/Noise.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace ondessa::tools {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSamples = 3; // 3 x 3 samples per pixel

// A colour at a position along a gradient. gradient() walks a list of these in order, so positions
// must ascend.
struct Stop {
    float at;
    Rgb colour;
};

// Finds the first stop at or beyond t and blends from the one before it; t outside the list takes
// the nearest end colour. With stops at 0 and 0.35, t = 0.14 lies 0.4 of the way between them. The
// list must hold at least one stop. Two stops at the same position give a hard edge without a
// division by zero, since t equal to both has already returned at the earlier one.
Rgb gradient(float t, std::initializer_list<Stop> stops)
{
    const Stop* previous = stops.begin();
    if (t <= previous->at)
        return previous->colour;
    for (const Stop* s = stops.begin() + 1; s != stops.end(); ++s) {
        if (t <= s->at)
            return mix(previous->colour, s->colour, (t - previous->at) / (s->at - previous->at));
        previous = s;
    }
    return previous->colour;
}

float square(float v) { return v * v; }

float distance(float x0, float y0, float x1, float y1) { return std::hypot(x1 - x0, y1 - y0); }

// Takes the cross product of the point with each edge; the point is inside when no two of them
// have opposite signs. That makes the test work for either winding order, and a point lying on an
// edge counts as inside.
bool insideTriangle(float px, float py, float ax, float ay, float bx, float by, float cx, float cy)
{
    const float d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by);
    const float d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy);
    const float d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

float distanceToSegment(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax;
    const float dy = by - ay;
    // Projects the point onto the line and clamps to the segment's ends, so the stroke gets round
    // caps. For a segment from (0, 0) to (0.1, 0) and the point (0.15, 0.05), t is 1.5, becomes 1,
    // and the distance is about 0.071. The two ends must differ, or this divides zero by zero.
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return distance(px, py, ax + t * dx, ay + t * dy);
}

// A soft star field: at most one star per lattice cell.
float stars(float x, float y, float cell, float density, std::uint32_t seed)
{
    const int cx = int(std::floor(x / cell));
    const int cy = int(std::floor(y / cell));
    float light = 0;
    // A star may sit anywhere in its cell, so its glow can cross into the next one and the
    // neighbours have to be checked too. One ring of cells is enough because a star's size is at
    // most 0.004, far below the cell sizes passed in.
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            const int gx = cx + i;
            const int gy = cy + j;
            // Density is the share of cells that hold a star: at 0.45 a little under half do. The
            // seeds that follow, seed + 1 to seed + 3, give position and size, so scenes should
            // keep their other noise seeds clear of that range.
            if (Noise::hash(gx, gy, seed) > density)
                continue;
            const float sx = (float(gx) + Noise::hash(gx, gy, seed + 1)) * cell;
            const float sy = (float(gy) + Noise::hash(gx, gy, seed + 2)) * cell;
            // Squaring the hash favours small stars: a hash of 0.5 adds only a quarter of the
            // possible growth.
            const float size = 0.0015f + 0.0025f * square(Noise::hash(gx, gy, seed + 3));
            light += std::exp(-square(distance(x, y, sx, sy) / size));
        }
    }
    return std::min(light, 1.0f);
}

// ---------------------------------------------------------------- 0: sunset over the sea
Rgb sunsetSea(float x, float y, float aspect)
{
    const float v = y / aspect;
    const float horizon = 0.60f;
    const float sunX = 0.58f;
    // The sun's centre is above the horizon by 0.04 of the height, less than its radius at
    // ordinary picture shapes. The disc is painted in the sky branch alone, so the horizon cuts
    // off its lower part: at a ratio of 0.75 the centre is at y = 0.42, the horizon at 0.45 and
    // the disc would reach 0.53.
    const float sunY = (horizon - 0.04f) * aspect;
    const float sunRadius = 0.11f;
    const float sunDistance = distance(x, y, sunX, sunY);
    Rgb c;
    if (v < horizon) {
        const float t = v / horizon;
        c = gradient(t, { { 0.0f, rgb8(38, 28, 92) }, { 0.35f, rgb8(118, 52, 128) }, { 0.65f, rgb8(228, 102, 96) },
                            { 0.86f, rgb8(255, 168, 92) }, { 1.0f, rgb8(255, 214, 140) } });
        c = c + rgb8(255, 190, 120) * (std::exp(-sunDistance * 7.0f) * 0.5f);
        // The vertical scale is five times the horizontal one, which stretches the noise into flat
        // cloud streaks. The band factor below fades them out near the top of the sky and near the
        // horizon.
        const float n = Noise::fractal(x * 3.0f, y * 15.0f, 5, 11);
        const float band = smoothstep(0.12f, 0.3f, t) * (1.0f - smoothstep(0.78f, 0.95f, t));
        const float cloud = smoothstep(0.52f, 0.72f, n) * band;
        const float lit = clamp01(std::exp(-sunDistance * 2.5f) + t * 0.4f);
        c = mix(c, mix(rgb8(96, 44, 104), rgb8(255, 146, 118), lit), cloud * 0.85f);
        // Replaces the colour instead of adding to it, so the clouds computed above don't show in
        // front of the disc. The centre is pale and the rim yellower.
        if (sunDistance < sunRadius)
            c = mix(rgb8(255, 226, 150), rgb8(255, 250, 225), 1.0f - sunDistance / sunRadius);
    } else {
        const float t = (v - horizon) / (1.0f - horizon);
        c = gradient(t, { { 0.0f, rgb8(208, 116, 112) }, { 0.35f, rgb8(100, 54, 104) }, { 1.0f, rgb8(18, 20, 56) } });
        // The glitter below the sun widens from 0.05 at the horizon to 0.27 at the bottom edge.
        const float spread = 0.05f + 0.22f * t;
        const float column = std::exp(-square((x - sunX) / spread));
        // Dividing the noise coordinates by depth gives perspective: the factor on x falls from 20
        // at the horizon to 4 at the bottom, so distant waves are small and near ones broad.
        const float depth = 0.25f + t;
        const float n = Noise::fractal(x * 5.0f / depth, y * 70.0f / depth, 4, 23);
        c = c * (0.8f + 0.35f * n);
        c = c + rgb8(255, 200, 130) * (smoothstep(0.55f, 0.72f, n) * column * 0.9f);
    }

    // The sailboat and its wavering reflection.
    const float boatX = 0.27f;
    const float waterline = horizon * aspect + 0.05f;
    // Tells whether a point belongs to the boat. It is a function of the point because it is used
    // twice, for the boat itself and for its mirror image in the water. The hull widens upwards,
    // from a half width of 0.075 at the waterline to 0.093 at deck level.
    auto boatAt = [&](float px, float py) {
        const bool hull = py >= waterline - 0.022f && py <= waterline
            && std::abs(px - boatX) <= 0.075f + 0.018f * (waterline - py) / 0.022f;
        const bool mast = std::abs(px - boatX) < 0.0035f && py > waterline - 0.27f && py < waterline;
        const bool mainsail = insideTriangle(px, py, boatX + 0.008f, waterline - 0.26f, boatX + 0.008f,
            waterline - 0.03f, boatX + 0.105f, waterline - 0.03f);
        const bool jib = insideTriangle(px, py, boatX - 0.007f, waterline - 0.23f, boatX - 0.095f, waterline - 0.03f,
            boatX - 0.007f, waterline - 0.03f);
        return hull || mast || mainsail || jib;
    };
    if (boatAt(x, y)) {
        // Above the deck, what isn't the narrow mast must be sail. Sails are shaded from left to
        // right, while hull and mast share one dark colour.
        const bool sail = y < waterline - 0.022f && std::abs(x - boatX) > 0.0035f;
        c = sail ? mix(rgb8(88, 46, 78), rgb8(200, 110, 96), clamp01((x - boatX + 0.1f) * 2.0f) * 0.5f)
                 : rgb8(34, 20, 44);
    } else if (y > waterline && y < waterline + 0.2f) {
        // The reflection asks whether the boat covers the point mirrored about the waterline: 0.1
        // below it looks 0.1 above. The sine shifts that lookup sideways by up to 0.006, which
        // makes the outline waver. The water is darkened, not replaced, so its waves stay visible.
        const float ripple = std::sin(y * 260.0f) * 0.006f;
        if (boatAt(x + ripple, 2.0f * waterline - y))
            c = c * 0.55f;
    }
    // Two gulls.
    for (const auto& [gx, gy, span] : { std::tuple { 0.74f, 0.20f, 0.035f }, std::tuple { 0.83f, 0.25f, 0.025f } }) {
        // Folding x about the body lets one sine arch draw both wings: the arc is level with the
        // body at 0 and at the wing tip, and highest halfway. For a span of 0.035 it rises 0.0175.
        const float dx = std::abs(x - gx) / span;
        const float arc = gy * aspect - span * 0.5f * std::sin(dx * kPi);
        if (dx < 1.0f && std::abs(y - arc) < 0.0045f)
            c = rgb8(50, 26, 60);
    }
    return c;
}

// ---------------------------------------------------------------- 1: lighthouse at night
Rgb lighthouseNight(float x, float y, float aspect)
{
    const float v = y / aspect;
    const float horizon = 0.66f;
    const float moonX = 0.22f;
    const float moonY = 0.17f * aspect;
    const float moonDistance = distance(x, y, moonX, moonY);
    Rgb c;
    if (v < horizon) {
        const float t = v / horizon;
        c = gradient(t, { { 0.0f, rgb8(6, 8, 32) }, { 0.6f, rgb8(18, 30, 78) }, { 1.0f, rgb8(48, 70, 128) } });
        c = c + rgb8(200, 210, 255) * (stars(x, y, 0.035f, 0.45f, 5) * (1.0f - t) * 0.9f);
        c = c + rgb8(120, 140, 200) * (std::exp(-moonDistance * 9.0f) * 0.45f);
        const float n = Noise::fractal(x * 2.5f, y * 7.0f, 5, 31);
        c = mix(c, rgb8(70, 84, 130), smoothstep(0.55f, 0.8f, n) * 0.5f * smoothstep(0.2f, 0.6f, t));
        // The crescent is a disc of radius 0.06 minus one of radius 0.052 shifted right and up by
        // about 0.029. What is left is up to about 0.037 thick at the lower left and vanishes on
        // the opposite side.
        const bool lit = moonDistance < 0.06f && distance(x, y, moonX + 0.026f, moonY - 0.012f) > 0.052f;
        if (lit)
            c = rgb8(250, 242, 206);
    } else {
        const float t = (v - horizon) / (1.0f - horizon);
        c = gradient(t, { { 0.0f, rgb8(34, 52, 100) }, { 1.0f, rgb8(6, 12, 34) } });
        const float depth = 0.2f + t;
        const float n = Noise::fractal(x * 6.0f / depth, y * 60.0f / depth, 4, 37);
        c = c * (0.8f + 0.4f * n);
        // The moon's reflection is a column under moonX; multiplying it by thresholded wave noise
        // breaks it into separate glints.
        const float column = std::exp(-square((x - moonX) / (0.03f + 0.12f * t)));
        c = c + rgb8(230, 230, 200) * (smoothstep(0.58f, 0.72f, n) * column * 0.8f);
    }

    // The beam, drawn over sky and sea before the cliff and the tower hide it.
    const float towerX = 0.72f;
    const float towerTop = 0.26f * aspect;
    const float lampY = towerTop - 0.045f;
    {
        // The direction has a length of almost exactly 1, so the dot product below is a distance
        // along the beam and the cross product a distance from its axis. Changing one component
        // means adjusting the other to match.
        const float dirX = -0.992f;
        const float dirY = 0.124f;
        const float dx = x - towerX;
        const float dy = y - lampY;
        // One axis serves both beams. A side of 1 points left and slightly down, and -1 points the
        // opposite way and is fainter. The sign test on the distance keeps each beam on its own
        // half.
        for (float side : { 1.0f, -1.0f }) {
            const float along = (dx * dirX + dy * dirY) * side;
            const float across = std::abs(dx * dirY - dy * dirX);
            if (along > 0) {
                // The beam is a cone: its width grows from 0.012 at the lamp to 0.092 at a
                // distance of 0.5, where the second factor has dimmed it to about 0.58.
                const float beam = std::exp(-square(across / (0.012f + along * 0.16f))) * std::exp(-along * 1.1f);
                c = c + rgb8(255, 236, 170) * (beam * (side > 0 ? 0.55f : 0.3f));
            }
        }
    }

    // The cliff rising to the right.
    const float cliffTop = aspect * (0.61f + 0.26f * (1.0f - smoothstep(0.42f, 0.74f, x)))
        + 0.025f * (Noise::fractal(x * 9.0f, 3.0f, 4, 41) - 0.5f);
    // The cliff edge climbs from 0.87 of the height at the left to 0.61 from x = 0.74 on, with
    // noise moving it by at most 0.0125 either way. The tower's foot, at 0.615, depends on that
    // right-hand level. Foam is limited to the 0.03 above the edge and to points below the
    // horizon, so none appears against the sky.
    if (y > cliffTop) {
        const float n = Noise::fractal(x * 14.0f, y * 14.0f, 5, 43);
        c = mix(rgb8(22, 24, 36), rgb8(58, 62, 84), n);
        c = c + rgb8(80, 90, 130) * (std::exp(-(y - cliffTop) * 60.0f) * 0.6f);
    } else if (y > horizon * aspect && y > cliffTop - 0.03f) {
        const float foam = Noise::fractal(x * 40.0f, y * 40.0f, 3, 47);
        c = mix(c, rgb8(200, 210, 230), smoothstep(0.5f, 0.7f, foam) * (1.0f - (cliffTop - y) / 0.03f));
    }

    // The tower: red and white bands, moonlit from the left.
    const float baseY = aspect * 0.615f;
    if (y > towerTop && y < baseY + 0.01f) {
        // f runs from 0 at the top of the tower to 1 at its foot and drives the taper, the bands
        // and the window. The half width grows from 0.034 to 0.054, and the five bands begin and
        // end with red.
        const float f = (y - towerTop) / (baseY - towerTop);
        const float halfWidth = 0.034f + 0.02f * f;
        const float across = (x - towerX) / halfWidth;
        if (std::abs(across) < 1.0f) {
            const bool red = int(std::floor(f * 5.0f)) % 2 == 0;
            // Treats the tower as a cylinder: the root is how far the surface faces the viewer,
            // and subtracting across moves the light to the left. At across = -0.6 the light is
            // about 0.91, at 0.6 about 0.52.
            const float light = 0.35f + 0.65f * clamp01(std::sqrt(1.0f - across * across) * 0.7f - across * 0.5f);
            c = (red ? rgb8(190, 36, 40) : rgb8(226, 228, 236)) * (light * 0.8f) * rgb8(200, 210, 255);
            // A small lit window.
            if (std::abs(x - towerX + 0.005f) < 0.006f && std::abs(f - 0.5f) < 0.025f)
                c = rgb8(255, 220, 130);
        }
    }
    // Gallery, lantern room and roof.
    if (std::abs(x - towerX) < 0.048f && y > towerTop - 0.012f && y < towerTop + 0.004f)
        c = rgb8(26, 22, 30);
    if (std::abs(x - towerX) < 0.026f && y > towerTop - 0.075f && y <= towerTop - 0.012f) {
        // The added 0.1 keeps the operand of fmod positive across the whole lantern room, where
        // the offset goes down to -0.026; a negative remainder would change the spacing of the
        // bars.
        const bool bar = std::abs(std::fmod(x - towerX + 0.1f, 0.017f)) < 0.0025f;
        c = bar ? rgb8(40, 34, 40) : rgb8(255, 244, 180);
    }
    if (insideTriangle(x, y, towerX - 0.036f, towerTop - 0.075f, towerX + 0.036f, towerTop - 0.075f, towerX,
            towerTop - 0.12f))
        c = rgb8(120, 24, 30);
    // The lamp's glow comes last and is additive, so it spills over the tower and roof as well as
    // the sky.
    c = c + rgb8(255, 230, 150) * (std::exp(-distance(x, y, towerX, lampY) * 30.0f) * 0.6f);
    return c;
}

// ---------------------------------------------------------------- 2: mountain lake
float mountainHeight(float x)
{
    // A tent shape bent by the power of 1.3, which makes the flanks flatten out towards the foot.
    // The max matters: a negative base with a fractional exponent would give NaN beyond the foot.
    auto peak = [](float px, float centre, float height, float width) {
        return height * std::pow(std::max(0.0f, 1.0f - std::abs(px - centre) / width), 1.3f);
    };
    // Taking the maximum lets the taller mountain hide the other, where a sum would pile them up.
    // The noise is sampled along one fixed row, so the ridge is a function of x alone.
    return std::max({ peak(x, 0.32f, 0.30f, 0.36f), peak(x, 0.74f, 0.24f, 0.32f), peak(x, 1.02f, 0.2f, 0.3f),
               peak(x, -0.05f, 0.18f, 0.25f) })
        + 0.035f * Noise::fractal(x * 10.0f, 1.5f, 5, 53);
}

// Paints what lies above the shore, from the sky down to the wooded hills. mountainLake calls it
// directly for the land and again with mirrored coordinates for the water, so a change here shows
// up in the reflection too.
Rgb mountainLand(float x, float y, float aspect, float shore)
{
    const float v = y / aspect;
    const float t = v / shore;
    Rgb sky = gradient(t, { { 0.0f, rgb8(58, 118, 204) }, { 0.55f, rgb8(140, 190, 236) }, { 1.0f, rgb8(226, 236, 242) } });
    const float cloud = smoothstep(0.5f, 0.75f, Noise::fractal(x * 2.5f, y * 6.0f, 5, 51)) * (1.0f - t);
    Rgb c = mix(sky, rgb8(250, 250, 252), cloud * 0.8f);

    const float base = shore * aspect;
    const float ridge = base - mountainHeight(x) * aspect * 0.95f;
    if (y > ridge) {
        // Central difference of the ridge height over 0.008. Ground that rises to the right is a
        // flank facing left and is lit; a slope of about 0.83 already gives full light, and level
        // ground gets 0.5. The whole column below the ridge shares this value.
        const float slope = (mountainHeight(x + 0.004f) - mountainHeight(x - 0.004f)) / 0.008f;
        const float light = clamp01(0.5f + slope * 0.6f);
        c = mix(rgb8(72, 82, 136), rgb8(164, 168, 210), light);
        const float altitude = (base - y) / aspect;
        // The snow line wanders between 0.19 and 0.23 of the picture's height above the shore, so
        // the lower summits carry little or no snow.
        const float snowLine = 0.19f + 0.04f * Noise::fractal(x * 20.0f, y * 8.0f, 3, 55);
        if (altitude > snowLine)
            c = mix(rgb8(170, 184, 222), rgb8(250, 252, 255), light);
        // The edges are given in falling order, which smoothstep handles by running downwards: 1
        // at the foot of the mountain and 0 from an altitude of 0.12 up. The foot takes up to 55%
        // of the sky's colour and looks hazy.
        c = mix(c, sky, smoothstep(0.12f, 0.0f, altitude) * 0.55f);
    }
    // The second term is a triangle wave with 43 peaks across the width; subtracting it lifts the
    // edge at each peak and gives a row of treetops.
    const float hills = base - aspect * (0.05f + 0.05f * Noise::fractal(x * 4.0f, 7.0f, 4, 57))
        - 0.012f * std::abs(std::fmod(x * 43.0f, 1.0f) - 0.5f) * 2.0f;
    if (y > hills) {
        const float n = Noise::fractal(x * 30.0f, y * 30.0f, 4, 59);
        c = mix(rgb8(30, 66, 52), rgb8(70, 112, 72), n);
    }
    return c;
}

// Here f is 0 at the foot and 1 at the tip, and the lowest 8% is the trunk. The rest is six tiers
// over a cone: within a tier the width shrinks from 100% to 62% of the cone and then jumps back.
// At f = 0.5 a tier starts, with a half width of 0.5 of the full one, while just below it is 0.31.
bool insidePine(float x, float y, float centreX, float baseY, float height, float width)
{
    const float f = (baseY - y) / height;
    if (f < 0 || f > 1)
        return false;
    if (f < 0.08f)
        return std::abs(x - centreX) < width * 0.08f;
    const float tier = std::fmod(f * 6.0f, 1.0f);
    const float halfWidth = width * (1.0f - f) * (0.62f + 0.38f * (1.0f - tier));
    return std::abs(x - centreX) < halfWidth;
}

Rgb mountainLake(float x, float y, float aspect)
{
    const float shore = 0.58f;
    const float v = y / aspect;
    Rgb c;
    if (v < shore) {
        c = mountainLand(x, y, aspect, shore);
    } else {
        const float t = (v - shore) / (1.0f - shore);
        const float ripple = 0.004f * std::sin(y * 180.0f + Noise::fractal(x * 8.0f, y * 30.0f, 3, 61) * 6.0f);
        // Mirrors y about the shore. With the shore at 0.58 the bottom edge looks up the height
        // 0.16, so the clamp to 0 takes effect only if the shore is moved above the middle of the
        // picture.
        const float mirrored = 2.0f * shore * aspect - y;
        c = mountainLand(x + ripple, std::max(mirrored, 0.0f), aspect, shore);
        // The water takes 30% of the deep blue at the shore and 65% at the bottom, so the mirror
        // image fades towards the viewer.
        c = mix(c, rgb8(28, 66, 104), 0.3f + 0.35f * t);
        const float streak = smoothstep(0.6f, 0.75f, Noise::fractal(x * 3.0f, y * 90.0f, 3, 63));
        c = c + rgb8(200, 220, 240) * (streak * 0.12f);
    }
    // Grassy bank and pines in front.
    const float bank = aspect * (0.9f + 0.04f * Noise::fractal(x * 5.0f, 2.0f, 3, 65));
    if (y > bank) {
        const float n = Noise::fractal(x * 40.0f, y * 12.0f, 4, 67);
        c = mix(rgb8(46, 84, 40), rgb8(120, 150, 70), n);
    }
    struct Pine {
        float x, base, height, width;
    };
    // Bases and heights are fractions of the picture's height and are scaled by the ratio, while
    // widths are fractions of its width. A later tree in the list paints over an earlier one.
    for (const Pine& p : { Pine { 0.07f, 0.93f, 0.48f, 0.11f }, Pine { 0.19f, 0.95f, 0.3f, 0.08f },
             Pine { 0.93f, 0.94f, 0.55f, 0.12f }, Pine { 0.82f, 0.96f, 0.33f, 0.085f } }) {
        if (insidePine(x, y, p.x, p.base * aspect, p.height * aspect, p.width)) {
            // Light comes from the left: the shade is 0.5 on the trunk's axis and reaches 1 well
            // before the left tips of the branches.
            const float shade = clamp01(0.5f + (p.x - x) / p.width * 0.8f);
            c = mix(rgb8(12, 38, 26), rgb8(44, 92, 52), shade);
        }
    }
    return c;
}

// ---------------------------------------------------------------- 3: a tall vase of flowers
struct Flower {
    float x, y, radius;
    int petals;
    Rgb colour;
};

// The vase's profile, with t = 0 at the foot and 1 at the rim. The bell curve gives the belly its
// 0.14 at t = 0.3, the neck narrows to about 0.056 at 0.8, and the last term flares the lip to
// 0.09.
float vaseHalfWidth(float t)
{
    return 0.055f + 0.085f * std::exp(-square((t - 0.3f) / 0.24f)) + 0.035f * smoothstep(0.8f, 1.0f, t);
}

Rgb vaseOfFlowers(float x, float y, float aspect)
{
    const float glow = distance(x, y, 0.5f, 0.38f * aspect);
    Rgb c = mix(rgb8(104, 148, 148), rgb8(22, 46, 60), smoothstep(0.0f, 0.85f, glow));
    c = c * (0.95f + 0.1f * Noise::fractal(x * 12.0f, y * 12.0f, 4, 71));

    const float tableTop = 0.80f * aspect;
    if (y > tableTop) {
        const float grain = std::sin(y * 160.0f + Noise::fractal(x * 6.0f, y * 20.0f, 4, 73) * 8.0f);
        c = mix(rgb8(96, 52, 30), rgb8(140, 84, 46), 0.5f + 0.5f * grain);
        // Darkens the table towards the viewer, down to 55% at the bottom edge.
        c = c * (1.0f - 0.45f * (y - tableTop) / (aspect - tableTop));
        if (y < tableTop + 0.008f)
            c = rgb8(170, 112, 66);
        // The vase's shadow.
        if (square((x - 0.6f) / 0.2f) + square((y - 0.865f * aspect) / 0.03f) < 1.0f)
            c = c * 0.6f;
    }

    const float vaseBottom = 0.87f * aspect;
    const float vaseTop = 0.5f * aspect;

    const Flower flowers[] = {
        { 0.22f, 0.40f, 0.06f, 7, rgb8(150, 78, 196) },
        { 0.30f, 0.23f, 0.085f, 5, rgb8(252, 200, 40) },
        { 0.70f, 0.21f, 0.09f, 8, rgb8(240, 118, 170) },
        { 0.80f, 0.40f, 0.065f, 6, rgb8(246, 96, 40) },
        { 0.52f, 0.30f, 0.07f, 10, rgb8(200, 40, 140) },
        { 0.38f, 0.36f, 0.075f, 6, rgb8(248, 136, 40) },
        { 0.63f, 0.37f, 0.08f, 5, rgb8(246, 242, 236) },
        { 0.50f, 0.15f, 0.10f, 6, rgb8(214, 36, 48) },
    };

    // Stems and leaves behind the flowers.
    for (const Flower& f : flowers) {
        const float fy = f.y * aspect;
        const float bend = 0.03f * std::sin(f.x * 9.0f);
        // A stem is two straight pieces joined at a middle point, which is pushed sideways by an
        // amount taken from the flower's x so that the stems don't all bend alike.
        const float midX = (f.x + 0.5f) * 0.5f + bend;
        const float midY = (fy + vaseTop) * 0.5f;
        // The lower piece gathers the stems into a fifth of their spread, so a flower at x = 0.22
        // enters the vase at 0.444. It ends 0.02 below the rim, where the vase, painted later,
        // covers the ends.
        const float d = std::min(distanceToSegment(x, y, f.x, fy, midX, midY),
            distanceToSegment(x, y, midX, midY, 0.5f + (f.x - 0.5f) * 0.2f, vaseTop + 0.02f));
        if (d < 0.006f)
            c = mix(rgb8(40, 100, 40), rgb8(90, 150, 60), clamp01(1.0f - d / 0.006f));
        // One leaf per stem, halfway down.
        const float angle = f.x < 0.5f ? -0.6f : 0.6f;
        const float lx = x - midX;
        const float ly = y - midY;
        // Rotates the offset into the leaf's own axes, u along it and w across, so that the leaf
        // is a plain ellipse test and the midrib a thin strip around w = 0. The tilt changes sign
        // between the left and right halves.
        const float u = lx * std::cos(angle) + ly * std::sin(angle);
        const float w = -lx * std::sin(angle) + ly * std::cos(angle);
        const float leaf = square(u / 0.055f) + square(w / 0.018f);
        if (leaf < 1.0f)
            c = std::abs(w) < 0.0018f ? rgb8(150, 200, 110) : mix(rgb8(40, 110, 50), rgb8(70, 150, 60), 1.0f - leaf);
    }

    for (const Flower& f : flowers) {
        const float dx = x - f.x;
        const float dy = y - f.y * aspect;
        const float d = std::hypot(dx, dy);
        if (d > f.radius)
            continue;
        const float theta = std::atan2(dy, dx);
        // The absolute value of the cosine of half the multiplied angle peaks once per petal for
        // odd and even counts alike: 5 petals give 5 peaks around the circle.
        const float lobe = std::abs(std::cos(float(f.petals) * theta * 0.5f));
        // Petals reach the full radius at their middle and half of it between them, which is why
        // points beyond the radius could be skipped above. The square root broadens the petals and
        // narrows the notches.
        const float edge = f.radius * (0.5f + 0.5f * std::sqrt(lobe));
        if (d < edge) {
            const float r = d / edge;
            c = mix(f.colour * 0.55f, f.colour * 1.08f, smoothstep(0.0f, 0.9f, r));
            c = c * (0.82f + 0.18f * std::sqrt(lobe));
            // The centre is painted over the petals and its radius is below their shortest reach,
            // so it has a round outline. Fine noise supplies the seeds, and the distance term
            // browns the centre outwards.
            if (d < f.radius * 0.26f) {
                const float dots = Noise::value(x * 400.0f, y * 400.0f, 79);
                c = mix(rgb8(250, 206, 60), rgb8(130, 74, 20), smoothstep(0.5f, 0.9f, dots) * 0.8f + d / f.radius);
            }
        }
    }

    // The vase: a glazed cobalt body with a gold band and a bright reflection.
    if (y > vaseTop - 0.008f && y < vaseBottom) {
        // Counts upwards from the foot. The strip tested starts 0.008 above the rim, so t goes
        // slightly over 1 there, and the profile is read at no more than 1.
        const float t = (vaseBottom - y) / (vaseBottom - vaseTop);
        const float halfWidth = vaseHalfWidth(std::min(t, 1.0f));
        const float across = (x - 0.5f) / halfWidth;
        if (std::abs(across) < 1.0f) {
            const float facing = std::sqrt(1.0f - across * across);
            // Shades the body as if round, with the light from the left: across = -0.6 gives about
            // 0.90 and 0.6 about 0.50. The white streak further down is added after shading, so it
            // stays bright.
            const float light = 0.25f + 0.75f * clamp01(facing * 0.75f - across * 0.45f);
            Rgb body = rgb8(36, 70, 170);
            if (std::abs(t - 0.62f) < 0.025f)
                body = rgb8(224, 176, 60);
            else if (std::abs(t - 0.3f) < 0.12f && std::sin(across * 14.0f + t * 30.0f) > 0.6f)
                body = rgb8(90, 140, 220);
            c = body * light;
            c = c + rgb8(255, 255, 255) * (std::exp(-square((across + 0.45f) / 0.09f)) * 0.55f);
            // The topmost part is painted dark over everything else and reads as the rim.
            if (t > 0.985f)
                c = rgb8(20, 36, 90);
        }
    }
    return c;
}

// ---------------------------------------------------------------- 4: city skyline at dusk
struct Building {
    // The top is a height above the water line, already multiplied by the picture's ratio, and not
    // a y coordinate; the roof lies at water - top. Left and right are plain x positions.
    float left, right, top;
    bool spire;
};

// Colours a point above the water line. renderSaver calls it once for the city and once with a
// mirrored y for the reflection, so it must not depend on being called for a point of the upper
// picture alone.
Rgb skylineAbove(float x, float y, float aspect, const std::vector<Building>& back, const std::vector<Building>& front)
{
    const float water = 0.74f * aspect;
    const float t = y / water;
    Rgb c = gradient(t, { { 0.0f, rgb8(18, 24, 72) }, { 0.45f, rgb8(74, 52, 124) }, { 0.76f, rgb8(206, 92, 112) },
                            { 1.0f, rgb8(255, 172, 98) } });
    c = c + rgb8(220, 220, 255) * (stars(x, y, 0.04f, 0.4f, 83) * smoothstep(0.5f, 0.1f, t) * 0.8f);
    const float moonDistance = distance(x, y, 0.78f, 0.12f * aspect);
    if (moonDistance < 0.045f && distance(x, y, 0.795f, 0.11f * aspect) > 0.04f)
        c = rgb8(255, 236, 200);
    for (const Building& b : back) {
        if (x >= b.left && x < b.right && y > water - b.top) {
            // Keeps a quarter of what is already there, so the sky's gradient and overlapping
            // buildings show faintly through and the back row looks hazy.
            c = mix(rgb8(96, 68, 128), c, 0.25f);
            const int col = int(std::floor(x / 0.02f));
            const int row = int(std::floor(y / 0.026f));
            if (std::fmod(x, 0.02f) > 0.007f && std::fmod(y, 0.026f) > 0.01f && Noise::hash(col, row, 89) > 0.78f)
                c = mix(c, rgb8(255, 200, 140), 0.5f);
        }
    }
    for (const Building& b : front) {
        const float top = water - b.top;
        const float centre = (b.left + b.right) * 0.5f;
        // The spire is a triangle reaching 0.09 above the roof; the antenna goes on to 0.14 and
        // carries a red light at its tip. The front building is painted after the antenna and
        // hides the part of it that the spire covers.
        const bool spire = b.spire
            && insideTriangle(x, y, b.left + 0.01f, top, b.right - 0.01f, top, centre, top - 0.09f);
        const bool antenna = b.spire && std::abs(x - centre) < 0.002f && y > top - 0.14f && y < top;
        if (antenna)
            c = rgb8(40, 34, 60);
        if (b.spire && distance(x, y, centre, top - 0.14f) < 0.006f)
            c = rgb8(255, 60, 60);
        if ((x >= b.left && x < b.right && y > top) || spire) {
            c = rgb8(24, 22, 46);
            const float edge = x - b.left;
            if (edge < 0.006f)
                c = rgb8(60, 42, 70);
            const float cellX = 0.018f;
            const float cellY = 0.024f;
            // The window grid starts at the building's own left edge and roof, so it moves with
            // the building. Each 0.018 x 0.024 cell holds a pane of 0.008 x 0.010.
            const float wx = std::fmod(x - b.left, cellX);
            const float wy = std::fmod(y - top, cellY);
            const int col = int(std::floor((x - b.left) / cellX));
            const int row = int(std::floor((y - top) / cellY));
            // Keeps windows off the walls' edges and the roof line. The last condition also keeps
            // them off the spire, where y - top is negative.
            const bool inside = x - b.left > 0.008f && b.right - x > 0.008f && y - top > 0.014f;
            if (inside && wx > 0.006f && wx < 0.014f && wy > 0.008f && wy < 0.018f) {
                // Adding the building's position in thousandths to the column gives neighbours
                // different patterns: a left edge of 0.25 shifts the column by 250. About half the
                // panes come out lit.
                const float h = Noise::hash(col + int(b.left * 1000.0f), row, 97);
                c = h > 0.5f ? mix(rgb8(255, 196, 100), rgb8(255, 236, 180), Noise::hash(col, row, 98))
                             : rgb8(40, 42, 74);
            }
        }
    }
    return c;
}

// ---------------------------------------------------------------- 5: hot-air balloon
float balloonHalfWidth(float y, float centreY, float radius, float& across)
{
    // The upper half is a half circle. From the centre down, a cosine curve takes over at the same
    // full radius, so the outline has no step, and narrows to the mouth at 1.4 radii below. Zero
    // means that the balloon doesn't cover this height.
    if (y < centreY) {
        const float dy = (centreY - y) / radius;
        across = 0;
        return dy < 1.0f ? radius * std::sqrt(1.0f - dy * dy) : 0.0f;
    }
    const float s = (y - centreY) / (radius * 1.4f);
    across = s;
    if (s > 1.0f)
        return 0.0f;
    return 0.045f * radius / 0.26f + (radius - 0.045f * radius / 0.26f) * std::pow(std::cos(s * kPi * 0.5f), 1.1f);
}

// Paints one balloon over c and returns the result. Fixed lengths such as the mouth and rope
// widths are multiplied by radius / 0.26, so a small balloon is a scaled copy of a large one. Haze
// blends every part towards a pale blue and stands for distance.
Rgb drawBalloon(Rgb c, float x, float y, float centreX, float centreY, float radius, float haze)
{
    static const Rgb stripes[] = { rgb8(222, 40, 52), rgb8(252, 206, 48), rgb8(36, 96, 206), rgb8(252, 140, 36),
        rgb8(246, 244, 236), rgb8(36, 150, 96) };
    float lower = 0;
    const float halfWidth = balloonHalfWidth(y, centreY, radius, lower);
    if (halfWidth > 0 && std::abs(x - centreX) < halfWidth) {
        const float u = (x - centreX) / halfWidth;
        // Converting the offset to an angle makes the panels narrow towards the sides, as on a
        // round body. The middle, u = 0, falls at gore 6 and u = 0.5 at gore 8, out of 12 across
        // the visible half.
        const float phi = std::asin(std::clamp(u, -1.0f, 1.0f));
        const float gore = (phi / kPi + 0.5f) * 12.0f;
        const int index = int(std::floor(gore));
        // Twelve panels over six colours show the sequence twice.
        Rgb colour = stripes[index % 6];
        const float vertical = (y - centreY) / radius;
        if (std::abs(vertical - 0.75f) < 0.06f)
            colour = rgb8(246, 244, 236);
        const float facing = std::sqrt(std::max(0.0f, 1.0f - u * u));
        float light = 0.3f + 0.7f * clamp01(facing * 0.7f - u * 0.4f - vertical * 0.25f);
        // Distance to the nearest panel border; the 5% of a panel on either side of it is darkened
        // to make a seam.
        const float seam = std::abs(gore - std::round(gore));
        if (seam < 0.05f)
            light *= 0.7f;
        c = colour * light;
        c = c + rgb8(255, 255, 255) * (std::exp(-square(distance(u, vertical, -0.45f, -0.45f) / 0.3f)) * 0.35f);
        c = mix(c, rgb8(180, 210, 240), haze);
    }
    // Ropes and the wicker basket.
    const float mouthY = centreY + radius * 1.4f;
    const float mouthHalf = 0.045f * radius / 0.26f;
    const float basketTop = mouthY + radius * 0.25f;
    const float basketHalf = radius * 0.15f;
    for (float side : { -1.0f, 1.0f }) {
        if (distanceToSegment(x, y, centreX + side * mouthHalf, mouthY, centreX + side * basketHalf * 0.9f, basketTop)
            < 0.0018f * radius / 0.26f)
            c = mix(rgb8(70, 50, 40), rgb8(180, 210, 240), haze);
    }
    if (std::abs(x - centreX) < basketHalf && y > basketTop && y < basketTop + radius * 0.2f) {
        const float weave = std::sin((x - centreX) * 600.0f / radius * 0.26f) * std::sin((y - basketTop) * 500.0f / radius * 0.26f);
        c = mix(rgb8(120, 72, 34), rgb8(180, 122, 60), 0.5f + 0.5f * weave);
        if (y < basketTop + radius * 0.03f)
            c = rgb8(90, 52, 26);
        c = mix(c, rgb8(180, 210, 240), haze);
    }
    return c;
}

Rgb hotAirBalloon(float x, float y, float aspect)
{
    const float v = y / aspect;
    Rgb c = gradient(v, { { 0.0f, rgb8(34, 104, 198) }, { 0.5f, rgb8(116, 180, 236) }, { 0.8f, rgb8(206, 230, 248) } });
    c = c + rgb8(255, 240, 200) * (std::exp(-distance(x, y, 0.95f, 0.02f) * 5.0f) * 0.35f);
    // Cumulus clouds, lit from above.
    auto cloudDensity = [&](float px, float py) {
        const float n = Noise::fractal(px * 3.2f, py * 4.5f, 5, 101);
        // Two soft belts at 0.3 and 0.66 of the height decide where clouds form. Away from them
        // the noise is multiplied by 0.55 and must pass about 0.82 to show at all; at the centre
        // of a belt about 0.39 is enough.
        const float bands = std::exp(-square((py / aspect - 0.3f) / 0.14f)) + std::exp(-square((py / aspect - 0.66f) / 0.08f));
        return smoothstep(0.45f, 0.7f, n * (0.55f + 0.6f * bands));
    };
    const float density = cloudDensity(x, y);
    if (density > 0) {
        const float below = cloudDensity(x, y + 0.02f);
        const float shade = clamp01(0.85f + (density - below) * 1.5f);
        c = mix(c, rgb8(255, 255, 255) * shade + rgb8(20, 30, 60) * (1.0f - shade), density);
    }
    // Rolling hills with fields.
    const float farHill = aspect * (0.82f - 0.04f * std::sin(x * 5.0f + 1.0f));
    const float nearHill = aspect * (0.9f - 0.05f * std::sin(x * 3.2f + 2.0f));
    if (y > farHill) {
        const float woods = Noise::fractal(x * 30.0f, y * 30.0f, 4, 109);
        c = mix(rgb8(70, 128, 84), rgb8(120, 170, 110), woods);
        // Adds haze that is strongest at the crest of the far hills and gone 0.1 below it.
        c = mix(c, rgb8(170, 200, 220), 0.3f * (1.0f - smoothstep(farHill, farHill + 0.1f, y)));
    }
    if (y > nearHill) {
        // One octave of noise cut at two thresholds gives patches with hard borders, which read as
        // separate fields.
        const float field = Noise::value(x * 8.0f + y * 3.0f, y * 14.0f, 103);
        c = field > 0.66f ? rgb8(200, 190, 80) : (field > 0.4f ? rgb8(84, 150, 60) : rgb8(60, 120, 50));
        c = c * (0.85f + 0.15f * Noise::fractal(x * 40.0f, y * 40.0f, 3, 107));
    }
    // The small balloon is the distant one, so it is painted first and with haze; the large one
    // follows without any.
    c = drawBalloon(c, x, y, 0.84f, 0.60f * aspect, 0.05f, 0.35f);
    c = drawBalloon(c, x, y, 0.46f, 0.27f * aspect, 0.24f, 0.0f);
    return c;
}

// ---------------------------------------------------------------- 6: forest path
struct Tree {
    // The base is a y coordinate already multiplied by the picture's ratio, and the width is a
    // half width. Layers run from 0, the farthest, to 3, the nearest.
    float x, width, base;
    int layer;
};

Rgb forestPath(float x, float y, float aspect, const std::vector<Tree>& trees)
{
    const float v = y / aspect;
    const Rgb fog = rgb8(232, 222, 170);
    const float lightDistance = distance(x, y, 0.52f, 0.42f * aspect);
    Rgb c = mix(fog, rgb8(70, 110, 66), smoothstep(0.05f, 0.7f, lightDistance));

    // Paints the trees whose layer lies in the given range, both ends included. It is called twice
    // so that the ground can go in between. Within a call the list's order decides what covers
    // what, which relies on the trees being stored from far to near.
    auto drawTrees = [&](int fromLayer, int toLayer) {
        for (const Tree& t : trees) {
            if (t.layer < fromLayer || t.layer > toLayer)
                continue;
            const float depth = float(t.layer) / 3.0f;
            // The trunk flares over the last 0.1 above its base, up to 1.6 times its width.
            const float halfWidth = t.width * (1.0f + 0.6f * smoothstep(t.base - 0.1f, t.base, y));
            if (std::abs(x - t.x) < halfWidth && y < t.base) {
                const float across = (x - t.x) / halfWidth;
                const float bark = Noise::fractal(x * 120.0f, y * 12.0f, 3, 109);
                Rgb trunk = rgb8(52, 40, 30) * (0.7f + 0.5f * bark) * (0.6f + 0.4f * (1.0f - std::abs(across)));
                if (across > 0.4f)
                    trunk = trunk + rgb8(120, 110, 60) * (0.3f * depth);
                // Fog thins with nearness: a layer 0 trunk shows 35% of its own colour, and a
                // layer 3 trunk all of it.
                c = mix(fog * 0.9f, trunk, 0.35f + 0.65f * depth);
            }
        }
    };

    // The two far layers go in before the ground, which then covers their feet. The near layers
    // follow after it, so their trunks stand in front of the path and grass.
    drawTrees(0, 1);
    const float groundTop = 0.6f * aspect;
    if (y > groundTop) {
        const float t = (y - groundTop) / (aspect - groundTop);
        const float n = Noise::fractal(x * 30.0f, y * 30.0f, 4, 113);
        c = mix(rgb8(110, 130, 60), rgb8(50, 84, 34), clamp01(t * 1.3f)) * (0.8f + 0.4f * n);
        c = mix(c, fog, (1.0f - t) * 0.5f);
        const float centre = 0.52f + 0.1f * std::sin(t * 4.5f);
        // Perspective for the path: its half width grows from 0.02 where the ground begins to 0.41
        // at the bottom edge, while the sine makes its centre line wind.
        const float halfWidth = 0.02f + 0.34f * t * t + 0.05f * t;
        // The distance from the path's centre, with 1 at its border. The noise shifts it by up to
        // 0.125 either way to roughen the border, and the flowers below start at 1.1 so that they
        // stay off the path.
        const float edge = std::abs(x - centre) / halfWidth + 0.25f * (Noise::fractal(x * 25.0f, y * 25.0f, 3, 117) - 0.5f);
        if (edge < 1.0f) {
            const Rgb sand = mix(rgb8(222, 196, 140), rgb8(160, 124, 80), smoothstep(0.3f, 1.0f, edge));
            c = mix(sand * (0.85f + 0.3f * n), fog, (1.0f - t) * 0.45f);
        }
        // Flowers along the verge.
        const int cellX = int(std::floor(x * 60.0f));
        const int cellY = int(std::floor(y * 60.0f));
        // Roughly 7% of the 1/60-wide cells hold a flower. It sits at the cell's centre with a
        // radius of at most 0.008, just under half a cell, so looking at the point's own cell is
        // enough.
        if (edge > 1.1f && Noise::hash(cellX, cellY, 119) > 0.93f) {
            const float fx = (float(cellX) + 0.5f) / 60.0f;
            const float fy = (float(cellY) + 0.5f) / 60.0f;
            if (distance(x, y, fx, fy) < 0.004f + 0.004f * t)
                c = Noise::hash(cellX, cellY, 120) > 0.5f ? rgb8(240, 230, 120) : rgb8(230, 110, 150);
        }
    }
    drawTrees(2, 3);

    // The canopy above.
    const float canopy = aspect * (0.12f + 0.08f * Noise::fractal(x * 4.0f, 5.0f, 4, 127));
    const float leaves = Noise::fractal(x * 26.0f, y * 26.0f, 5, 131);
    // Adding the leaf noise to the boundary gives the canopy a ragged lower edge instead of a
    // smooth curve.
    if (y < canopy + 0.05f * leaves) {
        c = mix(rgb8(24, 56, 28), rgb8(110, 150, 60), smoothstep(0.45f, 0.8f, leaves));
        c = mix(c, fog, smoothstep(0.6f, 0.2f, lightDistance) * 0.3f);
    }
    // Shafts of light falling through the leaves.
    const float angle = std::atan2(x - 0.68f, y + 0.25f);
    // The noise depends on nothing but the angle around a point above the picture, at x = 0.68 and
    // y = -0.25, so its streaks fan out from there. Cubing suppresses the weaker ones: 0.5 drops
    // to 0.125 while 0.9 keeps 0.73.
    const float shafts = std::pow(Noise::value(angle * 30.0f, 0.5f, 137), 3.0f);
    c = c + rgb8(255, 240, 190) * (shafts * 0.28f * smoothstep(0.95f, 0.25f, v));
    return c;
}

// ---------------------------------------------------------------- 7: stained glass
Rgb stainedGlass(float x, float y, float aspect)
{
    const float archBase = 0.80f;
    const float left = 0.08f;
    const float right = 0.92f;
    const float span = right - left;
    const float bottom = aspect - 0.06f;
    // Tests a point against the window shrunk by inset; a negative inset enlarges it. Below
    // archBase the sides are straight. Above it the point must lie within two circles, each
    // centred at the foot of the opposite side with the span as radius, which gives a pointed arch
    // with its tip near y = 0.07.
    auto insideWindow = [&](float px, float py, float inset) {
        if (px < left + inset || px > right - inset || py > bottom - inset)
            return false;
        if (py >= archBase)
            return true;
        return distance(px, py, right, archBase) < span - inset && distance(px, py, left, archBase) < span - inset;
    };

    if (!insideWindow(x, y, 0.0f)) {
        // Stone wall of offset blocks.
        const float rowHeight = 0.07f;
        const int row = int(std::floor(y / rowHeight));
        // Every second row moves by half the 0.18 block width, so the vertical joints don't line
        // up.
        const float shift = row % 2 ? 0.09f : 0.0f;
        const int col = int(std::floor((x + shift) / 0.18f));
        const float mortar = std::min(std::fmod(y, rowHeight), std::fmod(x + shift, 0.18f));
        const float n = Noise::fractal(x * 20.0f, y * 20.0f, 4, 139);
        Rgb stone = mix(rgb8(120, 108, 96), rgb8(168, 154, 134), 0.5f * n + 0.5f * Noise::hash(col, row, 141));
        if (mortar < 0.006f)
            stone = rgb8(78, 70, 64);
        // The enlarged window picks out the 0.03 of wall around the opening, which is painted
        // lighter as a stone surround.
        const float near = insideWindow(x, y, -0.03f) ? 1.0f : 0.0f;
        return mix(stone, rgb8(200, 186, 160), near * 0.6f);
    }
    if (!insideWindow(x, y, 0.012f))
        return rgb8(36, 34, 40); // the frame's lead came

    static const Rgb glass[] = { rgb8(178, 20, 40), rgb8(30, 60, 170), rgb8(28, 130, 70), rgb8(232, 168, 30),
        rgb8(110, 40, 150), rgb8(20, 140, 170), rgb8(226, 100, 30) };
    const float backlight = 0.7f + 0.45f * Noise::fractal(x * 3.0f, y * 3.0f, 3, 149) - 0.15f * (y / aspect);
    const float lead = 0.0045f;

    // The rose in the middle: rings of petals around a blue boss.
    const float roseX = 0.5f;
    const float roseY = 0.42f * aspect;
    const float r = distance(x, y, roseX, roseY);
    if (r < 0.25f) {
        const float theta = std::atan2(y - roseY, x - roseX);
        // Lead lines at the rose's outer rim and around its centre. Since r is already below 0.25,
        // the rim's line lies wholly inside.
        if (std::abs(r - 0.25f) < lead * 1.5f || std::abs(r - 0.07f) < lead)
            return rgb8(30, 28, 34);
        if (r < 0.07f) {
            return mix(rgb8(70, 110, 230), rgb8(20, 40, 140), r / 0.07f) * backlight;
        }
        const float sectors = 12.0f;
        // Turns the angle into 0 to 12 around the circle; the fraction, less 0.5, is then the
        // position across a petal, with 0 in its middle.
        const float sector = (theta / (2.0f * kPi) + 0.5f) * sectors;
        const float within = sector - std::floor(sector) - 0.5f;
        // A petal reaches the rim, 0.25, along its middle and shrinks to about 0.10 at the
        // sector's sides. What lies beyond it becomes green glass.
        const float petalEdge = 0.07f + 0.18f * std::cos(within * kPi * 0.9f);
        // The line between sectors is measured in fractions of a sector, which widen with r.
        // Dividing by r keeps its thickness roughly constant: the limit is 0.41 at r = 0.1 and
        // 0.455 at r = 0.2.
        if (std::abs(r - petalEdge) < lead || std::abs(within) > 0.5f - lead * 12.0f / (r * 6.0f))
            return rgb8(30, 28, 34);
        const int index = int(std::floor(sector));
        const bool petal = r < petalEdge;
        const Rgb colour = petal ? (index % 2 ? rgb8(190, 24, 44) : rgb8(236, 176, 40)) : rgb8(28, 130, 70);
        const float glow = 0.8f + 0.4f * (1.0f - r / 0.25f);
        return colour * (backlight * glow);
    }

    // Saddle bars.
    if (y > 0.3f && std::abs(std::fmod(y - 0.3f, 0.3f * aspect)) < 0.005f)
        return rgb8(30, 28, 34);

    // Leaded pieces: the cells of a jittered lattice.
    const float cell = 0.11f;
    const int cx = int(std::floor(x / cell));
    const int cy = int(std::floor(y / cell));
    float nearest = 10.0f;
    float second = 10.0f;
    int nearestX = 0;
    int nearestY = 0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            const int gx = cx + i;
            const int gy = cy + j;
            // Holding the point between 0.15 and 0.85 of its cell stops two of them from nearly
            // touching, which would leave slivers of glass.
            const float sx = (float(gx) + 0.15f + 0.7f * Noise::hash(gx, gy, 151)) * cell;
            const float sy = (float(gy) + 0.15f + 0.7f * Noise::hash(gx, gy, 152)) * cell;
            const float d = distance(x, y, sx, sy);
            // Keeps the two smallest distances. The old nearest has to move down to second before
            // it is overwritten, or the gap between them would be wrong.
            if (d < nearest) {
                second = nearest;
                nearest = d;
                nearestX = gx;
                nearestY = gy;
            } else if (d < second) {
                second = d;
            }
        }
    }
    // The two distances are equal on the border between pieces, and near it their gap is about
    // twice the distance to the border, so this draws a line of about lead on either side.
    if (second - nearest < lead * 2.0f)
        return rgb8(30, 28, 34);
    // The choice depends on the piece's lattice cell and not on the point, so a whole piece gets
    // one colour. The remainder keeps the index within the seven entries.
    const int pick = int(Noise::hash(nearestX, nearestY, 157) * 7.0f) % 7;
    const Rgb colour = glass[pick];
    // The gap grows towards the middle of a piece, so the glass brightens there and darkens next
    // to the lead.
    const float inner = smoothstep(0.0f, 0.05f, second - nearest);
    return colour * (backlight * (0.75f + 0.35f * inner));
}

// ---------------------------------------------------------------- 8: ringed planet and moon
Rgb sphereLight(float nx, float ny, float nz)
{
    // The light comes from the upper left and towards the viewer, with z pointing out of the
    // picture; its length is close to 1. Faces turned away are clamped to 0, which makes the night
    // side. The three channels are equal, and callers read just one.
    const float lx = -0.62f;
    const float ly = -0.42f;
    const float lz = 0.66f;
    const float lambert = std::max(0.0f, nx * lx + ny * ly + nz * lz);
    return { lambert, lambert, lambert };
}

Rgb planetScene(float x, float y, float aspect)
{
    // Space: a violet and teal nebula behind the stars.
    const float n = Noise::fractal(x * 2.2f, y * 2.2f, 6, 163);
    const float m = Noise::fractal(x * 3.0f + 5.0f, y * 3.0f, 5, 167);
    Rgb c = rgb8(6, 6, 18);
    // The powers leave most of the sky dark and let the peaks glow: noise of 0.5 contributes only
    // an eighth here.
    c = c + rgb8(120, 40, 150) * std::pow(n, 3.0f) * 1.4f;
    c = c + rgb8(30, 120, 150) * std::pow(m, 4.0f) * 1.6f;
    c = c + rgb8(230, 230, 255) * stars(x, y, 0.03f, 0.5f, 171);

    const float px = 0.56f;
    const float py = 0.44f * aspect;
    const float radius = 0.27f;
    const float tilt = -0.38f;
    const float dx = x - px;
    const float dy = y - py;
    // Rotates the offset into the ring's axes, ru along its long direction and rv across.
    const float ru = dx * std::cos(tilt) + dy * std::sin(tilt);
    const float rv = -dx * std::sin(tilt) + dy * std::cos(tilt);
    // Dividing rv by 0.26 undoes the flattening of a ring seen at a slant, so a plain radius test
    // works in the ring's own plane.
    const float ringRadius = std::hypot(ru, rv / 0.26f);
    auto ring = [&]() {
        // Opacity of the ring at this point: zero outside 0.36 to 0.56 and in the dark gap around
        // 0.47, with two sine waves making finer bands elsewhere.
        if (ringRadius < 0.36f || ringRadius > 0.56f || std::abs(ringRadius - 0.47f) < 0.008f)
            return 0.0f;
        return 0.45f + 0.35f * std::sin(ringRadius * 140.0f) + 0.2f * std::sin(ringRadius * 410.0f);
    };
    const Rgb ringColour = rgb8(226, 204, 164);
    // The ring is painted in halves. This far half goes in before the planet, which then hides its
    // middle; the half with rv of 0 or more is painted after the disc and passes in front of it.
    if (rv < 0)
        c = mix(c, ringColour * 0.9f, ring() * 0.85f);

    const float d = std::hypot(dx, dy);
    if (d < radius) {
        const float nx = dx / radius;
        const float ny = dy / radius;
        // Rebuilds the sphere's surface normal from the disc position, with nz = 1 at the centre
        // and 0 at the edge. The max catches a slightly negative value from rounding.
        const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
        const float latitude = ru / radius * 0.3f + rv / radius;
        const float swirl = Noise::fractal(nx * 3.0f, latitude * 14.0f, 4, 173);
        // Bands follow the latitude, which is tilted roughly with the ring, and the noise bends
        // them.
        const float band = std::sin(latitude * 18.0f + swirl * 3.0f);
        Rgb surface = mix(rgb8(200, 140, 90), rgb8(244, 214, 168), 0.5f + 0.5f * band);
        surface = mix(surface, rgb8(170, 90, 60), smoothstep(0.6f, 0.8f, swirl) * 0.6f);
        const float light = sphereLight(nx, ny, nz).r;
        c = surface * (0.04f + 1.05f * light);
        // The ring's shadow across the disc.
        if (rv < 0 && std::abs(rv + 0.03f) < 0.012f && light > 0)
            c = c * 0.55f;
        // A blue rim: the cube is near 0 over most of the disc and climbs towards the edge, and
        // the lit side gets more of it.
        c = c + rgb8(120, 160, 255) * (std::pow(1.0f - nz, 3.0f) * 0.5f * (0.3f + light));
    } else {
        c = c + rgb8(90, 120, 220) * (std::exp(-(d - radius) * 40.0f) * 0.35f);
    }
    if (rv >= 0)
        c = mix(c, ringColour, ring() * 0.9f);

    // A small grey moon.
    const float mx = 0.2f;
    const float my = 0.14f * aspect;
    const float md = distance(x, y, mx, my);
    if (md < 0.055f) {
        // The offsets are divided by the moon's radius to give a normal of length 1, so the
        // planet's lighting function can be used as it is.
        const float nx = (x - mx) / 0.055f;
        const float ny = (y - my) / 0.055f;
        const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
        const float spots = Noise::fractal(nx * 4.0f, ny * 4.0f, 4, 179);
        c = mix(rgb8(150, 150, 160), rgb8(220, 218, 214), spots) * (0.05f + sphereLight(nx, ny, nz).r);
    }

    // The cratered ground we stand on.
    const float ground = aspect * 0.84f + 0.35f * square(x - 0.45f) + 0.01f * Noise::fractal(x * 8.0f, 1.0f, 3, 181);
    if (y > ground) {
        const float t = (y - ground) / (aspect - ground + 0.01f);
        const float texture = Noise::fractal(x * 40.0f, y * 40.0f, 4, 183);
        c = mix(rgb8(168, 160, 152), rgb8(70, 66, 70), clamp01(t * 1.2f)) * (0.8f + 0.3f * texture);
        const float cell = 0.09f;
        const int cx = int(std::floor(x / cell));
        // Crater cells are half as high as they are wide, to match craters flattened by the low
        // viewpoint. The largest, bright rim included, reaches about 0.048 across and 0.022 down,
        // less than a cell, so one ring of neighbours is enough.
        const int cy = int(std::floor(y / (cell * 0.5f)));
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                const int gx = cx + i;
                const int gy = cy + j;
                if (Noise::hash(gx, gy, 187) > 0.55f)
                    continue;
                const float sx = (float(gx) + Noise::hash(gx, gy, 188)) * cell;
                const float sy = (float(gy) + Noise::hash(gx, gy, 189)) * cell * 0.5f;
                const float size = 0.012f + 0.03f * Noise::hash(gx, gy, 190);
                // Distance in units of the crater's own ellipse, with 1 on its edge.
                const float e = std::hypot((x - sx) / size, (y - sy) / (size * 0.45f));
                if (e < 1.0f) {
                    const float rim = (y - sy) / (size * 0.45f);
                    // The upper half of the bowl is darkened to 60% and the lower half brightens
                    // to 110% at the edge, while the thin arc above gets 125%. The factors
                    // multiply, so overlapping craters build on each other.
                    c = c * (0.6f + 0.5f * clamp01(rim));
                } else if (e < 1.15f && y < sy) {
                    c = c * 1.25f;
                }
            }
        }
        if (y < ground + 0.004f)
            c = c + rgb8(100, 110, 150) * 0.4f;
    }
    return c;
}

} // namespace

// Chooses the shading function for a picture and renders it. An index outside 0 to 7 gives the
// planet scene. Any random layout is made here, before rendering, because the shader runs nine
// times per pixel and has to see the same objects each time.
Canvas Scenes::renderSaver(int index, int width, int height)
{
    Canvas canvas(width, height);
    const float aspect = canvas.aspect();
    Canvas::Shader shader;
    switch (index) {
    case 0:
        shader = [aspect](float x, float y) { return sunsetSea(x, y, aspect); };
        break;
    case 1:
        shader = [aspect](float x, float y) { return lighthouseNight(x, y, aspect); };
        break;
    case 2:
        shader = [aspect](float x, float y) { return mountainLake(x, y, aspect); };
        break;
    case 3:
        shader = [aspect](float x, float y) { return vaseOfFlowers(x, y, aspect); };
        break;
    case 4: {
        // The fixed seed makes the city the same on each run. The numbers are consumed in
        // sequence, so adding or removing a draw in either loop changes the buildings after it.
        Random random(4004);
        std::vector<Building> back;
        std::vector<Building> front;
        for (float x = -0.02f; x < 1.0f;) {
            const float w = random.range(0.08f, 0.16f);
            back.push_back({ x, x + w, random.range(0.22f, 0.42f) * aspect, false });
            // Advancing by 70% to 100% of the width makes the back row overlap, so it has no gaps.
            x += w * random.range(0.7f, 1.0f);
        }
        for (float x = -0.03f; x < 1.0f;) {
            const float w = random.range(0.09f, 0.17f);
            const float top = random.range(0.1f, 0.34f) * aspect;
            front.push_back({ x, x + w, top, random.uniform() > 0.75f });
            // The front row may leave gaps of up to 0.02, through which the back row shows.
            x += w + random.range(0.0f, 0.02f);
        }
        // Both lists are captured by value. They go out of scope at the end of this case, while
        // the shader is used after the switch, so references would dangle.
        shader = [aspect, back, front](float x, float y) {
            const float water = 0.74f * aspect;
            if (y < water)
                return skylineAbove(x, y, aspect, back, front);
            const float t = (y - water) / (aspect - water);
            const float ripple = 0.006f * std::sin(y * 240.0f + Noise::value(x * 10.0f, y * 40.0f, 191) * 5.0f);
            // Mirrors the point about the water line and shifts it by the ripple. The result is
            // then dimmed to 70% and blended with dark blue, from 25% at the line to 75% at the
            // bottom.
            Rgb c = skylineAbove(x + ripple, 2.0f * water - y, aspect, back, front);
            c = mix(c * 0.7f, rgb8(14, 18, 48), 0.25f + 0.5f * t);
            return c;
        };
        break;
    }
    case 5:
        shader = [aspect](float x, float y) { return hotAirBalloon(x, y, aspect); };
        break;
    case 6: {
        Random random(6006);
        std::vector<Tree> trees;
        for (int layer = 0; layer < 4; ++layer) {
            // Gives 9, 7, 5 and 3 trees from far to near. Going through the layers in this order
            // also stores them from far to near, as the painting needs.
            const int count = 9 - layer * 2;
            for (int i = 0; i < count; ++i) {
                float x = random.uniform();
                // Near trees must not stand on the path, so one that falls within 0.34 of its
                // centre, or 0.40 in the last layer, is pushed towards its side of the picture:
                // 0.4 becomes 0.14 and 0.7 becomes 0.895.
                if (layer >= 2 && std::abs(x - 0.52f) < 0.22f + 0.06f * float(layer))
                    x = x < 0.52f ? x * 0.35f : 1.0f - (1.0f - x) * 0.35f;
                const float trunk = 0.008f + 0.012f * float(layer) + random.range(0.0f, 0.01f);
                trees.push_back({ x, trunk, (0.62f + 0.11f * float(layer)) * aspect, layer });
            }
        }
        shader = [aspect, trees](float x, float y) { return forestPath(x, y, aspect, trees); };
        break;
    }
    case 7:
        shader = [aspect](float x, float y) { return stainedGlass(x, y, aspect); };
        break;
    default:
        shader = [aspect](float x, float y) { return planetScene(x, y, aspect); };
        break;
    }
    canvas.render(shader, kSamples);
    return canvas;
}

Canvas Scenes::renderTile(int width, int height)
{
    Canvas canvas(width, height);
    const float aspect = canvas.aspect();
    canvas.render(
        [aspect](float x, float y) {
            // Scales y to run from 0 to 1, so that the vertical frequencies below fit the tile
            // whatever its proportions.
            const float v = y / aspect;
            // Everything is periodic in x and v, so the tile repeats without seams.
            const float n = Noise::periodicFractal(x * 3.0f, v * 4.0f, 3, 4, 4, 193);
            // A step of 1 in x or v adds one full turn to the sine, and the noise's periods equal
            // its multipliers (3 and 4, then 6 and 8 below), so opposite edges agree. Change a
            // multiplier and its period together, in whole numbers.
            const float vein = std::abs(std::sin(2.0f * kPi * (x + v) + 5.0f * n));
            const float mottle = Noise::periodicFractal(x * 6.0f, v * 8.0f, 6, 8, 3, 197);
            Rgb c = mix(rgb8(250, 245, 232), rgb8(240, 230, 208), mottle);
            // Veins lie where the sine crosses zero; the noise bends those lines.
            c = mix(c, rgb8(222, 208, 184), (1.0f - smoothstep(0.0f, 0.18f, vein)) * 0.55f);
            return c;
        },
        kSamples);
    return canvas;
}

std::vector<Rgba> Scenes::renderIcon(int size)
{
    // Sun over waves in a gold portrait frame; outside the frame is transparent.
    const int samples = 8;
    const float pixel = 1.0f / float(size);
    // The dark outline is 0.04 of the icon but at least one pixel, so it survives at small sizes:
    // at 16 pixels it becomes 0.0625, while at 48 it stays 0.04.
    const float outline = std::max(pixel, 0.04f);
    const float frame = std::max(pixel * 1.5f, 0.1f);
    auto shade = [&](float x, float y) -> Rgba {
        const float left = 0.09f;
        const float right = 0.91f;
        const float corner = 0.1f;
        // Measures how far the point lies past the centre of the nearest rounded corner, and is 0
        // in between. The length of the pair less the corner radius is positive outside the shape,
        // which rounds the corners and needs no separate case for the sides.
        const float qx = std::max({ left + corner - x, x - (right - corner), 0.0f });
        const float qy = std::max({ corner - y, y - (1.0f - corner), 0.0f });
        const float outside = std::hypot(qx, qy) - corner;
        if (outside > 0 || x < left || x > right)
            return { {}, 0.0f };
        // The distance to the nearest side selects outline, gold frame or picture, working
        // inwards.
        const float depth = std::min({ x - left, right - x, y, 1.0f - y });
        if (depth < outline)
            return { rgb8(24, 30, 76), 1.0f };
        if (depth < frame) {
            const float bevel = (depth - outline) / (frame - outline);
            return { mix(rgb8(250, 206, 70), rgb8(184, 118, 20), bevel), 1.0f };
        }
        Rgb c = gradient(y, { { 0.1f, rgb8(60, 140, 230) }, { 0.35f, rgb8(150, 210, 250) }, { 0.6f, rgb8(255, 196, 110) } });
        if (distance(x, y, 0.5f, 0.5f) < 0.2f)
            c = mix(rgb8(255, 236, 80), rgb8(255, 150, 30), distance(x, y, 0.5f, 0.5f) / 0.2f);
        // Two full waves across the icon. The second is lower, out of phase and painted over the
        // first, and each has a lighter crest 0.05 deep.
        const float wave1 = 0.62f + 0.03f * std::sin(x * 2.0f * kPi * 2.0f);
        const float wave2 = 0.76f + 0.03f * std::sin(x * 2.0f * kPi * 2.0f + 2.0f);
        if (y > wave1)
            c = y < wave1 + 0.05f ? rgb8(230, 244, 255) : rgb8(40, 120, 220);
        if (y > wave2)
            c = y < wave2 + 0.05f ? rgb8(150, 210, 250) : rgb8(16, 56, 160);
        return { c, 1.0f };
    };
    std::vector<Rgba> pixels(std::size_t(size) * std::size_t(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgb sum;
            float coverage = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const Rgba s = shade((float(x) + (float(sx) + 0.5f) / float(samples)) * pixel,
                        (float(y) + (float(sy) + 0.5f) / float(samples)) * pixel);
                    // Colour is weighted by alpha, so transparent samples count towards coverage
                    // but bring no black into the sum.
                    sum = sum + s.colour * s.alpha;
                    coverage += s.alpha;
                }
            }
            Rgba& out = pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)];
            out.alpha = coverage / float(samples * samples);
            // Divides by the covered samples and not by all 64. With 32 covered, alpha is 0.5 and
            // the colour is the mean of those 32, so edge pixels don't darken before makeImage
            // matches them to a palette. A pixel without coverage skips the division by zero.
            out.colour = coverage > 0 ? sum * (1.0f / coverage) : Rgb {};
        }
    }
    return pixels;
}

} // namespace ondessa::tools
