#pragma once
// ScrollListItemModel: one data entry of a recycled scroll list, with the
// size its item had when last shown (the template's size until then).
//
// A plain instance shared between the list and scripts.
#include "engine/reflect/Value.h"

class ScrollListItemModel {
 public:
  ScrollListItemModel(engine::Value data, float width, float height)
      : data_(std::move(data)), width(width), height(height) {}

  const engine::Value& data() const { return data_; }

  // Whether two entries' data are equal: same kind and value; objects, lists
  // and instances by identity.
  static bool DataEquals(const engine::Value& a, const engine::Value& b);

 private:
  engine::Value data_;

 public:
  float width;
  float height;
};
