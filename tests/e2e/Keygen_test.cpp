// The real tolva program: make a signing key, sign a pack with it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "src/update/ResMapSignature.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"

namespace {

using tolva::test::ChildProcess;
using tolva::test::TempDir;

using tolva::test::ReadFile;

using tolva::test::Bytes;

using tolva::test::kFixtureContent;

TEST(Keygen, WritesAPrivateKeyOnlyItsOwnerReadsAndSignsAPack) {
  TempDir dir("tolva-keygen");
  const std::string key = dir.Path("sign.pem");
  ChildProcess keygen(TOLVA_BINARY, {"keygen", "--out", key});
  ASSERT_EQ(keygen.Run(), 0) << keygen.output();
  const std::string priv = ReadFile(key);
  EXPECT_EQ(keygen.output(), ResMapSignature::PublicKeyOf(priv));  // prints the public key, nothing else
  struct stat st {};
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // An existing key may be the only copy: never replaced.
  ChildProcess again(TOLVA_BINARY, {"keygen", "--out", key});
  EXPECT_EQ(again.Run(), 1);
  EXPECT_NE(again.output().find("already exists"), std::string::npos) << again.output();
  EXPECT_EQ(ReadFile(key), priv);
  ChildProcess nowhere(TOLVA_BINARY, {"keygen", "--out", dir.Path("missing/sign.pem")});
  EXPECT_EQ(nowhere.Run(), 1);

  const std::string app = dir.Path("app"), www = dir.Path("www");
  ChildProcess pack(TOLVA_BINARY,
                    {"pack", kFixtureContent, "--out", app, "--server-out", www, "--version", "1.0.0", "--sign-key", key});
  ASSERT_EQ(pack.Run(), 0) << pack.output();
  EXPECT_NE(pack.output().find("signed:"), std::string::npos) << pack.output();
  const std::string pub = ReadFile(app + "/StreamingAssets/AssetBundles/res_map.pub");
  EXPECT_EQ(pub, keygen.output());
  // Signed together with its version: as another version's map it doesn't verify.
  const std::vector<uint8_t> map = Bytes(ReadFile(www + "/v1.0.0/res_map.txt"));
  const std::vector<uint8_t> sig = Bytes(ReadFile(www + "/v1.0.0/res_map.txt.sig"));
  EXPECT_TRUE(ResMapSignature::VerifyMap("1.0.0", map, sig, pub));
  EXPECT_FALSE(ResMapSignature::VerifyMap("1.0.1", map, sig, pub));
  EXPECT_FALSE(ResMapSignature::Verify(map, sig, pub));

  // The public key is no signing key: the pack fails and writes nothing.
  ChildProcess bad(TOLVA_BINARY, {"pack", kFixtureContent, "--out", dir.Path("app2"), "--server-out", dir.Path("www2"),
                                  "--version", "1.0.0", "--sign-key", app + "/StreamingAssets/AssetBundles/res_map.pub"});
  EXPECT_EQ(bad.Run(), 1);
  EXPECT_NE(bad.output().find("is not usable"), std::string::npos) << bad.output();
  EXPECT_FALSE(std::ifstream(dir.Path("app2/StreamingAssets/res_version.bytes")).good());
  EXPECT_FALSE(std::ifstream(dir.Path("www2/version.txt")).good());
}

}  // namespace
