#pragma once
// FontFace: one face of a font file, opened with FreeType, which does all the
// rasterising; this class only picks sizes, reads metrics and kerning, and
// hands out glyph bitmaps with synthetic bold and italic applied.
//
// A file that FreeType can't open (damaged, truncated, not a font, no
// Unicode character map) gives no face and one error line. A face that opens
// but holds damaged glyphs reports the first glyph it can't render with one
// error line; that glyph, and every later one that fails, counts as missing,
// so text falls back to the next font or a replacement box.
//
// Pixel sizes are clamped to 1..kMaxPixelSize. Each size used keeps its own
// FreeType size object, so switching between sizes costs no re-scaling.
//
// Ownership: shared (std::shared_ptr); every face keeps the FreeType library
// alive. Main thread only, like all text work.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct FT_FaceRec_;
struct FT_SizeRec_;

namespace engine {

class FreeTypeLibrary;

// Synthetic styles, applied to the outline before rasterising.
struct GlyphStyle {
  bool bold = false;
  bool italic = false;
  friend bool operator==(GlyphStyle, GlyphStyle) = default;
};

// Line metrics of one face at one pixel size, in pixels. `descender` is
// negative (below the baseline); `lineHeight` is the distance from one
// baseline to the next.
struct FaceMetrics {
  float ascender = 0;
  float descender = 0;
  float lineHeight = 0;
};

// A rendered glyph, valid until the face renders the next one. Rows are top
// row first, one byte of coverage (0..255) per pixel, `pitch` bytes apart.
struct GlyphBitmap {
  const uint8_t* pixels = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  // Position of the bitmap's top-left corner relative to the pen on the baseline (y up).
  int left = 0;
  int top = 0;
  // Horizontal pen advance in pixels.
  float advance = 0;
};

class FontFace {
 public:
  static constexpr int kMaxPixelSize = 256;
  // Larger files are refused before reading (the largest CJK collections are a few dozen MB).
  static constexpr uint64_t kMaxFileBytes = uint64_t{256} << 20;
  // Synthetic italic: x is shifted by this factor of y (about 11 degrees).
  static constexpr float kItalicShear = 0.2f;

  // Null, with one error line, if the file can't be read or opened.
  static std::shared_ptr<FontFace> LoadFile(const std::string& path, int faceIndex = 0);
  // `name` names the face in log lines.
  static std::shared_ptr<FontFace> LoadMemory(std::vector<uint8_t> bytes, std::string name, int faceIndex = 0);

  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // The file path or the name given at loading.
  const std::string& name() const { return name_; }
  // The family and style names stored in the font.
  const std::string& familyName() const { return familyName_; }
  const std::string& styleName() const { return styleName_; }
  // Unique per face for the process, never reused (glyph cache keys).
  uint64_t id() const { return id_; }
  bool hasKerning() const { return hasKerning_; }

  // The face's glyph for a code point; 0 if the face has none.
  uint32_t GlyphIndex(char32_t codepoint) const;
  FaceMetrics Metrics(int pixelSize);
  // Pen adjustment in pixels between two glyphs of this face (negative pulls together).
  float Kerning(uint32_t leftGlyph, uint32_t rightGlyph, int pixelSize);
  // Renders one glyph; false if the face can't (logged once per face).
  bool Render(uint32_t glyphIndex, int pixelSize, GlyphStyle style, GlyphBitmap& out);

  static int ClampPixelSize(int pixelSize);

 private:
  FontFace(std::shared_ptr<FreeTypeLibrary> library, std::vector<uint8_t> bytes, std::string name);
  bool ActivateSize(int pixelSize);
  void ReportGlyphFailure(uint32_t glyphIndex, int error);

  std::shared_ptr<FreeTypeLibrary> library_;
  std::vector<uint8_t> bytes_;  // FreeType reads the face from these while it lives
  std::string name_;
  std::string familyName_;
  std::string styleName_;
  uint64_t id_ = 0;
  FT_FaceRec_* face_ = nullptr;
  std::map<int, FT_SizeRec_*> sizes_;
  int activeSize_ = 0;
  bool hasKerning_ = false;
  bool reportedGlyphFailure_ = false;
  std::vector<uint8_t> scratch_;  // 1-bit bitmaps widened to 8 bits
};

}  // namespace engine
