#include "platform/qt/windowactivation.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

#include <dlfcn.h>

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#if QT_CONFIG(xcb) && __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define YORVEL_ACTIVATE_ON_X11 1
#endif

namespace {

#ifdef YORVEL_ACTIVATE_ON_X11

// libxcb is Qt's own on X11 and already loaded there; taken at run time, as nothing links it.
struct XcbCalls {
    decltype(&xcb_intern_atom) internAtom = nullptr;
    decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype(&xcb_change_property) changeProperty = nullptr;
    decltype(&xcb_send_event) sendEvent = nullptr;
    decltype(&xcb_flush) flush = nullptr;
    decltype(&xcb_get_setup) getSetup = nullptr;
    decltype(&xcb_setup_roots_iterator) rootsIterator = nullptr;
};

const XcbCalls* LoadXcb() {
    static const XcbCalls* calls = []() -> const XcbCalls* {
        void* lib = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        if (!lib)
            return nullptr;
        static XcbCalls loaded;
        const auto take = [lib](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(lib, name));
            return call != nullptr;
        };
        if (!take(loaded.internAtom, "xcb_intern_atom") || !take(loaded.internAtomReply, "xcb_intern_atom_reply") ||
            !take(loaded.changeProperty, "xcb_change_property") || !take(loaded.sendEvent, "xcb_send_event") ||
            !take(loaded.flush, "xcb_flush") || !take(loaded.getSetup, "xcb_get_setup") ||
            !take(loaded.rootsIterator, "xcb_setup_roots_iterator"))
            return nullptr;
        return &loaded;
    }();
    return calls;
}

xcb_atom_t Atom(const XcbCalls& xcb, xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb.internAtomReply(connection, xcb.internAtom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The X server's time of the user's action that started the launch, when the id tells it.
std::uint32_t TimeInStartupId(std::string_view id) {
    const std::size_t at = id.rfind("_TIME");
    if (at == std::string_view::npos)
        return 0;
    const std::string_view digits = id.substr(at + 5);
    std::uint32_t time = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
    return error == std::errc() && end == digits.data() + digits.size() ? time : 0;
}

// The startup notification's "remove" message: its value quoted where it must be.
std::string RemoveMessage(std::string_view id) {
    std::string message = "remove: ID=";
    if (id.find_first_of("\"\\ ") == std::string_view::npos)
        return message.append(id);
    message.push_back('"');
    for (const char c : id) {
        if (c == '"' || c == '\\')
            message.push_back('\\');
        message.push_back(c);
    }
    message.push_back('"');
    return message;
}

void SendToRoot(const XcbCalls& xcb, xcb_connection_t* connection, xcb_window_t root, std::uint32_t mask,
                const xcb_client_message_event_t& event) {
    xcb.sendEvent(connection, 0, root, mask, reinterpret_cast<const char*>(&event));
}

// False when this is no X11 display, so the plain activation is left to do.
bool ActivateOnX11(QWidget* window, const std::string& startupId) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    const XcbCalls* xcb = x11 ? LoadXcb() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!xcb || !connection)
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = xcb->rootsIterator(xcb->getSetup(connection)).data->root;

    // The id on the window is how the window manager knows the launch it answers.
    xcb->changeProperty(connection, XCB_PROP_MODE_REPLACE, id, Atom(*xcb, connection, "_NET_STARTUP_ID"),
                        Atom(*xcb, connection, "UTF8_STRING"), 8, static_cast<std::uint32_t>(startupId.size()),
                        startupId.data());
    if (const std::uint32_t time = TimeInStartupId(startupId)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = Atom(*xcb, connection, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 1;  // asked by an application
        event.data.data32[1] = time;
        SendToRoot(*xcb, connection, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   event);
    } else {
        window->activateWindow();
    }

    // The launcher's busy feedback ends: the message in pieces of 20 bytes, its NUL included.
    const std::string message = RemoveMessage(startupId);
    xcb_client_message_event_t piece{};
    piece.response_type = XCB_CLIENT_MESSAGE;
    piece.format = 8;
    piece.window = root;
    const xcb_atom_t begin = Atom(*xcb, connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(*xcb, connection, "_NET_STARTUP_INFO");
    for (std::size_t sent = 0; sent <= message.size(); sent += 20) {
        piece.type = sent == 0 ? begin : more;
        std::memset(piece.data.data8, 0, sizeof piece.data.data8);
        std::memcpy(piece.data.data8, message.data() + sent, std::min<std::size_t>(20, message.size() + 1 - sent));
        SendToRoot(*xcb, connection, root, XCB_EVENT_MASK_PROPERTY_CHANGE, piece);
    }
    xcb->flush(connection);
    return true;
}

#else
bool ActivateOnX11(QWidget*, const std::string&) { return false; }
#endif

constexpr const char* kTokenVariable = "XDG_ACTIVATION_TOKEN";

}  // namespace

void AfxActivateWindow(QWidget* window, const ShellActivation& activation) {
    if (!window)
        return;
    if (!activation.startupId.empty() && ActivateOnX11(window, activation.startupId))
        return;
    if (!activation.xdgActivationToken.empty())
        qputenv(kTokenVariable, QByteArray::fromStdString(activation.xdgActivationToken));
    window->activateWindow();
    // Used, or of no use to this display; either way it is no child's. The window's own
    // launcher's token goes with it: Qt has taken it at the window's first activation.
    qunsetenv(kTokenVariable);
}
