/*
 * Checks the 128-bit hash value from three sides: hex text in and out, hashing of whole buffers,
 * and a builder fed in pieces that must agree with the one-shot Compute.
 */
#include "engine/bundle/Hash128.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using engine::Hash128;

TEST(Hash128, TextFormRoundTripsAndRejectsOtherText) {
  const auto h = Hash128::TryParse("00112233445566778899AABBCCDDEEFF");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->bytes[0], 0x00);
  EXPECT_EQ(h->bytes[15], 0xFF);
  EXPECT_EQ(h->ToString(), "00112233445566778899aabbccddeeff");
  EXPECT_EQ(Hash128::Parse(h->ToString()), *h);
  // Wrong in turn by being empty, too short, one digit too long, and right in length but with a
  // letter outside hex.
  for (const char* bad : {"", "0011", "00112233445566778899aabbccddeeff0", "g0112233445566778899aabbccddeeff"})
    EXPECT_FALSE(Hash128::TryParse(bad)) << bad;
  EXPECT_FALSE(Hash128::Parse("nonsense").isValid());
  EXPECT_EQ(Hash128().ToString(), std::string(32, '0'));
}

TEST(Hash128, ComputeHashesContent) {
  EXPECT_EQ(Hash128::Compute({}).ToString(), "d41d8cd98f00b204e9800998ecf8427e");
  const uint8_t a[] = {1, 2, 3}, b[] = {1, 2, 4};
  EXPECT_NE(Hash128::Compute(a), Hash128::Compute(b));
  EXPECT_EQ(Hash128::Compute(a), Hash128::Compute(a));
}

TEST(Hash128, BuilderOverPiecesEqualsComputeOverTheWhole) {
  std::vector<uint8_t> data(200000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 5);
  // Two of the sizes do not divide 200000: 7 leaves a last piece of 3 bytes and 65536 one of 3392,
  // so a short final Add is covered too.
  for (size_t piece : {size_t{1}, size_t{7}, size_t{65536}, data.size()}) {
    engine::Hash128Builder builder;
    for (size_t at = 0; at < data.size(); at += piece)
      builder.Add(std::span<const uint8_t>(data).subspan(at, std::min(piece, data.size() - at)));
    EXPECT_EQ(builder.Finish(), Hash128::Compute(data)) << piece;
  }
  EXPECT_EQ(engine::Hash128Builder().Finish(), Hash128::Compute({}));
}

}  // namespace
