// UrlParts from typed, stored and linked addresses, with the names the lists show.
#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_file_types.h"
#include "fakes/fake_text_rules.h"
#include "url/address.h"

namespace {

class AddressParserTest : public ::testing::Test {
 protected:
  FakeTextRules rules;
  FakeFileTypes types;
  ByteText text{rules};
  AddressParser parser{text, types};

  static std::string joined(const UrlParts& p) {
    return p.scheme + p.user + p.password + p.host + p.port + p.folder + p.baseName + p.extension +
           p.extra;
  }
};

using ParseAddress = AddressParserTest;

TEST_F(ParseAddress, SplitsAnAddressIntoItsComponents) {
  UrlParts p = parser.parseAddress("HTTP://Server:81/Dir/File.TXT?x=1#y");
  EXPECT_TRUE(isUsable(p));
  EXPECT_EQ(p.scheme, "http://");
  EXPECT_EQ(p.host, "server");
  EXPECT_EQ(p.port, ":81");
  EXPECT_EQ(p.folder, "/Dir/");
  EXPECT_EQ(p.baseName, "File");
  EXPECT_EQ(p.extension, ".TXT");
  EXPECT_EQ(p.extra, "?x=1#y");
  EXPECT_EQ(p.displayName, "File.txt");
  EXPECT_EQ(p.typeName, "Text Document");
  EXPECT_EQ(p.fullAddress, "http://server:81/Dir/File.TXT?x=1#y");
}

TEST_F(ParseAddress, NamesAnAddressWithNothingAfterTheHostIndex) {
  UrlParts p = parser.parseAddress("http://example.com");
  EXPECT_EQ(p.folder, "/");
  EXPECT_EQ(p.baseName, "");
  EXPECT_EQ(p.displayName, "Index");
  EXPECT_EQ(p.typeName, "HTML Document");
  EXPECT_EQ(p.iconIndex, types.lookup(".htm").iconIndex);
  EXPECT_EQ(p.fullAddress, "http://example.com/");
}

TEST_F(ParseAddress, GivesALastSegmentWithoutDotTheTypeFile) {
  UrlParts p = parser.parseAddress("http://h/archive");
  EXPECT_EQ(p.displayName, "archive");
  EXPECT_EQ(p.typeName, "File");
  EXPECT_EQ(p.iconIndex, types.lookup("").iconIndex);
}

TEST_F(ParseAddress, NamesAnUnknownTypeAfterItsExtension) {
  UrlParts p = parser.parseAddress("http://h/data.xyz");
  EXPECT_EQ(p.typeName, "XYZ File");
  types.typeNames.erase(".htm");
  EXPECT_EQ(parser.parseAddress("http://h/").typeName, "HTM File");
}

TEST_F(ParseAddress, CutsTheLastSegmentAtItsLastDot) {
  UrlParts p = parser.parseAddress("http://h/a.b.c");
  EXPECT_EQ(p.baseName, "a.b");
  EXPECT_EQ(p.extension, ".c");
  UrlParts trailing = parser.parseAddress("http://h/file.");
  EXPECT_EQ(trailing.baseName, "file.");  // the dot stays, or the address would change
  EXPECT_EQ(trailing.extension, "");
  EXPECT_EQ(trailing.typeName, "File");
  EXPECT_EQ(trailing.fullAddress, "http://h/file.");
  EXPECT_EQ(parser.parseAddress(trailing.fullAddress).fullAddress, "http://h/file.");
  UrlParts hidden = parser.parseAddress("http://h/d/.profile");
  EXPECT_EQ(hidden.baseName, "");
  EXPECT_EQ(hidden.extension, ".profile");
  EXPECT_EQ(hidden.displayName, "Index");
  EXPECT_EQ(hidden.fullAddress, "http://h/d/.profile");
}

TEST_F(ParseAddress, PlacesUserAndPasswordWithTheirSeparators) {
  UrlParts both = parser.parseAddress("ftp://anna:secret@Files.Example.org/pub/x.zip");
  EXPECT_EQ(both.user, "anna:");
  EXPECT_EQ(both.password, "secret@");
  EXPECT_EQ(both.host, "files.example.org");
  EXPECT_EQ(both.fullAddress, "ftp://anna:secret@files.example.org/pub/x.zip");
  UrlParts userOnly = parser.parseAddress("ftp://anna@h/x.zip");
  EXPECT_EQ(userOnly.user, "anna@");
  EXPECT_EQ(userOnly.password, "");
  EXPECT_EQ(userOnly.fullAddress, "ftp://anna@h/x.zip");
}

TEST_F(ParseAddress, DropsALoneColonAfterTheHost) {
  UrlParts p = parser.parseAddress("http://h:/x");
  EXPECT_EQ(p.port, "");
  EXPECT_EQ(p.fullAddress, "http://h/x");
}

TEST_F(ParseAddress, RefusesOtherSchemesAndHostlessTexts) {
  for (const char* text : {"mailto:someone@example.com", "javascript:void(0)", "news:comp.lang",
                           "file:///C:/x.txt", "telnet://h/", "http:///x", "http:x", "", "   "}) {
    UrlParts p = parser.parseAddress(text);
    EXPECT_FALSE(isUsable(p)) << text;
    EXPECT_EQ(p.fullAddress, "") << text;
    EXPECT_EQ(p.iconIndex, -1) << text;
  }
  for (const char* text : {"https://h/", "FTP://h/", "Gopher://h/"})
    EXPECT_TRUE(isUsable(parser.parseAddress(text))) << text;
}

TEST_F(ParseAddress, DropsTabsAndLineBreaksEscapesOtherControlBytesAndTrimsSpaces) {
  const std::pair<std::string, std::string> cases[] = {
      {"   http://h/a   ", "http://h/a"},
      {"\thttp://h/a", "http://h/a"},
      {"http://h/a\r\nb.txt", "http://h/ab.txt"},
      {"http://h/a\rb\nc", "http://h/abc"},
      {"ht\ttp://h/a \t ", "http://h/a"},
      {"http://h/a\x01"
       "b",
       "http://h/a%01b"},
      {"http://h/a?q=\x1b&r=\x7f", "http://h/a?q=%1B&r=%7F"},
      {"http://h\x1f/", "http://h%1f/"},  // the host is lower-cased, escape and all
      {"\x01http://h/a", ""},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(parser.parseAddress(input).fullAddress, expected) << testing::PrintToString(input);
}

TEST_F(ParseAddress, DecodesAndTrimsTheDisplayName) {
  EXPECT_EQ(parser.parseAddress("http://h/My%20File%2520.TXT").displayName, "My File .txt");
  EXPECT_EQ(parser.parseAddress("http://h/%20name%20").displayName, "name");
  EXPECT_EQ(parser.parseAddress("http://h/%20name%20").baseName, "%20name%20");
  // Escaped characters of other scripts are read; bytes that make none stay escaped.
  EXPECT_EQ(parser.parseAddress("http://h/%E6%97%A5%E6%9C%AC%20caf%C3%A9.bin").displayName,
            "\xE6\x97\xA5\xE6\x9C\xAC caf\xC3\xA9.bin");
  EXPECT_EQ(parser.parseAddress("http://h/caf%E9.txt").displayName, "caf%E9.txt");
}

TEST_F(ParseAddress, GivesBackTheSameRecordForItsOwnFullAddress) {
  for (const char* text : {"HTTP://U:P@H:81/D/F.TXT?x#y", "http://h?q", "http://a@b@c/",
                           "http://h/file.", "ftp://[::1]:21/x"}) {
    UrlParts first = parser.parseAddress(text);
    UrlParts again = parser.parseAddress(first.fullAddress);
    EXPECT_EQ(joined(again), joined(first)) << text;
    EXPECT_EQ(again.fullAddress, first.fullAddress) << text;
  }
}

using ParseTypedAddress = AddressParserTest;

TEST_F(ParseTypedAddress, PutsHttpInFrontOfAHostName) {
  EXPECT_EQ(parser.parseTypedAddress("  www.example.com/a.htm  ").fullAddress,
            "http://www.example.com/a.htm");
  EXPECT_EQ(parser.parseTypedAddress("Example.COM").fullAddress, "http://example.com/");
}

TEST_F(ParseTypedAddress, DropsLineBreaksBeforeLookingForAScheme) {
  EXPECT_EQ(parser.parseTypedAddress("www.ex\r\nample.com/a\tb").fullAddress,
            "http://www.example.com/ab");
}

TEST_F(ParseTypedAddress, TakesATextWithAColonAsWritten) {
  EXPECT_EQ(parser.parseTypedAddress("ftp://h/x").scheme, "ftp://");
  EXPECT_FALSE(isUsable(parser.parseTypedAddress("www.example.com:81/a")));
  EXPECT_FALSE(isUsable(parser.parseTypedAddress("")));
}

using ResolveLink = AddressParserTest;

TEST_F(ResolveLink, TakesAPageWithoutDotForAFolder) {
  UrlParts page = parser.parseAddress("http://h/archive");
  EXPECT_EQ(parser.resolveLink("x.zip", page).fullAddress, "http://h/archive/x.zip");
  UrlParts file = parser.parseAddress("http://h/dir/page.htm");
  EXPECT_EQ(parser.resolveLink("x.zip", file).fullAddress, "http://h/dir/x.zip");
  UrlParts query = parser.parseAddress("http://h/dir/search?q=1");
  EXPECT_EQ(parser.resolveLink("x.zip", query).fullAddress, "http://h/dir/x.zip");
}

TEST_F(ResolveLink, DropsABareFragmentFromExtraButNotFromTheFullAddress) {
  UrlParts page = parser.parseAddress("http://h/p.htm");
  UrlParts top = parser.resolveLink("#top", page);
  EXPECT_TRUE(isUsable(top));
  EXPECT_EQ(top.extra, "");
  EXPECT_EQ(top.fullAddress, "http://h/p.htm#top");
  UrlParts query = parser.resolveLink("q.htm?a=1#x", page);
  EXPECT_EQ(query.extra, "?a=1#x");
}

TEST_F(ResolveLink, DecodesEscapesOfTheLink) {
  UrlParts link = parser.resolveLink(" a%20b.htm ", parser.parseAddress("http://h/"));
  EXPECT_EQ(link.baseName, "a b");
  EXPECT_EQ(link.fullAddress, "http://h/a b.htm");
}

TEST_F(ResolveLink, DropsLineBreaksInsideALinkBeforeResolvingIt) {
  const UrlParts page = parser.parseAddress("http://h/d/");
  EXPECT_EQ(parser.resolveLink("ht\ttp://x/a\n.htm", page).fullAddress, "http://x/a.htm");
  EXPECT_EQ(parser.resolveLink("b\r\n.htm\x02", page).fullAddress, "http://h/d/b.htm%02");
}

TEST_F(ResolveLink, KeepsAFileNameWithAnEscapedHashWhole) {
  UrlParts link = parser.resolveLink("C%23%20Guide.pdf", parser.parseAddress("http://h/"));
  EXPECT_EQ(link.baseName, "C%23 Guide");
  EXPECT_EQ(link.extension, ".pdf");
  EXPECT_EQ(link.extra, "");
  EXPECT_EQ(link.displayName, "C# Guide.pdf");
  EXPECT_EQ(canonicalizeAddress(link.fullAddress), "http://h/C%23%20Guide.pdf");
}

TEST_F(ResolveLink, GivesUnusableRecordsForMailScriptAndNewsLinks) {
  UrlParts page = parser.parseAddress("http://h/p.htm");
  for (const char* link : {"mailto:a@b.c", "javascript:go()", "news:alt.x", "about:blank"})
    EXPECT_FALSE(isUsable(parser.resolveLink(link, page))) << link;
  EXPECT_FALSE(isUsable(parser.resolveLink("x.htm", UrlParts{})));
  EXPECT_EQ(parser.resolveLink("https://o/x", UrlParts{}).fullAddress, "https://o/x");
}

using DeriveNames = AddressParserTest;

TEST_F(DeriveNames, RebuildsNamesFromStoredComponents) {
  UrlParts p;
  p.scheme = "http://";
  p.host = "h";
  p.folder = "/a/";
  p.baseName = "Report";
  p.extension = ".Zip";
  p.extra = "?v=2";
  parser.deriveNames(p);
  EXPECT_EQ(p.fullAddress, "http://h/a/Report.Zip?v=2");
  EXPECT_EQ(p.displayName, "Report.zip");
  EXPECT_EQ(p.typeName, "ZIP Archive");
  EXPECT_EQ(p.iconIndex, types.lookup(".zip").iconIndex);
}

}  // namespace
