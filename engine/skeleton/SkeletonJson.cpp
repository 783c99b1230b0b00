/*
 * Checks and converts a skeleton's JSON in one pass, failing at the first fault. Read parses the
 * text and runs a Reader, which fills one SkeletonData section by section; later sections look up
 * the bones, slots and skins that earlier ones stored, so their order matters. Linked meshes are
 * queued while skins are read and joined to their parents afterwards. A fault anywhere throws
 * through Fail, and Read turns it into the error text and returns no data, so callers don't get a
 * half-filled skeleton.
 */
#include "engine/skeleton/SkeletonJson.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Format.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// Thrown inside the reader only; Read turns it into the error line.
struct SkelJsonFail {
  std::string message;
};

// Being noreturn, it lets functions such as Region end on a failure without a return value.
[[noreturn]] void Fail(std::string message) { throw SkelJsonFail{std::move(message)}; }

// A missing key or a null gives the fallback; any other value that isn't a number fails. `where`
// is the path put at the front of the message, such as a bone's name.
float Num(const Json& o, const char* key, float fallback, const std::string& where) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return fallback;
  if (!it->is_number()) Fail(Format("{0}: \"{1}\" is not a number", where, key));
  const double v = it->get<double>();
  // Checked as a double, before narrowing to float. The limit also keeps values inside the range
  // of int, which the casts further down depend on.
  if (!std::isfinite(v) || std::fabs(v) > 1e9) Fail(Format("{0}: \"{1}\" is out of range", where, key));
  return static_cast<float>(v);
}

std::string Str(const Json& o, const char* key, const std::string& fallback, const std::string& where) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return fallback;
  if (!it->is_string()) Fail(Format("{0}: \"{1}\" is not a text", where, key));
  return it->get<std::string>();
}

// Returns its argument, so it can wrap a value in place or stand alone as a check before members
// are looked up.
const Json& Obj(const Json& v, const std::string& where) {
  if (!v.is_object()) Fail(Format("{0} is not an object", where));
  return v;
}

// "rrggbbaa" (or "rrggbb").
Color HexColor(const std::string& hex, const std::string& where) {
  if (hex.size() != 8 && hex.size() != 6) Fail(Format("{0}: colour \"{1}\" is not rrggbbaa", where, hex));
  // Six digits fill only the first three channels, so alpha stays 1.
  float ch[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    int v = 0;
    for (size_t k = 0; k < 2; ++k) {
      const char c = hex[i * 2 + k];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) Fail(Format("{0}: colour \"{1}\" is not rrggbbaa", where, hex));
      // Two hex digits make one channel: "80" gives 8 * 16 + 0 = 128, stored as 128 / 255, about
      // 0.5.
      v = v * 16 + d;
    }
    ch[i] = v / 255.0f;
  }
  return {ch[0], ch[1], ch[2], ch[3]};
}

// A missing key gives an empty list, which callers must judge by size. Unlike in Num, a null fails
// here, as it isn't an array.
std::vector<float> Floats(const Json& o, const char* key, const std::string& where) {
  std::vector<float> out;
  auto it = o.find(key);
  if (it == o.end()) return out;
  if (!it->is_array()) Fail(Format("{0}: \"{1}\" is not a list", where, key));
  out.reserve(it->size());
  for (const Json& v : *it) {
    if (!v.is_number()) Fail(Format("{0}: \"{1}\" holds something that is not a number", where, key));
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 1e9) Fail(Format("{0}: \"{1}\" holds a number out of range", where, key));
    out.push_back(static_cast<float>(d));
  }
  return out;
}

// Lives for one Read call. It fills `data_` as it goes, so the lookups in its methods see just
// what has been stored up to that moment.
class Reader {
 public:
  Reader(std::span<const Atlas* const> atlases, float scale, Ref<SkeletonData> data)
      : atlases_(atlases), scale_(scale), data_(std::move(data)) {}

  // Slots name bones, skins name slots, and weighted meshes index bones, so each section needs
  // those before it. Links wait until all skins are in. An absent section leaves its list empty.
  void Run(const Json& root) {
    if (!root.is_object()) Fail("the JSON text is not an object");
    if (auto it = root.find("bones"); it != root.end()) ReadBones(*it);
    if (auto it = root.find("slots"); it != root.end()) ReadSlots(*it);
    if (auto it = root.find("skins"); it != root.end()) ReadSkins(*it);
    ResolveLinkedMeshes();
    if (auto it = root.find("animations"); it != root.end()) ReadAnimations(*it);
  }

 private:
  // A linked mesh waiting for its parent. The Ref is to the same mesh the skin holds, so joining
  // it later also changes the skin's copy; `where` is kept for the error message.
  struct PendingLink {
    Ref<MeshAttachment> mesh;
    std::string skin, parent, where;
    int slot;
  };

  int BoneIndex(const std::string& name, const std::string& where) {
    const BoneData* b = data_->FindBone(name);
    if (!b) Fail(Format("{0} names a missing bone \"{1}\"", where, name));
    return b->index;
  }
  int SlotIndex(const std::string& name, const std::string& where) {
    const int s = data_->FindSlotIndex(name);
    if (s < 0) Fail(Format("{0} names an unknown slot \"{1}\"", where, name));
    return s;
  }

  void ReadBones(const Json& list) {
    if (!list.is_array()) Fail("\"bones\" is not a list");
    for (const Json& b : list) {
      // Until the name is known, messages give the position in the list; after that they use the
      // name.
      const std::string where = Format("bone {0}", data_->bones.size());
      Obj(b, where);
      BoneData bd;
      bd.index = static_cast<int>(data_->bones.size());
      bd.name = Str(b, "name", "", where);
      if (bd.name.empty()) Fail(where + " has no name");
      if (data_->FindBone(bd.name)) Fail(Format("bone \"{0}\" is listed twice", bd.name));
      const std::string named = Format("bone \"{0}\"", bd.name);
      const std::string parent = Str(b, "parent", "", named);
      // The bone itself isn't stored yet, so only an earlier bone can be its parent. Parent
      // indices are therefore smaller than the child's, and one pass in list order meets parents
      // first.
      if (!parent.empty()) bd.parent = BoneIndex(parent, named);
      // Leaves exactly one root, at index 0, in a list that isn't empty.
      if (parent.empty() && !data_->bones.empty()) Fail(named + " has no parent and is not the first bone");
      // Only lengths and offsets carry the file's units: 40 at a scale of 0.01 becomes 0.4.
      // Rotation and the scale factors are kept as written.
      bd.length = Num(b, "length", 0, named) * scale_;
      bd.x = Num(b, "x", 0, named) * scale_;
      bd.y = Num(b, "y", 0, named) * scale_;
      bd.rotation = Num(b, "rotation", 0, named);
      bd.scaleX = Num(b, "scaleX", 1, named);
      bd.scaleY = Num(b, "scaleY", 1, named);
      data_->bones.push_back(bd);
    }
  }

  void ReadSlots(const Json& list) {
    if (!list.is_array()) Fail("\"slots\" is not a list");
    for (const Json& s : list) {
      const std::string where = Format("slot {0}", data_->slots.size());
      Obj(s, where);
      SlotData sd;
      sd.index = static_cast<int>(data_->slots.size());
      sd.name = Str(s, "name", "", where);
      if (sd.name.empty()) Fail(where + " has no name");
      // Names must be unique because skins and animations refer to slots by name.
      if (data_->FindSlotIndex(sd.name) >= 0) Fail(Format("slot \"{0}\" is listed twice", sd.name));
      const std::string named = Format("slot \"{0}\"", sd.name);
      const std::string bone = Str(s, "bone", "", named);
      if (bone.empty()) Fail(named + " names no bone");
      sd.bone = BoneIndex(bone, named);
      const std::string color = Str(s, "color", "", named);
      // Without a colour the slot keeps the white that SlotData starts with.
      if (!color.empty()) sd.color = HexColor(color, named);
      sd.attachmentName = Str(s, "attachment", "", named);
      data_->slots.push_back(sd);
    }
  }

  void ReadSkins(const Json& skins) {
    // Newer files list skins as objects with a name and "attachments"; older ones map each skin's
    // name straight to its slots. Both end up in ReadSkin.
    if (skins.is_array()) {
      for (const Json& s : skins) {
        Obj(s, "a skin");
        const std::string name = Str(s, "name", "", "a skin");
        if (name.empty()) Fail("a skin has no name");
        auto it = s.find("attachments");
        // A skin without "attachments" is read as an empty object and still stored, so it can be
        // found by name.
        ReadSkin(name, it == s.end() ? Json::object() : *it);
      }
    } else if (skins.is_object()) {
      for (auto it = skins.begin(); it != skins.end(); ++it) ReadSkin(it.key(), it.value());
    } else {
      Fail("\"skins\" is neither a list nor an object");
    }
  }

  void ReadSkin(const std::string& name, const Json& slots) {
    const std::string where = Format("skin \"{0}\"", name);
    Obj(slots, where);
    if (data_->FindSkin(name)) Fail(where + " is listed twice");
    auto skin = MakeRef<Skin>(name);
    for (auto s = slots.begin(); s != slots.end(); ++s) {
      const int slot = SlotIndex(s.key(), where);
      const std::string slotWhere = Format("{0}, slot \"{1}\"", where, s.key());
      Obj(s.value(), slotWhere);
      for (auto a = s.value().begin(); a != s.value().end(); ++a) {
        Ref<Attachment> att = ReadAttachment(a.value(), a.key(), slot, Format("{0}, attachment \"{1}\"", slotWhere, a.key()));
        // Stored under the JSON key, not the attachment's own "name", which may differ. Linked
        // meshes look up their parent by this key too.
        skin->SetAttachment(slot, a.key(), att);
      }
    }
    data_->skins.push_back(skin);
    if (name == "default") data_->defaultSkin = skin;
  }

  // The first atlas in order that has the region wins. With no atlases the result is null and the
  // attachment goes without an image; once atlases are given, a region that none of them has is an
  // error.
  std::shared_ptr<AtlasRegion> Region(const std::string& path, const std::string& where) {
    if (atlases_.empty()) return nullptr;
    for (const Atlas* atlas : atlases_)
      if (atlas)
        if (auto r = atlas->FindRegion(path)) return r;
    Fail(Format("{0} has no atlas region \"{1}\"", where, path));
  }

  Ref<Attachment> ReadAttachment(const Json& a, const std::string& key, int slot,
                                 const std::string& where) {
    Obj(a, where);
    const std::string name = Str(a, "name", key, where);
    const std::string type = Str(a, "type", "region", where);
    // The defaults chain: key "gun" with neither "name" nor "path" gives the name "gun" and the
    // region path "gun".
    const std::string path = Str(a, "path", name, where);
    const std::string color = Str(a, "color", "", where);
    if (type == "region") {
      auto r = MakeRef<RegionAttachment>(name);
      r->path = path;
      r->typeName = type;
      if (!color.empty()) r->color = HexColor(color, where);
      r->x = Num(a, "x", 0, where) * scale_;
      r->y = Num(a, "y", 0, where) * scale_;
      r->rotation = Num(a, "rotation", 0, where);
      r->scaleX = Num(a, "scaleX", 1, where);
      r->scaleY = Num(a, "scaleY", 1, where);
      // The default of 32 is in file units, so it is scaled too: 0.32 at a scale of 0.01.
      r->width = Num(a, "width", 32, where) * scale_;
      r->height = Num(a, "height", 32, where) * scale_;
      r->SetRegion(Region(path, where));
      return Ref<Attachment>(r.get());
    }
    if (type == "mesh" || type == "linkedmesh") {
      auto m = MakeRef<MeshAttachment>(name);
      m->path = path;
      m->typeName = type;
      if (!color.empty()) m->color = HexColor(color, where);
      auto region = Region(path, where);
      if (type == "linkedmesh") {
        const std::string parent = Str(a, "parent", "", where);
        if (parent.empty()) Fail(where + " names no parent mesh");
        // The parent may come later in this skin or in a skin not read yet, so only its name is
        // noted. The mesh goes into the skin without a shape until ResolveLinkedMeshes.
        links_.push_back({m, Str(a, "skin", "default", where), parent, where, slot});
        m->SetRegion(std::move(region));
        return Ref<Attachment>(m.get());
      }
      m->regionUVs = Floats(a, "uvs", where);
      const std::vector<float> vertices = Floats(a, "vertices", where);
      const std::vector<float> triangles = Floats(a, "triangles", where);
      if (m->regionUVs.size() % 2 != 0 || m->regionUVs.empty()) Fail(where + ": \"uvs\" is not a list of pairs");
      const size_t count = m->regionUVs.size() / 2;
      // Counts floats, not vertices: an x and a y for each.
      m->worldVerticesLength = static_cast<int>(count * 2);
      // Equal counts mean plain x, y pairs. A weighted vertex takes at least five numbers, so the
      // two layouts can't be confused: a quad has 8 uv numbers and 8 plain numbers, but at least
      // 20 weighted ones.
      if (vertices.size() == m->regionUVs.size()) {
        m->vertices = vertices;
        for (float& v : m->vertices) v *= scale_;
      } else {
        size_t i = 0;
        for (size_t v = 0; v < count; ++v) {
          if (i >= vertices.size()) Fail(where + ": \"vertices\" ends early");
          // Each vertex is a bone count, then bone, x, y, weight per bone. With a scale of 0.01,
          // the numbers 1, 3, 10, 20, 1 append 1, 3 to `bones` and 0.1, 0.2, 1 to `vertices`.
          const float n = vertices[i++];
          // The count arrives as a float, so it must be a whole number before it can drive the
          // loop.
          if (n < 1 || n > 64 || n != std::floor(n)) Fail(where + ": a weighted vertex has a bad bone count");
          m->bones.push_back(static_cast<int>(n));
          for (int k = 0; k < static_cast<int>(n); ++k) {
            // All four numbers of an influence must be there before the first is read.
            if (i + 4 > vertices.size()) Fail(where + ": \"vertices\" ends early");
            const float bone = vertices[i];
            if (bone < 0 || bone >= data_->bones.size() || bone != std::floor(bone))
              Fail(where + ": a weighted vertex names a missing bone");
            m->bones.push_back(static_cast<int>(bone));
            m->vertices.push_back(vertices[i + 1] * scale_);
            m->vertices.push_back(vertices[i + 2] * scale_);
            // The weight is a share, not a distance, so it isn't scaled.
            m->vertices.push_back(vertices[i + 3]);
            i += 4;
          }
        }
        // Numbers left over mean the list doesn't match the uv count.
        if (i != vertices.size()) Fail(where + ": \"vertices\" has numbers left over");
      }
      if (triangles.size() % 3 != 0) Fail(where + ": \"triangles\" is not a list of triples");
      for (float t : triangles) {
        // Vertex indices are checked here against `count`, so stored triangles stay within the
        // mesh.
        if (t < 0 || t >= count || t != std::floor(t)) Fail(where + ": a triangle names a missing vertex");
        m->triangles.push_back(static_cast<int>(t));
      }
      // The file counts hull vertices, the mesh counts their coordinates: 4 becomes 8. Num's limit
      // keeps the doubled value inside an int.
      m->hullLength = static_cast<int>(Num(a, "hull", 0, where)) * 2;
      m->SetRegion(std::move(region));
      return Ref<Attachment>(m.get());
    }
    if (type == "boundingbox" || type == "point" || type == "path" || type == "clipping") {
      // These types keep only name, type and path. No region is looked up, so their path needn't
      // be in an atlas.
      auto o = MakeRef<Attachment>(name);
      o->typeName = type;
      o->path = path;
      return o;
    }
    Fail(Format("{0} has an unknown type \"{1}\"", where, type));
  }

  // Runs once all skins are stored, so a link may point to any skin, wherever it stands in the
  // file.
  void ResolveLinkedMeshes() {
    for (PendingLink& link : links_) {
      Skin* skin = data_->FindSkin(link.skin);
      if (!skin) Fail(Format("{0} names a missing skin \"{1}\"", link.where, link.skin));
      // The parent is sought in the link's own slot. The cast gives null both for a missing
      // attachment and for one that isn't a mesh, so one check covers the two.
      auto* parent = dynamic_cast<MeshAttachment*>(skin->GetAttachment(link.slot, link.parent));
      if (!parent) Fail(Format("{0} names a missing parent mesh \"{1}\"", link.where, link.parent));
      // Asked of the type, not of a resolved parent: a linked parent later in
      // the list has none yet and would hand over its empty shape.
      if (parent->typeName == "linkedmesh") Fail(Format("{0}: parent mesh \"{1}\" is itself linked", link.where, link.parent));
      link.mesh->SetParentMesh(Ref<MeshAttachment>(parent));
    }
  }

  // Adds exactly one curve per call, linear if the key has none, so that `curves` stays in step
  // with `times`.
  static void ReadCurve(const Json& key, Timeline& t, const std::string& where) {
    Curve c;
    auto it = key.find("curve");
    if (it != key.end()) {
      if (it->is_string()) {
        if (*it != "stepped" && *it != "linear") Fail(where + ": unknown curve");
        if (*it == "stepped") c.type = Curve::Type::Stepped;
      } else if (it->is_array()) {
        Json obj = Json::object();
        if (it->size() < 4) Fail(where + ": a curve needs four numbers");
        // Wrapped in an object so that Floats can check the numbers. Entries past the fourth are
        // checked but not used.
        obj["v"] = *it;
        const std::vector<float> v = Floats(obj, "v", where);
        c = Curve{Curve::Type::Bezier, v[0], v[1], v[2], v[3]};
      } else if (it->is_number()) {
        // The older form spreads the control points over four keys; those left out default to 0
        // for "c2" and 1 for "c3" and "c4".
        c = Curve{Curve::Type::Bezier, Num(key, "curve", 0, where), Num(key, "c2", 0, where), Num(key, "c3", 1, where),
                  Num(key, "c4", 1, where)};
      } else {
        Fail(where + ": unknown curve");
      }
      if (c.type == Curve::Type::Bezier) {
        // With both x values within 0..1 the curve never runs backwards in time, so each moment
        // has one eased value. The y values stay free, which lets a curve overshoot.
        c.cx1 = std::clamp(c.cx1, 0.0f, 1.0f);
        c.cx2 = std::clamp(c.cx2, 0.0f, 1.0f);
      }
    }
    t.curves.push_back(c);
  }

  // Appends the key's time, 0 if absent, and returns it for the clip's duration. Equal times are
  // accepted; a step back is an error, which keeps `times` sorted.
  static float KeyTime(const Json& key, Timeline& t, const std::string& where) {
    const float time = Num(key, "time", 0, where);
    if (time < 0) Fail(where + ": a key has a negative time");
    if (!t.times.empty() && time < t.times.back()) Fail(where + ": keys are out of time order");
    t.times.push_back(time);
    return time;
  }

  void ReadAnimations(const Json& anims) {
    Obj(anims, "\"animations\"");
    // The JSON library keeps object keys sorted, so animations are stored in name order, not file
    // order.
    for (auto it = anims.begin(); it != anims.end(); ++it) {
      auto anim = std::make_shared<SkeletonClip>();
      anim->name = it.key();
      const std::string where = Format("animation \"{0}\"", anim->name);
      const Json& a = Obj(it.value(), where);
      if (auto bones = a.find("bones"); bones != a.end()) {
        Obj(*bones, where + " bones");
        for (auto b = bones->begin(); b != bones->end(); ++b) {
          // Resolved before its timelines are looked at, so an unknown bone fails even if all its
          // timelines would be left out.
          const int bone = BoneIndex(b.key(), where);
          const std::string bw = Format("{0}, bone \"{1}\"", where, b.key());
          Obj(b.value(), bw);
          for (auto tl = b.value().begin(); tl != b.value().end(); ++tl) {
            Timeline t;
            t.target = bone;
            if (tl.key() == "rotate") t.type = Timeline::Type::Rotate;
            else if (tl.key() == "translate") t.type = Timeline::Type::Translate;
            else if (tl.key() == "scale") t.type = Timeline::Type::Scale;
            else continue;  // shear and the rest are left out
            const std::string tw = bw + " " + tl.key();
            if (!tl.value().is_array()) Fail(tw + " is not a list");
            for (const Json& key : tl.value()) {
              Obj(key, tw);
              // The duration is the latest key time over all timelines that are read.
              anim->duration = std::max(anim->duration, KeyTime(key, t, tw));
              if (t.type == Timeline::Type::Rotate) {
                t.values.push_back(key.contains("angle") ? Num(key, "angle", 0, tw) : Num(key, "value", 0, tw));
              } else {
                // An axis left out means no change: 1 for scale, 0 for translate. Only
                // translations are distances, so x = 40 becomes 0.4 at a scale of 0.01.
                const float def = t.type == Timeline::Type::Scale ? 1 : 0;
                const float s = t.type == Timeline::Type::Translate ? scale_ : 1;
                t.values.push_back(Num(key, "x", def, tw) * s);
                t.values.push_back(Num(key, "y", def, tw) * s);
              }
              ReadCurve(key, t, tw);
            }
            // A timeline without keys is dropped, so each stored one has at least one time.
            if (!t.times.empty()) anim->timelines.push_back(std::move(t));
          }
        }
      }
      if (auto slots = a.find("slots"); slots != a.end()) {
        Obj(*slots, where + " slots");
        for (auto s = slots->begin(); s != slots->end(); ++s) {
          const int slot = SlotIndex(s.key(), where);
          const std::string sw = Format("{0}, slot \"{1}\"", where, s.key());
          Obj(s.value(), sw);
          for (auto tl = s.value().begin(); tl != s.value().end(); ++tl) {
            Timeline t;
            t.target = slot;
            if (tl.key() == "attachment") t.type = Timeline::Type::Attachment;
            else if (tl.key() == "color") t.type = Timeline::Type::Color;
            else continue;
            const std::string tw = sw + " " + tl.key();
            if (!tl.value().is_array()) Fail(tw + " is not a list");
            for (const Json& key : tl.value()) {
              Obj(key, tw);
              anim->duration = std::max(anim->duration, KeyTime(key, t, tw));
              if (t.type == Timeline::Type::Attachment) {
                auto n = key.find("name");
                // A missing or null name becomes nullopt, which clears the slot; a text is kept as
                // it stands. Attachment keys add no curve or value, so those lists stay empty.
                if (n == key.end() || n->is_null())
                  t.names.emplace_back(std::nullopt);
                else if (n->is_string())
                  t.names.emplace_back(n->get<std::string>());
                else
                  Fail(tw + ": \"name\" is not a text");
              } else {
                // A key without a colour counts as opaque white. Four values go in per key, in the
                // order r, g, b, a.
                const Color c = HexColor(Str(key, "color", "ffffffff", tw), tw);
                t.values.insert(t.values.end(), {c.r, c.g, c.b, c.a});
                ReadCurve(key, t, tw);
              }
            }
            if (!t.times.empty()) anim->timelines.push_back(std::move(t));
          }
        }
      }
      // Stored even without timelines, with a duration of 0, so it can still be found.
      data_->animations.push_back(std::move(anim));
    }
  }

  // Only a view: the caller's list and its atlases must outlive the Reader.
  std::span<const Atlas* const> atlases_;
  float scale_;
  Ref<SkeletonData> data_;
  std::vector<PendingLink> links_;
};

}  // namespace

Ref<SkeletonData> SkeletonJson::Read(std::string_view json, std::span<const Atlas* const> atlases, float scale,
                                     std::string name, std::string& error) {
  // With exceptions switched off, bad text comes back as a discarded value instead of a throw.
  const Json root = Json::parse(json.begin(), json.end(), nullptr, false);
  if (root.is_discarded()) {
    error = Format("Skeleton data {0}: the text is not JSON", name);
    return {};
  }
  auto data = MakeRef<SkeletonData>(name);
  try {
    // On a failure the partly filled data is released with its last Ref. `error` is written only
    // on failure and is left alone on success.
    Reader(atlases, scale, data).Run(root);
  } catch (const SkelJsonFail& f) {
    error = Format("Skeleton data {0}: {1}", name, f.message);
    return {};
  }
  return data;
}

}  // namespace engine
