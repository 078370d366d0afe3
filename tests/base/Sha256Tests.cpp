/*
 * Checks SHA-256 against published digests, then that feeding the text in pieces gives the same
 * digest as hashing it whole.
 */
#include "Orvane/base/Sha256.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(Sha256, KnownDigestsInWholeAndInPieces)
{
    // FIPS 180-2 examples.
    EXPECT_EQ(sha256Hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    Sha256Stream stream;
    stream.update("a");
    stream.update("bc");
    const Sha256Digest digest = stream.finish();
    EXPECT_EQ(digest, sha256("abc"));

    const std::vector<std::string> pairs = sha256HexPairs(digest);
    // A digest is 32 bytes and each gives one pair of hex digits, in order.
    ASSERT_EQ(pairs.size(), 32u);
    EXPECT_EQ(pairs.front(), "ba");
    EXPECT_EQ(pairs.back(), "ad");
}
