#pragma once
// Persistent player preferences (`engine.PlayerPrefs` for scripts): typed keys
// (int, float, string) kept in "prefs.db" in a folder, normally the
// application's persistent-data folder.
//
// A write is visible to reads at once; Save() makes every write so far
// durable. A process killed at any moment, during Save included, leaves every
// key with its value of the last completed Save or of the one in progress,
// never a mix within one Save and never a torn value (see PrefsStore).
// Close() and Open() of another folder save the store they close, and so does
// normal program exit.
//
// Reading a key with the wrong type (GetInt of a string key) gives the
// default, as for a missing key. When the store file can't be used (folder not
// writable, file damaged or not a database) one error line is logged and the
// preferences live in memory for the rest of the run; the file is left as it
// is. Until Open() is called the store is an in-memory one.
//
// The calls are serialised, so any thread may use them; the engine calls them
// from the main thread.
#include <string>
#include <vector>

namespace engine {

class PlayerPrefs {
 public:
  static void SetInt(const std::string& key, int value);
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetFloat(const std::string& key, float value);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static void SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");

  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();

  static void Save();

  // Append-only lists of texts (PrefsStore::Append): each append costs the
  // same however long the list is; visible at once, durable at Save.
  // DeleteAll empties them too.
  static void AppendToList(const std::string& list, const std::string& value);
  static std::vector<std::string> GetList(const std::string& list);
  static void DeleteList(const std::string& list);

  // Opens (or creates) `folder` + "/prefs.db", creating the folder if needed,
  // after saving and closing the current store. Empty `folder`: a fresh
  // in-memory store. False when the file could not be used and the store
  // fell back to memory.
  static bool Open(const std::string& folder);
  // Saves and closes the store; the next use opens an in-memory one.
  static void Close();
};

}  // namespace engine
