#pragma once
// SkeletonJson: reads skeleton data from the JSON layout 2D skeletal-animation
// editors export:
//
//   {"skeleton": {...},                                   (ignored)
//    "bones": [{"name": "root"},
//              {"name": "arm", "parent": "root", "length": 40, "x": 0, "y": 20,
//               "rotation": 90, "scaleX": 1, "scaleY": 1}],   parents come first
//    "slots": [{"name": "hand", "bone": "arm", "color": "ffffffff", "attachment": "gun"}],
//    "skins": [{"name": "default", "attachments":
//               {"hand": {"gun": {"x": 5, "y": 0, "rotation": 0, "width": 30, "height": 10},
//                         "blade": {"type": "mesh", "uvs": [...], "triangles": [...],
//                                   "vertices": [...], "hull": 4},
//                         "blade2": {"type": "linkedmesh", "parent": "blade", "skin": "default"}}}}],
//             (or the older {"default": {"hand": {...}}})
//    "animations": {"walk": {
//       "bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 30, "curve": "stepped"}],
//                         "translate": [{"time": 0, "x": 0, "y": 0}], "scale": [{"time": 0, "x": 1, "y": 1}]}},
//       "slots": {"hand": {"attachment": [{"time": 0, "name": "gun"}, {"time": 1, "name": null}],
//                          "color": [{"time": 0, "color": "ff0000ff"}]}}}}}
//
// Region attachments take their image from the atlas region named by
// "path" (default: the attachment's name). Mesh vertices are x, y pairs in
// the slot's bone, or weighted (more numbers than uvs): per vertex a bone
// count, then bone index, x, y, weight per bone. Curves are "stepped", four
// numbers [cx1, cy1, cx2, cy2], or "curve": cx1 with "c2", "c3", "c4";
// rotate keys read "angle" or "value". Other timelines are left out.
// Positions, sizes and translations are multiplied by `scale`.
//
// Bad data (text that is not a JSON object, a missing bone, an unknown
// slot, a region the atlas lacks, numbers that are not numbers, indices out
// of range) yields no data and sets `error` to one line.
#include <span>
#include <string>
#include <string_view>

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonData.h"

namespace engine {

class SkeletonJson {
 public:
  // Regions are looked up in `atlases` in order; with none, attachments
  // draw without an image.
  static Ref<SkeletonData> Read(std::string_view json, std::span<const Atlas* const> atlases, float scale,
                                std::string name, std::string& error);
};

}  // namespace engine
