#include "net/proxychoice.h"

#include <gtest/gtest.h>

using namespace xiuyun;

TEST(ProxyChoiceTest, internetOptionsListsNameTheProxyOfEachScheme) {
    struct Case {
        const char* list;
        const char* scheme;
        std::optional<std::string> entry;
    };
    const Case cases[] = {
        {"proxy:8080", "https", "proxy:8080"},
        {"http=web:80;https=secure:443", "http", "web:80"},
        {"HTTP=web:80 https=secure:443", "https", "secure:443"},
        {"ftp=files:21;socks=tunnel:1080", "https", "socks4://tunnel:1080"},
        {"http=web:80;socks=tunnel:1080", "http", "web:80"},
        {"ftp=files:21", "http", std::nullopt},
        {"", "http", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(proxyOfList(c.list, c.scheme), c.entry) << c.list << " " << c.scheme;
}

TEST(ProxyChoiceTest, bypassListsMatchNamesWildcardsAndLocal) {
    struct Case {
        const char* list;
        const char* host;
        bool bypassed;
    };
    const Case cases[] = {
        {"<local>", "intranet", true},
        {"<local>", "www.gallery.test", false},
        {"*.gallery.test;10.*", "WWW.Gallery.Test", true},
        {"*.gallery.test;10.*", "10.1.2.3", true},
        {"*.gallery.test, 10.*", "gallery.test", false},
        {"127.0.0.1 localhost", "localhost", true},
        {"", "localhost", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bypassesProxy(c.list, c.host), c.bypassed) << c.list << " " << c.host;
}

TEST(ProxyChoiceTest, addressesAreSplitAtTheirAuthority) {
    struct Case {
        const char* address;
        const char* scheme;
        const char* host;
        const char* hostAndPort;
    };
    const Case cases[] = {
        {"HTTPS://www.gallery.test/a/b.html", "https", "www.gallery.test", "www.gallery.test"},
        {"http://user:pass@www.gallery.test:8080?q=1", "http", "www.gallery.test", "www.gallery.test:8080"},
        {"http://[::1]/", "http", "[::1]", "[::1]"},
        {"http://[::1]:81#top", "http", "[::1]", "[::1]:81"},
        {"www.gallery.test/a", "", "", ""},
    };
    for (const Case& c : cases) {
        const AddressParts parts = addressParts(c.address);
        EXPECT_EQ(parts.scheme, c.scheme) << c.address;
        EXPECT_EQ(parts.host, c.host) << c.address;
        EXPECT_EQ(parts.hostAndPort, c.hostAndPort) << c.address;
    }
}
