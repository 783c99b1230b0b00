#pragma once
// One preferences database: typed keys (int, float, string) in an SQLite file,
// or in memory.
//
// Durability model: the store keeps one write transaction open at all times.
// Every Set/Delete goes into it, so reads on this connection see the write at
// once; Save() commits it and opens the next one. A killed process therefore
// loses only what was written since the last Save, and SQLite's commit is
// atomic, so after a restart every key has its value of one Save or the next,
// never half of a value or half of a batch. Writes stay cheap (page cache
// only); the fsync cost is paid once per Save, which is the durability point
// callers ask for.
//
// Files are opened in WAL mode with synchronous=FULL: a commit appends the
// changed pages to the log and syncs that one file (a rollback journal needs
// several syncs and rewrites pages in place), uncommitted log frames left by a
// kill are ignored on recovery, and FULL syncs the log on every commit so a
// saved value survives power loss too, not just a killed process.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

using PrefValue = std::variant<int, float, std::string>;

class PrefsStore {
 public:
  // `path` empty = in-memory store. Returns nullptr and fills `error` when the
  // file can't be opened or isn't a sound preferences database; the file is
  // left as it is.
  static std::unique_ptr<PrefsStore> Open(const std::string& path, std::string* error);
  // Saves, then closes.
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // Failures of these log one error line and leave the store usable.
  void Set(const std::string& key, const PrefValue& value);
  std::optional<PrefValue> Get(const std::string& key);
  void Delete(const std::string& key);
  void DeleteAll();
  // Commits everything written so far. False (logged) if the commit failed.
  bool Save();

  // Append-only lists of texts under a name, kept beside the keys (a table
  // of their own, so appending costs the same however long a list is).
  // Writes join the open transaction like Set.
  void Append(const std::string& list, const std::string& value);
  std::vector<std::string> List(const std::string& list);
  void DeleteList(const std::string& list);

  const std::string& path() const { return path_; }
  bool inMemory() const { return path_.empty(); }

 private:
  explicit PrefsStore(std::string path) : path_(std::move(path)) {}
  bool Init(std::string* error);
  bool Exec(const char* sql, std::string* error);
  bool QuickCheck(std::string* error);
  bool Begin();
  void LogFailure(const std::string& what);
  void Close();

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* set_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* append_ = nullptr;
  sqlite3_stmt* list_ = nullptr;
  sqlite3_stmt* deleteList_ = nullptr;
  bool dirty_ = false;
};

}  // namespace engine
