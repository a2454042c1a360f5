#pragma once
// A backing store's pixels composed in the display server, for a server that can keep pixels of
// its own (X11's pixmaps) and copy between them and the window:
//
// - A capture of the whole store is held there, masked there and shown from there, and comes
//   into the pixels only when first asked for. Drawings that cover parts of it whole are shown
//   from the pixels over it and kept when it comes here.
// - The latest picture drawn is kept apart: sent to the server once, shown from there wherever
//   it moves, and settled into the pixels only when something else needs them. A moving picture
//   mostly covers its last place, so only what stays in sight of that place is ever copied here.
// - The pixels' memory is made when first needed, all the fill colour until then: a store that
//   a held capture covers at once shows its first frames without a screen of fresh memory.
//
// The store that composes this forwards WindowBackingStore's calls here and answers the
// `Server` interface with its window system's operations. `Copy` is the server's handle on
// pixels it keeps; this class only holds, passes back and lets go of copies.

#include "platform/graphics/Surface.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ondessa::platform {

template<typename Copy>
class ServerComposedPixels {
public:
    // What the composition asks of the display server, about one window and its store.
    class Server {
    public:
        // A picture shown from its copy in the server, with its top-left at `at` in the window.
        struct Picture {
            const Copy& copy;
            graphics::Point at;
        };

        // The screen copied in the server for a store of `size` whose capture of `area` at `at`
        // fills it whole; null where the copy would not be exactly what the capture gives.
        virtual std::shared_ptr<Copy> copyScreen(graphics::Size size, graphics::Rect area, graphics::Point at) = 0;
        // `area` of the screen into `target` at `at`, the ordinary way; false where it cannot
        // be read.
        virtual bool readScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at) = 0;
        // `copy`'s pixels into `target` at its top-left; false where the server failed.
        virtual bool read(const Copy& copy, graphics::Surface& target) = 0;
        // Reads `copy` whenever called, for as long as anyone keeps the function.
        virtual std::function<graphics::Surface()> readLater(std::shared_ptr<Copy> copy) = 0;
        // `picture` sent into the server; null where the server cannot hold it.
        virtual std::unique_ptr<Copy> keep(const graphics::Surface& picture) = 0;
        // Whether the window can be shown from copies in the server.
        virtual bool showsCopies() = 0;
        // Puts `dirty` of `pixels` on the window, and `picture` (if any) where it covers them.
        virtual void show(const graphics::Surface& pixels, std::span<const graphics::Rect> dirty, const Picture* picture) = 0;
        // Puts `dirty` of `held` ANDed with `mask` on the window, over it the `covered`
        // rectangles of `pixels` and then `picture` (if any), all as one frame.
        virtual void showHeld(const Copy& held, graphics::Pixel mask, std::span<const graphics::Rect> dirty,
            const graphics::Surface& pixels, std::span<const graphics::Rect> covered, const Picture* picture)
            = 0;

    protected:
        ~Server() = default;
    };

    static constexpr graphics::Pixel kNoMask = 0xFFFFFFFFu;
    // Drawings over a held capture before it is fetched.
    static constexpr std::size_t kMostCoveredOverHeld = 8;

    // `pixels` is the store's memory, made here (`size`, all `fill`) when first needed.
    ServerComposedPixels(Server& server, graphics::Surface& pixels, graphics::Size size, graphics::Pixel fill)
        : m_server(server), m_pixels(pixels), m_size(size), m_unmadeFill(fill)
    {
    }
    ServerComposedPixels(const ServerComposedPixels&) = delete;
    ServerComposedPixels& operator=(const ServerComposedPixels&) = delete;

    // All of the pixels here: the picture settled, a held capture fetched.
    graphics::Surface& pixels()
    {
        settlePictureApart();
        if (m_held)
            fetchHeldPixels();
        return madePixels();
    }
    // The pixels, for drawing that covers `area` whole with opaque pixels: a held capture stays
    // in the server, and `area` is shown from here over it.
    graphics::Surface& pixelsToCover(graphics::Rect area)
    {
        settlePictureApart(area);
        return coverHeldPixels(area);
    }
    graphics::Size size() const { return m_unmadeFill ? m_size : m_pixels.size(); }
    graphics::Rect rect() const { return { 0, 0, size().width, size().height }; }
    bool heldInServer() const { return m_held != nullptr; }

    // Keeps `picture` apart; returns where it shows, clipped to the store.
    graphics::Rect drawPicture(std::shared_ptr<const graphics::Surface> picture, graphics::Point at)
    {
        const graphics::Rect place = graphics::Rect { at.x, at.y, picture->width(), picture->height() }.intersected(rect());
        settlePictureApart(place);
        if (!place.isEmpty())
            m_pictureApart = { std::move(picture), at, place };
        return place;
    }
    // A mask over all of a held capture is applied in the server.
    graphics::Rect mask(graphics::Rect area, graphics::Pixel pen)
    {
        settlePictureApart();
        if (m_held && area.intersected(rect()) == rect()) {
            m_heldMask &= pen;
            for (const graphics::Rect& covered : m_coveredOverHeld)
                m_pixels.maskRect(covered, pen);
            return rect();
        }
        return pixels().maskRect(area, pen);
    }
    // The held capture itself while it is unmasked and nothing covers it; else nothing.
    std::function<graphics::Surface()> keepCopy()
    {
        const bool heldAsCaptured = m_held && m_heldMask == kNoMask && m_coveredOverHeld.empty();
        return heldAsCaptured && !m_pictureApart.picture ? m_server.readLater(m_held) : nullptr;
    }
    // A capture of the whole store is held in the server where it can be, replacing everything
    // drawn before, the picture kept apart too; anything else comes into the pixels.
    bool captureScreen(graphics::Rect area, graphics::Point at)
    {
        if (std::shared_ptr<Copy> copy = m_server.copyScreen(size(), area, at)) {
            m_held = std::move(copy);
            m_heldMask = kNoMask;
            m_coveredOverHeld.clear();
            m_pictureApart = {};
            return true;
        }
        return m_server.readScreen(pixels(), area, at);
    }
    void flush(std::span<const graphics::Rect> dirty)
    {
        const std::optional<typename Server::Picture> picture = pictureInServer();
        const typename Server::Picture* shown = picture ? &*picture : nullptr;
        if (m_held)
            m_server.showHeld(*m_held, m_heldMask, dirty, m_pixels, m_coveredOverHeld, shown);
        else
            m_server.show(madePixels(), dirty, shown);
    }

private:
    // The latest picture drawn, kept apart from the pixels; the window shows it over them.
    struct PictureDrawing {
        std::shared_ptr<const graphics::Surface> picture;
        graphics::Point at; // its top-left in the store
        graphics::Rect place; // where it shows: clipped to the store
    };

    graphics::Surface& madePixels()
    {
        if (m_unmadeFill)
            m_pixels = graphics::Surface(m_size.width, m_size.height, *std::exchange(m_unmadeFill, std::nullopt));
        return m_pixels;
    }

    // The picture kept apart, as the server holds it; nothing (it is settled here) where the
    // window cannot show it from there.
    std::optional<typename Server::Picture> pictureInServer()
    {
        if (!m_pictureApart.picture)
            return std::nullopt;
        if (m_sentPicture.source != m_pictureApart.picture) {
            m_sentPicture.inServer.reset();
            m_sentPicture = { m_pictureApart.picture, m_server.keep(*m_pictureApart.picture) };
        }
        if (!m_sentPicture.inServer || !m_server.showsCopies()) {
            settlePictureApart();
            return std::nullopt;
        }
        return typename Server::Picture { *m_sentPicture.inServer, m_pictureApart.at };
    }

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

    // The pixels for drawing that covers `area` whole: see pixelsToCover.
    graphics::Surface& coverHeldPixels(graphics::Rect area)
    {
        if (!m_held)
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
        if (!m_server.read(*m_held, m_pixels))
            m_pixels.fill(graphics::kOpaque); // the server failed: black, as an unreadable screen
        m_pixels.maskRect(m_pixels.rect(), m_heldMask);
        m_held.reset();
        for (std::size_t drawing = 0; drawing < covered.size(); ++drawing) {
            const graphics::Rect& rect = covered[drawing];
            const graphics::Rect place = placeOf(drawing);
            m_pixels.copyFrom(pieces[onePiece ? 0 : drawing], { rect.x - place.x, rect.y - place.y, rect.width, rect.height },
                { rect.x, rect.y });
        }
    }

    Server& m_server;
    graphics::Surface& m_pixels;
    graphics::Size m_size; // while the memory is not made
    std::optional<graphics::Pixel> m_unmadeFill; // the memory is not made yet
    // While a capture is held in the server: the screen as captured, never changed, so it can
    // also be the copy kept of it.
    std::shared_ptr<Copy> m_held;
    graphics::Pixel m_heldMask = kNoMask;
    // Drawn here over the held capture since it was held: shown from here, kept at the fetch.
    std::vector<graphics::Rect> m_coveredOverHeld;
    PictureDrawing m_pictureApart;
    // The last picture sent, known by the surface it was sent from, which is kept with it and
    // never changes; `inServer` is null where the server could not hold it.
    struct SentPicture {
        std::shared_ptr<const graphics::Surface> source;
        std::unique_ptr<Copy> inServer;
    } m_sentPicture;
};

} // namespace ondessa::platform
