// Atlas texts come in content bundles: any bytes must parse without a crash,
// and every region kept must lie on its page with finite coordinates.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/skeleton/Atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto atlas = engine::Atlas::Parse(text, error);
  if (!atlas) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  for (const auto& r : atlas->regions()) {
    if (!r->page || r->width <= 0 || r->height <= 0) std::abort();
    const auto& p = *r->page;
    if (p.width > 0 && (r->x < 0 || r->y < 0 || r->x + r->packedWidth() > p.width || r->y + r->packedHeight() > p.height))
      std::abort();
    if (!std::isfinite(r->u) || !std::isfinite(r->v) || !std::isfinite(r->u2) || !std::isfinite(r->v2)) std::abort();
  }
  // Pages bound to a small texture: regions outside it are refused, not read.
  static engine::Ref<engine::Texture2D> small = engine::MakeRef<engine::Texture2D>(16, 16, "small");
  atlas->Bind([](const std::string&) { return small; }, nullptr, error);
  return 0;
}
