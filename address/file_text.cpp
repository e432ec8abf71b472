/*
 * Applies the block rule in place: each 512-byte block keeps only its bytes before its first zero,
 * and the kept pieces are packed toward the front.
 */
#include "address/file_text.h"

namespace zofrin {

std::size_t CutBlocksAtZero(char* data, std::size_t size) {
  // Text rarely holds a zero byte: one search finds the first block to cut.
  const void* firstZero = std::memchr(data, 0, size);
  if (firstZero == nullptr) return size;
  // Blocks before the one holding the first zero stay as they are. For example, a first zero at
  // byte 1300 gives a start of 1024, so 1024 bytes are kept untouched.
  const std::size_t start = static_cast<std::size_t>(static_cast<const char*>(firstZero) - data) /
                            kTextBlockSize * kTextBlockSize;
  std::size_t kept = start;
  for (std::size_t block = start; block < size; block += kTextBlockSize) {
    const std::size_t length = std::min(kTextBlockSize, size - block);
    const void* zero = std::memchr(data + block, 0, length);
    const std::size_t take =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - (data + block)) : length;
    // The source and destination may overlap once earlier blocks were cut, hence memmove.
    if (kept != block) std::memmove(data + kept, data + block, take);
    kept += take;
  }
  return kept;
}

}  // namespace zofrin
