#include "support/url.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/url_detail.h"

namespace orvel::support {
namespace {

using namespace std::string_view_literals;

constexpr const char* kDashboard = "https://app.orvel.fr/dashboard/";

// Parses `input` against `base` (none when null). The base is gone when the result comes back, so
// every case also shows that a resolved URL keeps nothing of its base.
Result<Url> parse_against(std::string_view input, const char* base) {
  if (base == nullptr) return Url::parse(input);
  const Result<Url> parsed_base = Url::parse(base);
  if (!parsed_base) return make_error("base did not parse: " + parsed_base.error().message);
  return Url::parse(input, &parsed_base.value());
}

struct HrefCase {
  std::string_view input;
  const char* base;
  std::string_view href;
};

// Each input parses to `href`, and `href` is a fixed point of the parser.
void expect_hrefs(std::span<const HrefCase> cases) {
  for (const HrefCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "input \"" << c.input << "\" base " << (c.base != nullptr ? c.base : "(none)"));
    const Result<Url> url = parse_against(c.input, c.base);
    if (!url) {
      ADD_FAILURE() << "failed: " << url.error().message;
      continue;
    }
    EXPECT_EQ(url->href(), c.href);
    const Result<Url> again = Url::parse(url->href());
    if (!again) {
      ADD_FAILURE() << "serialisation does not parse again: " << again.error().message;
      continue;
    }
    EXPECT_EQ(again->href(), c.href) << "serialisation is not stable";
  }
}

struct ComponentCase {
  std::string_view input;
  const char* base;
  std::string_view scheme;
  std::string_view username;
  std::string_view password;
  std::optional<std::string_view> host;
  std::optional<std::uint16_t> port;
  std::string_view path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
  bool opaque_path;
};

TEST(UrlParse, ComponentsOfTheProductUrlsAndOtherShapes) {
  const ComponentCase cases[] = {
      {kDashboard, nullptr, "https", "", "", "app.orvel.fr", {}, "/dashboard/", {}, {}, false},
      {"http://localhost:5173/", nullptr, "http", "", "", "localhost", 5173, "/", {}, {}, false},
      {"ipc://localhost/plugin%3Aapp%7Cversion",
       nullptr,
       "ipc",
       "",
       "",
       "localhost",
       {},
       "/plugin%3Aapp%7Cversion",
       {},
       {},
       false},
      {"wevra://localhost/", nullptr, "wevra", "", "", "localhost", {}, "/", {}, {}, false},
      {"index.html",
       kDashboard,
       "https",
       "",
       "",
       "app.orvel.fr",
       {},
       "/dashboard/index.html",
       {},
       {},
       false},
      {"other.html",
       kDashboard,
       "https",
       "",
       "",
       "app.orvel.fr",
       {},
       "/dashboard/other.html",
       {},
       {},
       false},
      {"mailto:a@b", nullptr, "mailto", "", "", {}, {}, "a@b", {}, {}, true},
      {"tel:+33 1", nullptr, "tel", "", "", {}, {}, "+33 1", {}, {}, true},
      {"javascript:alert(1)", nullptr, "javascript", "", "", {}, {}, "alert(1)", {}, {}, true},
      {"data:text/plain,x", nullptr, "data", "", "", {}, {}, "text/plain,x", {}, {}, true},
      {"https://u:p%40@h:8443/a?q=1#f", nullptr, "https", "u", "p%40", "h", 8443, "/a", "q=1", "f",
       false},
      {"http://h/?#", nullptr, "http", "", "", "h", {}, "/", "", "", false},
      {"file:///C:/Data/a.txt", nullptr, "file", "", "", "", {}, "/C:/Data/a.txt", {}, {}, false},
      {"sc:/a/b", nullptr, "sc", "", "", {}, {}, "/a/b", {}, {}, false},
      {"sc://", nullptr, "sc", "", "", "", {}, "", {}, {}, false},
      {"sc:", nullptr, "sc", "", "", {}, {}, "", {}, {}, true},
  };
  for (const ComponentCase& c : cases) {
    SCOPED_TRACE(c.input);
    const Result<Url> url = parse_against(c.input, c.base);
    if (!url) {
      ADD_FAILURE() << url.error().message;
      continue;
    }
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->username(), c.username);
    EXPECT_EQ(url->password(), c.password);
    EXPECT_EQ(url->has_host(), c.host.has_value());
    EXPECT_EQ(url->host(), c.host.value_or(""));
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->query(), c.query);
    EXPECT_EQ(url->fragment(), c.fragment);
    EXPECT_EQ(url->has_opaque_path(), c.opaque_path);
    EXPECT_EQ(url->is_special(), is_special_scheme(c.scheme));
  }
}

TEST(UrlParse, AbsoluteUrls) {
  const HrefCase cases[] = {
      {kDashboard, nullptr, kDashboard},
      {"HTTPS://App.Orvel.FR/Dashboard/", nullptr, "https://app.orvel.fr/Dashboard/"},
      {"http://example.com", nullptr, "http://example.com/"},
      {"https://user:pass@example.com:8080/p?q#f", nullptr,
       "https://user:pass@example.com:8080/p?q#f"},
      {"http://:@h/", nullptr, "http://h/"},
      {"http://u:@h/", nullptr, "http://u@h/"},
      {"http://:p@h/", nullptr, "http://:p@h/"},
      {"http://a@b@c/", nullptr, "http://a%40b@c/"},
      {"http://u:p:q@h/", nullptr, "http://u:p%3Aq@h/"},
      {"http:\\\\h\\a\\b", nullptr, "http://h/a/b"},
      {"https:/h/p", nullptr, "https://h/p"},
      {"https:h", nullptr, "https://h/"},
      {"http:///h", nullptr, "http://h/"},
      {"http://h?q", nullptr, "http://h/?q"},
      {"http://h#f", nullptr, "http://h/#f"},
      {"ws://h/chat", nullptr, "ws://h/chat"},
  };
  expect_hrefs(cases);
}

TEST(UrlParse, RelativeReferences) {
  const HrefCase cases[] = {
      {"index.html", kDashboard, "https://app.orvel.fr/dashboard/index.html"},
      {"other.html", kDashboard, "https://app.orvel.fr/dashboard/other.html"},
      {"./a/../b", kDashboard, "https://app.orvel.fr/dashboard/b"},
      {"../", kDashboard, "https://app.orvel.fr/"},
      {"/x", kDashboard, "https://app.orvel.fr/x"},
      {"\\x", kDashboard, "https://app.orvel.fr/x"},
      {"//cdn.example/x", kDashboard, "https://cdn.example/x"},
      {"?q", kDashboard, "https://app.orvel.fr/dashboard/?q"},
      {"#f", kDashboard, "https://app.orvel.fr/dashboard/#f"},
      {"", "https://h/a?q#f", "https://h/a?q"},
      {"#g", "https://h/a?q#f", "https://h/a?q#g"},
      {"b", "https://h/a?q#f", "https://h/b"},
      {"https:x", kDashboard, "https://app.orvel.fr/dashboard/x"},  // same scheme: relative
      {"http:x", kDashboard, "http://x/"},  // another special scheme: absolute
      {"wss://h", kDashboard, "wss://h/"},
      {"c", "http://u:p@h:81/a/b?q", "http://u:p@h:81/a/c"},
      {"//other/c", "http://u:p@h:81/a/b?q", "http://other/c"},
      {"../c", "sc://h/a/b", "sc://h/c"},
      {"x", "sc://h", "sc://h/x"},
      {"c", "sc:/a/b", "sc:/a/c"},
      {"//h2/x", "sc://h/a", "sc://h2/x"},
      {"#f", "sc:opaque?q", "sc:opaque?q#f"},
      {"mailto:x@y", kDashboard, "mailto:x@y"},
  };
  expect_hrefs(cases);
}

TEST(UrlParse, DomainHosts) {
  const HrefCase cases[] = {
      {"http://EXAMPLE.com/", nullptr, "http://example.com/"},
      {"http://ex%41mple.com/", nullptr, "http://example.com/"},
      {"http://a..b/", nullptr, "http://a..b/"},
      {"http://example.com./", nullptr, "http://example.com./"},
      {"http://256.com/", nullptr, "http://256.com/"},
      {"http://1.2.3.4.com/", nullptr, "http://1.2.3.4.com/"},
      {"http://münchen.de/", nullptr, "http://xn--mnchen-3ya.de/"},
      {"http://MÜNCHEN.DE/", nullptr, "http://xn--mnchen-3ya.de/"},
      {"http://m%C3%BCnchen.de/", nullptr, "http://xn--mnchen-3ya.de/"},
      {"http://XN--MNCHEN-3YA.de/", nullptr, "http://xn--mnchen-3ya.de/"},
      {"http://faß.de/", nullptr, "http://xn--fa-hia.de/"},
      {"http://ПРИМЕР.рф/", nullptr, "http://xn--e1afmkfd.xn--p1ai/"},
      {"http://ΠΑΡΆΔΕΙΓΜΑ.gr/", nullptr, "http://xn--hxajbheg2az3al.gr/"},
      {"http://例え.テスト/", nullptr, "http://xn--r8jz45g.xn--zckzah/"},
      {"http://日本語。jp/", nullptr, "http://xn--wgv71a119e.jp/"},
      {"http://ＥＸＡＭＰＬＥ．com/", nullptr, "http://example.com/"},
      {"http://ex\u00ADam\u200Bple.com/", nullptr, "http://example.com/"},  // ignored code points
  };
  expect_hrefs(cases);
}

TEST(UrlParse, Ipv4Hosts) {
  const HrefCase cases[] = {
      {"http://127.0.0.1/", nullptr, "http://127.0.0.1/"},
      {"http://0x7f.1/", nullptr, "http://127.0.0.1/"},
      {"http://0177.0.0.1/", nullptr, "http://127.0.0.1/"},
      {"http://2130706433/", nullptr, "http://127.0.0.1/"},
      {"http://0x7F000001/", nullptr, "http://127.0.0.1/"},
      {"http://127.1/", nullptr, "http://127.0.0.1/"},
      {"http://127.0.1/", nullptr, "http://127.0.0.1/"},
      {"http://192.168.257/", nullptr, "http://192.168.1.1/"},
      {"http://0300.0250.0x1.1/", nullptr, "http://192.168.1.1/"},
      {"http://1.2.3.4./", nullptr, "http://1.2.3.4/"},
      {"http://4294967295/", nullptr, "http://255.255.255.255/"},
      {"http://0x/", nullptr, "http://0.0.0.0/"},
      {"http://0x.0x.0/", nullptr, "http://0.0.0.0/"},
      {"http://%31%32%37.0.0.1/", nullptr, "http://127.0.0.1/"},
      {"http://０Ｘｃ０．０２５０．０１/", nullptr, "http://192.168.0.1/"},
      {"sc://0x7f.1/", nullptr, "sc://0x7f.1/"},  // an opaque host is never an address
      {"file://127.1/x", nullptr, "file://127.0.0.1/x"},
  };
  expect_hrefs(cases);
}

TEST(UrlParse, Ipv6Hosts) {
  const HrefCase cases[] = {
      {"http://[::1]/", nullptr, "http://[::1]/"},
      {"http://[0:0:0:0:0:0:0:1]/", nullptr, "http://[::1]/"},
      {"http://[0000:0000::0001]/", nullptr, "http://[::1]/"},
      {"http://[::]/", nullptr, "http://[::]/"},
      {"http://[1::]/", nullptr, "http://[1::]/"},
      {"http://[2001:DB8::A]/", nullptr, "http://[2001:db8::a]/"},
      {"http://[2001:db8:0:0:1:0:0:1]/", nullptr, "http://[2001:db8::1:0:0:1]/"},  // first run
      {"http://[1:0:0:2:0:0:0:3]/", nullptr, "http://[1:0:0:2::3]/"},              // longest run
      {"http://[1:0:1:0:1:0:1:0]/", nullptr, "http://[1:0:1:0:1:0:1:0]/"},         // no run of two
      {"http://[1:2:3:4:5:6:7::]/", nullptr, "http://[1:2:3:4:5:6:7:0]/"},
      {"http://[::ffff:192.168.0.1]/", nullptr, "http://[::ffff:c0a8:1]/"},
      {"http://[1:2:3:4:5:6:1.2.3.4]/", nullptr, "http://[1:2:3:4:5:6:102:304]/"},
      {"http://[::1]:8080/", nullptr, "http://[::1]:8080/"},
      {"sc://[::1]/", nullptr, "sc://[::1]/"},
  };
  expect_hrefs(cases);
}

TEST(UrlParse, OpaqueHosts) {
  const HrefCase cases[] = {
      {"sc://H%4fSt/", nullptr, "sc://H%4fSt/"},  // neither decoded nor lower-cased
      {"sc://ñ/", nullptr, "sc://%C3%B1/"},
      {"sc://a!$&'()*+,;=%/", nullptr, "sc://a!$&'()*+,;=%/"},
      {"sc://\x01\x7f/", nullptr, "sc://%01%7F/"},
      {"Sc://H/a", nullptr, "sc://H/a"},
  };
  expect_hrefs(cases);
}

TEST(UrlParse, Ports) {
  const HrefCase cases[] = {
      {"http://h:80/", nullptr, "http://h/"},
      {"https://h:443/", nullptr, "https://h/"},
      {"ws://h:80/", nullptr, "ws://h/"},
      {"wss://h:443/", nullptr, "wss://h/"},
      {"ftp://h:21/", nullptr, "ftp://h/"},
      {"https://h:80/", nullptr, "https://h:80/"},
      {"http://h:0080/", nullptr, "http://h/"},
      {"http://h:00000000000000000000443/", nullptr, "http://h:443/"},
      {"http://h:8080", nullptr, "http://h:8080/"},
      {"http://h:0/", nullptr, "http://h:0/"},
      {"http://h:65535/", nullptr, "http://h:65535/"},
      {"http://h:/", nullptr, "http://h/"},
      {"sc://h:80/", nullptr, "sc://h:80/"},
      {"sc://h:/", nullptr, "sc://h/"},
      {"http://h:81?q", nullptr, "http://h:81/?q"},
  };
  expect_hrefs(cases);

  const auto port_or_default = [](std::string_view input) {
    return Url::parse(input)->port_or_default();
  };
  EXPECT_EQ(port_or_default("https://h/"), 443);
  EXPECT_EQ(port_or_default("https://h:8443/"), 8443);
  EXPECT_EQ(port_or_default("ftp://h/"), 21);
  EXPECT_EQ(port_or_default("file:///x"), std::nullopt);
  EXPECT_EQ(port_or_default("sc://h/"), std::nullopt);
  EXPECT_EQ(port_or_default("sc://h:5/"), 5);
}

TEST(UrlParse, DotSegments) {
  const HrefCase cases[] = {
      {"http://h/a/./b", nullptr, "http://h/a/b"},
      {"http://h/a/../b", nullptr, "http://h/b"},
      {"http://h/a/..", nullptr, "http://h/"},
      {"http://h/a/.", nullptr, "http://h/a/"},
      {"http://h/../../x", nullptr, "http://h/x"},
      {"http://h/a/%2e/b", nullptr, "http://h/a/b"},
      {"http://h/a/b/%2E%2e/c", nullptr, "http://h/a/c"},
      {"http://h/a/b/.%2E/c", nullptr, "http://h/a/c"},
      {"http://h/a/b/%2e./c", nullptr, "http://h/a/c"},
      {"http://h/a/..b/.c", nullptr, "http://h/a/..b/.c"},
      {"http://h/a/%2e%2/b", nullptr, "http://h/a/%2e%2/b"},
      {"http://h/a\\b\\..\\c", nullptr, "http://h/a/c"},
      {"sc://h/a/../b", nullptr, "sc://h/b"},
      {"sc://h/a\\..\\b", nullptr, "sc://h/a\\..\\b"},  // '\' separates only in special URLs
      // Without a host, a path starting with an empty segment is written after "/." so that it
      // does not read as an authority.
      {"sc:/.//p", nullptr, "sc:/.//p"},
      {"sc:/a/..//p", nullptr, "sc:/.//p"},
      {"//p", "sc:/a/b", "sc://p"},
  };
  expect_hrefs(cases);
}

TEST(UrlParse, PercentEncodingPerComponent) {
  const HrefCase cases[] = {
      {"http://h/ a\"<>`{}^|", nullptr, "http://h/%20a%22%3C%3E%60%7B%7D%5E|"},
      {"http://h/?' \"<>`{}", nullptr, "http://h/?%27%20%22%3C%3E`{}"},
      {"sc://h/?' \"<>", nullptr, "sc://h/?'%20%22%3C%3E"},
      {"http://h/#a b\"<>`{}#", nullptr, "http://h/#a%20b%22%3C%3E%60{}#"},
      {"http://u;=[]^|` :p @h/", nullptr, "http://u%3B%3D%5B%5D%5E%7C%60%20:p%20@h/"},
      {"http://h/é?é#é", nullptr, "http://h/%C3%A9?%C3%A9#%C3%A9"},
      {"http://h/%41%zz%", nullptr, "http://h/%41%zz%"},
      {"sc:a\x01\"<>`b\x7f", nullptr, "sc:a%01\"<>`b%7F"},
      {"sc:a b", nullptr, "sc:a b"},
      {"sc:a ?q", nullptr, "sc:a%20?q"},  // a space just before '?' or '#' is kept as "%20"
      {"sc:a #f", nullptr, "sc:a%20#f"},
      {"http://h/a\0b"sv, nullptr, "http://h/a%00b"},
  };
  expect_hrefs(cases);
}

TEST(UrlParse, InputCleanup) {
  const HrefCase cases[] = {
      {"  \t http://h/ \x01\x1f", nullptr, "http://h/"},
      {"ht\ttp://h\n/a\rb?c\td#e\nf", nullptr, "http://h/ab?cd#ef"},
      {"http://h/a b ", nullptr, "http://h/a%20b"},
      {"http://h/\xff", nullptr, "http://h/%EF%BF%BD"},      // invalid UTF-8 reads as U+FFFD
      {"http://h/\xe2\x82", nullptr, "http://h/%EF%BF%BD"},  // truncated sequence: one U+FFFD
      {"http://h/\xed\xa0\x80", nullptr, "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // surrogate
  };
  expect_hrefs(cases);
}

TEST(UrlParse, FileUrls) {
  const HrefCase cases[] = {
      {"file:///C:/Data/a.txt", nullptr, "file:///C:/Data/a.txt"},
      {"file:///C|/Data", nullptr, "file:///C:/Data"},
      {"file:C:\\Data\\a.txt", nullptr, "file:///C:/Data/a.txt"},
      {"file://C:/Data", nullptr, "file:///C:/Data"},  // a drive where a host would be
      {"file://c|/", nullptr, "file:///c:/"},
      {"file:///C:/..", nullptr, "file:///C:/"},  // ".." does not climb above the drive
      {"file:///C:/a/../../..", nullptr, "file:///C:/"},
      {"file:///C:/a/%2e%2E/b", nullptr, "file:///C:/b"},
      {"file://localhost/etc", nullptr, "file:///etc"},
      {"file://LOCALHOST/etc", nullptr, "file:///etc"},
      {"file://server/share/x", nullptr, "file://server/share/x"},
      {"file://server/C:/x", nullptr, "file://server/C:/x"},
      {"file:/x", nullptr, "file:///x"},
      {"file:x", nullptr, "file:///x"},
      {"file:", nullptr, "file:///"},
      {"file:?q", nullptr, "file:///?q"},
      {"file:///a/C:/b", nullptr, "file:///a/C:/b"},  // only the first segment is a drive
      {"/x", "file:///C:/a/b", "file:///C:/x"},       // stays on the base's drive
      {"/D:/x", "file:///C:/a/b", "file:///D:/x"},
      {"D|/x", "file:///C:/a", "file:///D:/x"},
      {"x", "file:///C:/a/b", "file:///C:/a/x"},
      {"..", "file:///C:/", "file:///C:/"},
      {"//h/x", "file:///C:/a", "file://h/x"},
      {"\\\\server\\share", "file:///x", "file://server/share"},
      {"/x", "file://h/a", "file://h/x"},
      {"?q", "file:///a?x#y", "file:///a?q"},
      {"", "file:///a?x#y", "file:///a?x"},
      {"file:", "file://h/a?x", "file://h/a?x"},
  };
  expect_hrefs(cases);

  const Result<Url> url = Url::parse("file:///C:/Data/a%20b.txt");
  ASSERT_TRUE(url.ok());
  const std::vector<std::string> segments(url->path_segments().begin(), url->path_segments().end());
  EXPECT_EQ(segments, (std::vector<std::string>{"C:", "Data", "a%20b.txt"}));
  EXPECT_TRUE(url->has_host());
  EXPECT_EQ(url->host(), "");
}

TEST(UrlParse, CustomSchemes) {
  const HrefCase cases[] = {
      {"ipc://localhost/plugin%3Aapp%7Cversion", nullptr, "ipc://localhost/plugin%3Aapp%7Cversion"},
      {"wevra://localhost/", nullptr, "wevra://localhost/"},
      {"mailto:a@b", nullptr, "mailto:a@b"},
      {"tel:+33 1", nullptr, "tel:+33 1"},
      {"javascript:alert(1)", nullptr, "javascript:alert(1)"},
      {"data:text/plain,x", nullptr, "data:text/plain,x"},
      {"urn:isbn:0-486-27557-4", nullptr, "urn:isbn:0-486-27557-4"},
      {"git+ssh://h/x.git", nullptr, "git+ssh://h/x.git"},
      {"sc://", nullptr, "sc://"},
      {"sc:", nullptr, "sc:"},
      {"sc:/", nullptr, "sc:/"},
      {"sc:///x", nullptr, "sc:///x"},
      {"sc://h", nullptr, "sc://h"},
      {"sc://h?q#f", nullptr, "sc://h?q#f"},
      {"sc://u:p@h:1/x", nullptr, "sc://u:p@h:1/x"},
      {"sc:a/../b", nullptr, "sc:a/../b"},  // an opaque path has no segments to resolve
  };
  expect_hrefs(cases);
}

struct FailureCase {
  std::string_view input;
  const char* base;
  std::string_view reason;
};

TEST(UrlParse, FailuresSayWhy) {
  const FailureCase cases[] = {
      {"", nullptr, "relative URL without a base"},
      {"index.html", nullptr, "relative URL without a base"},
      {"//h/x", nullptr, "relative URL without a base"},
      {"1http://h/", nullptr, "relative URL without a base"},
      {"x", "mailto:a@b", "relative URL against a base with an opaque path"},
      {"http://h:8x/", nullptr, "invalid port number"},
      {"http://h:-1/", nullptr, "invalid port number"},
      {"http://h:65536/", nullptr, "invalid port number"},
      {"http://h:99999999999999999999/", nullptr, "invalid port number"},
      {"sc://h:x/", nullptr, "invalid port number"},
      {"http://256.0.0.1/", nullptr, "invalid IPv4 address"},
      {"http://1.2.3.4.5/", nullptr, "invalid IPv4 address"},
      {"http://4294967296/", nullptr, "invalid IPv4 address"},
      {"http://0x100000000/", nullptr, "invalid IPv4 address"},
      {"http://1.2.3.09/", nullptr, "invalid IPv4 address"},
      {"http://1..2/", nullptr, "invalid IPv4 address"},
      {"http://foo.09/", nullptr, "invalid IPv4 address"},  // ends in a number
      {"http://foo.0x4/", nullptr, "invalid IPv4 address"},
      {"http://[::1/", nullptr, "invalid IPv6 address"},
      {"http://[]/", nullptr, "invalid IPv6 address"},
      {"http://[1:2:3:4:5:6:7:8:9]/", nullptr, "invalid IPv6 address"},
      {"http://[1::2::3]/", nullptr, "invalid IPv6 address"},
      {"http://[:1]/", nullptr, "invalid IPv6 address"},
      {"http://[1:]/", nullptr, "invalid IPv6 address"},
      {"http://[12345::]/", nullptr, "invalid IPv6 address"},
      {"http://[g::]/", nullptr, "invalid IPv6 address"},
      {"http://[::1.2.3]/", nullptr, "invalid IPv6 address"},
      {"http://[::1.2.3.04]/", nullptr, "invalid IPv6 address"},
      {"http://[::256.0.0.1]/", nullptr, "invalid IPv6 address"},
      {"http://[1:2:3:4:5:6:7:1.2.3.4]/", nullptr, "invalid IPv6 address"},
      {"http://[::1%25eth0]/", nullptr, "invalid IPv6 address"},
      {"sc://[x]/", nullptr, "invalid IPv6 address"},
      {"http://a b/", nullptr, "invalid domain character"},
      {"http://a<b/", nullptr, "invalid domain character"},
      {"http://a%2Fb/", nullptr, "invalid domain character"},
      {"http://%zz/", nullptr, "invalid domain character"},
      {"http://a%00b/", nullptr, "invalid domain character"},
      {"http://％４１.com/", nullptr, "invalid domain character"},  // full-width '%'
      {"file://h:80/", nullptr, "invalid domain character"},
      {"http://xn--a.com/", nullptr, "invalid domain name"},  // decodes to a control
      {"http://xn--/", nullptr, "invalid domain name"},
      {"http://%ef%bf%bd/", nullptr, "invalid domain name"},
      {"http://a\u202Eb/", nullptr, "invalid domain name"},
      {"http://\u00AD/", nullptr, "empty host"},
      {"http://", nullptr, "empty host"},
      {"http:", nullptr, "empty host"},
      {"http://u@/", nullptr, "empty host"},
      {"http://u:p@", nullptr, "empty host"},
      {"http://:80/", nullptr, "empty host"},
      {"sc://:80/", nullptr, "empty host"},
      {"sc://u@/", nullptr, "empty host"},
      {"http:", "https://h/", "empty host"},
      {"sc://a b/", nullptr, "invalid host character"},
      {"sc://a^b/", nullptr, "invalid host character"},
      {"sc://a|b/", nullptr, "invalid host character"},
      {"sc://a\\b/", nullptr, "invalid host character"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\"");
    const Result<Url> url = parse_against(c.input, c.base);
    if (url) {
      ADD_FAILURE() << "parsed as " << url->href();
      continue;
    }
    EXPECT_EQ(url.error().message, c.reason);
  }
}

TEST(UrlParse, IsAValueComparedByItsSerialisation) {
  const Result<Url> a = Url::parse("HTTP://H:80/a/./b");
  const Result<Url> b = Url::parse("http://h/a/b");
  const Result<Url> c = Url::parse("http://h/a/b#x");
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  EXPECT_EQ(*a, *b);
  EXPECT_FALSE(*a == *c);
  Url copy = *c;
  EXPECT_EQ(copy, *c);
  EXPECT_EQ(copy.fragment(), "x");
}

struct OriginCase {
  std::string_view input;
  std::string_view origin;
};

TEST(UrlOrigin, TupleForNetworkSchemesNullForTheRest) {
  const OriginCase cases[] = {
      {kDashboard, "https://app.orvel.fr"},
      {"http://localhost:5173/", "http://localhost:5173"},
      {"https://app.orvel.fr:443/x?y#z", "https://app.orvel.fr"},
      {"http://u:p@h/", "http://h"},
      {"ws://h:81/", "ws://h:81"},
      {"wss://h/", "wss://h"},
      {"ftp://h:2121/", "ftp://h:2121"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"blob:https://h:8443/uuid", "https://h:8443"},
      {"blob:file:///x", "null"},
      {"blob:sc://h/x", "null"},
      {"file:///C:/x", "null"},
      {"ipc://localhost/plugin%3Aapp%7Cversion", "null"},
      {"wevra://localhost/", "null"},
      {"data:text/plain,x", "null"},
      {"mailto:a@b", "null"},
      {"javascript:alert(1)", "null"},
  };
  for (const OriginCase& c : cases) {
    SCOPED_TRACE(c.input);
    const Result<Url> url = Url::parse(c.input);
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(url->origin(), c.origin);
  }
}

TEST(UrlOrigin, SameOriginComparesTuplesOnly) {
  struct Pair {
    std::string_view a;
    std::string_view b;
    bool same;
  };
  const Pair cases[] = {
      {kDashboard, "https://app.orvel.fr:443/other?x", true},
      {kDashboard, "https://APP.orvel.fr/", true},
      {kDashboard, "http://app.orvel.fr/dashboard/", false},
      {kDashboard, "https://app.orvel.fr:8443/dashboard/", false},
      {kDashboard, "https://orvel.fr/dashboard/", false},
      {"blob:https://h/x", "https://h/", true},
      {"ipc://localhost/a", "ipc://localhost/a", false},  // opaque origins are all distinct
      {"file:///x", "file:///x", false},
  };
  for (const Pair& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    const Result<Url> a = Url::parse(c.a);
    const Result<Url> b = Url::parse(c.b);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(same_origin(*a, *b), c.same);
    EXPECT_EQ(same_origin(*b, *a), c.same);
  }
}

TEST(UrlSchemes, SpecialSchemesAndDefaultPorts) {
  for (const std::string_view scheme : {"http", "https", "ws", "wss", "ftp", "file"}) {
    EXPECT_TRUE(is_special_scheme(scheme)) << scheme;
  }
  for (const std::string_view scheme : {"HTTP", "ipc", "wevra", "blob", "data", ""}) {
    EXPECT_FALSE(is_special_scheme(scheme)) << scheme;
  }
  EXPECT_EQ(default_port("http"), 80);
  EXPECT_EQ(default_port("https"), 443);
  EXPECT_EQ(default_port("ws"), 80);
  EXPECT_EQ(default_port("wss"), 443);
  EXPECT_EQ(default_port("ftp"), 21);
  EXPECT_EQ(default_port("file"), std::nullopt);
  EXPECT_EQ(default_port("ipc"), std::nullopt);
}

TEST(UrlPercent, EncodeSets) {
  struct Case {
    std::string_view input;
    PercentEncodeSet set;
    std::string_view encoded;
  };
  const Case cases[] = {
      {"\x01 ~\x7f\xc3\xa9", PercentEncodeSet::c0_control, "%01 ~%7F%C3%A9"},
      {" \"<>`#{}", PercentEncodeSet::fragment, "%20%22%3C%3E%60#{}"},
      {" \"#<>'`", PercentEncodeSet::query, "%20%22%23%3C%3E'`"},
      {"'", PercentEncodeSet::special_query, "%27"},
      {"?^`{}/|", PercentEncodeSet::path, "%3F%5E%60%7B%7D/|"},
      {"/:;=@[\\]^|$", PercentEncodeSet::userinfo, "%2F%3A%3B%3D%40%5B%5C%5D%5E%7C$"},
      {"$%&+,!*'()~", PercentEncodeSet::component, "%24%25%26%2B%2C!*'()~"},
      {"a b&c=d/é?#", PercentEncodeSet::component, "a%20b%26c%3Dd%2F%C3%A9%3F%23"},
      {"!*'()~ ", PercentEncodeSet::application_x_www_form_urlencoded, "%21*%27%28%29%7E%20"},
      {"AZaz09-._", PercentEncodeSet::application_x_www_form_urlencoded, "AZaz09-._"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_encode(c.input, c.set), c.encoded) << c.input;
  }
}

TEST(UrlPercent, EachSetContainsTheOneItExtends) {
  using S = PercentEncodeSet;
  const std::pair<S, S> chain[] = {
      {S::c0_control, S::fragment},
      {S::c0_control, S::query},
      {S::query, S::special_query},
      {S::query, S::path},
      {S::path, S::userinfo},
      {S::userinfo, S::component},
      {S::component, S::application_x_www_form_urlencoded},
  };
  for (const auto& [smaller, larger] : chain) {
    for (int byte = 0; byte < 256; ++byte) {
      const auto b = static_cast<unsigned char>(byte);
      if (url_detail::in_percent_encode_set(b, smaller)) {
        EXPECT_TRUE(url_detail::in_percent_encode_set(b, larger)) << byte;
      }
    }
  }
}

TEST(UrlPercent, DecodeKeepsWhatIsNotAnEscape) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"%41%42", "AB"}, {"%c3%A9", "\xc3\xa9"}, {"%zz", "%zz"},  {"%", "%"},      {"%4", "%4"},
      {"a%2", "a%2"},   {"%%41", "%A"},         {"%00", "\0"sv}, {"%ff", "\xff"}, {"a+b", "a+b"},
  };
  for (const auto& [input, decoded] : cases) EXPECT_EQ(percent_decode(input), decoded) << input;
}

TEST(UrlPunycode, Rfc3492Samples) {
  const std::pair<std::u32string_view, std::string_view> cases[] = {
      {U"他们为什么不说中文", "ihqwcrb4cv8a8dqg056pqjye"},
      {U"3年B組金八先生", "3B-ww4c5e180e575a65lsy2b"},
      {U"ليهمابتكلموشعربي؟", "egbpdaj6bu4bxfgehfvwxn"},
      {U"-> $1.00 <-", "-> $1.00 <--"},
      {U"münchen", "mnchen-3ya"},
  };
  for (const auto& [text, encoded] : cases) {
    EXPECT_EQ(url_detail::punycode_encode(text), encoded);
    EXPECT_EQ(url_detail::punycode_decode(encoded), text) << encoded;
  }
  for (const std::string_view bad : {"-a", "ä-x", "99999999999", "a-9"}) {
    EXPECT_EQ(url_detail::punycode_decode(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace orvel::support
