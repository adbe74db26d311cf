// The window's pixels on X11, kept by the front end itself rather than by
// SDL's framebuffer: an image in memory of the window's size, of which only
// the rectangles that changed are sent to the server. Where the server shares
// memory with the program (MIT-SHM), the image lives in a segment that only
// the program's own user may attach (mode 0600) and is removed as soon as both
// sides hold it; where it does not, the pixels travel in the requests.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <stdint.h>

namespace host::window {

class X11Canvas {
public:
    X11Canvas() = default;
    X11Canvas(const X11Canvas&) = delete;
    X11Canvas& operator=(const X11Canvas&) = delete;
    ~X11Canvas();

    // False when the window's visual does not take 0xRRGGBB pixels in 32
    // bits (true or direct colour of depth 24 or 32, the servers' usual
    // visuals); then the caller draws another way.
    bool open(Display* display, Window window);
    void close();

    // An image of `widthPx` x `heightPx`; true when it was made anew, and so
    // holds nothing yet.
    bool resize(int widthPx, int heightPx);

    uint32_t* pixels() const;
    int pitchPx() const;
    int widthPx() const { return width_; }
    int heightPx() const { return height_; }
    bool shared() const { return shared_; }

    // Sends a rectangle of the image to the window and waits until the server
    // has taken it, so that the next drawing cannot race its copy.
    void put(int x, int y, int widthPx, int heightPx);

    // For the program's X error handler: whether `error` is the server
    // refusing the segment, which then turns shared memory off.
    static bool noteError(const XErrorEvent& error);

    // For a signal that ends the run: removes a segment made but not yet
    // marked for removal. Async-signal-safe.
    static void removeUnclaimedSegment();

private:
    void release();
    bool makeShared(int widthPx, int heightPx);
    bool makePlain(int widthPx, int heightPx);

    Display* display_ = nullptr;
    Window window_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool shared_ = false;
    bool shareable_ = false;  // the server offers MIT-SHM and has not refused it
    int width_ = 0, height_ = 0;
};

}  // namespace host::window
