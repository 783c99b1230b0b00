/*
 * Turns the command line of "pack" into packer options, runs the packer and prints a summary of
 * what it wrote. The options are filled in during parsing, but packing starts only when the stored
 * runner is called. The scrambler key takes a separate path: it is handed to PackTool before the
 * packer is created. The summary is built from the packer's result, and its optional lines appear
 * only when they apply.
 */
#include <iostream>
#include <memory>

#include "host/Commands.h"
#include "host/tools/ContentPacker.h"
#include "src/platform/PackTool.h"
#include "src/update/ResMapSignature.h"

namespace host {

namespace {

constexpr const char* kPackHelp = R"(
CONTENT is a content folder:
  Assets/AssetsPackage/...   scripts and assets; each folder holding files becomes one bundle,
                             named after its path ("Lua/Launcher" -> "lua.launcher.assetbundle")
  pack.json                  optional: files or folders in bundles of their own, background
                             files (flag 1), bundle dependencies (README.md, "Content")
  Resources/                 optional: built-in resources, copied to APP/Resources
  Scenes/scenes.json         optional: the scene list; without it APP gets a launch scene
                             with the object "GameLaunch"
".lua" files are packed as "X.lua.bytes"; ".png" textures, ".sprite" sprites, ".wav"/".ogg"
sounds and ".prefab"/".json" object templates are checked while packing.

Writes APP/StreamingAssets (the bundles, the manifest bundle named after the package, the
path map, res_map.txt, the version), APP/Resources and APP/Scenes, and WWW/v<V>/ (res_map.txt
and every file it lists) with WWW/version.txt. Older version folders in WWW stay. The same
input gives the same bytes; a failed pack changes nothing.

With --sign-key PEMFILE (a private key from `tolva keygen`), WWW/v<V>/res_map.txt.sig gets
the signature of res_map.txt and APP/StreamingAssets/AssetBundles/res_map.pub the public key;
neither is listed in res_map.txt. The key file must lie outside CONTENT's packed folders, APP
and WWW.

Bundle entries are compressed with zstd at --level N (1..22, default 19; 0 stores them raw)
when that saves at least 5 %; PNG and OGG data stay raw.

With --previous DIR (repeatable; DIR is an earlier version folder such as WWW/v1.0.0, or a
server folder whose version.txt names one), every file that changed since that version gets a
patch from its bytes there, WWW/v<V>/patches/<name>.<base md5>.patch, listed in
WWW/v<V>/patches.txt ("name,base md5,patch file,patch size,result md5") when it is smaller
than the file. res_map.txt is the same with or without patches, so older clients fetch whole
files; with --sign-key, patches.txt.sig signs the index.

Bundles are scrambled with the build's key unless their name contains "_uc_". A client
only reads bundles scrambled with its own key: with --key, build the client with
-DTOLVA_SCRAMBLE_KEY set to the same 12 characters.

Example:
  tolva pack content/sample --out app --server-out www --version 1.0.0
  tolva serve www
)";

// The key is kept apart from the packer's options because it goes to PackTool, not to the packer.
struct PackArgs {
  ContentPacker::Options options;
  std::string key;
};

// Returns 0 on success, 1 when packing failed and 2 when the key was refused, which happens before
// the packer is even created.
int RunPack(const PackArgs& args) {
  // An empty key means --key wasn't given, and SetKey is then not called, so the build's own key
  // stays in use.
  if (!args.key.empty() && !PackTool::SetKey(args.key)) {
    // The key itself is never echoed.
    std::cerr << "tolva pack: --key must be exactly " << PackTool::kKeyLength << " characters\n";
    return 2;
  }
  ContentPacker packer(args.options);
  if (!packer.Pack()) return 1;  // the packer has logged why
  // A reference into the packer, which therefore has to live until the summary is printed.
  const auto& result = packer.result();
  const auto& o = args.options;
  std::cout << "Packed " << o.contentDir << " as version " << o.version << ": " << result.bundles.size() << " bundles, "
            << result.files.size() << " files\n";
  // Skipped when no entry bytes were counted. Otherwise it shows the size before and after
  // storing, so the effect of the level can be read off.
  if (result.entryBytes > 0)
    std::cout << "  assets: " << result.entryBytes << " bytes, " << result.storedEntryBytes << " in bundles (level "
              << o.level << ")\n";
  // Depends on earlier versions being given, not on patches being made, so a run that found no
  // worthwhile patch still reports 0.
  if (!o.previous.empty()) {
    uint64_t bytes = 0;
    // Adds up patch sizes only: two patches of 300 and 500 bytes from one folder print "patches: 2
    // (800 bytes) from 1 earlier version".
    for (const auto& patch : result.patches) bytes += static_cast<uint64_t>(patch.patchSize);
    std::cout << "  patches: " << result.patches.size() << " (" << bytes << " bytes) from " << o.previous.size()
              << " earlier version" << (o.previous.size() == 1 ? "" : "s") << "\n";
  }
  std::cout
            << "  app:    " << o.appDir << "/" << ContentPacker::StreamingAssetsFolder << "/AssetBundles\n"
            << "  server: " << o.serverDir << "/v" << o.version << "\n";
  // The public key is filled in only for a signed pack, so its presence decides whether the
  // signature and key paths are printed.
  if (!result.publicKey.empty())
    std::cout << "  signed: " << o.serverDir << "/v" << o.version << "/" << ContentPacker::ResMapFileName
              << ResMapSignature::kSignatureSuffix << ", public key in " << o.appDir << "/"
              << ContentPacker::StreamingAssetsFolder << "/AssetBundles/" << ResMapSignature::kPublicKeyFile << "\n";
  // The server folder may already name a later version. Packing 1.0.0 where version.txt says 1.1.0
  // still writes v1.0.0, and this line tells the user that clients are not pointed at it.
  if (result.serverVersion != o.version)
    std::cout << "  " << ContentPacker::ServerVersionFileName << " keeps the newer version " << result.serverVersion
              << "\n";
  return 0;
}

}  // namespace

void AddPackCommand(CLI::App& app, CommonOptions& options, CommandRunner& runner) {
  // Shared with the callback and the runner, because the options below store references into this
  // object and are filled in after this function has returned.
  auto args = std::make_shared<PackArgs>();
  auto* cmd =
      app.add_subcommand("pack", "Pack a content folder into an application folder and a content server folder");
  cmd->footer(kPackHelp);
  cmd->add_option("CONTENT", args->options.contentDir, "The content folder")->required()->type_name("DIR");
  cmd->add_option("--out", args->options.appDir, "The application folder to write")->required()->type_name("APP");
  cmd->add_option("--server-out", args->options.serverDir, "The content server folder to write")
      ->required()
      ->type_name("WWW");
  cmd->add_option("--version", args->options.version, "The resource version, three or more numbers: 1.0.0")
      ->required()
      ->type_name("V");
  // capture_default_str copies the field's present value into the help text, so the default has to
  // be in Options before this point. The same goes for --level.
  cmd->add_option("--package", args->options.packageName,
                  "The package name, also the manifest bundle's name: \"Test\" or a number")
      ->capture_default_str()
      ->type_name("NAME");
  cmd->add_option("--key", args->key,
                  "The 12-character scrambler key (default: the build's); the client must be built with the same key")
      ->type_name("KEY");
  cmd->add_option("--sign-key", args->options.signKeyFile,
                  "Sign res_map.txt with this Ed25519 private key PEM file (from tolva keygen)")
      ->type_name("PEMFILE");
  cmd->add_option("--level", args->options.level, "zstd level of bundle entries, 1..22; 0 stores them raw")
      ->capture_default_str()
      ->type_name("N");
  // Each --previous takes exactly one folder, so a CONTENT argument after it isn't swallowed.
  // TakeAll keeps every occurrence: "--previous a --previous b" gives both folders.
  cmd->add_option("--previous", args->options.previous,
                  "An earlier version folder (WWW/v1.0.0) or server folder to write patches from; repeatable")
      ->type_name("WWW_OLD")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  AddCommonOptions(*cmd, options);
  // Parsing only replaces the runner. `runner` is held by reference and must outlive the parse,
  // while `args` is held by shared pointer and lives as long as the runner does.
  cmd->callback([&runner, args] { runner = [args] { return RunPack(*args); }; });
}

}  // namespace host
