/*
 * Keeps one byte array of fixed length and opens a stream, a reader and a writer over it on
 * demand. The reader and writer getters go through memStream, so both work on the same stream
 * object and share its position. canRead and canWrite are checked in those getters at each call,
 * while the raw copies and ClearBuffer work on the array directly and ignore them. Dispose drops
 * the array, and from then on Bytes turns any need for it into an exception.
 */
#include "src/net/StreamBuffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/reflect/ClassBuilder.h"
#include "src/net/StreamBufferPool.h"

namespace CustomDataStruct {

namespace {

// Checks both ranges before a byte moves. A range may end exactly at the end of its array: with 10
// bytes and offset 8, length 2 gives 10 and fits, length 3 gives 11 and fails. The sums are made
// in size_t, so two large int values don't overflow. A negative length is refused first, since the
// cast would turn it into a huge number.
void CheckCopy(size_t srcSize, int srcOffset, size_t dstSize, int dstOffset, int length) {
  auto fits = [length](size_t size, int offset) {
    return offset >= 0 && static_cast<size_t>(offset) + static_cast<size_t>(length) <= size;
  };
  if (length < 0 || !fits(srcSize, srcOffset) || !fits(dstSize, dstOffset))
    throw std::out_of_range("Copy of " + std::to_string(length) + " bytes from offset " + std::to_string(srcOffset) +
                            " of " + std::to_string(srcSize) + " to offset " + std::to_string(dstOffset) + " of " +
                            std::to_string(dstSize) + " lies outside the arrays");
}

}  // namespace

StreamBuffer::StreamBuffer(int bufferSize, bool canWrite, bool canRead) {
  if (bufferSize < 1) throw std::invalid_argument("expectedSize must > 0!");
  mBuffer = MakeByteArray(static_cast<size_t>(bufferSize));
  // Comes after the allocation because SetOperate looks at size() when writing is off.
  SetOperate(canWrite, canRead);
}

StreamBuffer::~StreamBuffer() = default;

void StreamBuffer::SetOperate(bool write, bool read) {
  if (!write && size() <= 0) throw std::invalid_argument("bufferSize must > 0 when can not write");
  canWrite = write;
  canRead = read;
}

const ByteArray& StreamBuffer::Bytes() const {
  if (!mBuffer) throw std::logic_error("The stream buffer has been disposed");
  return mBuffer;
}

const std::shared_ptr<MemoryStream>& StreamBuffer::memStream() {
  if (!canRead && !canWrite) throw std::logic_error("The stream buffer can not read and can not write!");
  // Bytes() throws after Dispose, so no stream is ever opened over a missing array.
  if (!mMemStream) mMemStream = std::make_shared<MemoryStream>(Bytes());
  return mMemStream;
}

const std::shared_ptr<BinaryReader>& StreamBuffer::binaryReader() {
  // Tested before the cached reader is returned, so a reader made earlier is refused once
  // SetOperate has turned reading off.
  if (!canRead) throw std::logic_error("The stream buffer can not read!");
  if (!mBinaryReader) mBinaryReader = std::make_shared<BinaryReader>(memStream());
  return mBinaryReader;
}

const std::shared_ptr<BinaryWriter>& StreamBuffer::binaryWriter() {
  if (!canWrite) throw std::logic_error("The stream buffer can not write!");
  if (!mBinaryWriter) mBinaryWriter = std::make_shared<BinaryWriter>(memStream());
  return mBinaryWriter;
}

void StreamBuffer::CopyFrom(const ByteArray& src, int srcOffset, int dstOffest, int length) {
  if (!src) throw std::invalid_argument("The source array is null");
  const ByteArray& dst = Bytes();
  CheckCopy(src->size(), srcOffset, dst->size(), dstOffest, length);
  // memmove, because GetBuffer hands out this buffer's own array and a caller may pass it as src
  // with overlapping ranges. Length 0 is legal and copies nothing.
  if (length > 0) std::memmove(dst->data() + dstOffest, src->data() + srcOffset, static_cast<size_t>(length));
}

void StreamBuffer::CopyTo(const ByteArray& dst, int srcOffset, int dstOffest, int length) {
  if (!dst) throw std::invalid_argument("The destination array is null");
  const ByteArray& src = Bytes();
  CheckCopy(src->size(), srcOffset, dst->size(), dstOffest, length);
  if (length > 0) std::memmove(dst->data() + dstOffest, src->data() + srcOffset, static_cast<size_t>(length));
}

// Asking for the position creates the stream if there is none yet, so it fails like memStream when
// both flags are off.
int64_t StreamBuffer::Position() { return memStream()->Position(); }

void StreamBuffer::SetPosition(int64_t offset) { memStream()->SetPosition(offset); }

ByteArray StreamBuffer::ToArray() { return StreamBufferPool::GetBuffer(*this); }

ByteArray StreamBuffer::ToArray(int start, int length) { return StreamBufferPool::GetBuffer(*this, start, length); }

// Zeroes the bytes in place; the length and the stream position stay as they are, and after
// Dispose there is nothing to do.
void StreamBuffer::ClearBuffer() {
  if (mBuffer) std::fill(mBuffer->begin(), mBuffer->end(), uint8_t{0});
}

void StreamBuffer::ResetStream() {
  if (!mMemStream && !canRead && !canWrite) return;  // no stream can exist, so none has a position
  memStream()->SetPosition(0);
}

void StreamBuffer::Dispose() {
  mBuffer.reset();
  // Closed as well as released, because these are shared pointers: a caller may still hold one,
  // and a reset here would only drop this object's share. A second Dispose finds them all null and
  // does nothing.
  if (mBinaryReader) mBinaryReader->Close();
  if (mBinaryWriter) mBinaryWriter->Close();
  if (mMemStream) mMemStream->Close();
  mBinaryReader.reset();
  mBinaryWriter.reset();
  mMemStream.reset();
}

}  // namespace CustomDataStruct

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using CustomDataStruct::StreamBuffer;
  ClassBuilder<StreamBuffer>("CustomDataStruct", "StreamBuffer")
      .Constructor<int, bool, bool>({"bufferSize", "canWrite", "canRead"})
      .Field("canWrite", &StreamBuffer::canWrite)
      .Field("canRead", &StreamBuffer::canRead)
      .Property("memStream", &StreamBuffer::memStream)
      .Property("binaryReader", &StreamBuffer::binaryReader)
      .Property("binaryWriter", &StreamBuffer::binaryWriter)
      .Property("size", &StreamBuffer::size)
      .Method("SetOperate", &StreamBuffer::SetOperate, {"canWrite", "canRead"})
      .Method("CopyFrom", &StreamBuffer::CopyFrom, {"src", "srcOffset", "dstOffest", "length"})
      .Method("CopyTo", &StreamBuffer::CopyTo, {"dst", "srcOffset", "dstOffest", "length"})
      .Method("Position", &StreamBuffer::Position)
      .Method("SetPosition", &StreamBuffer::SetPosition, {"offset"})
      .Method("ToArray", Overload<>(&StreamBuffer::ToArray))
      .Method("ToArray", Overload<int, int>(&StreamBuffer::ToArray), {"start", "length"})
      .Method("GetBuffer", &StreamBuffer::GetBuffer)
      .Method("ClearBuffer", &StreamBuffer::ClearBuffer)
      .Method("ResetStream", &StreamBuffer::ResetStream)
      .Method("Dispose", &StreamBuffer::Dispose);
}
