#pragma once
// ServerText: what of a server's answer may go into a log line or a prompt.
// A server can answer with megabytes, control characters or script text; a
// log line or a prompt gets at most a short, printable excerpt of it.
#include <cstddef>
#include <string>
#include <string_view>

class ServerText {
 public:
  ServerText() = delete;

  // Bytes of server text that a log line or a prompt shows at most.
  static constexpr size_t kExcerptBytes = 48;

  // The first kExcerptBytes bytes (cut back to a whole UTF-8 character),
  // quoted and escaped as SafePath::Printable does; a longer text gets
  // "... (N bytes)" after the closing quote.
  static std::string Excerpt(std::string_view text);
  // The same cut, unquoted and unescaped except that control characters
  // become "?": for prompts, where the player reads the text.
  static std::string Shown(std::string_view text);
};
