#include "engine/prefs/PrefsStore.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>

#include "engine/log/Debug.h"

namespace engine {

namespace {

// Stored next to the value so a string "12" never reads back as an int.
enum class Kind : int { Int = 0, Float = 1, String = 2 };

// `value` has no declared type on purpose: a typed column would apply an
// affinity and turn the text "12" into the number 12.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";
// Lists: rows appended in order; an older build that doesn't know the
// table leaves it alone.
constexpr const char* kListSchema =
    "CREATE TABLE IF NOT EXISTS lists("
    "seq INTEGER PRIMARY KEY, list TEXT NOT NULL, value TEXT NOT NULL)";
constexpr const char* kAppend = "INSERT INTO lists(list, value) VALUES(?1, ?2)";
constexpr const char* kList = "SELECT value FROM lists WHERE list = ?1 ORDER BY seq";
constexpr const char* kDeleteList = "DELETE FROM lists WHERE list = ?1";
constexpr const char* kGet = "SELECT kind, value FROM prefs WHERE key = ?1";
constexpr const char* kSet =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr int kBusyTimeoutMs = 2000;

// Resets a statement and its bindings when the call is done with it, so no
// statement keeps a read open or holds on to a caller's text.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* s) : s_(s) {}
  ~StatementUse() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* s_;
};

int BindText(sqlite3_stmt* s, int index, const std::string& text) {
  return sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// Keys come from scripts and may be long; a log line shows the start only,
// cut on a character boundary.
std::string ShortKey(const std::string& key) {
  constexpr size_t kMax = 80;
  if (key.size() <= kMax) return key;
  size_t end = kMax;
  while (end > 0 && (static_cast<unsigned char>(key[end]) & 0xC0) == 0x80) --end;
  return key.substr(0, end) + "...";
}

}  // namespace

std::unique_ptr<PrefsStore> PrefsStore::Open(const std::string& path, std::string* error) {
  std::unique_ptr<PrefsStore> store(new PrefsStore(path));
  if (!store->Init(error)) return nullptr;
  return store;
}

PrefsStore::~PrefsStore() { Close(); }

bool PrefsStore::Exec(const char* sql, std::string* error) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  if (error) *error = sqlite3_errmsg(db_);
  return false;
}

bool PrefsStore::Init(std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  error->clear();
  // No SQLITE_OPEN_URI: the folder name is a plain path, whatever it looks like.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(inMemory() ? ":memory:" : path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    *error = db_ ? sqlite3_errmsg(db_) : "out of memory";
    Close();
    return false;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // The first statement reads the file header, so a file that is not a
  // database fails here, before anything is written to it.
  bool ok = inMemory() || (Exec("PRAGMA journal_mode=WAL", error) && Exec("PRAGMA synchronous=FULL", error));
  if (ok && !inMemory()) ok = QuickCheck(error);
  ok = ok && Exec(kSchema, error) && Exec(kListSchema, error);
  ok = ok && sqlite3_prepare_v2(db_, kAppend, -1, &append_, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db_, kList, -1, &list_, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db_, kDeleteList, -1, &deleteList_, nullptr) == SQLITE_OK;
  ok = ok && sqlite3_prepare_v2(db_, kGet, -1, &get_, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db_, kSet, -1, &set_, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db_, kDelete, -1, &delete_, nullptr) == SQLITE_OK;
  // Taking the write lock now makes a store held by another process fail here,
  // with a clear message, instead of at some later write.
  ok = ok && Exec("BEGIN IMMEDIATE", error);
  if (!ok) {
    if (error->empty()) *error = sqlite3_errmsg(db_);
    Close();
  }
  return ok;
}

// A damaged file is refused at once rather than failing key by key later.
bool PrefsStore::QuickCheck(std::string* error) {
  sqlite3_stmt* check = nullptr;
  int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(check);
  bool ok = false;
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    ok = text && std::string(text) == "ok";
    if (!ok) *error = std::string("the database is damaged: ") + (text ? text : "");
  } else {
    *error = sqlite3_errmsg(db_);
  }
  sqlite3_finalize(check);
  return ok;
}

bool PrefsStore::Begin() {
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  // Writes still work, each committed on its own, until the next Save retries.
  LogFailure("cannot start a write transaction on");
  return false;
}

void PrefsStore::LogFailure(const std::string& what) {
  Debug::LogError("PlayerPrefs: " + what + " " + (inMemory() ? std::string("the in-memory store") : path_) +
                  ": " + sqlite3_errmsg(db_));
}

void PrefsStore::Set(const std::string& key, const PrefValue& value) {
  if (!db_) return;
  StatementUse use(set_);
  BindText(set_, 1, key);
  if (const int* i = std::get_if<int>(&value)) {
    sqlite3_bind_int(set_, 2, static_cast<int>(Kind::Int));
    sqlite3_bind_int(set_, 3, *i);
  } else if (const float* f = std::get_if<float>(&value)) {
    sqlite3_bind_int(set_, 2, static_cast<int>(Kind::Float));
    // SQLite stores NaN as NULL; Get turns a NULL float back into NaN.
    if (std::isnan(*f))
      sqlite3_bind_null(set_, 3);
    else
      sqlite3_bind_double(set_, 3, static_cast<double>(*f));
  } else {
    sqlite3_bind_int(set_, 2, static_cast<int>(Kind::String));
    BindText(set_, 3, std::get<std::string>(value));
  }
  if (sqlite3_step(set_) != SQLITE_DONE) {
    LogFailure("cannot write \"" + ShortKey(key) + "\" to");
    return;
  }
  dirty_ = true;
}

std::optional<PrefValue> PrefsStore::Get(const std::string& key) {
  if (!db_) return std::nullopt;
  StatementUse use(get_);
  BindText(get_, 1, key);
  const int rc = sqlite3_step(get_);
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) {
    LogFailure("cannot read \"" + ShortKey(key) + "\" from");
    return std::nullopt;
  }
  // Built in place: moving a variant into the optional trips a false
  // uninitialised-use warning of GCC 12 under the sanitizers.
  std::optional<PrefValue> result;
  switch (static_cast<Kind>(sqlite3_column_int(get_, 0))) {
    case Kind::Int:
      result.emplace(std::in_place_type<int>, sqlite3_column_int(get_, 1));
      break;
    case Kind::Float:
      if (sqlite3_column_type(get_, 1) == SQLITE_NULL)
        result.emplace(std::in_place_type<float>, std::numeric_limits<float>::quiet_NaN());
      else
        result.emplace(std::in_place_type<float>, static_cast<float>(sqlite3_column_double(get_, 1)));
      break;
    case Kind::String: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get_, 1));
      const auto size = static_cast<size_t>(sqlite3_column_bytes(get_, 1));
      result.emplace(std::in_place_type<std::string>, text ? std::string(text, size) : std::string());
      break;
    }
  }
  return result;  // empty for a kind this version does not know: treated as absent
}

void PrefsStore::Delete(const std::string& key) {
  if (!db_) return;
  StatementUse use(delete_);
  BindText(delete_, 1, key);
  if (sqlite3_step(delete_) != SQLITE_DONE) {
    LogFailure("cannot delete \"" + ShortKey(key) + "\" from");
    return;
  }
  dirty_ = true;
}

void PrefsStore::Append(const std::string& list, const std::string& value) {
  if (!db_) return;
  StatementUse use(append_);
  BindText(append_, 1, list);
  BindText(append_, 2, value);
  if (sqlite3_step(append_) != SQLITE_DONE) {
    LogFailure("cannot append to \"" + ShortKey(list) + "\" in");
    return;
  }
  dirty_ = true;
}

std::vector<std::string> PrefsStore::List(const std::string& list) {
  std::vector<std::string> values;
  if (!db_) return values;
  StatementUse use(list_);
  BindText(list_, 1, list);
  int rc;
  while ((rc = sqlite3_step(list_)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(list_, 0));
    const auto size = static_cast<size_t>(sqlite3_column_bytes(list_, 0));
    values.emplace_back(text ? std::string(text, size) : std::string());
  }
  if (rc != SQLITE_DONE) LogFailure("cannot read \"" + ShortKey(list) + "\" from");
  return values;
}

void PrefsStore::DeleteList(const std::string& list) {
  if (!db_) return;
  StatementUse use(deleteList_);
  BindText(deleteList_, 1, list);
  if (sqlite3_step(deleteList_) != SQLITE_DONE) {
    LogFailure("cannot delete \"" + ShortKey(list) + "\" from");
    return;
  }
  dirty_ = true;
}

void PrefsStore::DeleteAll() {
  if (!db_) return;
  if (sqlite3_exec(db_, "DELETE FROM prefs; DELETE FROM lists", nullptr, nullptr, nullptr) != SQLITE_OK) {
    LogFailure("cannot delete all keys of");
    return;
  }
  dirty_ = true;
}

bool PrefsStore::Save() {
  if (!db_) return false;
  // No transaction open (an earlier Begin failed): the writes since were
  // committed one by one, so only the transaction needs retrying.
  if (sqlite3_get_autocommit(db_)) {
    dirty_ = false;
    return Begin();
  }
  if (!dirty_) return true;
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    LogFailure("cannot save");
    // Still open (for example busy): the writes stay visible and the next
    // Save tries again. Otherwise SQLite rolled them back.
    if (!sqlite3_get_autocommit(db_)) return false;
    dirty_ = false;
    Begin();
    return false;
  }
  dirty_ = false;
  return Begin();
}

void PrefsStore::Close() {
  if (!db_) return;
  if (!sqlite3_get_autocommit(db_) &&
      sqlite3_exec(db_, dirty_ ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
    LogFailure("cannot save");
  sqlite3_finalize(get_);
  sqlite3_finalize(set_);
  sqlite3_finalize(delete_);
  sqlite3_finalize(append_);
  sqlite3_finalize(list_);
  sqlite3_finalize(deleteList_);
  get_ = set_ = delete_ = append_ = list_ = deleteList_ = nullptr;
  sqlite3_close(db_);
  db_ = nullptr;
}

}  // namespace engine
