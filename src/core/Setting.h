#pragma once
// Setting: the server addresses that the shell and the scripts share.
//
// Every value is a string, empty at process start and not persisted. Each one
// has a static getter named after it and a setter "Set" + name, the pair that
// the script export binds as a static property. START_UP_URL is fixed at
// build time and has no setter. PHOTO_FOLDER is the one value with a default
// and the one the scripts don't see: where the host keeps photos is its
// choice, not the game's.
//
// Values are read by copy under a lock, because the error-report upload may
// read REPORT_ERROR_URL off the main thread while a script sets it.
#include <string>

class Setting {
 public:
  Setting() = delete;

  // The built-in start-up address: the configured host + "/app/win32/v0.1.15.11/res_map.txt".
  static std::string START_UP_URL();

  // Content server base; file names and version folders are appended directly,
  // so it ends with "/".
  static std::string SERVER_RESOURCE_ADDR();
  static void SetSERVER_RESOURCE_ADDR(std::string value);
  // Receives error reports by HTTP POST; empty sends none.
  static std::string REPORT_ERROR_URL();
  static void SetREPORT_ERROR_URL(std::string value);
  // Held for the scripts.
  static std::string APP_ADDR();
  static void SetAPP_ADDR(std::string value);
  static std::string LOGIN_URL();
  static void SetLOGIN_URL(std::string value);
  static std::string SERVER_LIST_URL();
  static void SetSERVER_LIST_URL(std::string value);
  static std::string NOTIFY_URL();
  static void SetNOTIFY_URL(std::string value);
  static std::string NOTIFY_URL1();
  static void SetNOTIFY_URL1(std::string value);
  // Where LuaHelper.SaveToFile writes captures; "/mnt/sdcard/DCIM/morvex" until set.
  static std::string PHOTO_FOLDER();
  static void SetPHOTO_FOLDER(std::string value);
};
