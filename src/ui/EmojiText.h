#pragma once
// EmojiText: a UI text that shows inline emoji images and clickable links.
//
// Authors write emoji as bracket tags, [#12] or [#12 40] (key and size),
// and links as <a href=ID>label</a>. When the text changes the link tags
// are stripped (the output text) and each link's place in the vertex list
// is noted; when the mesh is built, every emoji tag whose key is in the
// emoji table becomes a <quad material=1 size=N /> placeholder, the text is
// laid out, the placeholder quads (which the generator puts after all
// glyphs) move to the front of the mesh, last emoji first, with their atlas
// cell in uv1, and a click box is measured for every link. A click reports
// the link's ID to onHrefClick, or nothing (nil) when it hit no link.
//
// Emoji table (emojiData): LF-separated lines; line 0 is a header; empty
// lines are skipped; each other line holds at least six TAB-separated
// fields: field 1 the key (with its '#'), fields 3, 4, 5 the cell's x, y and
// size in atlas texture coordinates. The index is built once per component,
// from the first table it sees. A line with fewer than six fields or a
// field that is not a finite number is skipped, and a key that repeats
// keeps its first line; the other keys stay usable, and one warning line
// per table says how many lines were skipped.
//
// Link vertex indices count four vertices per character of the output text
// (code points). Characters that make no glyph are left out of the count:
// the tags ReplaceRichText removes, line breaks, tabs, and each emoji tag
// that becomes a placeholder (its whole length: its picture is a quad
// after the glyphs). Boxes are read from the built mesh, whose glyph
// vertices follow the emoji quads.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Text.h"

class EmojiText : public engine::Text, public engine::IPointerClickHandler {
 public:
  struct EmojiInfo {
    float x = 0;
    float y = 0;
    float size = 0;
  };

  class HrefInfo {
   public:
    int endIndex = 0;
    int newEndIndex = 0;
    int startIndex = 0;
    int newStartIndex = 0;
    std::string name;
    std::vector<engine::Rect> boxes;
  };

  using HrefCallback = std::function<void(std::optional<std::string>)>;

  float emojiSize = 64;
  int defaultSize = 64;
  engine::Ref<engine::TextAsset> emojiData;
  HrefCallback onHrefClick;

  void SetVerticesDirty() override;
  void OnPointerClick(engine::PointerEventData& eventData) override;
  void SetOnHrefClick(HrefCallback hrefCb) { onHrefClick = std::move(hrefCb); }
  void ClearHrefClick() { onHrefClick = nullptr; }
  float GetTextWidth() const;
  float GetTextHeight() const;

  const std::vector<HrefInfo>& hrefInfos() const { return m_HrefInfos; }
  const std::string& outputText() const { return m_OutputText; }
  // The text last laid out (emoji tags turned into placeholders).
  const std::string& laidOutText() const { return builder; }
  const std::map<std::string, EmojiInfo, std::less<>>* emojiIndex() const { return EmojiIndex.get(); }

  // Fills `index` from an emoji table (see above); returns the lines skipped.
  static int ParseEmojiTable(std::string_view table, std::map<std::string, EmojiInfo, std::less<>>& index);
  // The text without the tags that make no glyph (see ReplaceRichText).
  static std::string ReplaceRichText(std::string_view str);

 protected:
  virtual std::string GetOutputText(const std::string& outputText);
  void OnPopulateMesh(engine::VertexHelper& toFill) override;

 private:
  // The index, built from emojiData the first time there is one.
  const std::map<std::string, EmojiInfo, std::less<>>* EnsureIndex();
  // Characters of `segment` that make no glyph vertices in the mesh.
  int HiddenEmojiChars(std::string_view segment);

  engine::Vector2 minXY{99999, 99999};
  engine::Vector2 maxXY{-99999, -99999};
  std::string builder;
  std::string m_OutputText;
  std::unique_ptr<std::map<std::string, EmojiInfo, std::less<>>> EmojiIndex;
  engine::UIVertex m_TempVerts[4];
  std::vector<HrefInfo> m_HrefInfos;
  std::string s_TextBuilder;
  engine::UIVertex vert;
  std::vector<EmojiInfo> placeholders_;
};
