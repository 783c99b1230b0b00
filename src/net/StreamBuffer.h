#pragma once
// StreamBuffer: a fixed-size byte buffer with a memory stream over the whole
// of it and a little-endian binary reader and writer on that stream, each
// created on first use. StreamBufferPool hands these out by exact size; the
// network client's receive buffer is one.
//
// Checks (std::invalid_argument / std::logic_error, texts as given):
//  - a size below 1: "expectedSize must > 0!";
//  - SetOperate(canWrite false) on a buffer of no length: "bufferSize must > 0 when can not write";
//  - memStream when neither readable nor writable: "The stream buffer can not read and can not write!";
//  - binaryReader without canRead: "The stream buffer can not read!";
//  - binaryWriter without canWrite: "The stream buffer can not write!".
// Copies whose offsets or lengths fall outside either array fail with
// std::out_of_range and copy nothing. After Dispose the buffer is gone:
// size is 0 and anything that needs the bytes fails.
//
// Ownership: shared (std::shared_ptr), so scripts and the pool can hold the
// same buffer. Not thread-safe: one user at a time.
#include <cstdint>
#include <memory>

#include "src/net/BinaryReader.h"
#include "src/net/BinaryWriter.h"
#include "src/net/ByteArray.h"
#include "src/net/MemoryStream.h"

namespace CustomDataStruct {

class StreamBuffer {
 public:
  StreamBuffer(int bufferSize, bool canWrite, bool canRead);
  ~StreamBuffer();
  StreamBuffer(const StreamBuffer&) = delete;
  StreamBuffer& operator=(const StreamBuffer&) = delete;

  void SetOperate(bool canWrite, bool canRead);

  const std::shared_ptr<MemoryStream>& memStream();
  const std::shared_ptr<BinaryReader>& binaryReader();
  const std::shared_ptr<BinaryWriter>& binaryWriter();

  int size() const { return mBuffer ? static_cast<int>(mBuffer->size()) : 0; }

  void CopyFrom(const ByteArray& src, int srcOffset, int dstOffest, int length);
  void CopyTo(const ByteArray& dst, int srcOffset, int dstOffest, int length);

  int64_t Position();
  void SetPosition(int64_t offset);

  // Pooled copies (StreamBufferPool::GetBuffer of this buffer).
  ByteArray ToArray();
  ByteArray ToArray(int start, int length);
  // The buffer itself, not a copy (null after Dispose).
  const ByteArray& GetBuffer() const { return mBuffer; }
  void ClearBuffer();
  // Moves the stream to position 0, creating it if the flags allow one.
  void ResetStream();
  void Dispose();

  bool canWrite = false;
  bool canRead = false;

 private:
  const ByteArray& Bytes() const;

  ByteArray mBuffer;
  std::shared_ptr<MemoryStream> mMemStream;
  std::shared_ptr<BinaryReader> mBinaryReader;
  std::shared_ptr<BinaryWriter> mBinaryWriter;
};

}  // namespace CustomDataStruct
