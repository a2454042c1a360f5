#pragma once
// A display server in memory for ServerComposedPixels: copies it keeps are surfaces, its screen
// and its window are surfaces (both with their top-left at the desktop's), and it records what
// it was asked, so a test sees both the frames shown and the requests that made them.

#include "platform/backend/ServerComposedPixels.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace ondessa::testing_support {

struct FakeServerCopy {
    graphics::Surface pixels;
};

class FakeDisplayServer final : public platform::ServerComposedPixels<FakeServerCopy>::Server {
public:
    FakeDisplayServer(graphics::Surface screenShown, graphics::Size windowSize)
        : screen(std::move(screenShown)), window(windowSize.width, windowSize.height, 0)
    {
    }

    // One flush as the server was asked for it.
    struct Frame {
        bool fromHeld = false;
        std::vector<graphics::Rect> dirty;
        std::size_t covered = 0; // drawings over the held copy, shown from the pixels
        bool withPicture = false;
    };

    graphics::Surface screen;
    graphics::Surface window; // what the window shows
    bool canCopyScreen = true;
    bool canKeepPictures = true;
    bool showsKeptPictures = true;
    bool readFails = false;
    int screenCopies = 0;
    int ordinaryCaptures = 0;
    int reads = 0;
    int picturesKept = 0;
    std::vector<Frame> frames;

    std::shared_ptr<FakeServerCopy> copyScreen(graphics::Size size, graphics::Rect area, graphics::Point at) override
    {
        // As a server copies its screen: only a capture that fills the store and lies on the screen.
        if (!canCopyScreen || at != graphics::Point {} || area.width != size.width || area.height != size.height
            || area.intersected(screen.rect()) != area)
            return nullptr;
        ++screenCopies;
        auto copy = std::make_shared<FakeServerCopy>(FakeServerCopy { graphics::Surface(size.width, size.height) });
        copy->pixels.copyFrom(screen, area, { 0, 0 });
        return copy;
    }
    bool readScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at) override
    {
        ++ordinaryCaptures;
        target.copyFrom(screen, area, at);
        return true;
    }
    bool read(const FakeServerCopy& copy, graphics::Surface& target) override
    {
        ++reads;
        if (readFails)
            return false;
        target.copyFrom(copy.pixels, copy.pixels.rect(), { 0, 0 });
        return true;
    }
    std::function<graphics::Surface()> readLater(std::shared_ptr<FakeServerCopy> copy) override
    {
        return [copy = std::move(copy)] { return copy->pixels; };
    }
    std::unique_ptr<FakeServerCopy> keep(const graphics::Surface& picture) override
    {
        if (!canKeepPictures)
            return nullptr;
        ++picturesKept;
        return std::make_unique<FakeServerCopy>(FakeServerCopy { picture });
    }
    bool showsCopies() override { return showsKeptPictures; }
    void show(const graphics::Surface& pixels, std::span<const graphics::Rect> dirty, const Picture* picture) override
    {
        frames.push_back({ false, { dirty.begin(), dirty.end() }, 0, picture != nullptr });
        for (const graphics::Rect& rect : dirty) {
            const graphics::Rect area = rect.intersected(pixels.rect());
            window.copyFrom(pixels, area, { area.x, area.y });
            showPicture(picture, area);
        }
    }
    void showHeld(const FakeServerCopy& held, graphics::Pixel mask, std::span<const graphics::Rect> dirty,
        const graphics::Surface& pixels, std::span<const graphics::Rect> covered, const Picture* picture) override
    {
        frames.push_back({ true, { dirty.begin(), dirty.end() }, covered.size(), picture != nullptr });
        for (const graphics::Rect& rect : dirty) {
            const graphics::Rect area = rect.intersected(held.pixels.rect());
            window.copyFrom(held.pixels, area, { area.x, area.y });
            window.maskRect(area, mask);
            for (const graphics::Rect& drawn : covered) {
                const graphics::Rect part = drawn.intersected(area);
                window.copyFrom(pixels, part, { part.x, part.y });
            }
            showPicture(picture, area);
        }
    }

private:
    void showPicture(const Picture* picture, graphics::Rect area)
    {
        if (picture) // the copy keeps to the picture
            window.copyFrom(picture->copy.pixels, { area.x - picture->at.x, area.y - picture->at.y, area.width, area.height },
                { area.x, area.y });
    }
};

} // namespace ondessa::testing_support
