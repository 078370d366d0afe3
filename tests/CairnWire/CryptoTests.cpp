/*
 * Checks key agreement, key derivation, hashing and authenticated encryption against published
 * vectors, then the pairing proof and key fingerprint made by RemoteCrypto. Inputs are written as
 * hex or text and results are compared as hex, so a mismatch can be read in the test output. Calls
 * that can fail return a result object, and the tests assert which way it went before they read
 * its value or error. The tests share no state.
 */
#include "CairnWire/Crypto.h"
#include "CairnWire/PrivateKey.h"
#include "CairnWire/RemoteCrypto.h"

#include "CairnWire/WireTestSupport.h"

#include <gtest/gtest.h>

#include <regex>

using namespace cairnwire;
using namespace cairnwire::test;

TEST(Crypto, X25519MatchesTheStandardVectors)
{
    struct Case {
        const char* scalar;
        const char* u;
        const char* out;
    };
    // The last two rows are the two sides of one exchange: each multiplies its own scalar by the
    // other side's public value, and both must reach the same secret. The second row matches only
    // if the scalar is clamped first: its first byte 09 becomes 08 and its last byte 00 becomes
    // 40.
    const Case cases[] = {
        {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
         "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
         "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
        {"0900000000000000000000000000000000000000000000000000000000000000",
         "0900000000000000000000000000000000000000000000000000000000000000",
         "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079"},
        {"7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb",
         "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f",
         "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"},
        {"5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb",
         "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a",
         "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"},
    };
    for (const auto& c : cases) {
        auto out = Crypto::x25519(fromHex(c.scalar), fromHex(c.u));
        ASSERT_TRUE(out.has_value()) << c.scalar;
        EXPECT_EQ(toHex(*out), c.out);
    }
    // This is the scalar of the third row, and its public key must come out as the u value of the
    // fourth row. That ties PrivateKey to the same arithmetic as x25519.
    auto alice = PrivateKey::fromRaw(fromHex("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb"));
    ASSERT_TRUE(alice.has_value());
    EXPECT_EQ(toHex(alice->publicKey()), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
}

TEST(Crypto, X25519RefusesKeysOfWrongLengthAndSmallOrderPoints)
{
    const Bytes priv(32, 0x42);
    // The lengths are empty and one byte either side of the required 32, so neither padding nor
    // cutting to size is accepted.
    for (std::size_t length : {0u, 31u, 33u}) {
        auto r = Crypto::x25519(priv, Bytes(length, 9));
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, WireError::Kind::badKey);
    }
    // The identity and a point of order 8 give the all-zero secret.
    for (const char* point : {"0000000000000000000000000000000000000000000000000000000000000000",
                              "0100000000000000000000000000000000000000000000000000000000000000",
                              "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800"}) {
        // A clamped scalar is a multiple of 8, so it cancels a point of such small order whatever
        // the private key is. The secret would then not depend on the key at all, which is why
        // this must be an error and not a result.
        auto r = Crypto::x25519(priv, fromHex(point));
        ASSERT_FALSE(r.has_value()) << point;
        EXPECT_EQ(r.error().kind, WireError::Kind::badKey);
    }
    EXPECT_FALSE(PrivateKey::fromRaw(Bytes(31, 1)).has_value());
}

TEST(Crypto, HkdfHmacAndShaMatchTheStandardVectors)
{
    // The arguments are input key, salt, info and output length. The 42 bytes need two rounds of
    // SHA-256 output, 32 bytes and then 10 of the next, so the chaining between rounds is covered
    // as well.
    auto okm =
        Crypto::hkdfSha256(Bytes(22, 0x0b), fromHex("000102030405060708090a0b0c"), fromHex("f0f1f2f3f4f5f6f7f8f9"), 42);
    ASSERT_TRUE(okm.has_value());
    EXPECT_EQ(toHex(*okm), "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    auto noSalt = Crypto::hkdfSha256(Bytes(22, 0x0b), {}, {}, 42);
    ASSERT_TRUE(noSalt.has_value());
    EXPECT_EQ(toHex(*noSalt), "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");

    EXPECT_EQ(toHex(Crypto::hmacSha256(bytesOf("Jefe"), bytesOf("what do ya want for nothing?"))),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(toHex(Crypto::sha256(bytesOf("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Crypto, ChaChaPolyMatchesTheStandardVectorAndRefusesAnyChange)
{
    const Bytes key = fromHex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    const Bytes nonce = fromHex("070000004041424344454647");
    const Bytes aad = fromHex("50515253c0c1c2c3c4c5c6c7");
    const Bytes plaintext = bytesOf("Ladies and Gentlemen of the class of '99: If I could offer you only one tip for "
                                    "the future, sunscreen would be it.");
    // The sealed form is the ciphertext followed by the tag: 114 bytes of text plus the 16 bytes
    // on the last line give 130.
    const std::string expected =
        "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b1a71de0a9e06"
        "0b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc3ff4def08e4b7a9de576d265"
        "86cec64b6116"
        "1ae10b594f09e26a7e902ecbd0600691";
    auto sealed = Crypto::chachaPolySeal(key, nonce, plaintext, aad);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(toHex(*sealed), expected);
    EXPECT_EQ(Crypto::chachaPolyOpen(key, nonce, *sealed, aad), plaintext);

    Bytes otherKey = key;
    otherKey[0] ^= 1;
    Bytes otherNonce = nonce;
    otherNonce[11] ^= 1;
    Bytes flippedText = *sealed;
    flippedText[3] ^= 0x80;
    Bytes flippedTag = *sealed;
    flippedTag.back() ^= 1;
    // With one byte gone, the last 16 bytes no longer line up with the real tag.
    const Bytes truncated(sealed->begin(), sealed->end() - 1);
    struct Attempt {
        Bytes key, nonce, sealed, aad;
    };
    // Each attempt departs from the good call in one argument only, so each input is shown to be
    // authenticated by itself. The last one, at 15 bytes, is too short to hold even a tag and must
    // fail in the same way as a wrong tag.
    const Attempt attempts[] = {{otherKey, nonce, *sealed, aad}, {key, otherNonce, *sealed, aad},
                                {key, nonce, flippedText, aad},  {key, nonce, flippedTag, aad},
                                {key, nonce, truncated, aad},    {key, nonce, *sealed, {}},
                                {key, nonce, Bytes(15, 0), aad}};
    for (const auto& a : attempts) {
        auto r = Crypto::chachaPolyOpen(a.key, a.nonce, a.sealed, a.aad);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, WireError::Kind::decryptFailed);
    }
}

TEST(RemoteCrypto, ProofBindsTokenKeyAndExactName)
{
    const Bytes token = fromHex("000102030405060708090a0b0c0d0e0f");
    const Bytes phoneKey = fromHex("7b0d47d93427f8311160781c7c733fd89f88970aef490d8aa0ee19a4cb8a1b14");
    // The curly apostrophe takes three bytes in UTF-8, so the 13 characters are hashed as 15
    // bytes.
    const std::string name = "Anna’s iPhone";
    const Bytes proof = RemoteCrypto::proof(token, phoneKey, name);
    // Computed independently: HMAC-SHA256(token, phoneKey || UTF-8(name)).
    EXPECT_EQ(toHex(proof), "29141b704c5b392db2e098f64d27f5346cd70fb850573959a65f06f5be5fcd6a");
    EXPECT_TRUE(RemoteCrypto::verifyProof(token, phoneKey, name, proof));

    Bytes otherToken = token;
    otherToken[15] ^= 1;
    Bytes otherKey = phoneKey;
    otherKey[0] ^= 1;
    EXPECT_FALSE(RemoteCrypto::verifyProof(otherToken, phoneKey, name, proof));
    EXPECT_FALSE(RemoteCrypto::verifyProof(token, otherKey, name, proof));
    // Only the case of the first letter differs: the name is compared as sent, with no folding.
    EXPECT_FALSE(RemoteCrypto::verifyProof(token, phoneKey, "anna’s iPhone", proof));
    // A correct but shortened proof has to fail, so a match on the leading bytes is not enough.
    EXPECT_FALSE(RemoteCrypto::verifyProof(token, phoneKey, name, Bytes(proof.begin(), proof.end() - 1)));
    EXPECT_FALSE(RemoteCrypto::verifyProof(token, phoneKey, name, {}));
}

TEST(RemoteCrypto, FingerprintIsNineCharactersOfTheKeyDigest)
{
    const Bytes phoneKey = fromHex("7b0d47d93427f8311160781c7c733fd89f88970aef490d8aa0ee19a4cb8a1b14");
    EXPECT_EQ(RemoteCrypto::fingerprint(phoneKey), "19BD-195F");
    const std::regex form("[0-9A-F]{4}-[0-9A-F]{4}");
    // Random keys exercise the padding of hex groups: one of the 40 groups drawn here starts with
    // a zero in about 92 of 100 runs.
    for (int i = 0; i < 20; ++i) {
        const std::string fp = RemoteCrypto::fingerprint(RemoteCrypto::newPrivateKey().publicKey());
        EXPECT_TRUE(std::regex_match(fp, form)) << fp;
    }
}
