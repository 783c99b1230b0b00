#pragma once
// ResMapSignature: Ed25519 signatures over the server's resource map, so a
// client built with the public key never installs a map (and the code it
// lists) that the key's owner didn't sign.
//
// A map's signature covers its version too (SignedText: "v" + version + a
// line feed + the map's exact bytes), so an older version's map and
// signature served under a newer version name don't verify: the packer signs
// with SignMap, the client checks with VerifyMap.
//
// The patch index beside the map ("patches.txt") is signed the same way
// over "v" + version + "/patches.txt" + a line feed + its bytes: a version
// text holds only digits and dots, so neither signed text can pass as the
// other, and a client never trusts an index the key's owner didn't sign.
//
// Stateless helpers; keys travel as PEM texts and signatures as raw bytes.
// Expected failures return false or empty and never throw.
#include <cstdint>
#include <string>
#include <vector>

class ResMapSignature {
 public:
  static constexpr const char* kPublicKeyFile = "res_map.pub";   // PEM, in the app's streaming AssetBundles folder
  static constexpr const char* kSignatureSuffix = ".sig";        // "res_map.txt.sig": the 64 raw signature bytes
  // A fresh key pair as PEM texts (private PKCS#8, public SubjectPublicKeyInfo). False on failure.
  static bool GenerateKeyPair(std::string& privatePem, std::string& publicPem);
  // The public key PEM of a private key PEM; empty (and `error` set) when it is not an Ed25519 private key.
  static std::string PublicKeyOf(const std::string& privatePem, std::string* error = nullptr);
  // Empty (and `error` set) when the key is not an Ed25519 private key.
  static std::vector<uint8_t> Sign(const std::vector<uint8_t>& data, const std::string& privatePem, std::string* error = nullptr);
  // False for a bad key, a signature of the wrong size or one that doesn't match.
  static bool Verify(const std::vector<uint8_t>& data, const std::vector<uint8_t>& signature, const std::string& publicKeyPem);

  // The text a map's signature covers: "v" + version + "\n" + map.
  static std::vector<uint8_t> SignedText(const std::string& version, const std::vector<uint8_t>& map);
  // Sign / Verify over SignedText(version, map).
  static std::vector<uint8_t> SignMap(const std::string& version, const std::vector<uint8_t>& map,
                                      const std::string& privatePem, std::string* error = nullptr);
  static bool VerifyMap(const std::string& version, const std::vector<uint8_t>& map,
                        const std::vector<uint8_t>& signature, const std::string& publicKeyPem);

  // The text a patch index's signature covers: "v" + version + "/patches.txt\n" + index.
  static std::vector<uint8_t> SignedPatchIndexText(const std::string& version, const std::vector<uint8_t>& index);
  static std::vector<uint8_t> SignPatchIndex(const std::string& version, const std::vector<uint8_t>& index,
                                             const std::string& privatePem, std::string* error = nullptr);
  static bool VerifyPatchIndex(const std::string& version, const std::vector<uint8_t>& index,
                               const std::vector<uint8_t>& signature, const std::string& publicKeyPem);
};
