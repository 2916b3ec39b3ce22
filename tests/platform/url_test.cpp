// The URL parser that every HTTP backend is handed its address by: what it
// keeps of a good URL, and the text each kind of bad one is refused with.
#include <gtest/gtest.h>

#include "platform/url.h"
#include "support/case_name.h"

namespace morvane::platform {
namespace {

using morvane::testing::shown;

struct GoodUrl {
  std::string name, input;
  std::string scheme, host;
  std::optional<int> port;
  std::string path, query, text;
};

void PrintTo(const GoodUrl& c, std::ostream* os) { *os << c.name << " " << shown(c.input); }

class UrlParseGood : public ::testing::TestWithParam<GoodUrl> {};

TEST_P(UrlParseGood, KeepsEachPart) {
  const GoodUrl& c = GetParam();
  auto u = parse_url(c.input);
  ASSERT_TRUE(u) << u.error();
  EXPECT_EQ(u->scheme(), c.scheme);
  EXPECT_EQ(u->host(), c.host);
  EXPECT_EQ(u->port(), c.port);
  EXPECT_EQ(u->path(), c.path);
  EXPECT_EQ(u->query(), c.query);
  EXPECT_EQ(u->text(), c.text);
  // The normal form reads back as itself.
  auto again = parse_url(u->text());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->text(), u->text());
}

INSTANTIATE_TEST_SUITE_P(
    Url, UrlParseGood,
    ::testing::Values(
        GoodUrl{"Plain", "https://mrvn.test/api/update?current=2.1.2&target=windows", "https", "mrvn.test",
                std::nullopt, "/api/update", "current=2.1.2&target=windows",
                "https://mrvn.test/api/update?current=2.1.2&target=windows"},
        GoodUrl{"SchemeAndHostLowered", "HtTpS://MRVN.Test/Files/A.EXE", "https", "mrvn.test", std::nullopt,
                "/Files/A.EXE", "", "https://mrvn.test/Files/A.EXE"},
        GoodUrl{"OtherScheme", "http://localhost:1/x", "http", "localhost", 1, "/x", "", "http://localhost:1/x"},
        GoodUrl{"ExplicitPort", "https://localhost:47443/f", "https", "localhost", 47443, "/f", "",
                "https://localhost:47443/f"},
        GoodUrl{"DefaultPortWritten", "https://h:443", "https", "h", 443, "/", "", "https://h:443/"},
        GoodUrl{"HighestPort", "https://h:65535/", "https", "h", 65535, "/", "", "https://h:65535/"},
        GoodUrl{"EmptyPort", "https://h:/p", "https", "h", std::nullopt, "/p", "", "https://h/p"},
        GoodUrl{"NoPath", "https://h", "https", "h", std::nullopt, "/", "", "https://h/"},
        GoodUrl{"QueryWithoutPath", "https://h?a=1", "https", "h", std::nullopt, "/", "a=1", "https://h/?a=1"},
        GoodUrl{"FragmentDropped", "https://h/p?q=1#part", "https", "h", std::nullopt, "/p", "q=1",
                "https://h/p?q=1"},
        GoodUrl{"PercentKept", "https://h/%7B%7Btarget%7D%7D/a%2fb?x=%2B%20", "https", "h", std::nullopt,
                "/%7B%7Btarget%7D%7D/a%2fb", "x=%2B%20", "https://h/%7B%7Btarget%7D%7D/a%2fb?x=%2B%20"},
        GoodUrl{"PlaceholdersKept", "https://h/u?v={{current_version}}", "https", "h", std::nullopt, "/u",
                "v={{current_version}}", "https://h/u?v={{current_version}}"},
        GoodUrl{"DotSegmentsKept", "https://h/a/../b/./c", "https", "h", std::nullopt, "/a/../b/./c", "",
                "https://h/a/../b/./c"},
        GoodUrl{"TrailingDotKept", "https://localhost./f", "https", "localhost.", std::nullopt, "/f", "",
                "https://localhost./f"},
        GoodUrl{"Ipv4", "https://127.0.0.1:8443/", "https", "127.0.0.1", 8443, "/", "", "https://127.0.0.1:8443/"},
        GoodUrl{"Ipv6Loopback", "https://[::1]:8443/f", "https", "[::1]", 8443, "/f", "", "https://[::1]:8443/f"},
        GoodUrl{"Ipv6FullLowered", "https://[2001:DB8:0:0:8:800:200C:417A]/", "https",
                "[2001:db8:0:0:8:800:200c:417a]", std::nullopt, "/", "", "https://[2001:db8:0:0:8:800:200c:417a]/"},
        GoodUrl{"Ipv6WithIpv4", "https://[::ffff:192.0.2.1]/", "https", "[::ffff:192.0.2.1]", std::nullopt, "/",
                "", "https://[::ffff:192.0.2.1]/"},
        GoodUrl{"UnderscoreInHost", "https://my_host-1.test/", "https", "my_host-1.test", std::nullopt, "/", "",
                "https://my_host-1.test/"}),
    morvane::testing::CaseName());

struct BadUrl {
  std::string name, input, error;
};

void PrintTo(const BadUrl& c, std::ostream* os) { *os << c.name << " " << shown(c.input); }

class UrlParseBad : public ::testing::TestWithParam<BadUrl> {};

TEST_P(UrlParseBad, IsRefusedWithItsText) {
  auto u = parse_url(GetParam().input);
  ASSERT_FALSE(u) << u->text();
  EXPECT_EQ(u.error(), GetParam().error);
}

const std::string kNoScheme = "Неверный адрес: нет схемы (например, https://)";
const std::string kBadChar = "Неверный адрес: пробел, управляющий символ или символ не из ASCII";
const std::string kNoAuthority = "Неверный адрес: после схемы нет «//» и имени сервера";
const std::string kUserinfo = "Неверный адрес: имя пользователя и пароль в адресе не поддерживаются";
const std::string kNoHost = "Неверный адрес: нет имени сервера";
const std::string kBadHost = "Неверный адрес: недопустимое имя сервера";
const std::string kBadPort = "Неверный адрес: порт должен быть числом от 1 до 65535";
const std::string kBadPercent = "Неверный адрес: за знаком % не две шестнадцатеричные цифры";

INSTANTIATE_TEST_SUITE_P(
    Url, UrlParseBad,
    ::testing::Values(
        BadUrl{"Empty", "", kNoScheme}, BadUrl{"Words", "no url here", kNoScheme},
        BadUrl{"Relative", "/api/update", kNoScheme}, BadUrl{"SchemeDigitFirst", "1https://h/", kNoScheme},
        BadUrl{"ColonFirst", "::", kNoScheme}, BadUrl{"NoSlashes", "https:h/p", kNoAuthority},
        BadUrl{"OneSlash", "https:/h/p", kNoAuthority}, BadUrl{"Mailto", "mailto:a@b.test", kNoAuthority},
        BadUrl{"SpaceInPath", "https://h/a b", kBadChar}, BadUrl{"Tab", "https://h/\t", kBadChar},
        BadUrl{"Nul", std::string("https://h/\0x", 11), kBadChar}, BadUrl{"Del", "https://h/\x7F", kBadChar},
        BadUrl{"CyrillicHost", "https://пункт.рф/", kBadChar}, BadUrl{"NotUnicode", "https://h/\xff", kBadChar},
        BadUrl{"User", "https://user@h/", kUserinfo}, BadUrl{"UserAndPassword", "https://u:p@h:1/", kUserinfo},
        BadUrl{"HostSpoof", "https://mrvn.test@evil.test/", kUserinfo}, BadUrl{"EmptyHost", "https:///p", kNoHost},
        BadUrl{"PortOnly", "https://:443/", kNoHost}, BadUrl{"EmptyLabel", "https://a..b/", kBadHost},
        BadUrl{"DotOnly", "https://./", kBadHost}, BadUrl{"LeadingDot", "https://.h/", kBadHost},
        BadUrl{"PercentHost", "https://h%41/", kBadHost}, BadUrl{"BackslashHost", "https://h\\evil/", kBadHost},
        BadUrl{"TwoColons", "https://h:1:2/", kBadHost}, BadUrl{"Ipv6Unclosed", "https://[::1/", kBadHost},
        BadUrl{"Ipv6Empty", "https://[]/", kBadHost}, BadUrl{"Ipv6Zone", "https://[fe80::1%25eth0]/", kBadHost},
        BadUrl{"Ipv6TooManyGroups", "https://[1:2:3:4:5:6:7:8:9]/", kBadHost},
        BadUrl{"Ipv6TwoElisions", "https://[1::2::3]/", kBadHost},
        BadUrl{"Ipv6BadIpv4", "https://[::ffff:1.2.3.256]/", kBadHost},
        BadUrl{"Ipv6Bare", "https://::1/", kBadHost}, BadUrl{"AfterIpv6", "https://[::1]x/", kBadHost},
        BadUrl{"PortZero", "https://h:0/", kBadPort}, BadUrl{"PortTooBig", "https://h:65536/", kBadPort},
        BadUrl{"PortHuge", "https://h:99999999999999999999/", kBadPort},
        BadUrl{"PortSign", "https://h:+1/", kBadPort},
        BadUrl{"PortLetters", "https://h:https/", kBadPort}, BadUrl{"Ipv6PortBad", "https://[::1]:x/", kBadPort},
        BadUrl{"PercentShort", "https://h/a%2", kBadPercent},
        BadUrl{"PercentNotHex", "https://h/?q=%zz", kBadPercent},
        BadUrl{"PercentInFragment", "https://h/#%", kBadPercent}),
    morvane::testing::CaseName());

TEST(Url, TheTargetIsThePathAndTheQuery) {
  auto u = parse_url("https://h:8443/a/b?c=d#e");
  ASSERT_TRUE(u) << u.error();
  EXPECT_EQ(u->target(), "/a/b?c=d");
  EXPECT_EQ(u->port_or_default(), 8443);
  EXPECT_EQ(parse_url("https://h")->target(), "/");
  EXPECT_EQ(parse_url("https://h")->port_or_default(), 443);
  EXPECT_EQ(parse_url("http://h")->port_or_default(), 80);
}

struct UserinfoUrl {
  std::string name, input;
  std::string host;
  std::optional<int> port;
  std::string text;
};

void PrintTo(const UserinfoUrl& c, std::ostream* os) { *os << c.name << " " << shown(c.input); }

class UrlUserinfoKept : public ::testing::TestWithParam<UserinfoUrl> {};

// An address from a server is parsed for its caller to judge: the host is
// the one after the user information, which no part keeps.
TEST_P(UrlUserinfoKept, NamesTheRealHostAndMarksTheUrl) {
  const UserinfoUrl& c = GetParam();
  auto u = parse_url(c.input, Userinfo::kept);
  ASSERT_TRUE(u) << u.error();
  EXPECT_TRUE(u->has_userinfo());
  EXPECT_EQ(u->host(), c.host);
  EXPECT_EQ(u->port(), c.port);
  EXPECT_EQ(u->text(), c.text);
  EXPECT_EQ(parse_url(c.input).error(), kUserinfo);
}

INSTANTIATE_TEST_SUITE_P(
    Url, UrlUserinfoKept,
    ::testing::Values(UserinfoUrl{"User", "https://user@h/f", "h", std::nullopt, "https://h/f"},
                      UserinfoUrl{"UserAndPassword", "https://u:p@h:1/f?q", "h", 1, "https://h:1/f?q"},
                      UserinfoUrl{"Empty", "https://@h/", "h", std::nullopt, "https://h/"},
                      UserinfoUrl{"VendorHostAndPortAsUser", "https://mrvn.test:443@127.0.0.1:8443/f", "127.0.0.1",
                                  8443, "https://127.0.0.1:8443/f"},
                      UserinfoUrl{"LastAtCounts", "https://a@b@c.test/", "c.test", std::nullopt, "https://c.test/"},
                      UserinfoUrl{"Ipv6AfterUser", "https://u@[::1]:2/", "[::1]", 2, "https://[::1]:2/"}),
    morvane::testing::CaseName());

TEST(Url, APlainUrlKeptForItsUserinfoIsNotMarked) {
  auto u = parse_url("https://h/f", Userinfo::kept);
  ASSERT_TRUE(u) << u.error();
  EXPECT_FALSE(u->has_userinfo());
  EXPECT_EQ(parse_url("https://u@/p", Userinfo::kept).error(), kNoHost);
  EXPECT_EQ(parse_url("https://u@h:0/", Userinfo::kept).error(), kBadPort);
}

}  // namespace
}  // namespace morvane::platform
