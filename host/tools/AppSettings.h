#pragma once
// AppSettings: the window an application asks for, from the optional file
// "Resources/app.json" of its app folder (written there by `tolva pack` from
// the content's Resources folder):
//
//   {"title": "Tolva sample", "width": 450, "height": 800}
//
// Every key is optional; a missing file gives the defaults. A file that is
// not such an object is refused with `error` naming the fault, so a typo
// doesn't quietly give another window.
#include <optional>
#include <string>
#include <string_view>

struct AppSettings {
  static constexpr std::string_view FileName = "Resources/app.json";
  // Largest side accepted, in pixels (what the renderer can draw).
  static constexpr int kMaxSide = 8192;

  std::string title = "Tolva";
  // A portrait phone screen.
  int width = 720;
  int height = 1280;

  static std::optional<AppSettings> Parse(std::string_view json, std::string& error);
  // The settings of the app folder `appDir`.
  static std::optional<AppSettings> Load(const std::string& appDir, std::string& error);
};
