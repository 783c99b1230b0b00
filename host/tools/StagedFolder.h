#pragma once
// StagedFolder: builds the new content of a folder beside it and puts it in
// place only when every file is written, so readers see the old folder or
// the complete new one, never a mix.
//
//   StagedFolder out("app/StreamingAssets");
//   if (!out.Begin(error) || !out.Write("AssetBundles/res_map.txt", bytes, error) || !out.Commit(error)) ...
//
// The stage is a hidden sibling (".StreamingAssets.staging"); a stage left by
// a process that died is cleared by the next Begin. Commit moves the old
// folder aside, renames the stage into place and deletes the old one; if the
// rename fails the old folder is put back. An uncommitted stage is deleted by
// the destructor. Files are written with the atomic safe writes.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class StagedFolder {
 public:
  explicit StagedFolder(std::string target);
  ~StagedFolder();
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  // Creates the stage (and the target's parent). False, with `error`, if it can't.
  bool Begin(std::string& error);
  // Writes `relativePath` (a safe relative path) in the stage.
  bool Write(const std::string& relativePath, const std::vector<uint8_t>& bytes, std::string& error);
  bool Write(const std::string& relativePath, std::string_view text, std::string& error);
  // Writes `relativePath` piece by piece, for files too large to assemble in
  // memory: `produce` gets a function that appends one piece (false once
  // writing failed) and returns false to give up.
  using Append = std::function<bool(std::span<const uint8_t> piece)>;
  bool WriteStream(const std::string& relativePath, const std::function<bool(const Append&)>& produce,
                   std::string& error);
  // Copies `sourceFile` (for example a file of another stage) to `relativePath`.
  bool CopyIn(const std::string& relativePath, const std::string& sourceFile, std::string& error);
  // Where `relativePath` lies in the stage.
  std::string StagedPath(const std::string& relativePath) const { return stage_ + "/" + relativePath; }
  // Replaces the target with the stage.
  bool Commit(std::string& error);

  const std::string& target() const { return target_; }
  const std::string& stage() const { return stage_; }

 private:
  std::string target_;
  std::string stage_;
  std::string old_;
  bool begun_ = false;
};
