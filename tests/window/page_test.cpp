/*
 * Tests the page helpers: base64 against the standard vectors and on long input, data addresses,
 * single-pass placeholder filling, and page assembly that turns each asset into its data address
 * inside the markup.
 */
#include "window/page.hpp"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(Base64, Rfc4648Vectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      // High bytes reach the last two letters of the alphabet.
      {std::string("\xfb\xff\xbf", 3), "+/+/"}, {std::string("\0\0", 2), "AAA="},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(base64(in), want) << in;
}

TEST(Base64, LongInputHasNoLineBreaks) {
  std::string out = base64(std::string(3000, 'x'));
  // 3000 bytes make 1000 groups of three, each encoded as four letters with no padding and no line
  // breaks, so the output is 4000 characters.
  EXPECT_EQ(out.size(), 4000u);
  EXPECT_EQ(out.find('\n'), std::string::npos);
}

TEST(DataUrl, PrefixesTheMimeType) {
  EXPECT_EQ(dataUrl("image/png", "foo"), "data:image/png;base64,Zm9v");
}

// Each {{NAME}} found in the map is replaced once, and text that comes from a value is copied
// without being scanned again, so placeholders inside values stay literal.
TEST(FillPlaceholders, OneLeftToRightPass) {
  const std::map<std::string, std::string, std::less<>> values = {
      {"LOGO", "<{{BACKGROUND}}>"}, {"BACKGROUND", "bg"}, {"KARLA", "font"}};
  const std::pair<std::string, std::string> cases[] = {
      // Inserted text is never searched again.
      {"a{{LOGO}}b", "a<{{BACKGROUND}}>b"},
      {"{{BACKGROUND}}{{LOGO}}{{BACKGROUND}}", "bg<{{BACKGROUND}}>bg"},
      // Names that are not ours, and broken braces, stay as they are.
      {"{{OTHER}} {{LOGO", "{{OTHER}} {{LOGO"},
      {"{{{LOGO}}}", "{<{{BACKGROUND}}>}"},
      {"{{}}{{KARLA}}", "{{}}font"},
      {"url({{KARLA}}) format('woff2')", "url(font) format('woff2')"},
      {"no placeholders", "no placeholders"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(fillPlaceholders(in, values), want) << in;
}

TEST(AssemblePage, EveryAssetBecomesItsDataAddress) {
  // "fo" is two bytes, so its single group ends in one "=", giving "Zm8=".
  const PageAsset assets[] = {{"BACKGROUND", "image/webp", "foo"}, {"LOGO", "image/png", "fo"}};
  EXPECT_EQ(assemblePage("<div style=\"background:url({{BACKGROUND}})\"><img src=\"{{LOGO}}\">",
                         assets),
            "<div style=\"background:url(data:image/webp;base64,Zm9v)\">"
            "<img src=\"data:image/png;base64,Zm8=\">");
}

}  // namespace
}  // namespace ql
