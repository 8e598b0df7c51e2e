/*
 * Runs asUtf8 over a table of byte strings: valid UTF-8 must come back unchanged, while in
 * malformed input each high byte becomes the two-byte form of the Latin-1 character with that
 * value.
 */
#include "records/reading/text_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncoding, Utf8StaysAndOtherBytesAreReadAsLatin1) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80", "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80"},
      {"Intel\xae Core", "Intel\xc2\xae Core"},
      {"caf\xe9", "caf\xc3\xa9"},
      {"\xc3", "\xc3\x83"},                          // a sequence cut short
      {"\xc0\xaf", "\xc3\x80\xc2\xaf"},              // an overlong "/"
      {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},  // a surrogate
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(asUtf8(in), out);
    // Holds the output to isUtf8 as well, independently of the expected bytes.
    EXPECT_TRUE(isUtf8(asUtf8(in)));
  }
}

}  // namespace
