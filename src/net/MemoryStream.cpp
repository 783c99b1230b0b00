/*
 * Reads and writes a fixed byte array that it shares with whoever supplied it, tracking one
 * position. A transfer checks that the stream is open and that the range fits before it copies and
 * advances, so a failed call leaves the position alone. Write and WriteByte end in WriteRaw, which
 * holds the end-of-array check. Read may return fewer bytes than asked, whereas ReadExact gives
 * the full count or throws.
 */
#include "src/net/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/reflect/ClassBuilder.h"

namespace CustomDataStruct {

namespace {

void CheckRange(const ByteArray& array, int offset, int count) {
  if (!array) throw std::invalid_argument("The byte array is null");
  // Negative values are refused before the casts, which would turn them into huge sizes. The sum
  // is taken in size_t, where two non-negative ints can't overflow: offset 6 and count 5 give 11,
  // too much for a 10-byte array.
  if (offset < 0 || count < 0 || static_cast<size_t>(offset) + static_cast<size_t>(count) > array->size())
    throw std::out_of_range("Offset " + std::to_string(offset) + " and count " + std::to_string(count) +
                            " lie outside an array of " + std::to_string(array->size()) + " bytes");
}

}  // namespace

MemoryStream::MemoryStream(ByteArray buffer) : buffer_(std::move(buffer)) {
  if (!buffer_) throw std::invalid_argument("The byte array is null");
}

void MemoryStream::CheckOpen() const {
  if (closed_) throw std::logic_error("The stream is closed");
}

int64_t MemoryStream::Length() const {
  CheckOpen();
  return static_cast<int64_t>(buffer_->size());
}

int64_t MemoryStream::Position() const {
  CheckOpen();
  return position_;
}

void MemoryStream::SetPosition(int64_t position) {
  CheckOpen();
  // There is no upper limit: a position past the end is kept, and then Read gives 0 and ReadByte
  // -1, while ReadExact and WriteRaw throw.
  if (position < 0) throw std::out_of_range("The stream position must not be negative");
  position_ = position;
}

int64_t MemoryStream::Seek(int64_t offset, int origin) {
  CheckOpen();
  int64_t base = 0;
  switch (origin) {
    case Begin: base = 0; break;
    case Current: base = position_; break;
    case End: base = static_cast<int64_t>(buffer_->size()); break;
    default: throw std::invalid_argument("Unknown seek origin " + std::to_string(origin));
  }
  // With 10 bytes, offset -3 from End gives 7; offset -11 gives -1, which SetPosition refuses,
  // leaving the position as it was.
  SetPosition(base + offset);
  return position_;
}

int MemoryStream::Read(const ByteArray& buffer, int offset, int count) {
  CheckOpen();
  CheckRange(buffer, offset, count);
  const int64_t size = static_cast<int64_t>(buffer_->size());
  if (position_ >= size) return 0;
  // At position 8 of 10, a count of 5 reads 2 bytes.
  const int n = static_cast<int>(std::min<int64_t>(count, size - position_));
  std::memcpy(buffer->data() + offset, buffer_->data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

void MemoryStream::Write(const ByteArray& buffer, int offset, int count) {
  CheckOpen();
  CheckRange(buffer, offset, count);
  WriteRaw(buffer->data() + offset, static_cast<size_t>(count));
}

int MemoryStream::ReadByte() {
  CheckOpen();
  if (position_ >= static_cast<int64_t>(buffer_->size())) return -1;
  // Returned as an int from 0 to 255, so a 0xFF byte stays distinct from -1.
  return (*buffer_)[static_cast<size_t>(position_++)];
}

void MemoryStream::WriteByte(uint8_t value) { WriteRaw(&value, 1); }

ByteArray MemoryStream::GetBuffer() const {
  CheckOpen();
  return buffer_;
}

ByteArray MemoryStream::ToArray() const {
  CheckOpen();
  return std::make_shared<std::vector<uint8_t>>(*buffer_);
}

// Only sets the flag; the array itself is kept, and closing twice changes nothing.
void MemoryStream::Close() { closed_ = true; }

void MemoryStream::ReadExact(uint8_t* dst, size_t count) {
  CheckOpen();
  const int64_t size = static_cast<int64_t>(buffer_->size());
  // Compares with what is left instead of adding count to the position, so no sum can overflow.
  if (position_ > size || static_cast<int64_t>(count) > size - position_)
    throw std::out_of_range("Read past the end of the stream");
  if (count > 0) std::memcpy(dst, buffer_->data() + position_, count);
  position_ += static_cast<int64_t>(count);
}

void MemoryStream::WriteRaw(const uint8_t* src, size_t count) {
  CheckOpen();
  const int64_t size = static_cast<int64_t>(buffer_->size());
  if (position_ > size || static_cast<int64_t>(count) > size - position_)
    throw std::out_of_range("The stream cannot grow beyond its " + std::to_string(size) + "-byte buffer");
  // Skips memcpy for zero bytes, as an empty array's data() may be null.
  if (count > 0) std::memcpy(buffer_->data() + position_, src, count);
  position_ += static_cast<int64_t>(count);
}

}  // namespace CustomDataStruct

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using CustomDataStruct::MemoryStream;
  ClassBuilder<MemoryStream>("CustomDataStruct", "MemoryStream")
      .Property("Length", &MemoryStream::Length)
      .Property("Position", &MemoryStream::Position, &MemoryStream::SetPosition)
      .Method("Seek", &MemoryStream::Seek, {"offset", "origin"})
      .Method("Read", &MemoryStream::Read, {"buffer", "offset", "count"})
      .Method("Write", &MemoryStream::Write, {"buffer", "offset", "count"})
      .Method("ReadByte", &MemoryStream::ReadByte)
      .Method("WriteByte", &MemoryStream::WriteByte, {"value"})
      .Method("GetBuffer", &MemoryStream::GetBuffer)
      .Method("ToArray", &MemoryStream::ToArray)
      .Method("Close", &MemoryStream::Close);
}
