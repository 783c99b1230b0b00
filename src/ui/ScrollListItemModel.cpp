/*
 * Leaves the comparison of entries to Value::SameAs and describes the model to scripts, with data
 * as a getter and the sizes as fields.
 */
#include "src/ui/ScrollListItemModel.h"

#include "engine/reflect/ClassBuilder.h"

bool ScrollListItemModel::DataEquals(const engine::Value& a, const engine::Value& b) { return a.SameAs(b); }

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ScrollListItemModel>("", "ScrollListItemModel")
      .Property("data", [](const ScrollListItemModel& m) { return m.data(); })
      .Field("height", &ScrollListItemModel::height)
      .Field("width", &ScrollListItemModel::width);
}
