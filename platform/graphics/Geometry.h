#pragma once
// Integer pixel geometry shared by surfaces, windows and backends.

#include <algorithm>

namespace ondessa::graphics {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Rect&) const = default;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < right() && p.y < bottom(); }

    Rect intersected(const Rect& other) const
    {
        const int left = std::max(x, other.x);
        const int top = std::max(y, other.y);
        const int r = std::min(right(), other.right());
        const int b = std::min(bottom(), other.bottom());
        if (r <= left || b <= top)
            return {};
        return { left, top, r - left, b - top };
    }

    // The smallest rectangle holding both; an empty side is ignored.
    Rect united(const Rect& other) const
    {
        if (isEmpty())
            return other;
        if (other.isEmpty())
            return *this;
        const int left = std::min(x, other.x);
        const int top = std::min(y, other.y);
        return { left, top, std::max(right(), other.right()) - left, std::max(bottom(), other.bottom()) - top };
    }
};

// Calls `visit` with each part of `whole` outside `hole`: at most four rectangles (the rows
// above and below it, then the columns beside it), none when `hole` covers `whole`.
template<typename Visit>
void forEachPartOutside(const Rect& whole, const Rect& hole, Visit&& visit)
{
    const Rect inner = whole.intersected(hole);
    if (inner.isEmpty()) {
        if (!whole.isEmpty())
            visit(whole);
        return;
    }
    if (inner.y > whole.y)
        visit(Rect { whole.x, whole.y, whole.width, inner.y - whole.y });
    if (inner.bottom() < whole.bottom())
        visit(Rect { whole.x, inner.bottom(), whole.width, whole.bottom() - inner.bottom() });
    if (inner.x > whole.x)
        visit(Rect { whole.x, inner.y, inner.x - whole.x, inner.height });
    if (inner.right() < whole.right())
        visit(Rect { inner.right(), inner.y, whole.right() - inner.right(), inner.height });
}

// Clips a copy of `from` (inside a source whose pixels cover `source`) placed with its top-left
// at `to` against `target`: returns the part of `from` that is copied and moves `to` to where
// that part lands. Empty when nothing is copied.
inline Rect clipCopy(Rect from, Rect source, Point& to, Rect target)
{
    const Rect inside = from.intersected(source);
    const Rect placed { to.x + inside.x - from.x, to.y + inside.y - from.y, inside.width, inside.height };
    from = inside;
    const Rect visible = placed.intersected(target);
    if (visible.isEmpty())
        return {};
    from.x += visible.x - placed.x;
    from.y += visible.y - placed.y;
    from.width = visible.width;
    from.height = visible.height;
    to = { visible.x, visible.y };
    return from;
}

} // namespace ondessa::graphics
