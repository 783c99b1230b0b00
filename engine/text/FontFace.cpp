/*
 * Opens a font with FreeType and turns glyph numbers into coverage bitmaps. LoadFile reads the
 * bytes and passes them to LoadMemory, which opens the face, selects its Unicode map and tries one
 * size before handing the face out. Metrics, Kerning and Render each go through ActivateSize
 * first, because FreeType keeps a single current size per face. Render's result points either into
 * FreeType's glyph slot or into scratch_, both of which later renders reuse.
 */
#include "engine/text/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <mutex>

#include "engine/core/Format.h"
#include "engine/log/Debug.h"

// FreeType's own error texts, from its error list (this build has no FT_Error_String).
#undef FTERRORS_H_
// These macros make the include of FT_ERRORS_H below expand into the braces and entries of
// kFreeTypeErrorTexts, closed by an entry with a null text. The header's guard is undefined above
// so that it is read again.
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
namespace {
struct FreeTypeErrorText {
  int code;
  const char* text;
};
const FreeTypeErrorText kFreeTypeErrorTexts[] =
#include FT_ERRORS_H
}  // namespace

namespace engine {

// The process's FreeType library, shared by every face (and freed after the last one).
class FreeTypeLibrary {
 public:
  // Holds only a weak reference, so the library ends with its last user and a later call starts a
  // new one. The lock makes looking and creating one step. A failed start is not remembered; the
  // next call tries again.
  static std::shared_ptr<FreeTypeLibrary> Get() {
    static std::mutex mutex;
    static std::weak_ptr<FreeTypeLibrary> shared;
    std::lock_guard lock(mutex);
    std::shared_ptr<FreeTypeLibrary> lib = shared.lock();
    if (lib) return lib;
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0) return nullptr;
    lib.reset(new FreeTypeLibrary(raw));
    shared = lib;
    return lib;
  }
  ~FreeTypeLibrary() { FT_Done_FreeType(raw_); }
  FT_Library raw() const { return raw_; }

 private:
  explicit FreeTypeLibrary(FT_Library raw) : raw_(raw) {}
  FT_Library raw_;
};

namespace {

std::string FreeTypeErrorMessage(int error) {
  for (const FreeTypeErrorText& e : kFreeTypeErrorTexts)
    if (e.text && e.code == error) return e.text;
  return Format("FreeType error {0}", error);
}

std::atomic<uint64_t> g_nextFaceId{1};

// 26.6 fixed point counts in 1/64 pixel: 96 becomes 1.5.
float FromFixed26_6(FT_Pos v) { return static_cast<float>(v) / 64.0f; }

}  // namespace

// The id is taken before the font is opened, so a load that fails uses one up. Counting starts at
// 1, so 0 is never handed out.
FontFace::FontFace(std::shared_ptr<FreeTypeLibrary> library, std::vector<uint8_t> bytes, std::string name)
    : library_(std::move(library)), bytes_(std::move(bytes)), name_(std::move(name)), id_(g_nextFaceId++) {}

// The body runs before the members are destroyed, so the bytes and the library are still there
// while FreeType closes the face. face_ is null when opening failed.
FontFace::~FontFace() {
  // Sizes belong to the face and go with it.
  if (face_) FT_Done_Face(face_);
}

int FontFace::ClampPixelSize(int pixelSize) { return std::clamp(pixelSize, 1, kMaxPixelSize); }

std::shared_ptr<FontFace> FontFace::LoadFile(const std::string& path, int faceIndex) {
  // Opening at the end makes tellg return the file's size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    Debug::LogError(Format("Font file '{0}' could not be opened", path));
    return nullptr;
  }
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxFileBytes) {
    Debug::LogError(Format("Font file '{0}' is too large or unreadable", path));
    return nullptr;
  }
  // An empty file passes through here with no bytes and is refused by LoadMemory.
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    Debug::LogError(Format("Font file '{0}' could not be read", path));
    return nullptr;
  }
  return LoadMemory(std::move(bytes), path, faceIndex);
}

std::shared_ptr<FontFace> FontFace::LoadMemory(std::vector<uint8_t> bytes, std::string name, int faceIndex) {
  std::shared_ptr<FreeTypeLibrary> library = FreeTypeLibrary::Get();
  if (!library) {
    Debug::LogError(Format("Font '{0}' could not be opened: FreeType did not start", name));
    return nullptr;
  }
  if (bytes.empty() || faceIndex < 0) {
    Debug::LogError(Format("Font '{0}' is not a font FreeType can open (empty file or bad face index)", name));
    return nullptr;
  }
  // The bytes move into the object before FreeType sees them, because it keeps reading from that
  // buffer and doesn't copy it.
  std::shared_ptr<FontFace> face(new FontFace(std::move(library), std::move(bytes), std::move(name)));
  FT_Face raw = nullptr;
  int error = FT_New_Memory_Face(face->library_->raw(), face->bytes_.data(), static_cast<FT_Long>(face->bytes_.size()),
                                 faceIndex, &raw);
  if (error != 0) {
    Debug::LogError(Format("Font '{0}' is not a font FreeType can open: {1}", face->name_, FreeTypeErrorMessage(error)));
    return nullptr;
  }
  // Stored before the remaining checks, so that a return below closes the face through the
  // destructor.
  face->face_ = raw;
  // GlyphIndex looks code points up in the map selected here.
  if (FT_Select_Charmap(raw, FT_ENCODING_UNICODE) != 0) {
    Debug::LogError(Format("Font '{0}' has no Unicode character map", face->name_));
    return nullptr;
  }
  if (!face->ActivateSize(16)) {
    Debug::LogError(Format("Font '{0}' can't be scaled to a pixel size", face->name_));
    return nullptr;
  }
  face->familyName_ = raw->family_name ? raw->family_name : "";
  face->styleName_ = raw->style_name ? raw->style_name : "";
  face->hasKerning_ = FT_HAS_KERNING(raw);
  return face;
}

// Makes pixelSize the face's current size, creating its size object on first use. activeSize_ is 0
// when the current size is unknown; clamped sizes start at 1, so 0 never matches and the next call
// activates again.
bool FontFace::ActivateSize(int pixelSize) {
  pixelSize = ClampPixelSize(pixelSize);
  if (pixelSize == activeSize_) return true;
  auto it = sizes_.find(pixelSize);
  if (it == sizes_.end()) {
    FT_Size size = nullptr;
    if (FT_New_Size(face_, &size) != 0) return false;
    // The new size has to be active first, since FT_Set_Pixel_Sizes scales whichever size is
    // current. Only sizes that were scaled successfully enter sizes_. A width of 0 means the same
    // as the height.
    if (FT_Activate_Size(size) != 0 || FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
      FT_Done_Size(size);
      activeSize_ = 0;  // the face's active size is unknown now
      return false;
    }
    sizes_.emplace(pixelSize, size);
  } else if (FT_Activate_Size(it->second) != 0) {
    activeSize_ = 0;
    return false;
  }
  activeSize_ = pixelSize;
  return true;
}

uint32_t FontFace::GlyphIndex(char32_t codepoint) const {
  return static_cast<uint32_t>(FT_Get_Char_Index(face_, static_cast<FT_ULong>(codepoint)));
}

// Returns all zeros if the size can't be activated.
FaceMetrics FontFace::Metrics(int pixelSize) {
  FaceMetrics m;
  if (!ActivateSize(pixelSize)) return m;
  const FT_Size_Metrics& sm = face_->size->metrics;
  m.ascender = FromFixed26_6(sm.ascender);
  m.descender = FromFixed26_6(sm.descender);
  m.lineHeight = FromFixed26_6(sm.height);
  // Some fonts leave these at zero; fall back to the size so lines never overlap.
  const auto size = static_cast<float>(ClampPixelSize(pixelSize));
  // At 24 pixels, a font with zeros here gets ascender 20, descender -5 and a line height of 25.
  if (m.ascender <= 0) m.ascender = std::ceil(size * 0.8f);
  if (m.descender >= 0 && sm.descender == 0) m.descender = -std::ceil(size * 0.2f);
  if (m.lineHeight < m.ascender - m.descender) m.lineHeight = m.ascender - m.descender;
  return m;
}

// Glyph 0 stands for a missing character, so pairs with it get no adjustment. The default mode
// gives distances scaled to the active size, hence ActivateSize.
float FontFace::Kerning(uint32_t leftGlyph, uint32_t rightGlyph, int pixelSize) {
  if (!hasKerning_ || leftGlyph == 0 || rightGlyph == 0 || !ActivateSize(pixelSize)) return 0;
  FT_Vector delta{0, 0};
  if (FT_Get_Kerning(face_, leftGlyph, rightGlyph, FT_KERNING_DEFAULT, &delta) != 0) return 0;
  return FromFixed26_6(delta.x);
}

void FontFace::ReportGlyphFailure(uint32_t glyphIndex, int error) {
  if (reportedGlyphFailure_) return;
  reportedGlyphFailure_ = true;
  Debug::LogError(Format("Font '{0}' is damaged: glyph {1} can't be rendered ({2})", name_, glyphIndex,
                         FreeTypeErrorMessage(error)));
}

// Loads the outline, slants it while loading, thickens it, then rasterises. The order matters:
// both styles change the outline and have no effect on finished pixels.
bool FontFace::Render(uint32_t glyphIndex, int pixelSize, GlyphStyle style, GlyphBitmap& out) {
  out = GlyphBitmap{};
  if (!ActivateSize(pixelSize)) return false;
  if (style.italic) {
    FT_Matrix shear;
    shear.xx = 0x10000;
    // The matrix is 16.16 fixed point, where 0x10000 is 1. The factor 0.2 becomes 13107, which
    // moves a point 10 above the baseline 2 to the right.
    shear.xy = static_cast<FT_Fixed>(kItalicShear * 0x10000);
    shear.yx = 0;
    shear.yy = 0x10000;
    FT_Set_Transform(face_, &shear, nullptr);
  }
  // Outlines, so bold and italic work the same on every font; a font made
  // of bitmaps only is taken as it is.
  int error = FT_Load_Glyph(face_, glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
  if (error != 0) error = FT_Load_Glyph(face_, glyphIndex, FT_LOAD_DEFAULT);
  // The transform stays with the face, so it is reset before the error check; otherwise a failed
  // italic glyph would leave later upright ones slanted.
  if (style.italic) FT_Set_Transform(face_, nullptr, nullptr);
  if (error != 0) {
    ReportGlyphFailure(glyphIndex, error);
    return false;
  }
  FT_GlyphSlot slot = face_->glyph;
  FT_Pos advance = slot->advance.x;
  if (style.bold && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // The strength FreeType's own synthetic bold uses: 1/24 of the em.
    const FT_Pos strength = FT_MulFix(face_->units_per_EM, face_->size->metrics.y_scale) / 24;
    FT_Outline_Embolden(&slot->outline, strength);
    // Rounds the extra width to the nearest pixel. At 48 pixels per em the strength is 3072 / 24 =
    // 128, adding 2 pixels; at 11 it is 29, adding none.
    advance += (strength + 32) & ~63;  // whole pixels keep the pen on the grid
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
    error = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);
    if (error != 0) {
      ReportGlyphFailure(glyphIndex, error);
      return false;
    }
  }
  const FT_Bitmap& bm = slot->bitmap;
  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.advance = FromFixed26_6(advance);
  // A glyph without ink, such as a space, is a success: it has no pixels but still moves the pen.
  if (out.width == 0 || out.height == 0 || !bm.buffer) {
    out.width = out.height = 0;
    return true;
  }
  if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.num_grays == 256) {
    // A negative pitch means rows are stored bottom row first; start from the top row.
    out.pitch = bm.pitch;
    // With pitch -8 and 3 rows, the top row starts at buffer + 16, and each step of -8 leads to
    // the row below.
    out.pixels = bm.pitch >= 0 ? bm.buffer : bm.buffer - static_cast<ptrdiff_t>(bm.pitch) * (out.height - 1);
    return true;
  }
  if (bm.pixel_mode == FT_PIXEL_MODE_MONO || bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
    scratch_.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    // At least 2 levels, so the division by grays - 1 below can't be by zero.
    const int grays = bm.pixel_mode == FT_PIXEL_MODE_GRAY ? std::max<int>(bm.num_grays, 2) : 2;
    for (int y = 0; y < out.height; ++y) {
      const int row = bm.pitch >= 0 ? y : out.height - 1 - y;
      const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * std::abs(bm.pitch);
      for (int x = 0; x < out.width; ++x) {
        // One-bit rows keep the leftmost pixel in the highest bit: x 10 is bit 5 of byte 1. Grey
        // values are stretched to 0..255, so level 5 of 16 gives 5 * 255 / 15 = 85.
        int v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[x >> 3] >> (7 - (x & 7))) & 1) * 255
                                                    : src[x] * 255 / (grays - 1);
        scratch_[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] =
            static_cast<uint8_t>(std::min(v, 255));
      }
    }
    out.pixels = scratch_.data();
    out.pitch = out.width;
    return true;
  }
  // Colour bitmaps (emoji fonts) are not drawn; the glyph keeps its advance.
  out.width = out.height = 0;
  return true;
}

}  // namespace engine
