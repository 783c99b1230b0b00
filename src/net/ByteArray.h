#pragma once
// ByteArray: the byte arrays that the network client, the buffer pool and the
// scripts pass around. An array is shared by reference, so whoever holds one
// sees the pool's zeroing when it goes back (a handler that keeps payload
// bytes copies them), and null is distinct from an empty array.
//
// Scripts see an array as a string (a copy) and null as nil; a string from a
// script becomes a new array.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/reflect/ValueTraits.h"

namespace CustomDataStruct {

using ByteArray = std::shared_ptr<std::vector<uint8_t>>;

inline ByteArray MakeByteArray(size_t length) { return std::make_shared<std::vector<uint8_t>>(length); }

}  // namespace CustomDataStruct

namespace engine {

template <>
struct ValueTraits<CustomDataStruct::ByteArray> {
  static TypeDesc Desc() { return TypeDesc::Simple(TypeDesc::Kind::Bytes); }
  static Value To(const CustomDataStruct::ByteArray& bytes) {
    if (!bytes) return Value();
    return Value(std::string(bytes->begin(), bytes->end()));
  }
  static CustomDataStruct::ByteArray From(const Value& v) {
    if (v.IsNil()) return nullptr;
    const std::string& s = v.AsString();
    return std::make_shared<std::vector<uint8_t>>(s.begin(), s.end());
  }
};

}  // namespace engine
