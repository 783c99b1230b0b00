#pragma once
// SLOT: one attachment change for SpineChangeSkin::ChangeSkinTexture2DAll:
// which slot and attachment, the new image, and its offset in ten-thousandths
// of a skeleton unit. Plain record; scripts own their copies.
#include <string>

#include "engine/assets/Texture2D.h"

class SLOT {
 public:
  std::string slot;
  std::string attachmentName;
  engine::Ref<engine::Texture2D> texture2d;
  float offsetX = 0;
  float offsetY = 0;
};
