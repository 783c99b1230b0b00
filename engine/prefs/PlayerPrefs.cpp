/*
 * Puts one process-wide, lock-guarded PrefsStore behind the static preference calls. Each call
 * takes the lock, fetches the store through Current, which opens an in-memory one when there is
 * none, and forwards to it. Open and Close swap the store under the same lock, so no other thread
 * sees it half replaced.
 */
#include "engine/prefs/PlayerPrefs.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/log/Debug.h"
#include "engine/prefs/PrefsStore.h"

namespace engine {

namespace {

struct PrefsState {
  // The log hub is built first so it outlives this state: the save at
  // program exit may still need to log.
  PrefsState() { LogHub::Get(); }
  // Recursive: a log listener reached from inside a call may use preferences.
  std::recursive_mutex mutex;
  // Destroying the store commits its pending writes, so resetting this pointer is also a save.
  std::unique_ptr<PrefsStore> store;
};

// A function-local static is built once, on first use, even with several threads calling, and is
// destroyed at normal program exit, which closes the store.
PrefsState& State() {
  static PrefsState state;
  return state;
}

// With the lock held. Null only if even an in-memory store can't be had.
PrefsStore* Current(PrefsState& s) {
  // A failed open leaves the pointer null, so the next call tries again.
  if (!s.store) s.store = PrefsStore::Open("", nullptr);
  return s.store.get();
}

template <typename T>
T GetTyped(const std::string& key, const T& defaultValue) {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  PrefsStore* store = Current(s);
  if (!store) return defaultValue;
  std::optional<PrefValue> value = store->Get(key);
  // The stored type must match exactly, with no conversion: a key written with SetInt and read
  // with GetFloat gives the default.
  if (value)
    if (const T* typed = std::get_if<T>(&*value)) return *typed;
  return defaultValue;
}

void SetTyped(const std::string& key, PrefValue value) {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (PrefsStore* store = Current(s)) store->Set(key, value);
}

}  // namespace

void PlayerPrefs::SetInt(const std::string& key, int value) { SetTyped(key, value); }
int PlayerPrefs::GetInt(const std::string& key, int defaultValue) { return GetTyped(key, defaultValue); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { SetTyped(key, value); }
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) { return GetTyped(key, defaultValue); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { SetTyped(key, value); }
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  return GetTyped(key, defaultValue);
}

bool PlayerPrefs::HasKey(const std::string& key) {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  PrefsStore* store = Current(s);
  // True for a key of whichever type, so HasKey can succeed where a getter of another type still
  // returns its default.
  return store && store->Get(key).has_value();
}

void PlayerPrefs::DeleteKey(const std::string& key) {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (PrefsStore* store = Current(s)) store->Delete(key);
}

void PlayerPrefs::DeleteAll() {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (PrefsStore* store = Current(s)) store->DeleteAll();
}

void PlayerPrefs::Save() {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // The result is dropped here; a failed commit is logged by the store itself.
  if (PrefsStore* store = Current(s)) store->Save();
}

void PlayerPrefs::AppendToList(const std::string& list, const std::string& value) {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (PrefsStore* store = Current(s)) store->Append(list, value);
}

std::vector<std::string> PlayerPrefs::GetList(const std::string& list) {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  PrefsStore* store = Current(s);
  return store ? store->List(list) : std::vector<std::string>();
}

void PlayerPrefs::DeleteList(const std::string& list) {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (PrefsStore* store = Current(s)) store->DeleteList(list);
}

bool PlayerPrefs::Open(const std::string& folder) {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // Closing comes before opening because the store holds a write transaction while it is open.
  // Reopening the same folder with the old store alive would find the database locked and fail.
  s.store.reset();  // saves and closes the previous store
  if (folder.empty()) return Current(s) != nullptr;
  // A missing folder is made; one that can't be made shows up as the open error.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string path = (std::filesystem::path(folder) / "prefs.db").string();
  std::string error;
  s.store = PrefsStore::Open(path, &error);
  if (s.store) return true;
  // Logged with the lock held and no store set. A listener that uses preferences here re-enters
  // through the recursive mutex and makes the in-memory store itself, which the Current call below
  // then keeps.
  Debug::LogError("PlayerPrefs: cannot open " + path + " (" + error +
                  "); preferences are kept in memory only for this run");
  Current(s);
  return false;
}

void PlayerPrefs::Close() {
  PrefsState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.store.reset();
}

}  // namespace engine
