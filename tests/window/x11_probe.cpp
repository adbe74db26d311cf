// What the window tests need of the X server beyond xdotool:
//
//   x11_probe close WINDOW
//       asks the window to close, as a window manager's close button does
//       (WM_DELETE_WINDOW).
//   x11_probe select PRIMARY_TEXT CLIPBOARD_TEXT
//       owns the primary selection and the clipboard and hands out their
//       texts as UTF-8 until it is killed; prints "ready" once it owns them.
//   x11_probe latency WINDOW X Y W H COUNT
//       presses a key through XTEST, alternately "a" and BackSpace, and
//       measures how long the window's area X,Y,W,H takes to change after
//       each press; prints the median and the largest time in milliseconds.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Milliseconds on the monotonic clock, which a change of the system time does not move. Only the
// difference of two readings means anything: 2 s and 500000000 ns give 2500.0.
static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Orders doubles for qsort by the sign of two comparisons. For 12.3 and 12.7 it gives 0 - 1 = -1,
// where the difference -0.4 cut to an int would be 0 and call them equal.
static int compare(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static int closeWindow(Display* display, Window window) {
    XEvent event;
    memset(&event, 0, sizeof event);
    // A WM_PROTOCOLS message carries the protocol's atom in the first long and a timestamp in the
    // second, so the format must be 32.
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &event);
    // The process exits right after this, so the request must leave Xlib's buffer and reach the
    // server first.
    XSync(display, False);
    return 0;
}

static int serveSelections(Display* display, const char* primaryText, const char* clipboardText) {
    // This window is never mapped; it exists because a selection's owner must be a window.
    const Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    XSetSelectionOwner(display, XA_PRIMARY, owner, CurrentTime);
    XSetSelectionOwner(display, clipboard, owner, CurrentTime);
    // Setting an owner returns no result, so the server is asked who holds each selection. The
    // answers also prove that both requests were handled before "ready" is printed.
    if (XGetSelectionOwner(display, XA_PRIMARY) != owner || XGetSelectionOwner(display, clipboard) != owner) {
        fprintf(stderr, "x11_probe: cannot own the selections\n");
        return 1;
    }
    printf("ready\n");
    // Into a pipe the line would stay in the buffer, since the loop below never ends.
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionRequest) continue;
        const XSelectionRequestEvent* request = &event.xselectionrequest;
        const char* text = request->selection == XA_PRIMARY ? primaryText : clipboardText;
        XEvent reply;
        memset(&reply, 0, sizeof reply);
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request->requestor;
        reply.xselection.selection = request->selection;
        reply.xselection.target = request->target;
        reply.xselection.time = request->time;
        reply.xselection.property = request->property;
        if (request->target == targets) {
            // Format 32 data is passed to Xlib as an array of longs, which is the size of Atom,
            // whatever the width on the wire.
            const Atom offered[] = {targets, utf8, XA_STRING};
            XChangeProperty(display, request->requestor, request->property, XA_ATOM, 32, PropModeReplace,
                            (const unsigned char*)offered, 3);
        } else if (request->target == utf8 || request->target == XA_STRING) {
            XChangeProperty(display, request->requestor, request->property, request->target, 8, PropModeReplace,
                            (const unsigned char*)text, (int)strlen(text));
        } else {
            // A property of None tells the requestor that the conversion is refused.
            reply.xselection.property = None;
        }
        // The notice goes out after the property is written, because the requestor reads the
        // property as soon as it arrives.
        XSendEvent(display, request->requestor, False, NoEventMask, &reply);
        XFlush(display);
    }
}

// The caller owns the image and frees it with XDestroyImage.
static XImage* grab(Display* display, Window window, int x, int y, int w, int h) {
    return XGetImage(display, window, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
}

static int sameImage(const XImage* a, const XImage* b) {
    return a->bytes_per_line == b->bytes_per_line && a->height == b->height &&
           memcmp(a->data, b->data, (size_t)a->bytes_per_line * a->height) == 0;
}

// XTEST keys go to whichever window has the input focus, so the measured window must have it
// beforehand.
static int latency(Display* display, Window window, int x, int y, int w, int h, int count) {
    double* times = static_cast<double*>(calloc((size_t)count, sizeof *times));
    // Even rounds type "a" and odd rounds delete it, so the input line does not grow with the
    // count.
    const KeyCode keys[2] = {XKeysymToKeycode(display, XK_a), XKeysymToKeycode(display, XK_BackSpace)};
    for (int i = 0; i < count; ++i) {
        // Taken before the clock starts, so that this grab is not part of the measured time.
        XImage* before = grab(display, window, x, y, w, h);
        if (!before) return 1;
        const double start = nowMs();
        XTestFakeKeyEvent(display, keys[i % 2], True, CurrentTime);
        XTestFakeKeyEvent(display, keys[i % 2], False, CurrentTime);
        XFlush(display);
        // Polls without a pause; the time therefore includes the grab that shows the change, and
        // is no finer than one grab takes.
        for (;;) {
            XImage* after = grab(display, window, x, y, w, h);
            const int same = after && sameImage(before, after);
            if (after) XDestroyImage(after);
            if (!same) break;
            if (nowMs() - start > 2000) {
                fprintf(stderr, "x11_probe: no change within 2 s\n");
                return 1;
            }
        }
        times[i] = nowMs() - start;
        XDestroyImage(before);
        // 30 ms between rounds, outside the measured time.
        struct timespec pause = {0, 30 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    qsort(times, (size_t)count, sizeof *times, compare);
    // After sorting, the middle element is the median; for an even count it is the upper of the
    // two middle ones, as index 2 of 4.
    printf("median %.2f max %.2f ms over %d keys\n", times[count / 2], times[count - 1], count);
    free(times);
    return 0;
}

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x11_probe: no display\n");
        return 1;
    }
    // Base 0 lets the window id be given in decimal or as 0x hexadecimal.
    if (argc == 3 && strcmp(argv[1], "close") == 0) return closeWindow(display, (Window)strtoul(argv[2], NULL, 0));
    if (argc == 4 && strcmp(argv[1], "select") == 0) return serveSelections(display, argv[2], argv[3]);
    if (argc == 8 && strcmp(argv[1], "latency") == 0)
        return latency(display, (Window)strtoul(argv[2], NULL, 0), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]),
                       atoi(argv[6]), atoi(argv[7]));
    fprintf(stderr, "usage: x11_probe close WINDOW | select PRIMARY CLIPBOARD | latency WINDOW X Y W H COUNT\n");
    return 2;
}
