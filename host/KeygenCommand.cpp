/*
 * Creates a signing key pair, stores the private half in a new file and prints the public half.
 * The key goes to a temporary file in the target's folder, is flushed to disk, and is then
 * hard-linked to its final name. That last step refuses an existing name, so the earlier existence
 * check only serves to fail early.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "engine/core/FileIo.h"
#include "host/Commands.h"
#include "src/update/ResMapSignature.h"

namespace host {

namespace {

constexpr const char* kKeygenHelp = R"(
Writes a new Ed25519 private key (PEM, PKCS#8) to PEMFILE, readable by its owner only
(mode 0600), and prints its public key. An existing file is never overwritten.

Sign a pack with it:
  tolva keygen --out ~/keys/res_map.pem
  tolva pack content/sample --out app --server-out www --version 1.0.0 --sign-key ~/keys/res_map.pem

Keep the private key outside the content, app and server folders: everything there is
shipped or served.
)";

// Reads the errno of the moment, so it must be called before anything else can change it.
std::string Errno() { return std::strerror(errno); }

// Writes the key to a private temporary file beside `out` and links it into
// place only when complete: `out` is either absent or whole, and a key that
// is already there (maybe the only copy) is never replaced.
bool WriteKeyFile(const std::string& out, const std::string& pem, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // symlink_status doesn't follow links, so even a symlink to a missing file counts as existing.
  if (fs::exists(fs::symlink_status(out, ec))) {
    error = out + " already exists; keygen never overwrites a key";
    return false;
  }
  const fs::path target(out);
  // A bare name such as "key.pem" has no parent, so the temporary file goes in ".". It must share
  // the target's folder because a hard link can't cross file systems.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkstemp creates the file with mode 0600 and O_EXCL.
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot create a file in " + folder.string() + ": " + Errno();
    return false;
  }
  // The steps stop at the first failure. Syncing before the link means the final name isn't given
  // to data still waiting to be written.
  bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && !engine::WriteFully(fd, pem.data(), pem.size()) && ::fsync(fd) == 0;
  if (!ok) error = "cannot write " + temp + ": " + Errno();
  // The descriptor is closed whatever happened before; a close error is reported only if no
  // earlier one was.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = "cannot write " + temp + ": " + Errno();
  }
  // link() fails if `out` appeared meanwhile, unlike rename().
  if (ok && ::link(temp.c_str(), out.c_str()) != 0) {
    ok = false;
    error = errno == EEXIST ? out + " already exists; keygen never overwrites a key"
                            : "cannot create " + out + ": " + Errno();
  }
  ::unlink(temp.c_str());
  // After a successful link the file had two names, and removing the temporary one leaves only
  // `out`. After a failure nothing of the key remains.
  return ok;
}

int RunKeygen(const std::string& out) {
  std::string privatePem, publicPem;
  if (!ResMapSignature::GenerateKeyPair(privatePem, publicPem)) {
    std::cerr << "tolva keygen: the crypto library could not generate a key\n";
    return 1;
  }
  std::string error;
  if (!WriteKeyFile(out, privatePem, error)) {
    std::cerr << "tolva keygen: " << error << "\n";
    return 1;
  }
  // Printed only once the private key is stored, so nobody is handed a public key whose private
  // half was lost.
  std::cout << publicPem;
  return 0;
}

}  // namespace

void AddKeygenCommand(CLI::App& app, CommonOptions& options, CommandRunner& runner) {
  auto out = std::make_shared<std::string>();
  auto* cmd = app.add_subcommand("keygen", "Write a new private key for signing resource maps and print its public key");
  cmd->footer(kKeygenHelp);
  cmd->add_option("--out", *out, "The private key file to create (mode 0600)")->required()->type_name("PEMFILE");
  AddCommonOptions(*cmd, options);
  cmd->callback([&runner, out] { runner = [out] { return RunKeygen(*out); }; });
}

}  // namespace host
