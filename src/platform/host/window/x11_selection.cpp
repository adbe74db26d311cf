/*
 * Asks a selection's owner to convert it to UTF-8 into a property of a small window, then collects
 * the value from there. One function owns the connection and the window, and the exchange runs
 * inside it as a loop over events, helped by a timed wait and a routine that empties the property.
 * The text gathers in the caller's string, which ends up empty unless the result is Text.
 */
#include "platform/host/window/x11_selection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

namespace host::window {

namespace {

using Clock = std::chrono::steady_clock;

// The next event for `window`, waiting until `deadline`; false past it.
bool nextEvent(Display* display, Clock::time_point deadline, XEvent& event) {
    // XPending comes before the poll because it sends buffered requests and sees events Xlib has
    // already read, for which the socket would not wake. An early wake just loops, with the time
    // left worked out afresh.
    while (!XPending(display)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left));
    }
    XNextEvent(display, &event);
    return true;
}

// Takes the property's value off the window (deleting it, which tells an
// owner sending in parts to send the next); gives its type.
Atom takeProperty(Display* display, Window window, Atom property, std::string& out) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, hence the division by 4. The server deletes the property
    // only when the read reaches its end.
    if (XGetWindowProperty(display, window, property, 0, 0x7FFFFFFF / 4, True, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success)
        return None;
    if (data && format == 8) out.append(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return type;
}

SelectionRead transfer(Display* display, Window window, Atom selection, size_t limitBytes, int quietMs,
                       std::string& text) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    const Atom property = XInternAtom(display, "CHATTERLODE_SELECTION", False);
    if (XGetSelectionOwner(display, selection) == None) return SelectionRead::Nothing;
    XConvertSelection(display, selection, utf8, property, window, CurrentTime);
    XFlush(display);
    bool inParts = false;
    for (;;) {
        XEvent event;
        // Each event renews the deadline, so `quietMs` bounds a silence, not the transfer: at 500,
        // ten parts 400 ms apart still arrive.
        if (!nextEvent(display, Clock::now() + std::chrono::milliseconds(quietMs), event))
            return SelectionRead::Nothing;
        if (event.type == SelectionNotify && !inParts) {
            if (event.xselection.property == None) return SelectionRead::Nothing;  // no text of that kind
            const Atom type = takeProperty(display, window, property, text);
            if (type == incr) {
                // Its value was the size; the parts follow, each as a new
                // value of the property once the last was taken.
                text.clear();
                inParts = true;
                continue;
            }
            if (type != utf8) return SelectionRead::Nothing;
            return text.size() <= limitBytes ? SelectionRead::Text : SelectionRead::TooLong;
        }
        // The first value's own notice comes before SelectionNotify and is dropped, since
        // `inParts` is still false; the state test skips the notices of our own deletions.
        if (inParts && event.type == PropertyNotify && event.xproperty.atom == property &&
            event.xproperty.state == PropertyNewValue) {
            const size_t before = text.size();
            takeProperty(display, window, property, text);
            if (text.size() == before) return SelectionRead::Text;  // the empty part ends it
            // Checked after appending: with a limit of 100 and parts of 60 bytes, reading stops at
            // 120.
            if (text.size() > limitBytes) return SelectionRead::TooLong;
        }
    }
}

}  // namespace

SelectionRead readX11Selection(const char* selection, size_t limitBytes, int quietMs, std::string& text) {
    text.clear();
    Display* display = XOpenDisplay(nullptr);
    if (!display) return SelectionRead::Nothing;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Selected before the conversion is requested, as the server reports property changes only to
    // clients that asked.
    XSelectInput(display, window, PropertyChangeMask);
    const SelectionRead read =
        transfer(display, window, XInternAtom(display, selection, False), limitBytes, quietMs, text);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    if (read != SelectionRead::Text) text.clear();
    return read;
}

}  // namespace host::window
