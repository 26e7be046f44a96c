// A window brought forward for a launcher's request: with its startup id on X11 (seen by a
// client of the test's own on the same X server), with its token on Wayland, and never with a
// token left in the environment for the window's children.
#include <cstdlib>
#include <cstring>
#include <string>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#endif

#include "platform/qt/windowactivation.h"
#include "tests/support/testenv.h"

namespace {

TEST(WindowActivation, NoTokenIsLeftForTheWindowsChildren) {
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case {
        const char* name;
        const char* own;  // the window's own launcher's, in its environment
        // The first member is the token and the second the startup id; the X11 test below fills
        // only the second.
        ShellActivation activation;
    };
    const Case cases[] = {
        {"a request with a token", nullptr, {"request-token", ""}},
        {"a request with a token, over the window's own", "own-token", {"request-token", ""}},
        {"a request without one", "own-token", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the variable anew for each case, since the activation before it is expected to have
        // removed it.
        ScopedEnv own("XDG_ACTIVATION_TOKEN", c.own ? std::optional<std::string>(c.own) : std::nullopt);
        AfxActivateWindow(&window, c.activation);
        EXPECT_EQ(std::getenv("XDG_ACTIVATION_TOKEN"), nullptr);
        // The wait comes first, so under xcb without a window manager it runs to its timeout
        // before the platform name lets the check pass.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window) || QGuiApplication::platformName() == "xcb")
            << "activated (a bare X server has no window manager to do it)";
    }
}

#if __has_include(<xcb/xcb.h>)
// The X server's view: what the window manager would read and receive.
class X11Observer {
public:
    // Opens a connection separate from Qt's. Event selection is kept per client, so listening on
    // the root window here leaves Qt's own selection alone.
    X11Observer() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // A client message sent to the root reaches only clients that selected an event in the
        // mask it is sent with. Startup messages go out with the property-change mask, activation
        // requests with the substructure masks, so both are needed.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        // xcb buffers requests; without the flush the selection could still be waiting here when
        // the window sends its messages.
        xcb_flush(m_connection);
    }
    ~X11Observer() { xcb_disconnect(m_connection); }

    xcb_atom_t Atom(const char* name) {
        // The 0 asks the server to create the atom if it does not exist yet. Replies are allocated
        // by xcb and freed by the caller; a null reply gives XCB_ATOM_NONE.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    std::string Property(xcb_window_t window, const char* name) {
        // Reads without deleting the property and accepts any type. The length 1024 counts 32-bit
        // units, so up to 4096 bytes come back; a property that is not set gives an empty string.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr);
        std::string value;
        if (reply)
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return value;
    }

    struct Seen {
        std::string startupMessage;  // the pieces of _NET_STARTUP_INFO, up to the NUL
        xcb_window_t activeWindow = 0;
        std::uint32_t activeTime = 0;
    };
    // What arrives at the root window until the startup message is whole, or for two seconds.
    Seen Watch() {
        Seen seen;
        const xcb_atom_t begin = Atom("_NET_STARTUP_INFO_BEGIN"), more = Atom("_NET_STARTUP_INFO"),
                         active = Atom("_NET_ACTIVE_WINDOW");
        bool whole = false;
        for (int waited = 0; waited < 400 && !whole; ++waited) {
            // The window under test lives in this same thread, so Qt's events must be run between
            // polls for its requests to go out.
            QCoreApplication::processEvents();
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                // The top bit of the type marks an event sent by another client, as these messages
                // are, so it is masked off before comparing.
                if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                    const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                    if (message->type == begin || message->type == more) {
                        if (message->type == begin)
                            seen.startupMessage.clear();
                        const char* bytes = reinterpret_cast<const char*>(message->data.data8);
                        // The text comes in pieces of 20 bytes, and a piece with a NUL in it is
                        // the last. "remove: ID=kde-startup-17" has 25 characters: 20 in the first
                        // piece, then 5, which ends it. A text of exactly 20 would need a second
                        // piece holding only the NUL.
                        const std::size_t n = strnlen(bytes, 20);
                        seen.startupMessage.append(bytes, n);
                        whole = n < 20;
                    } else if (message->type == active) {
                        seen.activeWindow = message->window;
                        // In this request item 0 tells the kind of sender and item 1 carries the
                        // timestamp.
                        seen.activeTime = message->data.data32[1];
                    }
                }
                // Each polled event is owned by the caller. The inner loop goes on after the text
                // is whole, so an activation request already queued behind it is still recorded.
                std::free(event);
            }
            QTest::qWait(5);
        }
        return seen;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};

TEST(WindowActivation, OnX11TheStartupIdNamesTheLaunchAndItsTime) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "not on X11";
    struct Case {
        const char* name;
        std::string id;
        std::string message;
        std::uint32_t time;  // given with the activation; 0: Qt's own activation
    };
    const Case cases[] = {
        {"an id with the time of the click", "launcher-4-host-yorvel32-0_TIME4242",
         "remove: ID=launcher-4-host-yorvel32-0_TIME4242", 4242},
        {"an id without a time", "kde-startup-17", "remove: ID=kde-startup-17", 0},
        {"an id that must be quoted", R"(odd"id\_TIME9)", R"(remove: ID="odd\"id\\_TIME9")", 9},
    };
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto id = static_cast<xcb_window_t>(window.winId());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must exist before the activation, as the server does not deliver earlier events to a
        // later listener. A new one for each case also keeps messages of the previous case out.
        X11Observer server;
        AfxActivateWindow(&window, {"", c.id});
        const X11Observer::Seen seen = server.Watch();
        EXPECT_EQ(seen.startupMessage, c.message) << "the launch's feedback ends";
        EXPECT_EQ(server.Property(id, "_NET_STARTUP_ID"), c.id);
        // For the id without a time only the startup message and the property are checked, since
        // Qt then activates the window in its own way.
        if (c.time != 0) {
            EXPECT_EQ(seen.activeWindow, id);
            EXPECT_EQ(seen.activeTime, c.time) << "the window manager weighs the click's time";
        }
    }
}
#endif

}  // namespace
