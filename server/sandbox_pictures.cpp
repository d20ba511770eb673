/*
 * Draws a simple portrait as an uncompressed 24-bit BMP, built in memory. The digits of the id are
 * checked and hashed in one pass, the hash picks a background and a figure colour, and the headers
 * and pixels follow in file order. Nothing random or stored goes in, so an id gives the same bytes
 * on every server.
 */
#include "server/sandbox_pictures.h"

#include <cstdint>

namespace lumora::server {

namespace {

// Lowest byte first, as BMP wants: the file size 27702 (0x6c36) is written as 36 6c 00 00.
void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

struct Rgb {
  std::uint8_t r, g, b;
};

}  // namespace

std::optional<std::string> sandboxPicture(const std::string& facebookId) {
  if (facebookId.empty() || facebookId.size() > 32) return std::nullopt;
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a: the same id always gets the same colours
  for (char c : facebookId) {
    if (c < '0' || c > '9') return std::nullopt;
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  // Each channel stays within a byte. Background red ends at 199 and the figure's starts at 200,
  // so the two colours always differ.
  const Rgb background{static_cast<std::uint8_t>(60 + hash % 140), static_cast<std::uint8_t>(60 + (hash >> 8) % 140),
                       static_cast<std::uint8_t>(60 + (hash >> 16) % 140)};
  const Rgb person{static_cast<std::uint8_t>(200 + (hash >> 24) % 56), static_cast<std::uint8_t>(190 + (hash >> 32) % 50),
                   static_cast<std::uint8_t>(170 + (hash >> 40) % 60)};
  constexpr int kSide = 96;
  constexpr int kRowBytes = kSide * 3;  // a multiple of 4: no padding
  constexpr std::uint32_t kPixelBytes = kRowBytes * kSide;
  std::string bmp = "BM";
  // The pixels start after a 14-byte file header and a 40-byte info header, hence 54.
  putLittleEndian(bmp, 54 + kPixelBytes, 4);
  putLittleEndian(bmp, 0, 4);
  putLittleEndian(bmp, 54, 4);
  putLittleEndian(bmp, 40, 4);  // BITMAPINFOHEADER
  putLittleEndian(bmp, kSide, 4);
  putLittleEndian(bmp, kSide, 4);  // positive: rows from the bottom up
  putLittleEndian(bmp, 1, 2);
  putLittleEndian(bmp, 24, 2);
  putLittleEndian(bmp, 0, 4);
  putLittleEndian(bmp, kPixelBytes, 4);
  putLittleEndian(bmp, 2835, 4);
  putLittleEndian(bmp, 2835, 4);
  putLittleEndian(bmp, 0, 4);
  putLittleEndian(bmp, 0, 4);
  // Counts down because the bottom row is stored first; row 0 is the top.
  for (int row = kSide - 1; row >= 0; --row) {
    for (int x = 0; x < kSide; ++x) {
      // A head and shoulders in the middle of the square.
      const int hx = x - 48, hy = row - 36, sx = x - 48, sy = row - 100;
      const bool head = hx * hx + hy * hy <= 18 * 18;
      // This circle's centre lies below the last row, 95, so only its upper part shows, from row
      // 60 down.
      const bool shoulders = sx * sx + sy * sy <= 40 * 40;
      const Rgb c = head || shoulders ? person : background;
      // BMP stores a pixel as blue, green, red.
      bmp.push_back(static_cast<char>(c.b));
      bmp.push_back(static_cast<char>(c.g));
      bmp.push_back(static_cast<char>(c.r));
    }
  }
  return bmp;
}

}  // namespace lumora::server
