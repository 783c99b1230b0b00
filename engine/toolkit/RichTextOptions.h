#pragma once
// RichTextOptions: defaults of the UI toolkit's rich text for the current
// world (a fresh world starts with the defaults).
//  - defaultLinkUnderline: whether links are underlined unless their markup
//    says otherwise (default true).
namespace engine {

class RichTextOptions {
 public:
  static bool defaultLinkUnderline();
  static void SetDefaultLinkUnderline(bool underline);

  struct State {
    bool defaultLinkUnderline = true;
  };
  // The state of the current world (a detached default without one).
  static State& Current();
};

}  // namespace engine
