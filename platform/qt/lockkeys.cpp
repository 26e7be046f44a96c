/*
 * Reports which lock keys are on, preferring a state set by a test over the display server's.
 * Without one, an XCB build finds Qt's X11 display, resolves the XKB calls on first use and tests
 * one bit per key in the indicator mask. Any step that fails gives nullopt, as does a build
 * without XCB.
 */
#include "platform/qt/lockkeys.h"

#include <dlfcn.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace {
std::optional<LockKeyState> g_testState;

#if QT_CONFIG(xcb)

// libX11 is loaded at run time, so nothing links X11 and other display servers cost nothing.
struct XkbCalls {
    using GetIndicatorState = int (*)(Display*, unsigned, unsigned*);
    using InternAtom = unsigned long (*)(Display*, const char*, int);
    using GetNamedIndicator = int (*)(Display*, unsigned long, int*, int*, void*, int*);

    GetIndicatorState getState = nullptr;
    // Indicator indices of the three lock keys in the current keymap.
    int nCaps = 0, nNum = 1, nScroll = 2;
};

constexpr unsigned kUseCoreKbd = 0x0100;

Display* X11Display() {
    if (!qGuiApp)
        return nullptr;
    // Null when Qt runs on another platform plugin, such as Wayland, even in a build with XCB.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

const XkbCalls* LoadXkb(Display* display) {
    // Initialised once, so a failed load is remembered as null and the indices stay those found
    // with the first display. The library is left open because getState points into it.
    static const XkbCalls* calls = [display]() -> const XkbCalls* {
        void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (!lib)
            return nullptr;
        static XkbCalls loaded;
        loaded.getState = reinterpret_cast<XkbCalls::GetIndicatorState>(dlsym(lib, "XkbGetIndicatorState"));
        auto intern = reinterpret_cast<XkbCalls::InternAtom>(dlsym(lib, "XInternAtom"));
        auto named = reinterpret_cast<XkbCalls::GetNamedIndicator>(dlsym(lib, "XkbGetNamedIndicator"));
        if (!loaded.getState)
            return nullptr;
        // The keymap names its indicators; the usual order is the fallback.
        if (intern && named) {
            const auto index = [&](const char* name, int& nIndex) {
                int ndx = -1, on = 0, real = 0;
                // The 1 asks for an existing atom only: an unknown name gives 0 and the preset
                // index stays. The range check keeps the later shift within 32 bits.
                if (const unsigned long atom = intern(display, name, 1);
                    atom && named(display, atom, &ndx, &on, nullptr, &real) && ndx >= 0 && ndx < 32)
                    nIndex = ndx;
            };
            index("Caps Lock", loaded.nCaps);
            index("Num Lock", loaded.nNum);
            index("Scroll Lock", loaded.nScroll);
        }
        return &loaded;
    }();
    return calls;
}

std::optional<LockKeyState> QueryX11() {
    Display* display = X11Display();
    if (!display)
        return std::nullopt;
    const XkbCalls* xkb = LoadXkb(display);
    unsigned state = 0;
    if (!xkb || xkb->getState(display, kUseCoreKbd, &state) != 0)
        return std::nullopt;
    // With the preset indices, state 2 (binary 010) gives Caps off, Num on, Scroll off.
    const auto on = [state](int nIndex) { return (state >> nIndex & 1u) != 0; };
    return LockKeyState{on(xkb->nCaps), on(xkb->nNum), on(xkb->nScroll)};
}
#else
std::optional<LockKeyState> QueryX11() { return std::nullopt; }
#endif
}  // namespace

std::optional<LockKeyState> AfxGetLockKeyState() {
    if (g_testState)
        return g_testState;
    return QueryX11();
}

void AfxSetLockKeyStateForTesting(std::optional<LockKeyState> state) {
    g_testState = state;
}
