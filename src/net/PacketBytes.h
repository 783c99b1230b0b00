#pragma once
// PacketBytes: the payload of one received packet as its handler sees it: a
// view of the bytes where the receive thread cut them out of the stream, not
// a copy. The view is valid until the handler returns; a handler that keeps
// the bytes takes Keep() (a pooled copy that is its own) or ToVector().
// Null (no bytes at all) is the empty packet 20001.
//
// Scripts see the payload as a string (a copy, so it is theirs to keep) and
// null as nil.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "src/net/ByteArray.h"

namespace CustomDataStruct {

class PacketBytes {
 public:
  PacketBytes() = default;
  PacketBytes(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
  // A view of a whole array (null stays null).
  PacketBytes(const ByteArray& bytes) : data_(bytes ? bytes->data() : nullptr), size_(bytes ? bytes->size() : 0) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  explicit operator bool() const { return data_ != nullptr; }
  friend bool operator==(const PacketBytes& p, std::nullptr_t) { return p.data_ == nullptr; }
  uint8_t operator[](size_t i) const { return data_[i]; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }

  std::vector<uint8_t> ToVector() const { return std::vector<uint8_t>(begin(), end()); }
  // A copy in a pooled array that stays valid after the handler returns (null for null).
  ByteArray Keep() const;

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace CustomDataStruct

namespace engine {

template <>
struct ValueTraits<CustomDataStruct::PacketBytes> {
  static TypeDesc Desc() { return TypeDesc::Simple(TypeDesc::Kind::Bytes); }
  static Value To(const CustomDataStruct::PacketBytes& bytes) {
    if (!bytes) return Value();
    return Value(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // A view of the value's own text, valid while the value lives (a call's arguments).
  static CustomDataStruct::PacketBytes From(const Value& v) {
    if (v.IsNil()) return {};
    const std::string& s = v.AsString();
    return CustomDataStruct::PacketBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  }
};

}  // namespace engine
