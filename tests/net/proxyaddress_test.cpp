#include "net/proxyaddress.h"

#include <gtest/gtest.h>

using namespace xiuyun;

TEST(ProxyAddressTest, addressesAsCurlTakesThemAndNothingElse) {
    struct Case {
        const char* text;
        const char* url; // nullptr: no address
    };
    const Case cases[] = {
        {"proxy.example:3128", "http://proxy.example:3128"},
        {"HTTP://proxy.example:3128/", "http://proxy.example:3128"},
        {"proxy.example", "http://proxy.example:1080"},
        {"https://proxy.example", "https://proxy.example:443"},
        {"socks5h://user:p%40ss@10.0.0.1:1080", "socks5h://user:p%40ss@10.0.0.1:1080"},
        {"socks5://[::1]:9050", "socks5://[::1]:9050"},
        {"ftp://proxy.example:21", nullptr},
        {"http://:3128", nullptr},
        {"proxy.example:0", nullptr},
        {"proxy.example:65536", nullptr},
        {"proxy.example:port", nullptr},
        {"proxy.example:", nullptr},
        {"proxy example:80", nullptr},
        {"@proxy.example:80", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::optional<ProxyAddress> address = parseProxyAddress(c.text);
        EXPECT_EQ(address ? address->url() : "none", c.url ? c.url : "none") << c.text;
    }
}

TEST(ProxyAddressTest, credentialsNeverShow) {
    EXPECT_EQ(maskedCredentials("http://user:secret@proxy:bad"), "http://***@proxy:bad");
    EXPECT_EQ(maskedCredentials("user:secret@proxy a://b@c/d@e http://plain/x@y"),
              "***@proxy a://***@c/d@e http://plain/x@y");
}
