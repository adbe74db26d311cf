#include "platform/host/window/x11_canvas.h"

#include <X11/Xutil.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace host::window {

namespace {

// A segment made but not yet marked for removal: a signal that ends the run
// in between removes it, or it would outlive the process.
volatile sig_atomic_t unclaimedSegment = -1;

int shmOpcode = -1;       // the MIT-SHM extension's request code on this display
bool shmRefused = false;  // the server answered a MIT-SHM request with an error

}  // namespace

X11Canvas::~X11Canvas() { close(); }

void X11Canvas::removeUnclaimedSegment() {
    const int id = unclaimedSegment;
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
}

bool X11Canvas::noteError(const XErrorEvent& error) {
    if (shmOpcode < 0 || error.request_code != shmOpcode) return false;
    shmRefused = true;
    return true;
}

bool X11Canvas::open(Display* display, Window window) {
    close();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    Visual* visual = attributes.visual;
    // DirectColor too: SDL gives such a window a colour map of identity ramps.
    if ((attributes.depth != 24 && attributes.depth != 32) ||
        (visual->c_class != TrueColor && visual->c_class != DirectColor) || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0x00FF00 || visual->blue_mask != 0x0000FF)
        return false;
    display_ = display;
    window_ = window;
    visual_ = visual;
    depth_ = attributes.depth;
    gc_ = XCreateGC(display, window, 0, nullptr);
    int event = 0, error = 0;
    shareable_ = XShmQueryExtension(display) && XQueryExtension(display, "MIT-SHM", &shmOpcode, &event, &error);
    return gc_ != nullptr;
}

void X11Canvas::close() {
    release();
    if (gc_) XFreeGC(display_, gc_);
    gc_ = nullptr;
    display_ = nullptr;
}

void X11Canvas::release() {
    if (!image_) return;
    if (shared_) {
        XShmDetach(display_, &segment_);
        XSync(display_, False);
        XDestroyImage(image_);  // the image's data is the segment, not freed by Xlib
        shmdt(segment_.shmaddr);
    } else {
        XDestroyImage(image_);  // frees the pixels too
    }
    image_ = nullptr;
    shared_ = false;
    width_ = height_ = 0;
}

bool X11Canvas::makeShared(int widthPx, int heightPx) {
    image_ = XShmCreateImage(display_, visual_, depth_, ZPixmap, nullptr, &segment_, widthPx, heightPx);
    if (!image_) return false;
    if (image_->bits_per_pixel == 32) {
        // Readable and writable by this user alone: the window shows the
        // conversation, and no other account may attach to it.
        // The ending signals wait while the segment is made and noted.
        sigset_t ending, before;
        sigemptyset(&ending);
        sigaddset(&ending, SIGTERM);
        sigaddset(&ending, SIGHUP);
        sigaddset(&ending, SIGINT);
        pthread_sigmask(SIG_BLOCK, &ending, &before);
        segment_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * heightPx, IPC_CREAT | 0600);
        unclaimedSegment = segment_.shmid;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (segment_.shmid >= 0) {
            segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
            if (segment_.shmaddr != reinterpret_cast<char*>(-1)) {
                image_->data = segment_.shmaddr;
                segment_.readOnly = False;
                shmRefused = false;
                XShmAttach(display_, &segment_);
                XSync(display_, False);
                // Both sides hold it now (or the server refused): it goes
                // away with the last detach, whatever way the program ends.
                shmctl(segment_.shmid, IPC_RMID, nullptr);
                unclaimedSegment = -1;
                if (!shmRefused) {
                    shared_ = true;
                    return true;
                }
                shmdt(segment_.shmaddr);
            } else {
                shmctl(segment_.shmid, IPC_RMID, nullptr);
                unclaimedSegment = -1;
            }
        }
    }
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    shareable_ = false;  // not offered to this program: the plain image from now on
    return false;
}

bool X11Canvas::makePlain(int widthPx, int heightPx) {
    auto* data = static_cast<char*>(calloc(static_cast<size_t>(widthPx) * heightPx, 4));
    if (!data) return false;
    image_ = XCreateImage(display_, visual_, depth_, ZPixmap, 0, data, widthPx, heightPx, 32, widthPx * 4);
    if (!image_) {
        free(data);
        return false;
    }
    if (image_->bits_per_pixel != 32) {
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }
    return true;
}

bool X11Canvas::resize(int widthPx, int heightPx) {
    if (image_ && widthPx == width_ && heightPx == height_) return false;
    release();
    if (!display_ || widthPx <= 0 || heightPx <= 0) return true;
    if (!(shareable_ && makeShared(widthPx, heightPx)) && !makePlain(widthPx, heightPx)) return true;
    width_ = widthPx;
    height_ = heightPx;
    return true;
}

uint32_t* X11Canvas::pixels() const { return image_ ? reinterpret_cast<uint32_t*>(image_->data) : nullptr; }

int X11Canvas::pitchPx() const { return image_ ? image_->bytes_per_line / 4 : 0; }

void X11Canvas::put(int x, int y, int widthPx, int heightPx) {
    if (!image_ || widthPx <= 0 || heightPx <= 0) return;
    if (shared_)
        XShmPutImage(display_, window_, gc_, image_, x, y, x, y, static_cast<unsigned>(widthPx),
                     static_cast<unsigned>(heightPx), False);
    else
        XPutImage(display_, window_, gc_, image_, x, y, x, y, static_cast<unsigned>(widthPx),
                  static_cast<unsigned>(heightPx));
    XSync(display_, False);
}

}  // namespace host::window
