// The window: SDL2 video, event-driven. The program's key waits block in
// SDL_WaitEvent; the screen is drawn again only when the machine's screen
// version moved, the window needs it (exposed, resized), or the text cursor's
// blink turns, and the blink timer runs only while the text mode shows.
//
// Drawing: the screen is composed at the VGA's own size (720x400 or 320x200)
// and scaled on the CPU by the sharp scaler of screen_image.h straight into
// the window's pixels, in physical pixels. Only the part of the window that
// a change reaches is scaled again and sent to the display, so a typed
// character or a blink of the cursor costs a cell's worth of pixels. On X11
// those pixels are the front end's own image (x11_canvas.h), whose shared
// memory no other user can reach; elsewhere they are SDL's window surface.
//
// A window destroyed by another client ends the run as a close does; a lost
// connection to the X server ends it with kDisplayLostExitCode. SIGTERM,
// SIGHUP and SIGINT end it in every state, SDL's shutdown included: the
// handler removes what would outlive the process (a shared-memory segment not
// yet marked for removal) and the process then dies of the signal, so that
// its parent sees the usual status.

// Before the X11 headers, whose macros would clash with their names.
#include "platform/host/pc/keyboard.h"
#include "platform/host/pc/raster.h"
#include "platform/host/pc/signal_default.h"
#include "platform/host/window/window_front_end.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/host/window/keyboard_map.h"
#include "platform/host/present/key_map.h"
#include "platform/host/window/screen_image.h"
#include "platform/host/window/x11_canvas.h"
#include "platform/host/window/x11_selection.h"

namespace host {

namespace {

using window::Image;
using window::Layout;
using window::SelectionRead;
using window::Span;

constexpr char kTitle[] = "The Chatterlode ][";
// Once the program has ended its last screen stays until a key.
constexpr char kLastScreenTitle[] = "The Chatterlode ][ (press a key to close)";
// What a copy of the conversation did, shown in the title for a moment.
constexpr char kCopiedTitle[] = "The Chatterlode ][ (conversation copied)";
constexpr char kNothingToCopyTitle[] = "The Chatterlode ][ (nothing to copy yet)";
constexpr char kCopyFailedTitle[] = "The Chatterlode ][ (could not copy)";
constexpr char kNothingToPasteTitle[] = "The Chatterlode ][ (nothing to paste)";
constexpr char kPasteTooLongTitle[] = "The Chatterlode ][ (paste too long: nothing typed)";
constexpr Uint32 kNoteMs = 2000;
// A selection's owner that says nothing for this long has stopped sending.
constexpr int kSelectionQuietMs = 2000;
// Screen changes made while keys are queued are shown at most once a frame.
constexpr Uint32 kFrameMs = 16;
constexpr int kIconPx = 64;
// SDL's shutdown talks to the window manager and may wait on it; past this
// the process ends without it (the server frees what the window held).
constexpr auto kTeardownLimit = std::chrono::milliseconds(1500);

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr size_t kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction previousActions[kEndingSignalCount];
bool signalsCaught = false;

// Async-signal-safe: gives back what would outlive the process, then lets
// the signal's default action end it.
void onEndingSignal(int signal) {
    window::X11Canvas::removeUnclaimedSegment();
    raiseAsDefault(signal);
}

// A signal ignored from the start (nohup) stays ignored.
void catchEndingSignals() {
    for (size_t i = 0; i < kEndingSignalCount; ++i) {
        sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        for (int other : kEndingSignals) sigaddset(&action.sa_mask, other);
        sigaction(kEndingSignals[i], &action, nullptr);
    }
    signalsCaught = true;
}

void releaseEndingSignals() {
    if (!signalsCaught) return;
    for (size_t i = 0; i < kEndingSignalCount; ++i)
        sigaction(kEndingSignals[i], &previousActions[i], nullptr);
    signalsCaught = false;
}

// The drivers that put a window on a screen; offscreen and dummy do not.
bool realVideoDriver(const char* name) {
    static const char* const kDrivers[] = {"x11", "wayland", "windows", "cocoa"};
    if (!name) return false;
    for (const char* driver : kDrivers)
        if (strcmp(name, driver) == 0) return true;
    return false;
}

// A timer's tick as the event its parameter names, for the event loop.
Uint32 pushTick(Uint32 interval, void* param) {
    SDL_Event event{};
    event.type = static_cast<Uint32>(reinterpret_cast<uintptr_t>(param));
    SDL_PushEvent(&event);
    return interval;
}

Uint32 pushOnce(Uint32 interval, void* param) {
    pushTick(interval, param);
    return 0;
}

void* eventParam(Uint32 event) { return reinterpret_cast<void*>(static_cast<uintptr_t>(event)); }

// The X11 window, for the error handler: requests that name it once it is
// gone (destroyed by another client) fail with BadWindow or BadDrawable.
Window xWindow = 0;
bool xWindowGone = false;

class WindowFrontEnd final : public FrontEnd {
public:
    ~WindowFrontEnd() override;
    bool open();
    KeyWait awaitKey(const Machine& pc) override;
    void finish(const Machine& pc, int code, bool inputEnded) override;

private:
    void handle(const Machine& pc, const SDL_Event& event);
    void handleKey(const SDL_KeyboardEvent& key);
    void paste(bool primarySelection);
    window::SelectionRead readSelection(bool primary, std::string& text);
    Window clipboardOwner() const;
    bool ownsClipboard() const;
    // Once the program has taken every key typed before the copy's.
    void copyWhenCaughtUp(const Machine& pc, bool ended);
    void noteInTitle(const char* note);
    // The window's pixels that a present draws into.
    struct Target {
        SDL_Surface* surface = nullptr;  // null: the front end's own canvas
        int widthPx = 0, heightPx = 0;
        bool whole = false;  // new pixels: drawn and sent whole
    };
    void present(const Machine& pc);
    Span renderChanges(const Machine& pc);
    bool takeTarget(Target& target);
    void send(const Target& target, const Span& area);
    void forgetSurface();
    void runBlink(bool wanted);
    bool wantBlink(const Machine& pc) const;
    void setIcon(const Image& icon);
    void closeWindow(const Machine& pc);
    void toggleFullscreen();
    void tearDown();
    bool gone() const { return closed_ || xWindowGone; }
    void drawInto(uint8_t* origin, int pitchBytes, Uint32 format, const Span& area, const SDL_Rect& rect);

    SDL_Window* window_ = nullptr;
    window::X11Canvas canvas_;  // the window's pixels on X11
    bool ownPixels_ = false;    // drawn into canvas_, not SDL's surface
    // The X window's size as the server last told it: SDL's own can be the
    // size it asked for (fullscreen without a window manager, which leaves
    // the window as it was).
    int xWidthPx_ = 0, xHeightPx_ = 0;
    // The window's surface as last drawn, in physical pixels: it keeps what was
    // drawn into it, so a change is scaled and sent only where it lands.
    SDL_Surface* surface_ = nullptr;
    int surfaceW_ = 0, surfaceH_ = 0;
    Layout layout_;
    std::vector<uint32_t> staging_;  // for a surface not in 32-bit RGB
    window::SharpScaler scaler_;

    Uint32 blinkEvent_ = 0;
    SDL_TimerID blinkTimer_ = 0;
    const char* title_ = kTitle;  // the title between notes
    Uint32 titleEvent_ = 0;       // a note's moment is over
    SDL_TimerID titleTimer_ = 0;
    bool copyWanted_ = false;     // Ctrl+Shift+C, not yet done
    present::WaitingKeys waiting_;  // keys the PC's queue has no room for yet
    Display* xDisplay_ = nullptr;   // SDL's connection, on X11
    Window copiedBy_ = 0;           // SDL's window that took the clipboard for the copy
    bool cursorOn_ = true;
    // The cursor blinks while the window has the keyboard, as a terminal's
    // does; without it, it stands still and the window costs nothing.
    bool focused_ = false;
    Uint32 lastActivityMs_ = 0;  // the last key, or the last change on the screen

    uint32_t shownVersion_ = 0;
    bool redraw_ = true;  // the window needs drawing whatever the machine did
    Uint32 lastPresentMs_ = 0;
    bool iconFromPicture_ = false;
    bool closed_ = false;
    bool destroyed_ = false;  // by another client: nothing of it is left to give back
    int exitCode_ = 0;        // the run's, once finish() has it
    bool keyPressed_ = false;  // any key since finish() began waiting
    bool altTypes_ = false;     // Alt is the Mac's Option key
    bool swallowText_ = false;  // the press before was Alt+letter: its text is no key
    Image screen_;  // the screen as last drawn
    Image shown_;   // the one before it
};

WindowFrontEnd::~WindowFrontEnd() {
    // Should SDL's shutdown wait on a window manager that never answers, the
    // run still ends, with its own code.
    std::mutex mutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::thread limit([&, code = exitCode_] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!doneSignal.wait_for(lock, kTeardownLimit, [&] { return done; })) _exit(code);
    });
    tearDown();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    doneSignal.notify_one();
    limit.join();
    releaseEndingSignals();
}

void WindowFrontEnd::tearDown() {
    runBlink(false);
    if (titleTimer_) SDL_RemoveTimer(titleTimer_);
    // The timer thread goes first: a tick that pushes its event wakes the
    // window's event wait with a message sent to the window, and one sent
    // after the window is gone is an X error that ends the process with 1.
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    canvas_.close();
    // A window another client destroyed is not destroyed again: SDL would
    // first hide it and wait for its unmapping, which never comes.
    if (destroyed_ || xWindowGone) return;
    if (window_) SDL_DestroyWindow(window_);
    xWindow = 0;
    SDL_Quit();
}

bool WindowFrontEnd::open() {
    blinkEvent_ = SDL_RegisterEvents(2);
    if (blinkEvent_ == static_cast<Uint32>(-1)) return false;
    titleEvent_ = blinkEvent_ + 1;

    // A window a quarter smaller than the usable screen, at 4:3 in steps of
    // 240 lines, 480 at least.
    int heightPx = 720;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
        heightPx = (usable.h * 3 / 4) / 240 * 240;
        if (heightPx < 480) heightPx = 480;
        while (heightPx > 480 && heightPx * 4 / 3 > usable.w) heightPx -= 240;
    }
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, heightPx * 4 / 3, heightPx,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return false;
    SDL_SetWindowMinimumSize(window_, 320, 240);

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        xWindow = info.info.x11.window;
        xDisplay_ = info.info.x11.display;
        // Its destruction by another client comes as the window's own X event.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        ownPixels_ = canvas_.open(info.info.x11.display, info.info.x11.window);
    }
    // SDL's surface where the front end keeps no pixels of its own; SDL may
    // make the window anew for it.
    if (!ownPixels_) {
        if (!SDL_GetWindowSurface(window_)) return false;
        if (xWindow && SDL_GetWindowWMInfo(window_, &info)) xWindow = info.info.x11.window;
    }
    Image icon;
    present::placeholderIcon(kIconPx, icon);
    setIcon(icon);
    SDL_StartTextInput();
    focused_ = SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS;
    const char* driver = SDL_GetCurrentVideoDriver();
    altTypes_ = driver && strcmp(driver, "cocoa") == 0;
    return true;
}

void WindowFrontEnd::setIcon(const Image& icon) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(icon.pixels.data()), icon.widthPx, icon.heightPx, 32, icon.widthPx * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
}

void WindowFrontEnd::runBlink(bool wanted) {
    if (wanted && !blinkTimer_) {
        blinkTimer_ =
            SDL_AddTimer(kCursorBlinkMs, pushTick, eventParam(blinkEvent_));
    } else if (!wanted && blinkTimer_) {
        SDL_RemoveTimer(blinkTimer_);
        blinkTimer_ = 0;
    }
}

bool WindowFrontEnd::wantBlink(const Machine& pc) const {
    return pc.mode != kModeGraphics && focused_ && SDL_GetTicks() - lastActivityMs_ < kCursorBlinkForMs;
}

void WindowFrontEnd::forgetSurface() {
    surface_ = nullptr;
    surfaceW_ = surfaceH_ = 0;
}

void WindowFrontEnd::present(const Machine& pc) {
    Span dirty = renderChanges(pc);
    Target target;
    if (!takeTarget(target)) return;
    if (target.whole) dirty = Span{0, 0, screen_.widthPx, screen_.heightPx};
    send(target, scaler_.affected(dirty));
}

// What changed: the screen drawn again at the VGA's size (or only the
// cursor's cell, where only the blink turned); gives the part that differs.
Span WindowFrontEnd::renderChanges(const Machine& pc) {
    const bool textMode = pc.mode != kModeGraphics;
    Span dirty;
    if (textMode && pc.screenVersion == shownVersion_ && screen_.widthPx == kTextWidthPx) {
        // Only the blink turned: the cursor's cell alone is drawn again.
        window::renderTextCell(pc, pc.cursorColumn, pc.cursorRow, cursorOn_, screen_);
        dirty = Span{pc.cursorColumn * kTextCellWidthPx, pc.cursorRow * kTextCellHeightPx,
                     (pc.cursorColumn + 1) * kTextCellWidthPx, (pc.cursorRow + 1) * kTextCellHeightPx};
    } else {
        lastActivityMs_ = SDL_GetTicks();
        std::swap(shown_, screen_);
        window::paintScreenImage(pc, textMode && cursorOn_, screen_);
        dirty = window::changedSpan(shown_, screen_);
        if (screen_.widthPx != shown_.widthPx) forgetSurface();  // the mode changed: draw it all
    }
    shownVersion_ = pc.screenVersion;
    redraw_ = false;
    lastPresentMs_ = SDL_GetTicks();

    if (!iconFromPicture_ && present::pictureShown(pc)) {
        Image icon;
        present::pictureIcon(pc, present::kIconTopRow, kIconPx, icon);
        setIcon(icon);
        iconFromPicture_ = true;
    }
    return dirty;
}

// Which pixels: the window's, in physical pixels (also on HiDPI screens),
// with the layout for their size. New pixels (a resize, a new surface) are
// drawn whole. False when the window has none to give.
bool WindowFrontEnd::takeTarget(Target& target) {
    if (ownPixels_) {
        SDL_GetWindowSizeInPixels(window_, &target.widthPx, &target.heightPx);
        if (xWidthPx_ > 0) {
            target.widthPx = xWidthPx_;
            target.heightPx = xHeightPx_;
        }
        target.whole = canvas_.resize(target.widthPx, target.heightPx);
        if (!canvas_.pixels()) return false;
    } else {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || surface->w <= 0 || surface->h <= 0) return false;
        target.surface = surface;
        target.widthPx = surface->w;
        target.heightPx = surface->h;
        target.whole = surface != surface_ || surface->w != surfaceW_ || surface->h != surfaceH_;
        surface_ = surface;
    }
    if (target.whole || target.widthPx != surfaceW_ || target.heightPx != surfaceH_) {
        target.whole = true;
        surfaceW_ = target.widthPx;
        surfaceH_ = target.heightPx;
        layout_ = window::computeLayout(target.widthPx, target.heightPx, screen_.widthPx, screen_.heightPx);
        scaler_.configure(screen_.widthPx, screen_.heightPx, layout_);
    }
    return true;
}

// Sending: the screen's `area` scaled into the target's pixels and sent to
// the display; the whole window where it is new or nothing changed (exposed).
void WindowFrontEnd::send(const Target& target, const Span& area) {
    SDL_Rect rect{layout_.x + area.x0, layout_.y + area.y0, area.x1 - area.x0, area.y1 - area.y0};
    const bool all = target.whole || area.empty();
    if (!target.surface) {
        uint32_t* pixels = canvas_.pixels();
        const int pitch = canvas_.pitchPx();
        if (target.whole)  // the bars
            for (int y = 0; y < target.heightPx; ++y)
                memset(pixels + static_cast<size_t>(y) * pitch, 0, target.widthPx * 4u);
        if (!area.empty())
            scaler_.draw(screen_, area, pixels + static_cast<size_t>(rect.y) * pitch + rect.x, pitch);
        if (all)
            canvas_.put(0, 0, target.widthPx, target.heightPx);
        else
            canvas_.put(rect.x, rect.y, rect.w, rect.h);
        return;
    }

    SDL_Surface* surface = target.surface;
    if (target.whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));  // the bars
    if (!area.empty()) {
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        auto* origin = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(rect.y) * surface->pitch +
                       static_cast<size_t>(rect.x) * surface->format->BytesPerPixel;
        drawInto(origin, surface->pitch, surface->format->format, area, rect);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    }
    if (all)
        SDL_UpdateWindowSurface(window_);
    else
        SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
}

void WindowFrontEnd::drawInto(uint8_t* origin, int pitchBytes, Uint32 format, const Span& area,
                              const SDL_Rect& rect) {
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
        scaler_.draw(screen_, area, reinterpret_cast<uint32_t*>(origin), pitchBytes / 4);
        return;
    }
    staging_.resize(static_cast<size_t>(rect.w) * rect.h);
    scaler_.draw(screen_, area, staging_.data(), rect.w);
    SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_ARGB8888, staging_.data(), rect.w * 4, format, origin,
                      pitchBytes);
}

// A selection's text. On X11 it is read here (x11_selection.h): SDL's
// clipboard takes no text handed over in parts, and an owner that began such
// a handover to SDL then answers no one for a while. The window's own copy is
// SDL's to give.
SelectionRead WindowFrontEnd::readSelection(bool primary, std::string& text) {
    constexpr size_t kMostBytes = present::WaitingKeys::kLimit * 4;  // UTF-8's longest character
    const char* name = primary ? "PRIMARY" : "CLIPBOARD";
    SelectionRead read = SelectionRead::Nothing;
    if (xDisplay_ && (primary || !ownsClipboard())) {
        read = window::readX11Selection(name, kMostBytes, kSelectionQuietMs, text);
    } else if (primary ? SDL_HasPrimarySelectionText() : SDL_HasClipboardText()) {
        char* got = primary ? SDL_GetPrimarySelectionText() : SDL_GetClipboardText();
        if (got) text = got;
        SDL_free(got);
        read = text.size() <= kMostBytes ? SelectionRead::Text : SelectionRead::TooLong;
    }
    return read == SelectionRead::Text && text.empty() ? SelectionRead::Nothing : read;
}

Window WindowFrontEnd::clipboardOwner() const {
    return XGetSelectionOwner(xDisplay_, XInternAtom(xDisplay_, "CLIPBOARD", False));
}

bool WindowFrontEnd::ownsClipboard() const { return copiedBy_ && clipboardOwner() == copiedBy_; }

// A paste types all its text, however long, or past what may wait none of
// it, which the title says; so it does of a paste that brings no text.
void WindowFrontEnd::paste(bool primarySelection) {
    std::string text;
    SelectionRead read = primarySelection ? readSelection(true, text) : SelectionRead::Nothing;
    if (read == SelectionRead::Nothing) read = readSelection(false, text);
    if (read == SelectionRead::Text && waiting_.addText(text.data(), text.size())) return;
    noteInTitle(read == SelectionRead::Nothing ? kNothingToPasteTitle : kPasteTooLongTitle);
}

// The conversation so far onto the clipboard, for the user to take anywhere:
// with the lines typed before it, so after the program took their keys.
void WindowFrontEnd::copyWhenCaughtUp(const Machine& pc, bool ended) {
    if (!copyWanted_ || ((pc.keys.count > 0 || !waiting_.empty()) && !ended)) return;
    copyWanted_ = false;
    const std::string text = pc.transcript.conversation();
    if (text.empty()) {
        noteInTitle(kNothingToCopyTitle);
    } else if (SDL_SetClipboardText(text.c_str()) != 0) {
        noteInTitle(kCopyFailedTitle);
    } else {
        noteInTitle(kCopiedTitle);
        if (xDisplay_) copiedBy_ = clipboardOwner();
    }
}

void WindowFrontEnd::noteInTitle(const char* note) {
    SDL_SetWindowTitle(window_, note);
    if (titleTimer_) SDL_RemoveTimer(titleTimer_);
    titleTimer_ = SDL_AddTimer(kNoteMs, pushOnce, eventParam(titleEvent_));
}

// As switching the machine off: the key wait ends the run (exit 0), and
// nothing more is shown.
void WindowFrontEnd::closeWindow(const Machine&) { closed_ = true; }

void WindowFrontEnd::toggleFullscreen() {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    redraw_ = true;
}

void WindowFrontEnd::handleKey(const SDL_KeyboardEvent& event) {
    const SDL_Keycode sym = event.keysym.sym;
    const Uint16 mod = event.keysym.mod;
    // The fullscreen switch is the window's, not a key: it leaves the last
    // screen standing.
    if (((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT)) || sym == SDLK_F11) {
        if (!event.repeat) toggleFullscreen();
        return;
    }
    // So is the copy of the conversation, as terminals have it: the program
    // never gets its Ctrl-C, and the last screen stays.
    const window::Shortcut shortcut = window::shortcutOf(sym, event.keysym.scancode, mod);
    if (shortcut == window::Shortcut::Copy) {
        copyWanted_ = copyWanted_ || !event.repeat;
        return;
    }
    keyPressed_ = keyPressed_ || !(sym == SDLK_LSHIFT || sym == SDLK_RSHIFT || sym == SDLK_LCTRL ||
                                   sym == SDLK_RCTRL || sym == SDLK_LALT || sym == SDLK_RALT ||
                                   sym == SDLK_LGUI || sym == SDLK_RGUI || sym == SDLK_MODE);
    if (shortcut == window::Shortcut::Paste) {
        paste(false);
        return;
    }
    // The Mac's Option key types characters; there Alt is left to the text.
    const Uint16 keyMod = altTypes_ ? static_cast<Uint16>(mod & ~KMOD_ALT) : mod;
    Key key;
    if (window::keyForPress(sym, keyMod, key)) waiting_.add(key);  // behind those waiting for room
    swallowText_ = window::altSwallowsText(sym, keyMod);
}

void WindowFrontEnd::handle(const Machine& pc, const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: closeWindow(pc); return;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            closeWindow(pc);
            return;
        }
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) forgetSurface();
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            focused_ = false;
            cursorOn_ = true;
        }
        redraw_ = true;  // exposed, resized, shown: draw the whole window again
        return;
    case SDL_KEYDOWN:
        lastActivityMs_ = SDL_GetTicks();
        handleKey(event.key);
        return;
    case SDL_TEXTINPUT:
        if (!swallowText_) waiting_.addText(event.text.text, strlen(event.text.text));
        swallowText_ = false;
        return;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_MIDDLE) paste(true);
        return;
    case SDL_SYSWMEVENT:
        if (event.syswm.msg->subsystem == SDL_SYSWM_X11) {
            const XEvent& x = event.syswm.msg->msg.x11.event;
            // SDL's own helper windows come and go at its start, and a
            // server can hand their ids out again: whether the window is
            // gone is asked of the server (a BadWindow marks it gone).
            if (x.type == ConfigureNotify && x.xconfigure.window == xWindow) {
                xWidthPx_ = x.xconfigure.width;
                xHeightPx_ = x.xconfigure.height;
                redraw_ = true;
            }
            if (x.type == DestroyNotify && x.xdestroywindow.window == xWindow) {
                XWindowAttributes attributes;
                if (!XGetWindowAttributes(x.xany.display, xWindow, &attributes)) {
                    destroyed_ = true;
                    closeWindow(pc);
                }
            }
        }
        return;
    default:
        if (event.type == titleEvent_) {
            titleTimer_ = 0;
            SDL_SetWindowTitle(window_, title_);
        }
        if (event.type == blinkEvent_) {
            const bool lit = cursorOn_;
            cursorOn_ = wantBlink(pc) ? !cursorOn_ : true;
            if (pc.mode != kModeGraphics && cursorOn_ != lit) redraw_ = true;
        }
        return;
    }
}

KeyWait WindowFrontEnd::awaitKey(const Machine& pc) {
    SDL_Event event;
    for (;;) {
        while (!gone() && SDL_PollEvent(&event)) handle(pc, event);
        if (gone()) return KeyWait::Closed;
        waiting_.feed(pc.keys);
        copyWhenCaughtUp(pc, false);
        const bool changed = redraw_ || pc.screenVersion != shownVersion_;
        if (pc.keys.count > 0) {
            // The program is taking typed-ahead keys: show its progress once a frame.
            if (changed && SDL_GetTicks() - lastPresentMs_ >= kFrameMs) present(pc);
            return KeyWait::KeyReady;
        }
        if (changed) present(pc);
        runBlink(wantBlink(pc));
        if (!SDL_WaitEvent(&event)) continue;
        handle(pc, event);
    }
}

// The last screen stays until the window is closed or a key is pressed, as
// the screen of a machine stays after its program ended.
void WindowFrontEnd::finish(const Machine& pc, int code, bool) {
    exitCode_ = code;
    if (gone()) return;
    keyPressed_ = false;
    title_ = kLastScreenTitle;
    if (!titleTimer_) SDL_SetWindowTitle(window_, title_);
    SDL_Event event;
    for (;;) {
        while (!gone() && SDL_PollEvent(&event)) handle(pc, event);
        if (keyPressed_ || gone()) break;
        copyWhenCaughtUp(pc, true);
        if (redraw_ || pc.screenVersion != shownVersion_) present(pc);
        runBlink(wantBlink(pc));
        if (SDL_WaitEvent(&event)) handle(pc, event);
    }
    runBlink(false);
}

// The X server answers a request that named a window already gone with an
// error, which Xlib's default handler turns into exit(1). SDL's wake-up
// messages to the window can meet that at the end of a run, after the exit
// code is decided; and a window destroyed by another client meets it at once.
// Such an error changes nothing we show: it marks our window gone, and the
// key wait then ends the run as a close does. A refused shared-memory segment
// turns the canvas to plain images.
int onXError(Display*, XErrorEvent* error) {
    if (window::X11Canvas::noteError(*error)) return 0;
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && xWindow &&
        error->resourceid == xWindow)
        xWindowGone = true;
    return 0;
}

// The connection to the X server is lost (the server ended or crashed): Xlib
// would print its own line and exit with 1, the code of ended input. Nothing
// can be shown any more, so the run ends here with a code of its own.
int onXConnectionLost(Display*) {
    static const char kMessage[] = "chatterlode: the connection to the display was lost\n";
    ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    (void)written;
    _exit(kDisplayLostExitCode);
}

// libdbus, asked for the session bus when none can be found, starts one
// (dbus-launch), and SDL asks for it for its input methods. The window starts
// no program: without a bus to find, the address names no transport, so that
// the request fails at once and SDL goes on without D-Bus. A desktop's bus,
// named in the environment or at its usual socket, is used as before.
void keepFromStartingABus() {
    if (getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    if (const char* runtime = getenv("XDG_RUNTIME_DIR")) {
        struct stat socket;
        if (stat((std::string(runtime) + "/bus").c_str(), &socket) == 0 && S_ISSOCK(socket.st_mode)) return;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace

std::unique_ptr<FrontEnd> makeWindowFrontEnd() {
    // Without a display to name, SDL would try the console's own drivers;
    // SDL_VIDEODRIVER still chooses when it is set.
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY") && !getenv("SDL_VIDEODRIVER")) return nullptr;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // SDL's own handlers would turn SIGTERM and SIGINT into a close (exit 0)
    // and leave them without effect while it shuts down.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    keepFromStartingABus();
    // Set before SDL starts, so SDL's own handler hands errors on to it.
    if (getenv("DISPLAY")) XSetErrorHandler(onXError);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) return nullptr;
    if (getenv("DISPLAY")) XSetIOErrorHandler(onXConnectionLost);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!realVideoDriver(driver)) {
        SDL_Quit();
        return nullptr;
    }
    // On X11 the front end draws into its own image (x11_canvas.h) and needs
    // no framebuffer of SDL's; should it fall back to SDL's surface (another
    // visual), SDL's own choice stands: its unaccelerated X11 framebuffer is a
    // shared segment every local user could attach to.
    catchEndingSignals();
    auto frontEnd = std::make_unique<WindowFrontEnd>();
    if (!frontEnd->open()) return nullptr;  // its destructor gives SDL and the signals back
    return frontEnd;
}

}  // namespace host
