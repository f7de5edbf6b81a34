// Cracking, combining and canonicalising address texts.
#include "url/address.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(CrackAddress, SplitsEveryComponentAsWritten) {
  CrackedAddress c = crackAddress("HTTP://Anna:Secret@Server:81/Dir/File.TXT?x=1#y");
  EXPECT_EQ(c.scheme, "HTTP");
  EXPECT_EQ(c.user, "Anna");
  EXPECT_EQ(c.password, "Secret");
  EXPECT_EQ(c.host, "Server");
  EXPECT_EQ(c.portText, ":81");
  EXPECT_EQ(c.path, "/Dir/File.TXT");
  EXPECT_EQ(c.extra, "?x=1#y");
}

TEST(CrackAddress, GivesEmptyPathPortAndExtraWhenTheAddressEndsAtTheHost) {
  CrackedAddress c = crackAddress("ftp://files.example.org");
  EXPECT_EQ(c.scheme, "ftp");
  EXPECT_EQ(c.host, "files.example.org");
  EXPECT_EQ(c.portText, "");
  EXPECT_EQ(c.path, "");
  EXPECT_EQ(c.extra, "");
  EXPECT_EQ(crackAddress("http://h:/").portText, ":");
  EXPECT_EQ(crackAddress("http://h#f?q").extra, "#f?q");
  EXPECT_EQ(crackAddress("http://h?q/r").path, "");
}

TEST(CrackAddress, EndsTheUserInformationAtTheLastAtSign) {
  CrackedAddress c = crackAddress("http://me@home:pa:ss@host/");
  EXPECT_EQ(c.user, "me@home");
  EXPECT_EQ(c.password, "pa:ss");
  EXPECT_EQ(c.host, "host");
  CrackedAddress bare = crackAddress("http://@host/");
  EXPECT_EQ(bare.user, "");
  EXPECT_EQ(bare.host, "host");
}

TEST(CrackAddress, KeepsTheBracketsOfAnIpv6Host) {
  CrackedAddress c = crackAddress("http://[::1]:8080/x");
  EXPECT_EQ(c.host, "[::1]");
  EXPECT_EQ(c.portText, ":8080");
  EXPECT_EQ(c.path, "/x");
}

TEST(CrackAddress, FailsWithoutSchemeOrWithABrokenAuthority) {
  for (const char* bad : {"", "www.example.com/a", "://h/", "1http://h/", "http://[::1/x",
                          "http://[::1]x/", "http://h:8o/", "http://h:65536/", "h t://h/"}) {
    CrackedAddress c = crackAddress(bad);
    EXPECT_EQ(c.scheme + c.user + c.password + c.host + c.portText + c.path + c.extra, "") << bad;
  }
  EXPECT_EQ(crackAddress("http://h:65535/").portText, ":65535");
}

TEST(CrackAddress, GivesNoHostWithoutTheDoubleSlash) {
  CrackedAddress mail = crackAddress("mailto:someone@example.com");
  EXPECT_EQ(mail.scheme, "mailto");
  EXPECT_EQ(mail.host, "");
  EXPECT_EQ(mail.path, "someone@example.com");
  EXPECT_EQ(crackAddress("host:81/path").host, "");
}

TEST(CrackAddress, ReadsTheTextOnlyUpToItsFirstZeroByte) {
  CrackedAddress c = crackAddress(std::string("http://h/a\0/../b?q", 18));
  EXPECT_EQ(c.path, "/a");
  EXPECT_EQ(c.extra, "");
}

// RFC 3986 section 5.4: every reference against the base "http://a/b/c/d;p?q".
class CombineAddressRfc : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(CombineAddressRfc, ResolvesTheReferenceAsTheRfcDoes) {
  EXPECT_EQ(combineAddress("http://a/b/c/d;p?q", GetParam().first), GetParam().second)
      << "reference " << GetParam().first;
}

INSTANTIATE_TEST_SUITE_P(
    NormalExamples, CombineAddressRfc,
    ::testing::Values(std::pair{"g:h", "g:h"}, std::pair{"g", "http://a/b/c/g"},
                      std::pair{"./g", "http://a/b/c/g"}, std::pair{"g/", "http://a/b/c/g/"},
                      std::pair{"/g", "http://a/g"}, std::pair{"//g", "http://g"},
                      std::pair{"?y", "http://a/b/c/d;p?y"}, std::pair{"g?y", "http://a/b/c/g?y"},
                      std::pair{"#s", "http://a/b/c/d;p?q#s"}, std::pair{"g#s", "http://a/b/c/g#s"},
                      std::pair{"g?y#s", "http://a/b/c/g?y#s"}, std::pair{";x", "http://a/b/c/;x"},
                      std::pair{"g;x", "http://a/b/c/g;x"},
                      std::pair{"g;x?y#s", "http://a/b/c/g;x?y#s"},
                      std::pair{"", "http://a/b/c/d;p?q"}, std::pair{".", "http://a/b/c/"},
                      std::pair{"./", "http://a/b/c/"}, std::pair{"..", "http://a/b/"},
                      std::pair{"../", "http://a/b/"}, std::pair{"../g", "http://a/b/g"},
                      std::pair{"../..", "http://a/"}, std::pair{"../../", "http://a/"},
                      std::pair{"../../g", "http://a/g"}));

INSTANTIATE_TEST_SUITE_P(
    AbnormalExamples, CombineAddressRfc,
    ::testing::Values(
        std::pair{"../../../g", "http://a/g"}, std::pair{"../../../../g", "http://a/g"},
        std::pair{"/./g", "http://a/g"}, std::pair{"/../g", "http://a/g"},
        std::pair{"g.", "http://a/b/c/g."}, std::pair{".g", "http://a/b/c/.g"},
        std::pair{"g..", "http://a/b/c/g.."}, std::pair{"..g", "http://a/b/c/..g"},
        std::pair{"./../g", "http://a/b/g"}, std::pair{"./g/.", "http://a/b/c/g/"},
        std::pair{"g/./h", "http://a/b/c/g/h"}, std::pair{"g/../h", "http://a/b/c/h"},
        std::pair{"g;x=1/./y", "http://a/b/c/g;x=1/y"}, std::pair{"g;x=1/../y", "http://a/b/c/y"},
        std::pair{"g?y/./x", "http://a/b/c/g?y/./x"},
        std::pair{"g?y/../x", "http://a/b/c/g?y/../x"},
        std::pair{"g#s/./x", "http://a/b/c/g#s/./x"},
        std::pair{"g#s/../x", "http://a/b/c/g#s/../x"}, std::pair{"http:g", "http:g"}));

TEST(CombineAddress, GivesTheResultWithItsEscapesDecodedAndNothingEscapedAgain) {
  EXPECT_EQ(combineAddress("http://h/", "a%20b.htm"), "http://h/a b.htm");
  EXPECT_EQ(combineAddress("http://h/d%C3%A9j%C3%A0/", "x y.htm"),
            "http://h/d\xC3\xA9j\xC3\xA0/x y.htm");
  EXPECT_EQ(combineAddress("http://h/a/b/", "%2E%2E/x"), "http://h/a/x");
  EXPECT_EQ(combineAddress("http://h/", "%2F%3a%40%2B"), "http://h/:@+");
  EXPECT_EQ(combineAddress("http://h/", "100%"), "http://h/100%");
  EXPECT_EQ(combineAddress("http://h/", "%zz%4"), "http://h/%zz%4");
}

TEST(CombineAddress, KeepsEscapesOfControlBytesSoTheAddressStaysOneLine) {
  EXPECT_EQ(combineAddress("http://h/", "a%0D%0Ab%00c%7F"), "http://h/a%0D%0Ab%00c%7F");
}

TEST(CombineAddress, KeepsEscapesWhoseCharactersWouldNameAnotherResource) {
  EXPECT_EQ(combineAddress("http://h/", "C%23%20Guide.pdf"), "http://h/C%23 Guide.pdf");
  EXPECT_EQ(combineAddress("http://h/", "what%3F.htm?q=%3f"), "http://h/what%3F.htm?q=%3f");
  EXPECT_EQ(combineAddress("http://h/", "%2541"), "http://h/%2541");
  EXPECT_EQ(combineAddress("http://h/a%23b/", "x.htm"), "http://h/a%23b/x.htm");
}

TEST(CombineAddress, NeedsAnAbsoluteBaseOnlyForARelativeReference) {
  EXPECT_EQ(combineAddress("", "g"), "");
  EXPECT_EQ(combineAddress("/a/b", "g"), "");
  EXPECT_EQ(combineAddress("", "HTTP://x/./y/../z"), "HTTP://x/z");
  EXPECT_EQ(combineAddress("http://h", "g"), "http://h/g");
  EXPECT_EQ(combineAddress("http://h/dir/", "//other/x"), "http://other/x");
}

TEST(CanonicalizeAddress, EscapesWhatMayNotStandInARequestLine) {
  EXPECT_EQ(canonicalizeAddress("http://h/a b/d\xC3\xA9j\xC3\xA0.htm?q=1 2"),
            "http://h/a%20b/d%C3%A9j%C3%A0.htm?q=1%202");
  EXPECT_EQ(canonicalizeAddress("http://h/\x01\x7F\"<>\\^`{|}"),
            "http://h/%01%7F%22%3C%3E%5C%5E%60%7B%7C%7D");
  EXPECT_EQ(canonicalizeAddress("http://h/p#frag#more"), "http://h/p#frag%23more");
  EXPECT_EQ(canonicalizeAddress("http://[::1]:80/a[1]"), "http://[::1]:80/a%5B1%5D");
}

TEST(CanonicalizeAddress, KeepsExistingEscapesAndEscapesLonePercentSigns) {
  EXPECT_EQ(canonicalizeAddress("http://h/a%20b%2Fc"), "http://h/a%20b%2Fc");
  EXPECT_EQ(canonicalizeAddress("http://h/100%"), "http://h/100%25");
  EXPECT_EQ(canonicalizeAddress("http://h/%4?%zz"), "http://h/%254?%25zz");
  EXPECT_EQ(canonicalizeAddress("http://h/%41"), "http://h/%41");
}

TEST(CanonicalizeAddress, RemovesDotSegmentsFromThePath) {
  EXPECT_EQ(canonicalizeAddress("http://h/a/./b/../c?x/../y"), "http://h/a/c?x/../y");
  EXPECT_EQ(canonicalizeAddress("http://h/../../x"), "http://h/x");
}

TEST(CanonicalizeAddress, GivesNothingForAnEmptyTextOrOneWithoutScheme) {
  EXPECT_EQ(canonicalizeAddress(""), "");
  EXPECT_EQ(canonicalizeAddress("www.example.com/a b"), "");
  EXPECT_EQ(canonicalizeAddress(std::string("\0http://h/", 10)), "");
}

}  // namespace
