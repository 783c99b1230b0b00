#pragma once
// PatchIndex: the patch index "patches.txt" beside "res_map.txt" in a
// server version folder. It lists, for a file of the map that changed, a
// patch from an earlier version's bytes of it (BinaryPatch):
//
//   name,base md5,patch file,patch size,result md5
//   lua.assetbundle,0123...cdef,patches/lua.assetbundle.0123...cdef.patch,2113,89ab...4567
//
// one line per patch, lines separated by LF (a CR is dropped). A file may
// have several lines, one per base. The patch file is relative to the
// version folder. The resource map stays as it was, so a client that knows
// nothing of patches fetches whole files from the same folder.
//
// The index only ever saves bytes: a client checks the patched result
// against the resource map's md5, so an index that lies can cost a fallback
// to the whole file but never install wrong bytes. A signed server signs the
// index too ("patches.txt.sig", ResMapSignature::SignPatchIndex).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PatchItem {
  std::string name;       // the file of the resource map
  std::string baseMd5;    // md5 of the bytes the patch starts from
  std::string patchFile;  // relative to the version folder
  int32_t patchSize = 0;  // bytes
  std::string resultMd5;  // md5 of the bytes it makes
};

class PatchIndex {
 public:
  static constexpr const char* kFileName = "patches.txt";
  static constexpr const char* kFolder = "patches";

  // Reads the index text; any line out of form (not five fields, an md5 that
  // is not 32 hexadecimal digits, a size that is not a decimal number from 0
  // to 2^31-1, a name or patch file that is not a safe relative path, a
  // repeated name and base) makes the whole index unusable: false with one
  // line in `error` naming the line, and `out` left empty.
  static bool Parse(std::string_view text, PatchIndex& out, std::string& error);
  // The index text, one line per item in order.
  std::string Text() const;

  // The patch for `name` from bytes of `baseMd5` (compared case-insensitively), or null.
  const PatchItem* Find(std::string_view name, std::string_view baseMd5) const;

  // Where the packer puts the patch of `name` from `baseMd5`.
  static std::string PatchFileName(const std::string& name, const std::string& baseMd5);

  std::vector<PatchItem> items;
};
