// The game server's byte stream is cut into frames by the client's receive
// thread. Whatever the bytes, whatever the receive buffer's size and however
// the stream is split into reads, the cutting must yield exactly the frames
// that a plain sequential reading of the stream finds (up to the first frame
// that can never fit the buffer), keep the unread rest intact at the front
// of the buffer, and never step outside it.
//
// Input: two bytes of receive-buffer size, one byte seeding the read sizes,
// then the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "src/net/MessageQueue.h"
#include "src/net/QxTcpNetwork.h"
#include "src/net/StreamBufferPool.h"

namespace {

struct Expected {
  int id;
  int len;
  size_t payloadAt;
};

// The frames a sequential reading finds, as the client delivers them.
std::vector<Expected> ReadSequentially(const uint8_t* data, size_t size, int bufferSize) {
  std::vector<Expected> out;
  size_t pos = 0;
  while (size - pos >= 6) {
    const int id = data[pos] << 8 | data[pos + 1];
    const int len = data[pos + 2] << 8 | data[pos + 3];
    if (6 + len > bufferSize) break;  // can never be completed in the buffer
    if (pos + 6 + static_cast<size_t>(len) > size) break;
    if (len > 0 || id == 20001) out.push_back({id, len, pos + 6});
    pos += 6 + static_cast<size_t>(len);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using CustomDataStruct::StreamBufferPool;
  if (size < 3) return 0;
  const int bufferSize = 1 + ((data[0] << 8 | data[1]) % 4096);
  uint32_t seed = data[2];
  data += 3;
  size -= 3;

  auto buffer = StreamBufferPool::GetStream(bufferSize, false, true);
  uint8_t* bytes = buffer->GetBuffer()->data();
  Networks::MessageQueue queue(10);
  int fill = 0;
  size_t offset = 0;
  while (offset < size) {
    seed = seed * 1103515245u + 12345u;
    size_t chunk = 1 + (seed >> 16) % 1500;
    chunk = std::min({chunk, size - offset, static_cast<size_t>(bufferSize - fill)});
    std::memcpy(bytes + fill, data + offset, chunk);
    fill += static_cast<int>(chunk);
    offset += chunk;
    Networks::QxTcpNetwork::CutFrames(*buffer, fill, queue);
    if (fill < 0 || fill > bufferSize) std::abort();
    // What stays buffered is exactly the unread end of what arrived.
    if (std::memcmp(bytes, data + offset - static_cast<size_t>(fill), static_cast<size_t>(fill)) != 0) std::abort();
    if (fill == bufferSize) break;  // the receive thread ends the connection here
  }

  std::vector<Networks::Message> got;
  queue.MoveTo(got);
  const std::vector<Expected> expected = ReadSequentially(data, size, bufferSize);
  if (got.size() != expected.size()) std::abort();
  for (size_t i = 0; i < got.size(); ++i) {
    const Networks::Message& m = got[i];
    const Expected& e = expected[i];
    if (m.msgId != e.id || m.msgLen != e.len) std::abort();
    if (e.len == 0) {
      if (m.bytes) std::abort();
    } else if (!m.bytes || m.bytes->size() != static_cast<size_t>(e.len) ||
               std::memcmp(m.bytes->data(), data + e.payloadAt, static_cast<size_t>(e.len)) != 0) {
      std::abort();
    }
    StreamBufferPool::RecycleBuffer(m.bytes);
  }
  StreamBufferPool::RecycleStream(buffer);
  return 0;
}
