// The indexed PNG writer and reader that the logo asset and the refresh captures go through.
#include "formats/indexed_png.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Checks the encoder and decoder against each other and against the raw bytes. The tests build a
// synthetic picture, encode it, then either decode it and compare fields or walk the encoded
// chunks directly, which can show a mistake that both sides share. The reader's rejection cases
// mostly alter a good encoding, with the header checksum mended where the header itself is under
// test. Only the last test touches the disk, in a folder of its own.
formats::IndexedImage SmallImage(int width, int height) {
  formats::IndexedImage image;
  image.width = width;
  image.height = height;
  // Seven is odd, so the indices take all 256 values before repeating; the cast wraps, so i = 37
  // gives 259, stored as 3.
  for (int i = 0; i < width * height; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 7));
  // The 768 bytes are 256 RGB triples. Entry 0 is 255, 254, 253, so swapped channels would show.
  for (int i = 0; i < 768; ++i) image.palette[i] = static_cast<uint8_t>(255 - i % 256);
  return image;
}

uint32_t ReadBigEndian32(const std::vector<uint8_t>& bytes, size_t at) {
  // Each of the upper bytes is widened before its shift: as a promoted int, a byte of 128 or more
  // shifted by 24 would reach the sign bit. Four bytes must exist from `at`, as nothing here
  // checks.
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

// The chunk types of a PNG in file order (after the 8-byte signature).
std::vector<std::string> ChunkTypes(const std::vector<uint8_t>& png) {
  std::vector<std::string> types;
  // Twelve bytes is the smallest chunk: length, type and CRC around no data. IHDR, with 13 data
  // bytes, moves `at` from 8 to 33.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = ReadBigEndian32(png, at);
    types.emplace_back(png.begin() + at + 4, png.begin() + at + 8);
    at += 12 + length;
  }
  return types;
}

// The PNG chunk CRC (ISO 3309), to build deliberately altered files.
uint32_t Crc32(const uint8_t* data, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// Sets IHDR's bit depth and colour type and mends its CRC.
std::vector<uint8_t> WithHeader(std::vector<uint8_t> png, uint8_t bit_depth, uint8_t colour_type) {
  // Signature (8), length (4), "IHDR" (4), width (4), height (4), depth, colour type, ...
  png[24] = bit_depth;
  png[25] = colour_type;
  // The CRC covers the type and the 13 data bytes but not the length: 17 bytes from offset 12,
  // which puts the stored value at 29, high byte first.
  const uint32_t crc = Crc32(png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return png;
}

TEST(IndexedPng, RoundTripKeepsPixelsPaletteAndAspect) {
  struct Case {
    int width, height;
    std::optional<formats::PixelAspect> aspect;
  };
  for (const Case& c : {Case{1, 1, std::nullopt}, Case{320, 200, formats::PixelAspect{5, 6}},
                        Case{3, 17, formats::PixelAspect{1, 1}}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    formats::IndexedImage image = SmallImage(c.width, c.height);
    image.aspect = c.aspect;
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(formats::EncodeIndexedPng(image, png, error)) << error;

    formats::IndexedImage back;
    ASSERT_TRUE(formats::DecodeIndexedPng(png, back, error)) << error;
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_EQ(back.pixels, image.pixels);
    EXPECT_EQ(back.palette, image.palette);
    EXPECT_EQ(back.palette_entries, 256);
    EXPECT_EQ(back.aspect, c.aspect);
  }
}

TEST(IndexedPng, EncodingIsFixedAndCarriesOnlyTheNeededChunks) {
  formats::IndexedImage image = SmallImage(320, 200);
  std::vector<uint8_t> first, second;
  std::string error;
  ASSERT_TRUE(formats::EncodeIndexedPng(image, first, error)) << error;
  ASSERT_TRUE(formats::EncodeIndexedPng(image, second, error)) << error;
  EXPECT_EQ(first, second);

  std::vector<std::string> types = ChunkTypes(first);
  // Guards the indexing below: IHDR, PLTE, at least one IDAT, and IEND.
  ASSERT_GE(types.size(), 4u);
  EXPECT_EQ(types.front(), "IHDR");
  EXPECT_EQ(types[1], "PLTE");
  EXPECT_EQ(types.back(), "IEND");
  for (size_t i = 2; i + 1 < types.size(); ++i) EXPECT_EQ(types[i], "IDAT");

  image.aspect = formats::PixelAspect{5, 6};
  ASSERT_TRUE(formats::EncodeIndexedPng(image, first, error)) << error;
  types = ChunkTypes(first);
  EXPECT_EQ(types[2], "pHYs");
  // pHYs: 5 and 6 pixels per unit, unit 0 (unknown).
  const size_t phys = 8 + 25 + 12 + 768;
  // `phys` is 813, the chunk's start, after the signature, the whole IHDR and a full PLTE.
  // Skipping length and type puts the first value at 821, the second at 825 and the unit byte at
  // 829.
  EXPECT_EQ(ReadBigEndian32(first, phys + 8), 5u);
  EXPECT_EQ(ReadBigEndian32(first, phys + 12), 6u);
  EXPECT_EQ(first[phys + 16], 0);
}

// Indices that do not compress (a linear congruential sequence's high bytes) make a stream of
// more than one IDAT chunk's worth: the chunks must join up to exactly the image again.
TEST(IndexedPng, APictureThatCompressesBadlySpansSeveralIdatChunks) {
  formats::IndexedImage image = SmallImage(1280, 1024);
  uint32_t state = 1;
  // Replaces the pattern from SmallImage, which repeats every 256 pixels and would compress well.
  // The state wraps modulo 2^32; from 1 it becomes 1103527590, whose high byte is 65.
  for (uint8_t& index : image.pixels) {
    state = state * 1'103'515'245u + 12'345u;
    index = static_cast<uint8_t>(state >> 24);
  }
  std::vector<uint8_t> png;
  std::string error;
  ASSERT_TRUE(formats::EncodeIndexedPng(image, png, error)) << error;
  const std::vector<std::string> types = ChunkTypes(png);
  EXPECT_GE(std::count(types.begin(), types.end(), "IDAT"), 2);
  EXPECT_EQ(types.back(), "IEND");

  formats::IndexedImage back;
  ASSERT_TRUE(formats::DecodeIndexedPng(png, back, error)) << error;
  EXPECT_EQ(back.pixels, image.pixels);
}

TEST(IndexedPng, WriterRefusesMalformedImages) {
  struct Case {
    const char* what;
    int width, height;
    size_t pixels;
    std::optional<formats::PixelAspect> aspect;
  };
  // Each case has a single fault, so no other check can account for the refusal: the zero and
  // 65536 widths come with matching pixel counts, and 15 pixels fall one short of 4 x 4.
  for (const Case& c :
       {Case{"zero width", 0, 5, 0, std::nullopt}, Case{"too wide", 65536, 1, 65536, std::nullopt},
        Case{"pixel count", 4, 4, 15, std::nullopt},
        Case{"aspect 0", 2, 2, 4, formats::PixelAspect{0, 6}}}) {
    SCOPED_TRACE(c.what);
    formats::IndexedImage image;
    image.width = c.width;
    image.height = c.height;
    image.pixels.assign(c.pixels, 0);
    image.aspect = c.aspect;
    std::vector<uint8_t> png;
    std::string error;
    EXPECT_FALSE(formats::EncodeIndexedPng(image, png, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(IndexedPng, ReaderRejectsWhatIsNotACompleteIndexed8BitPng) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(formats::EncodeIndexedPng(SmallImage(16, 16), good, error)) << error;

  // Thirty bytes take the 12-byte IEND, the 4-byte IDAT CRC and 14 bytes of data, so the file
  // stops inside a chunk.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 30);
  std::vector<uint8_t> corrupt = good;
  corrupt[good.size() - 30] ^= 0x55;  // inside the IDAT data

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message_part;
  };
  const Case cases[] = {
      {"empty", {}, "signature"},
      {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "signature"},
      {"truncated", truncated, "ends early"},
      {"corrupt data", corrupt, "IDAT"},
      {"truecolour", WithHeader(good, 8, 2),
       "not an indexed 8-bit PNG (colour type 2, bit depth 8)"},
      {"4-bit indices", WithHeader(good, 4, 3),
       "not an indexed 8-bit PNG (colour type 3, bit depth 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    formats::IndexedImage image;
    EXPECT_FALSE(formats::DecodeIndexedPng(c.bytes, image, error));
    // Matching part of the message ties each rejection to its own cause, so a file refused for a
    // different reason still fails the test.
    EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
  }
}

TEST(IndexedPng, FilesRoundTripAndMissingFilesAreNamed) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("indexed_png_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "image.png").string();
  std::string error;
  formats::IndexedImage image = SmallImage(9, 4);
  ASSERT_TRUE(formats::WriteIndexedPng(path, image, error)) << error;
  formats::IndexedImage back;
  ASSERT_TRUE(formats::ReadIndexedPng(path, back, error)) << error;
  EXPECT_EQ(back.pixels, image.pixels);

  const std::string missing = (dir / "missing.png").string();
  EXPECT_FALSE(formats::ReadIndexedPng(missing, back, error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  // The parent folder was not created, so the write has nowhere to put the file.
  EXPECT_FALSE(formats::WriteIndexedPng((dir / "no-such-dir" / "x.png").string(), image, error));
  EXPECT_NE(error.find("no-such-dir"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

}  // namespace
