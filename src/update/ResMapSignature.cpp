/*
 * Signs and checks byte strings with Ed25519 through OpenSSL, taking keys as PEM text. The map and
 * patch index methods first build a text that puts the version before the bytes, then pass it to
 * the shared Sign or Verify, so signer and checker agree only while both use the same text
 * builder. Nothing is kept between calls: a key is parsed anew whenever one is passed in. OpenSSL
 * objects are held by unique_ptr with their own free functions, and failed calls empty OpenSSL's
 * error queue before returning.
 */
#include "src/update/ResMapSignature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <string_view>

namespace {

// An Ed25519 signature has a fixed length, so Sign treats any other produced size as a failure and
// Verify rejects any other given size.
constexpr size_t kSignatureSize = 64;

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using MdContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Refuses to prompt for a passphrase: an encrypted key would otherwise block
// on the terminal; it simply fails to load.
int NoPassphrase(char*, int, int, void*) { return -1; }

// Callers may pass null when they don't want the text.
void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// The crypto library keeps a per-thread error queue; leaving entries there
// would confuse the next unrelated caller that inspects it.
std::string TakeCryptoError() {
  // This takes the oldest queued entry, the first failure; the clear below drops the rest. An
  // empty queue gives an empty text, which callers test before adding ": ".
  unsigned long code = ERR_get_error();
  std::string text;
  if (code != 0) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text = buffer;
  }
  ERR_clear_error();
  return text;
}

// The BIO reads straight from the bytes of `text` without copying them, so the string must outlive
// it. The length parameter is an int, so a longer text yields a null Bio, which callers treat like
// an unreadable key.
Bio ReadBio(const std::string& text) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) return Bio(nullptr, &BIO_free);
  return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), &BIO_free);
}

// The pointer leads into the BIO's own buffer, so the bytes are copied out before the caller frees
// the BIO.
std::string Drain(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  if (size <= 0 || !data) return {};
  return std::string(data, static_cast<size_t>(size));
}

// Accepts null, so the result of a failed parse can be tested without a separate check.
bool IsEd25519(const EVP_PKEY* key) { return key && EVP_PKEY_get_id(key) == EVP_PKEY_ED25519; }

// Returns a null key with `error` set on either failure, so callers need only test the key.
Key LoadPrivateKey(const std::string& privatePem, std::string* error) {
  Key key(nullptr, &EVP_PKEY_free);
  Bio bio = ReadBio(privatePem);
  if (bio) key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, &NoPassphrase, nullptr));
  if (!key) {
    std::string why = TakeCryptoError();
    SetError(error, "not a readable private key PEM (unencrypted PKCS#8)" + (why.empty() ? "" : ": " + why));
    return key;
  }
  // The PEM reader also accepts other key types, such as RSA, so the type is checked separately.
  if (!IsEd25519(key.get())) {
    SetError(error, "the private key is not an Ed25519 key");
    key.reset();
  }
  return key;
}

// An empty result means failure; both callers test for it.
std::string PublicPemOf(EVP_PKEY* key) {
  Bio out(BIO_new(BIO_s_mem()), &BIO_free);
  if (!out || PEM_write_bio_PUBKEY(out.get(), key) != 1) {
    TakeCryptoError();
    return {};
  }
  return Drain(out.get());
}

}  // namespace

// Both texts are built in locals and moved out only at the end, so a failure leaves the caller's
// strings as they were.
bool ResMapSignature::GenerateKeyPair(std::string& privatePem, std::string& publicPem) {
  EVP_PKEY* raw = nullptr;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                  &EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1) {
    TakeCryptoError();
    return false;
  }
  // From here the key is freed on every return path.
  Key key(raw, &EVP_PKEY_free);
  // Secure memory so the private key text leaves no copy behind in freed heap.
  Bio out(BIO_new(BIO_s_secmem()), &BIO_free);
  if (!out || PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    TakeCryptoError();
    return false;
  }
  std::string priv = Drain(out.get());
  std::string pub = PublicPemOf(key.get());
  if (priv.empty() || pub.empty()) return false;
  privatePem = std::move(priv);
  publicPem = std::move(pub);
  return true;
}

std::string ResMapSignature::PublicKeyOf(const std::string& privatePem, std::string* error) {
  Key key = LoadPrivateKey(privatePem, error);
  if (!key) return {};
  std::string pub = PublicPemOf(key.get());
  // LoadPrivateKey has already filled `error` if the key itself was bad; this covers only the
  // writing step.
  if (pub.empty()) SetError(error, "the public key could not be written");
  return pub;
}

std::vector<uint8_t> ResMapSignature::Sign(const std::vector<uint8_t>& data, const std::string& privatePem,
                                           std::string* error) {
  Key key = LoadPrivateKey(privatePem, error);
  if (!key) return {};
  MdContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  std::vector<uint8_t> signature(kSignatureSize);
  // In and out: the call reads it as the room in the buffer and sets it to the length written.
  size_t size = signature.size();
  // Ed25519 is one-shot: no digest is named and the whole message goes in at once.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature.data(), &size, data.data(), data.size()) != 1 || size != kSignatureSize) {
    std::string why = TakeCryptoError();
    SetError(error, "signing failed" + (why.empty() ? "" : ": " + why));
    return {};
  }
  return signature;
}

bool ResMapSignature::Verify(const std::vector<uint8_t>& data, const std::vector<uint8_t>& signature,
                             const std::string& publicKeyPem) {
  // The size is compared first, so a truncated or overlong signature costs no key parsing.
  if (signature.size() != kSignatureSize) return false;
  Bio bio = ReadBio(publicKeyPem);
  Key key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, &NoPassphrase, nullptr) : nullptr, &EVP_PKEY_free);
  // One test covers a null BIO, an unreadable PEM and a key of another type.
  if (!IsEd25519(key.get())) {
    TakeCryptoError();
    return false;
  }
  MdContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
            EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(), data.size()) == 1;
  // A mismatch may leave entries in the queue too, so it is emptied whatever the result, which
  // `ok` already holds.
  TakeCryptoError();
  return ok;
}

// Version "1.0.1" with a 10-byte map gives "v1.0.1", a line feed and the map: 5 + 2 + 10 = 17
// bytes. Any change to this layout makes existing signatures fail.
std::vector<uint8_t> ResMapSignature::SignedText(const std::string& version, const std::vector<uint8_t>& map) {
  std::vector<uint8_t> text;
  text.reserve(version.size() + 2 + map.size());
  text.push_back('v');
  text.insert(text.end(), version.begin(), version.end());
  text.push_back('\n');
  text.insert(text.end(), map.begin(), map.end());
  return text;
}

std::vector<uint8_t> ResMapSignature::SignMap(const std::string& version, const std::vector<uint8_t>& map,
                                              const std::string& privatePem, std::string* error) {
  return Sign(SignedText(version, map), privatePem, error);
}

// The caller passes the version it expects; a different one changes the text and fails just as
// altered map bytes do.
bool ResMapSignature::VerifyMap(const std::string& version, const std::vector<uint8_t>& map,
                                const std::vector<uint8_t>& signature, const std::string& publicKeyPem) {
  return Verify(SignedText(version, map), signature, publicKeyPem);
}

// For version "1.0.1" the prefix is "v1.0.1/patches.txt" and a line feed, 5 + 12 + 2 = 19 bytes.
// It parts from the map's text right after the version, where that has the line feed and this has
// the slash.
std::vector<uint8_t> ResMapSignature::SignedPatchIndexText(const std::string& version,
                                                           const std::vector<uint8_t>& index) {
  // Part of the signed bytes, spelled out here: changing the index's file name elsewhere doesn't
  // change it, and changing it here invalidates existing index signatures.
  static constexpr std::string_view kTag = "/patches.txt";
  std::vector<uint8_t> text;
  text.reserve(version.size() + kTag.size() + 2 + index.size());
  text.push_back('v');
  text.insert(text.end(), version.begin(), version.end());
  text.insert(text.end(), kTag.begin(), kTag.end());
  text.push_back('\n');
  text.insert(text.end(), index.begin(), index.end());
  return text;
}

std::vector<uint8_t> ResMapSignature::SignPatchIndex(const std::string& version, const std::vector<uint8_t>& index,
                                                     const std::string& privatePem, std::string* error) {
  return Sign(SignedPatchIndexText(version, index), privatePem, error);
}

bool ResMapSignature::VerifyPatchIndex(const std::string& version, const std::vector<uint8_t>& index,
                                       const std::vector<uint8_t>& signature, const std::string& publicKeyPem) {
  return Verify(SignedPatchIndexText(version, index), signature, publicKeyPem);
}
