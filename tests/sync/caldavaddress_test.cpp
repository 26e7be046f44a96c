/*
 * Checks which server addresses the CalDAV client accepts, by running a table of URLs through
 * RefusedAddress. That function returns the reason for a refusal, so an empty string means the
 * address is taken.
 */
#include <gtest/gtest.h>

#include "sync/caldavclient.h"

namespace {

// https:// everywhere; plain http only to this machine; nothing else, and no password in the
// address.
TEST(CalDavAddress, HttpsUnlessThisMachine) {
    struct Case {
        const char* url;
        bool taken;
    };
    // The near misses matter most: a host that merely begins with localhost and a private network
    // address are both refused over http, while all of 127.x.x.x and any letter case of localhost
    // pass.
    const Case cases[] = {
        {"https://dav.example.org/", true},         {"https://dav.example.org:8443/cal/", true},
        {"http://127.0.0.1:5232/", true},           {"http://127.9.9.9/", true},
        {"http://[::1]:5232/ann/", true},           {"http://LocalHost:5232/", true},
        {"http://dav.example.org/", false},         {"http://localhost.example.org/", false},
        {"http://192.168.1.2:5232/", false},        {"ftp://dav.example.org/", false},
        {"dav.example.org", false},                 {"https://ann:pw@dav.example.org/", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string refused = calsync::CalDavClient::RefusedAddress(c.url);
        EXPECT_EQ(refused.empty(), c.taken) << refused;
    }
    // The message names scheme and host without the trailing slash.
    EXPECT_EQ(calsync::CalDavClient::RefusedAddress("http://dav.example.org/"),
              "The server at http://dav.example.org is not reached over https://; only a server on this machine "
              "may go without it.");
}

}  // namespace
