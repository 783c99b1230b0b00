/*
 * Reads an application's window settings from JSON text, refusing the whole text at the first key
 * or value it can't accept. Load finds the file and hands its text to Parse, which starts from the
 * defaults and overwrites what the text names. A failure returns nullopt, so no half-filled
 * settings get out.
 */
#include "host/tools/AppSettings.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

std::optional<AppSettings> AppSettings::Parse(std::string_view json, std::string& error) {
  nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = std::string(FileName) + ": not a JSON object";
    return std::nullopt;
  }
  AppSettings s;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& key = it.key();
    if (key == "title") {
      if (!it->is_string()) {
        error = std::string(FileName) + ": title must be a string";
        return std::nullopt;
      }
      s.title = it->get<std::string>();
    } else if (key == "width" || key == "height") {
      // Whole numbers past the long long range turn negative in get and fail the lower bound.
      // 450.0 is a float and is refused too, while 8192 still passes.
      if (!it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > kMaxSide) {
        error = std::string(FileName) + ": " + key + " must be a whole number of pixels from 1 to " +
                std::to_string(kMaxSide);
        return std::nullopt;
      }
      (key == "width" ? s.width : s.height) = static_cast<int>(it->get<long long>());
    } else {
      error = std::string(FileName) + ": unknown key \"" + key + "\"";
      return std::nullopt;
    }
  }
  return s;
}

std::optional<AppSettings> AppSettings::Load(const std::string& appDir, std::string& error) {
  const std::filesystem::path file = std::filesystem::path(appDir) / std::string(FileName);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return AppSettings{};
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that can't be opened leaves the stream failed without end-of-file.
  if (!in && !in.eof()) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  return Parse(text, error);
}
