#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "link/http.h"

namespace tovarek {
namespace {

std::optional<std::string> header(const HttpResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) return value;
    }
    return std::nullopt;
}

TEST(HttpAnswer, PageFilesMethodsAndPaths) {
    struct Case {
        std::string_view method;
        std::string_view target;
        unsigned status;
        std::string_view content_type;
        bool body;
    };
    const Case cases[] = {
        {"GET", "/", 200, "text/html; charset=utf-8", true},
        {"GET", "/?source=homescreen", 200, "text/html; charset=utf-8", true},
        {"HEAD", "/", 200, "text/html; charset=utf-8", false},
        {"GET", "/touchpad.js", 200, "text/javascript; charset=utf-8", true},
        {"GET", "/pairing.js", 200, "text/javascript; charset=utf-8", true},
        {"GET", "/sha256.js", 200, "text/javascript; charset=utf-8", true},
        {"GET", "/nacl-fast.js", 200, "text/javascript; charset=utf-8", true},
        {"GET", "/touchpad.css", 200, "text/css; charset=utf-8", true},
        {"GET", "/manifest.webmanifest", 200, "application/manifest+json", true},
        {"HEAD", "/icon.png", 200, "image/png", false},
        {"GET", "/icon.png", 200, "image/png", true},
        {"GET", "/index.html", 404, "text/plain; charset=utf-8", true},
        {"GET", "/../etc/passwd", 404, "text/plain; charset=utf-8", true},
        {"GET", "//", 404, "text/plain; charset=utf-8", true},
        {"GET", "http://192.168.1.5:38475/", 404, "text/plain; charset=utf-8", true},
        {"HEAD", "/missing", 404, "text/plain; charset=utf-8", false},
        {"get", "/", 405, "text/plain; charset=utf-8", true},
        {"POST", "/", 405, "text/plain; charset=utf-8", true},
        {"OPTIONS", "/", 405, "text/plain; charset=utf-8", true},
        {"PUT", "/missing", 405, "text/plain; charset=utf-8", true},
    };
    for (const auto& c : cases) {
        const auto response = answer_request(c.method, c.target, "192.168.1.5:38475");
        const std::string what = std::string(c.method) + " " + std::string(c.target);
        EXPECT_EQ(response.status, c.status) << what;
        EXPECT_EQ(response.content_type, c.content_type) << what;
        EXPECT_EQ(response.send_body, c.body) << what;
        EXPECT_FALSE(response.body.empty()) << what;
        EXPECT_EQ(header(response, "Cache-Control"), "no-store") << what;
        EXPECT_EQ(header(response, "X-Content-Type-Options"), "nosniff") << what;
        EXPECT_TRUE(header(response, "Content-Security-Policy")) << what;
        EXPECT_EQ(header(response, "Allow"), c.status == 405 ? std::optional<std::string>("GET, HEAD") : std::nullopt)
            << what;
    }
}

TEST(HttpAnswer, ThePagePolicyAllowsOnlyItsOwnFilesAndASocketToItsHost) {
    const auto policy = header(answer_request("GET", "/", "192.168.1.5:38475"), "Content-Security-Policy");
    EXPECT_EQ(policy,
              "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; manifest-src 'self'; "
              "connect-src 'self' ws://192.168.1.5:38475; base-uri 'none'; form-action 'none'; "
              "frame-ancestors 'none'");
    const auto without_host = header(answer_request("GET", "/", std::nullopt), "Content-Security-Policy");
    EXPECT_NE(without_host->find("connect-src 'self';"), std::string::npos);
    // Nothing inline may run: the page's script and style are files of their own.
    EXPECT_EQ(policy->find("unsafe"), std::string::npos);
}

TEST(HttpAnswer, TheEmbeddedPageIsTheOneInTheSources) {
    const auto page = answer_request("GET", "/", std::nullopt).body;
    EXPECT_TRUE(page.starts_with("<!doctype html>"));
    EXPECT_NE(page.find(R"(<script src="/touchpad.js" defer></script>)"), std::string_view::npos);
    EXPECT_TRUE(answer_request("GET", "/icon.png", std::nullopt).body.starts_with("\x89PNG"));
}

}  // namespace
}  // namespace tovarek
