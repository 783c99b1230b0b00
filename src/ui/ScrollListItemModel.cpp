#include "src/ui/ScrollListItemModel.h"

#include "engine/reflect/ClassBuilder.h"

bool ScrollListItemModel::DataEquals(const engine::Value& a, const engine::Value& b) {
  using K = engine::Value::Kind;
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case K::Nil:
      return true;
    case K::Bool:
      return *a.GetIf<bool>() == *b.GetIf<bool>();
    case K::Integer:
      return *a.GetIf<int64_t>() == *b.GetIf<int64_t>();
    case K::Number:
      return *a.GetIf<double>() == *b.GetIf<double>();
    case K::String:
      return *a.GetIf<std::string>() == *b.GetIf<std::string>();
    case K::Object:
      return a.AsObject().raw() == b.AsObject().raw();
    case K::Vector2:
      return *a.GetIf<engine::Vector2>() == *b.GetIf<engine::Vector2>();
    case K::Vector3:
      return *a.GetIf<engine::Vector3>() == *b.GetIf<engine::Vector3>();
    case K::List:
      return &a.AsList() == &b.AsList();
    case K::Instance:
      return a.AsInstance().ptr == b.AsInstance().ptr;
    default:
      return false;
  }
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ScrollListItemModel>("", "ScrollListItemModel")
      .Property("data", [](const ScrollListItemModel& m) { return m.data(); })
      .Field("height", &ScrollListItemModel::height)
      .Field("width", &ScrollListItemModel::width);
}
