#pragma once
// A window's pixels, owned together with what the window system needs to put them on the screen
// without copying them first: memory shared with the display server, a DIB section, or plain
// memory where there is nothing better. The window system creates one for a window
// (WindowSystem::createBackingStore); it goes with its window or before it, and a window of a
// new size gets a new one. Nothing else is ever presented, so a window system always knows
// whose pixels it shows and never has to recognise memory by its address.
//
// A store may hold a capture of the whole screen in the display server for a while (X11): the
// screen is copied and masked there, the window shown from there, and the pixels come into this
// process only when first asked for. Hence: ask `pixels()` again after a capture rather than
// keeping the reference, and mask through `mask()`.
//
// Such a store also keeps the latest picture drawn apart (`drawPicture`): the window shows it
// from the server's copy of the picture, and it comes into the pixels only when something else
// needs them. A moving picture mostly covers its last place, so only what stays in sight of that
// place is ever copied here: a few rows and columns a frame instead of the whole picture.

#include "platform/graphics/Surface.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ondessa::platform {

class WindowBackingStore {
public:
    virtual ~WindowBackingStore() = default;
    WindowBackingStore(const WindowBackingStore&) = delete;
    WindowBackingStore& operator=(const WindowBackingStore&) = delete;

    // What the window shows once flushed; drawn into by the runtime.
    graphics::Surface& pixels()
    {
        settlePictureApart();
        if (m_pixelsHeldElsewhere)
            fetchHeldPixels();
        return madePixels();
    }
    // The pixels, for drawing that covers `area` whole with opaque pixels: pixels held in the
    // display server stay there, and `area` is shown from here over them.
    graphics::Surface& pixelsToCover(graphics::Rect area)
    {
        settlePictureApart(area);
        return coverHeldPixels(area);
    }
    // Draws all of `picture` opaque with its top-left at `at`, clipped to the store; returns the
    // area changed. The store may keep the picture (which must never change while shared) until
    // it is settled into the pixels.
    graphics::Rect drawPicture(std::shared_ptr<const graphics::Surface> picture, graphics::Point at)
    {
        const graphics::Rect place = graphics::Rect { at.x, at.y, picture->width(), picture->height() }.intersected(rect());
        if (!keepsPicturesApart())
            return pixelsToCover(place).copyFrom(*picture, picture->rect(), at);
        settlePictureApart(place);
        if (!place.isEmpty())
            m_pictureApart = { std::move(picture), at, place };
        return place;
    }
    const graphics::Surface& pixels() const { return const_cast<WindowBackingStore*>(this)->pixels(); }
    graphics::Size size() const { return m_unmadeFill ? m_size : m_pixels.size(); }
    graphics::Rect rect() const { return { 0, 0, size().width, size().height }; }
    // The pixels are in the display server until `pixels()` brings them here.
    bool pixelsHeldElsewhere() const { return m_pixelsHeldElsewhere; }

    // Puts the `dirty` rectangles of the pixels on the window, clipped to the store and the
    // window; nothing once the window is gone.
    virtual void flush(std::span<const graphics::Rect> dirty) = 0;
    // Copies `area` of the screen as it is now into the pixels with its top-left at `at`, clipped
    // to both, through the store's own native image where it has one; false (the pixels
    // untouched) where the screen cannot be read.
    virtual bool captureScreen(graphics::Rect area, graphics::Point at) = 0;
    // Each pixel of `area` ANDed with `pen`, as Surface::maskRect; returns the area changed. A
    // mask over all of the pixels held in the display server is applied there.
    graphics::Rect mask(graphics::Rect area, graphics::Pixel pen)
    {
        settlePictureApart();
        if (m_pixelsHeldElsewhere && area.intersected(rect()) == rect()) {
            m_heldMask &= pen;
            for (const graphics::Rect& covered : m_coveredOverHeld)
                m_pixels.maskRect(covered, pen);
            return rect();
        }
        return pixels().maskRect(area, pen);
    }
    // A copy of the pixels as they are now, kept outside this process without sending them
    // (the held capture itself, while unmasked and not drawn over); nothing where the store has
    // none at hand.
    std::function<graphics::Surface()> keepCopy()
    {
        const bool heldAsCaptured = m_pixelsHeldElsewhere && m_heldMask == kNoMask && m_coveredOverHeld.empty();
        return heldAsCaptured && !m_pictureApart.picture ? keepHeldCopy() : nullptr;
    }

protected:
    // The latest picture drawn, kept apart from the pixels; the window shows it over them.
    struct PictureDrawing {
        std::shared_ptr<const graphics::Surface> picture;
        graphics::Point at; // its top-left in the store
        graphics::Rect place; // where it shows: clipped to the store
    };

    static constexpr graphics::Pixel kNoMask = 0xFFFFFFFFu;
    // Drawings over held pixels before those pixels are fetched.
    static constexpr std::size_t kMostCoveredOverHeld = 8;

    explicit WindowBackingStore(graphics::Surface pixels) : m_pixels(std::move(pixels)) { }
    // A store whose memory is made when first needed, all `fill` until then: a store that a
    // capture held in the display server covers at once, and that shows its first frames from
    // there, has no screen of fresh memory to make before them.
    WindowBackingStore(graphics::Size size, graphics::Pixel fill) : m_size(size), m_unmadeFill(fill) { }

    // The pixels' memory, made now if it was not yet.
    graphics::Surface& madePixels()
    {
        if (m_unmadeFill)
            m_pixels = graphics::Surface(m_size.width, m_size.height, *std::exchange(m_unmadeFill, std::nullopt));
        return m_pixels;
    }

    // Stores whose window can show a picture kept apart say so.
    virtual bool keepsPicturesApart() const { return false; }
    const PictureDrawing* pictureApart() const { return m_pictureApart.picture ? &m_pictureApart : nullptr; }
    // The picture kept apart comes into the pixels, except where `except` covers it.
    void settlePictureApart(graphics::Rect except = {})
    {
        if (!m_pictureApart.picture)
            return;
        const PictureDrawing drawing = std::exchange(m_pictureApart, {});
        graphics::forEachPartOutside(drawing.place, except, [&](graphics::Rect part) {
            coverHeldPixels(part).copyFrom(*drawing.picture,
                { part.x - drawing.at.x, part.y - drawing.at.y, part.width, part.height }, { part.x, part.y });
        });
    }

    // A capture of the whole store is now held in the display server, unmasked: it replaces
    // everything drawn before, the picture kept apart too.
    void holdPixelsElsewhere()
    {
        m_pixelsHeldElsewhere = true;
        m_heldMask = kNoMask;
        m_coveredOverHeld.clear();
        m_pictureApart = {};
    }
    // Drawn here over the held pixels since they were held: shown from here, kept at the fetch.
    std::span<const graphics::Rect> coveredOverHeld() const { return m_coveredOverHeld; }
    // Stores that hold pixels elsewhere: brings them into m_pixels, masked with m_heldMask.
    virtual void fetchPixels() { }
    virtual std::function<graphics::Surface()> keepHeldCopy() { return {}; }

    graphics::Surface m_pixels;
    bool m_pixelsHeldElsewhere = false;
    graphics::Pixel m_heldMask = kNoMask; // over the held pixels

private:
    // The pixels for drawing that covers `area` whole: see pixelsToCover.
    graphics::Surface& coverHeldPixels(graphics::Rect area)
    {
        if (!m_pixelsHeldElsewhere)
            return madePixels();
        if (m_coveredOverHeld.size() >= kMostCoveredOverHeld) {
            // Past the first frames: every flush would send each covered part again and the list
            // would grow with every frame, so the pixels come here once and stay.
            fetchHeldPixels();
            return m_pixels;
        }
        if (const graphics::Rect covered = area.intersected(rect()); !covered.isEmpty())
            m_coveredOverHeld.push_back(covered);
        return madePixels();
    }

    void fetchHeldPixels()
    {
        m_pixelsHeldElsewhere = false;
        // What was drawn over the held pixels is kept across the fetch. The drawings are mostly
        // a moving picture's first few places, a few pixels apart: kept in one piece around
        // them all where that is smaller than a piece for each.
        const std::vector<graphics::Rect> covered = std::exchange(m_coveredOverHeld, {});
        graphics::Rect around;
        std::size_t separateArea = 0;
        for (const graphics::Rect& rect : covered) {
            around = around.united(rect);
            separateArea += std::size_t(rect.width) * std::size_t(rect.height);
        }
        const bool onePiece = std::size_t(around.width) * std::size_t(around.height) <= separateArea;
        auto placeOf = [&](std::size_t drawing) { return onePiece ? around : covered[drawing]; };
        std::vector<graphics::Surface> pieces;
        madePixels();
        for (std::size_t piece = 0; piece < (onePiece ? 1 : covered.size()); ++piece) {
            const graphics::Rect place = placeOf(piece);
            pieces.emplace_back(place.width, place.height);
            pieces.back().copyFrom(m_pixels, place, { 0, 0 });
        }
        fetchPixels();
        for (std::size_t drawing = 0; drawing < covered.size(); ++drawing) {
            const graphics::Rect& rect = covered[drawing];
            const graphics::Rect place = placeOf(drawing);
            m_pixels.copyFrom(pieces[onePiece ? 0 : drawing], { rect.x - place.x, rect.y - place.y, rect.width, rect.height },
                { rect.x, rect.y });
        }
    }

    graphics::Size m_size; // while the memory is not made
    std::optional<graphics::Pixel> m_unmadeFill; // the memory is not made yet
    std::vector<graphics::Rect> m_coveredOverHeld;
    PictureDrawing m_pictureApart;
};

} // namespace ondessa::platform
