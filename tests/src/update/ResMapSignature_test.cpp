#include "src/update/ResMapSignature.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <string>
#include <vector>

namespace {

using tolva::test::Bytes;

struct KeyPair {
  std::string priv;
  std::string pub;
};

KeyPair NewPair() {
  KeyPair pair;
  EXPECT_TRUE(ResMapSignature::GenerateKeyPair(pair.priv, pair.pub));
  return pair;
}

const std::vector<uint8_t> kMap = Bytes("lua.assetbundle,0123456789abcdef0123456789abcdef,1024,0\n");

// PEM pair of another algorithm, to show the type check.
KeyPair PemOf(EVP_PKEY* key) {
  KeyPair pair;
  EXPECT_TRUE(key);
  if (!key) return pair;
  BIO* priv = BIO_new(BIO_s_mem());
  BIO* pub = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);
  PEM_write_bio_PUBKEY(pub, key);
  char* data = nullptr;
  long size = BIO_get_mem_data(priv, &data);
  pair.priv.assign(data, static_cast<size_t>(size));
  size = BIO_get_mem_data(pub, &data);
  pair.pub.assign(data, static_cast<size_t>(size));
  BIO_free(priv);
  BIO_free(pub);
  EVP_PKEY_free(key);
  return pair;
}

}  // namespace

TEST(ResMapSignatureTest, GeneratesPemPairAndDerivesTheSamePublicKey) {
  KeyPair pair = NewPair();
  EXPECT_EQ(pair.priv.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
  EXPECT_EQ(pair.pub.rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
  EXPECT_EQ(ResMapSignature::PublicKeyOf(pair.priv), pair.pub);
  KeyPair other = NewPair();
  EXPECT_NE(other.priv, pair.priv);
}

TEST(ResMapSignatureTest, SignVerifyRoundTripIncludingEmptyData) {
  KeyPair pair = NewPair();
  for (const std::vector<uint8_t>& data : {kMap, std::vector<uint8_t>()}) {
    std::string error;
    std::vector<uint8_t> sig = ResMapSignature::Sign(data, pair.priv, &error);
    ASSERT_EQ(sig.size(), 64u) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(ResMapSignature::Verify(data, sig, pair.pub));
    // Deterministic: the same map always gives the same signature file.
    EXPECT_EQ(ResMapSignature::Sign(data, pair.priv), sig);
  }
}

TEST(ResMapSignatureTest, RejectsAnyFlippedByteOfDataOrSignature) {
  KeyPair pair = NewPair();
  std::vector<uint8_t> sig = ResMapSignature::Sign(kMap, pair.priv);
  ASSERT_EQ(sig.size(), 64u);
  for (size_t i = 0; i < kMap.size(); i += 7) {
    std::vector<uint8_t> data = kMap;
    data[i] ^= 0x01;
    EXPECT_FALSE(ResMapSignature::Verify(data, sig, pair.pub)) << "data byte " << i;
  }
  for (size_t i = 0; i < sig.size(); ++i) {
    std::vector<uint8_t> bad = sig;
    bad[i] ^= 0x80;
    EXPECT_FALSE(ResMapSignature::Verify(kMap, bad, pair.pub)) << "signature byte " << i;
  }
  std::vector<uint8_t> longer = kMap;
  longer.push_back('\n');
  EXPECT_FALSE(ResMapSignature::Verify(longer, sig, pair.pub));
}

TEST(ResMapSignatureTest, RejectsSignatureOfAnotherKey) {
  KeyPair pair = NewPair();
  KeyPair other = NewPair();
  std::vector<uint8_t> sig = ResMapSignature::Sign(kMap, other.priv);
  EXPECT_FALSE(ResMapSignature::Verify(kMap, sig, pair.pub));
  EXPECT_TRUE(ResMapSignature::Verify(kMap, sig, other.pub));
}

TEST(ResMapSignatureTest, RejectsSignaturesOfTheWrongSize) {
  KeyPair pair = NewPair();
  std::vector<uint8_t> sig = ResMapSignature::Sign(kMap, pair.priv);
  for (size_t size : {0u, 1u, 63u, 65u, 128u}) {
    std::vector<uint8_t> resized = sig;
    resized.resize(size, 0);
    EXPECT_FALSE(ResMapSignature::Verify(kMap, resized, pair.pub)) << size;
  }
}

TEST(ResMapSignatureTest, GarbageKeysFailWithAnErrorAndNoOutput) {
  KeyPair pair = NewPair();
  std::string encrypted =
      "-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIGbMFcGCSqGSIb3DQEFDTBKMCkGCSqGSIb3DQEFDDAcBAhQ\n"
      "-----END ENCRYPTED PRIVATE KEY-----\n";
  std::string truncated = pair.priv.substr(0, pair.priv.size() / 2);
  KeyPair x25519 = PemOf(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
  KeyPair rsa = PemOf(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{1024}));
  ASSERT_FALSE(x25519.priv.empty());
  const std::vector<std::string> badPrivate = {
      "", "not a key", truncated, pair.pub, x25519.priv, rsa.priv, encrypted, std::string("\0\xff\x01", 3)};
  for (const std::string& key : badPrivate) {
    std::string error;
    EXPECT_TRUE(ResMapSignature::Sign(kMap, key, &error).empty()) << key;
    EXPECT_FALSE(error.empty()) << key;
    error.clear();
    EXPECT_TRUE(ResMapSignature::PublicKeyOf(key, &error).empty()) << key;
    EXPECT_FALSE(error.empty()) << key;
    // A null error pointer is allowed.
    EXPECT_TRUE(ResMapSignature::Sign(kMap, key).empty());
  }

  std::vector<uint8_t> sig = ResMapSignature::Sign(kMap, pair.priv);
  const std::vector<std::string> badPublic = {"", "garbage", pair.priv, pair.pub.substr(0, 40), x25519.pub, rsa.pub};
  for (const std::string& key : badPublic) EXPECT_FALSE(ResMapSignature::Verify(kMap, sig, key)) << key;
}

// A map's signature names its version: the same map and signature under
// another version (a rollback served as the new version) don't verify.
TEST(ResMapSignatureTest, AMapSignatureIsBoundToItsVersion) {
  KeyPair pair = NewPair();
  const std::vector<uint8_t> expected = Bytes("v1.0.0\n" + std::string(kMap.begin(), kMap.end()));
  EXPECT_EQ(ResMapSignature::SignedText("1.0.0", kMap), expected);
  std::vector<uint8_t> sig = ResMapSignature::SignMap("1.0.0", kMap, pair.priv);
  ASSERT_EQ(sig.size(), 64u);
  EXPECT_EQ(sig, ResMapSignature::Sign(expected, pair.priv));
  EXPECT_TRUE(ResMapSignature::VerifyMap("1.0.0", kMap, sig, pair.pub));
  for (const char* other : {"1.0.1", "1.0.0.0", "", "1.0.0\n"})
    EXPECT_FALSE(ResMapSignature::VerifyMap(other, kMap, sig, pair.pub)) << other;
  EXPECT_FALSE(ResMapSignature::Verify(kMap, sig, pair.pub));
}

TEST(ResMapSignatureTest, APatchIndexSignatureIsBoundToItsVersionAndRole) {
  KeyPair pair = NewPair();
  const std::vector<uint8_t> index = Bytes("lua.assetbundle," + std::string(32, 'a') + ",patches/x.patch,10," +
                                           std::string(32, 'b') + "\n");
  EXPECT_EQ(ResMapSignature::SignedPatchIndexText("1.0.1", index),
            Bytes("v1.0.1/patches.txt\n" + std::string(index.begin(), index.end())));
  const std::vector<uint8_t> sig = ResMapSignature::SignPatchIndex("1.0.1", index, pair.priv);
  ASSERT_EQ(sig.size(), 64u);
  EXPECT_TRUE(ResMapSignature::VerifyPatchIndex("1.0.1", index, sig, pair.pub));
  EXPECT_FALSE(ResMapSignature::VerifyPatchIndex("1.0.0", index, sig, pair.pub));
  // Neither signature passes for the other file, even over the same bytes.
  EXPECT_FALSE(ResMapSignature::VerifyMap("1.0.1", index, sig, pair.pub));
  EXPECT_FALSE(ResMapSignature::VerifyPatchIndex("1.0.1", index, ResMapSignature::SignMap("1.0.1", index, pair.priv),
                                                 pair.pub));
}
