// VGM reading and writing: the timing rule, a round trip, and every way a file can be bad.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "formats/code_page_437.h"
#include "formats/gzip.h"
#include "formats/opl_render.h"
#include "formats/vgm.h"
#include "platform/opl2/timed_chip.h"

namespace {

using formats::BuildVgm;
using formats::ParseVgm;
using formats::VgmError;
using formats::VgmWrite;

// A 1.51 header with the YM3812 clock, followed by `commands`.
std::vector<uint8_t> Vgm(std::vector<uint8_t> commands, uint32_t version = 0x151,
                         uint32_t clock = 3'579'545) {
  // Every byte not set below stays 0, including the tag offset at 0x14 and the total at 0x18. The
  // tick totals that the reader tests expect therefore come from the wait commands, not from the
  // header.
  std::vector<uint8_t> file(0x80 + commands.size(), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    // Header fields are little-endian, so the lowest byte goes first whatever the byte order of
    // the host.
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::memcpy(file.data(), "Vgm ", 4);
  put32(0x08, version);
  // This offset counts from its own position: 0x34 + 0x4C = 0x80, where the commands are copied.
  put32(0x34, 0x80 - 0x34);
  put32(0x50, clock);
  std::copy(commands.begin(), commands.end(), file.begin() + 0x80);
  // Also relative to its own field: with the single command 0x66 the file has 129 bytes and this
  // holds 125.
  put32(0x04, static_cast<uint32_t>(file.size() - 4));
  return file;
}

// The native rate is the clock divided by 72, so a position is floor(tick * clock / (72 *
// 44,100)). Tick 7 gives 7.89 and stays at 7, while tick 8 gives 9.02 and moves on to 9, skipping
// native sample 8. The last case is a whole day: its result, 4,295,454,000, no longer fits in 32
// bits, and neither does the product on the way to it.
TEST(VgmTiming, NativePositionIsTheFloorOfExactTime) {
  struct Case {
    uint64_t tick;
    uint64_t sample;
  };
  // One tick is 1.127 native samples; 44,100 ticks (a second) are 49,715 whole samples.
  for (const Case& c :
       {Case{0, 0}, Case{1, 1}, Case{7, 7}, Case{8, 9}, Case{735, 828}, Case{44'100, 49'715},
        Case{441'000, 497'159}, Case{44'100ull * 3600 * 24, 4'295'454'000ull}}) {
    EXPECT_EQ(formats::NativeSampleOfTick(c.tick, 3'579'545), c.sample) << c.tick;
  }
}

// 0x70 to 0x7F wait for the low four bits plus one, 0x62 and 0x63 for a fixed 735 and 882, and
// 0x61 for a 16-bit little-endian count. Waits add up until the next write, which takes the sum as
// its tick.
TEST(VgmReader, ReadsWritesAndEveryWaitCommand) {
  const formats::VgmStream s = ParseVgm(Vgm({0x5A, 0x20, 0x01,           // at 0
                                             0x70, 0x5A, 0xA0, 0x44,     // +1
                                             0x7F, 0x62, 0x63,           // +16 +735 +882
                                             0x61, 0x34, 0x12,           // +0x1234
                                             0x5A, 0xB0, 0x31,           //
                                             0x66, 0x5A, 0x01, 0x02}));  // after the end
  // A reader that ran on past 0x66 would find the write behind it and count four.
  ASSERT_EQ(s.writes.size(), 3u);
  EXPECT_EQ(s.version, 0x151u);
  EXPECT_EQ(s.ym3812_clock, 3'579'545u);
  EXPECT_EQ(s.writes[0].tick, 0u);
  EXPECT_EQ(s.writes[1].tick, 1u);
  EXPECT_EQ(s.writes[1].reg, 0xA0);
  EXPECT_EQ(s.writes[1].value, 0x44);
  // 1 + 16 + 735 + 882 + 4,660 = 6,294. Swapped bytes in the 0x61 count would give 0x3412 instead
  // of 0x1234.
  EXPECT_EQ(s.writes[2].tick, 1u + 16 + 735 + 882 + 0x1234);
  EXPECT_EQ(s.total_ticks, s.writes[2].tick);
}

// Each foreign command has to be skipped at its exact length, or its operands would be read as
// commands. The block's payload starts with 1, which is refused as an unsupported command when it
// is met as one.
TEST(VgmReader, SkipsOtherChipsAndDataBlocks) {
  const formats::VgmStream s =
      ParseVgm(Vgm({0x50, 0x9F,                                      // SN76489
                    0xAA, 0x20, 0x01,                                // second YM3812
                    0x67, 0x66, 0x00, 0x02, 0x00, 0x00, 0x00, 1, 2,  // 2-byte data block
                    0x5A, 0x20, 0x21, 0x71, 0x66}));
  // The second chip's write goes to the same register with value 0x01, so the count and the value
  // 0x21 together show that only the first chip's write was kept.
  ASSERT_EQ(s.writes.size(), 1u);
  EXPECT_EQ(s.writes[0].value, 0x21);
  EXPECT_EQ(s.total_ticks, 2u);
}

TEST(VgmReader, BadFilesGiveOneLineErrors) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* message_part;
  };
  std::vector<uint8_t> bad_magic = Vgm({0x66});
  bad_magic[0] = 'X';
  std::vector<uint8_t> data_past_end = Vgm({0x66});
  // The commands would then start at 0x34 + 0xF0 = 0x124, or 292, in a file of 129 bytes.
  data_past_end[0x34] = 0xF0;
  const Case cases[] = {
      {"empty", {}, "shorter than its header"},
      {"short header", std::vector<uint8_t>(0x20, 0), "shorter than its header"},
      {"signature", bad_magic, "signature"},
      {"old version", Vgm({0x66}, 0x150), "too old"},
      {"no YM3812", Vgm({0x66}, 0x151, 0), "no YM3812"},
      {"data offset", data_past_end, "data offset"},
      {"no end", Vgm({0x5A, 0x20, 0x01}), "without the 0x66"},
      {"cut write", Vgm({0x5A, 0x20}), "runs past the end"},
      {"cut wait", Vgm({0x61, 0x10}), "runs past the end"},
      {"cut data block", Vgm({0x67, 0x66, 0x00, 0xFF, 0, 0, 0, 1}), "runs past the end"},
      {"unknown command", Vgm({0x5A, 0x20, 0x01, 0x01, 0x66}), "unsupported VGM command 0x01"},
  };
  for (const Case& c : cases) {
    try {
      ParseVgm(c.file);
      // Reached only if the parse returns. The failure doesn't stop the loop, so the remaining
      // cases still run.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const VgmError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.message_part), std::string::npos) << c.what << ": " << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << c.what;
    }
  }
}

// The header's clock field holds up to 2^30 - 1 Hz; a YM3812 stream means one a chip runs at.
// Bit 30 (a second chip) is not part of it.
TEST(VgmReader, ClockOutsideAYm3812sIsRefused) {
  struct Case {
    uint32_t field;
    bool read;
  };
  for (const Case& c :
       {Case{0x3FFFFFFF, false}, Case{999'999, false}, Case{1'000'000, true}, Case{3'579'545, true},
        Case{0x40000000 | 3'579'545, true}, Case{5'000'000, true}, Case{5'000'001, false}}) {
    const std::vector<uint8_t> file = Vgm({0x61, 0xFF, 0xFF, 0x66}, 0x151, c.field);
    if (c.read) {
      EXPECT_EQ(ParseVgm(file).ym3812_clock, c.field & 0x3FFFFFFF) << c.field;
      continue;
    }
    try {
      ParseVgm(file);
      ADD_FAILURE() << c.field << ": accepted";
    } catch (const VgmError& e) {
      EXPECT_NE(std::string(e.what()).find("clock of " + std::to_string(c.field) + " Hz"),
                std::string::npos)
          << e.what();
    }
  }
}

// The 0x66 inside the data block's header is part of that command and not the end of the stream,
// so a cut just behind it must throw too. The longest cut lacks only the final 0x66.
TEST(VgmReader, TruncatedAtEveryByteNeverCrashes) {
  const std::vector<uint8_t> whole = Vgm({0x5A, 0x20, 0x01, 0x61, 0x10, 0x00, 0x67, 0x66, 0x00,
                                          0x01, 0x00, 0x00, 0x00, 0x09, 0x5A, 0xB0, 0x20, 0x66});
  for (size_t size = 0; size < whole.size(); ++size) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + size);
    EXPECT_THROW(ParseVgm(cut), VgmError) << size;
  }
  // Shows that the errors above come from the cuts and not from the commands themselves.
  EXPECT_NO_THROW(ParseVgm(whole));
}

TEST(VgmReader, DamagedFilesAreReadOrRefusedNeverCrash) {
  // Random bytes overwritten in a valid file: each result is a stream or a VgmError.
  const std::vector<uint8_t> whole =
      BuildVgm(std::vector<VgmWrite>{{0, 0x20, 0x01}, {10, 0xB0, 0x31}, {900, 0xB0, 0x11}}, 1'000);
  // A fixed seed makes all 3,000 trials the same on every run, so a failure can be repeated.
  uint32_t random = 99;
  auto next = [&](uint32_t range) {
    random = random * 1'103'515'245 + 12'345;
    // The low bits of such a generator repeat after very few steps, so they are shifted out before
    // the remainder is taken.
    return (random >> 8) % range;
  };
  size_t refused = 0;
  for (int trial = 0; trial < 3'000; ++trial) {
    std::vector<uint8_t> damaged = whole;
    // One to four bytes are overwritten. A hit may fall on the same place twice or write the value
    // already there, so a trial can leave the bytes unchanged, and acceptance is as valid a result
    // as refusal.
    for (uint32_t hits = 1 + next(4); hits > 0; --hits) {
      damaged[next(static_cast<uint32_t>(damaged.size()))] = static_cast<uint8_t>(next(256));
    }
    // Drops zero, one or two bytes from the end, which also brings in files without their end
    // command.
    damaged.resize(damaged.size() - next(3));
    try {
      const formats::VgmStream s = ParseVgm(damaged);
      // Whatever was damaged, the total wait can't lie before the last write.
      EXPECT_GE(s.total_ticks, s.writes.empty() ? 0 : s.writes.back().tick);
    } catch (const VgmError&) {
      ++refused;
    }
  }
  // Without a single refusal the trials would not have reached the error path at all.
  EXPECT_GT(refused, 0u);
}

TEST(VgmRender, WritesLandBeforeTheirSampleInFileOrder) {
  // A loud sine on channel 0 whose key is set at tick 100 (native sample 112); the last key
  // write at a position wins, and the output ends at the position of the total wait.
  const std::vector<VgmWrite> voice = {{0, 0x23, 0x21}, {0, 0x63, 0xF0}, {0, 0x83, 0x0F},
                                       {0, 0x20, 0x20}, {0, 0x40, 0x3F}, {0, 0xA0, 0x00}};
  // The key writes go behind the voice, whose writes are all at tick 0, so ticks never fall and
  // writes at the same tick keep the order given.
  auto render = [&](std::vector<VgmWrite> keys) {
    std::vector<VgmWrite> writes = voice;
    writes.insert(writes.end(), keys.begin(), keys.end());
    return formats::RenderVgm(ParseVgm(BuildVgm(writes, 1'000)));
  };
  auto first_sound = [](const std::vector<int16_t>& samples) {
    for (size_t i = 0; i < samples.size(); ++i) {
      if (samples[i] != 0) return i;
    }
    // A silent output gives its own length, which the last check of this test uses to mean that
    // nothing sounded.
    return samples.size();
  };
  // 0x31 and 0x11 differ only in bit 0x20, the key-on bit; pitch and octave are the same.
  const auto on = render({{100, 0xB0, 0x31}});
  EXPECT_EQ(on.size(), formats::NativeSampleOfTick(1'000, formats::kYm3812Clock));
  EXPECT_EQ(first_sound(on), formats::NativeSampleOfTick(100, formats::kYm3812Clock));
  // Off then on at tick 100 must sound at floor(112.73) = 112. The opposite order below must stay
  // silent, so sorting or merging writes of equal tick would break one of the two.
  EXPECT_EQ(first_sound(render({{100, 0xB0, 0x11}, {100, 0xB0, 0x31}})), size_t{112});
  const auto off = render({{100, 0xB0, 0x31}, {100, 0xB0, 0x11}});
  EXPECT_EQ(first_sound(off), off.size());
}

// Rendered as they come, in batches and blocks: the same samples as the chip given every write
// at once, with writes on one sample across a batch's end and writes at or past the end.
TEST(VgmRender, StreamedRenderIsTheChipsOwn) {
  std::vector<formats::SampleWrite> writes = {{0, 0x20, 0x21}, {0, 0x40, 0x10}, {0, 0x60, 0xF3},
                                              {0, 0x80, 0x44}, {0, 0xA0, 0x44}, {0, 0xB0, 0x32}};
  for (uint32_t i = 0; writes.size() < 9'000; ++i) {
    // Runs of writes on one sample, the key toggled, every few samples.
    writes.push_back({10 + i / 7 * 3, 0xB0, static_cast<uint8_t>(i % 2 == 0 ? 0x32 : 0x12)});
    writes.push_back({10 + i / 7 * 3, 0xA0, static_cast<uint8_t>(i)});
  }
  const uint64_t total = writes.back().sample + 5;
  writes.push_back({total, 0xB0, 0x00});  // at the end: never heard
  platform::TimedChip reference;
  reference.Queue(writes);
  std::vector<int16_t> expected(total);
  reference.Render(expected);
  EXPECT_EQ(formats::RenderOplWrites(writes, total), expected);

  std::vector<size_t> blocks;
  std::vector<int16_t> streamed;
  formats::OplStreamRender render(total, [&](std::span<const int16_t> samples) {
    blocks.push_back(samples.size());
    streamed.insert(streamed.end(), samples.begin(), samples.end());
  });
  for (const formats::SampleWrite& w : writes) render.Write(w);
  render.Finish();
  EXPECT_EQ(streamed, expected);
  EXPECT_GT(blocks.size(), 2u);
}

// A file is read in as many passes as asked, each the same; writes go to the caller one by one.
TEST(VgmReader, InputReadTwiceGivesTheSameWrites) {
  std::vector<VgmWrite> writes;
  for (uint32_t i = 0; i < 50'000; ++i) writes.push_back({i / 3, 0xA0, static_cast<uint8_t>(i)});
  const std::vector<uint8_t> plain =
      BuildVgm(writes, 40'000, 3'579'545, formats::Gd3Tag{"t", "", "", "", "", "", ""});
  const std::vector<uint8_t> packed = formats::Gzip(plain);
  for (const auto* image : {&plain, &packed}) {
    const formats::VgmInput input(*image);
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<VgmWrite> seen;
      const formats::VgmSummary summary =
          input.Read([&seen](const VgmWrite& w) { seen.push_back(w); });
      ASSERT_EQ(seen.size(), writes.size());
      EXPECT_EQ(summary.write_count, writes.size());
      EXPECT_EQ(seen.back().tick, writes.back().tick);
      EXPECT_EQ(seen.back().value, writes.back().value);
      EXPECT_EQ(summary.total_ticks, 40'000u);
      ASSERT_TRUE(summary.tag.has_value());
      EXPECT_EQ(summary.tag->title, "t");
    }
  }
}

TEST(VgmWriter, RoundTripKeepsWritesTicksAndHeader) {
  // The gaps are chosen for the waits: 740 - 5 = 735 and 1,622 - 740 = 882 match the one-byte
  // waits, while 78,378 and 70,000 exceed the 65,535 that one 0x61 can hold and need several
  // commands. The remaining 50,000 ticks after the last write must be written as well.
  const std::vector<VgmWrite> writes = {
      {0, 0x01, 0x20},     {0, 0xBD, 0xC0},      {5, 0xA0, 0x44},      {740, 0xB0, 0x31},
      {1'622, 0xB0, 0x11}, {80'000, 0x40, 0x3F}, {150'000, 0x01, 0x00}};
  const std::vector<uint8_t> file = BuildVgm(writes, 200'000);
  const formats::VgmStream s = ParseVgm(file);
  ASSERT_EQ(s.writes.size(), writes.size());
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(s.writes[i].tick, writes[i].tick) << i;
    EXPECT_EQ(s.writes[i].reg, writes[i].reg) << i;
    EXPECT_EQ(s.writes[i].value, writes[i].value) << i;
  }
  EXPECT_EQ(s.total_ticks, 200'000u);
  EXPECT_EQ(s.version, 0x151u);
  EXPECT_EQ(s.ym3812_clock, 3'579'545u);
  auto read32 = [&](size_t at) {
    // The bytes are promoted to int, so the result is signed; hence the cast of the file size
    // below.
    return file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) | (file[at + 3] << 24);
  };
  EXPECT_EQ(read32(0x18), 200'000);                            // total samples (44.1 kHz)
  EXPECT_EQ(read32(0x04), static_cast<int>(file.size() - 4));  // end-of-file offset
  EXPECT_EQ(file.back(), 0x66);
}

// The GD3 tag: every string back as it went in, characters outside the Basic Multilingual Plane
// included; the data and the end-of-file offset around it stay right.
TEST(VgmWriter, Gd3TagRoundTrip) {
  const std::vector<VgmWrite> writes = {{0, 0x01, 0x20}, {7, 0xB0, 0x31}};
  // The empty tag must come back as a tag with empty strings, not as no tag. The clef needs two
  // UTF-16 units, and the text in the last field shows that the empty strings before it keep their
  // places.
  const formats::Gd3Tag tags[] = {
      {"Café ☺ ╔═╗\r\nline two", "KyRN '96", "IBM PC", "Velkoran", "1996", "tuneplay", "n"},
      {"", "", "", "", "", "", ""},
      {"𝄞 clef", "", "", "", "", "", "last"},
  };
  for (const formats::Gd3Tag& tag : tags) {
    SCOPED_TRACE(tag.title);
    const std::vector<uint8_t> file = BuildVgm(writes, 100, 3'579'545, tag);
    const formats::VgmStream s = ParseVgm(file);
    ASSERT_TRUE(s.tag.has_value());
    EXPECT_EQ(*s.tag, tag);
    EXPECT_EQ(s.writes.size(), writes.size());
    EXPECT_EQ(s.total_ticks, 100u);
    const uint32_t eof = file[4] | file[5] << 8 | file[6] << 16 | uint32_t(file[7]) << 24;
    EXPECT_EQ(eof, file.size() - 4);
    // The tag offset also counts from its own field. Its low two bytes are enough for a file this
    // small.
    EXPECT_EQ(std::memcmp(&file[0x14 + (file[0x14] | file[0x15] << 8)], "Gd3 ", 4), 0);
  }
  EXPECT_FALSE(ParseVgm(BuildVgm(writes, 100)).tag.has_value());
}

// A tag cut short or pointing past the end is not read, and the music still is.
TEST(VgmReader, DamagedTagIsLeftOutNotFatal) {
  std::vector<uint8_t> file = BuildVgm(std::vector<VgmWrite>{{0, 0x01, 0x20}}, 10, 3'579'545,
                                       formats::Gd3Tag{"title", "", "", "", "", "", ""});
  // The cut falls inside the tag, which stands behind the commands. The end-of-file offset no
  // longer fits the length either, and the music is still read.
  std::vector<uint8_t> cut(file.begin(), file.end() - 3);
  std::vector<uint8_t> far = file;
  // This is the highest byte of the tag offset, so the tag now seems to start more than 0x7F000000
  // bytes into the file.
  far[0x17] = 0x7F;
  for (const auto& damaged : {cut, far}) {
    const formats::VgmStream s = ParseVgm(damaged);
    EXPECT_FALSE(s.tag.has_value());
    EXPECT_EQ(s.writes.size(), 1u);
  }
}

// .vgz: the same stream compressed reads the same; a damaged one is a one-line VgmError.
TEST(VgmReader, CompressedFiles) {
  const std::vector<uint8_t> plain =
      BuildVgm(std::vector<VgmWrite>{{0, 0x01, 0x20}, {900, 0xB0, 0x31}}, 2'000, 3'579'545,
               formats::Gd3Tag{"t", "g", "", "", "", "", ""});
  const std::vector<uint8_t> packed = formats::Gzip(plain);
  ASSERT_TRUE(formats::IsGzip(packed));
  EXPECT_EQ(formats::Gunzip(packed, 1 << 20), plain);
  const formats::VgmStream a = ParseVgm(plain);
  const formats::VgmStream b = ParseVgm(packed);
  EXPECT_EQ(b.tag, a.tag);
  EXPECT_EQ(b.total_ticks, a.total_ticks);
  ASSERT_EQ(b.writes.size(), a.writes.size());

  std::vector<uint8_t> flipped = packed;
  // Neither this flip in the middle nor the cut to 12 bytes touches the gzip signature, so both
  // are still taken as compressed and fail in unpacking, not as a VGM with a wrong signature.
  flipped[packed.size() / 2] ^= 0xFF;
  std::vector<uint8_t> cut(packed.begin(), packed.begin() + 12);
  for (const auto& damaged : {flipped, cut}) {
    try {
      ParseVgm(damaged);
      ADD_FAILURE() << "read a damaged .vgz";
    } catch (const VgmError& e) {
      const std::string message = e.what();
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix.
      EXPECT_EQ(message.rfind("not a readable .vgz: gzip: ", 0), 0u) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos);
    }
  }
  EXPECT_TRUE(formats::IsVgzPath("song.VGZ"));
  EXPECT_FALSE(formats::IsVgzPath("song.vgm"));
  // Equality with the earlier result needs Gzip to give the same bytes for the same input; a
  // changing time stamp in its header would fail here.
  EXPECT_EQ(formats::VgmFileBytes("a.vgz", plain), packed);
  EXPECT_EQ(formats::VgmFileBytes("a.vgm", plain), plain);
}

// Inflated as it is read: any size of read gives the same bytes; more than the limit, or a
// stream cut short, is an error at the read that meets it.
TEST(GunzipReader, ReadsInPiecesWithinItsLimit) {
  std::vector<uint8_t> plain(300'000);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * i >> 7);
  const std::vector<uint8_t> packed = formats::Gzip(plain);
  auto source = [](std::span<const uint8_t> bytes, size_t piece) {
    return [bytes, piece](std::span<uint8_t> out) mutable {
      const size_t n = std::min({out.size(), bytes.size(), piece});
      std::copy_n(bytes.begin(), n, out.begin());
      bytes = bytes.subspan(n);
      return n;
    };
  };
  for (const size_t piece : {size_t{1}, size_t{1'000}, size_t{1} << 20}) {
    formats::GunzipReader reader(source(packed, piece), plain.size());
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(777);
    while (const size_t got = reader.Read(buffer))
      out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    EXPECT_EQ(out, plain) << piece;
  }
  const std::span<const uint8_t> cut = std::span(packed).first(packed.size() / 2);
  struct Case {
    std::span<const uint8_t> compressed;
    size_t limit;
    const char* message;
  };
  for (const Case& c : {Case{packed, plain.size() - 1, "gzip: more than"},
                        Case{cut, plain.size(), "ends too soon"}}) {
    formats::GunzipReader reader(source(c.compressed, 4'096), c.limit);
    std::vector<uint8_t> buffer(4'096);
    try {
      while (reader.Read(buffer) != 0) {
      }
      ADD_FAILURE() << c.message << ": read to the end";
    } catch (const formats::GzipError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Written in pieces of any size, at any level, the stream holds the bytes given, in order.
TEST(GzipWriter, PiecesMakeOneStream) {
  std::vector<uint8_t> plain(60'000);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i % 251 ^ i >> 9);
  for (const int level : {1, 9}) {
    for (const size_t piece : {size_t{1}, size_t{20'000}, plain.size()}) {
      formats::GzipWriter writer(level);
      for (size_t at = 0; at < plain.size(); at += piece) {
        writer.Write(std::span(plain).subspan(at, std::min(piece, plain.size() - at)));
      }
      EXPECT_EQ(formats::Gunzip(writer.Finish(), plain.size()), plain) << level << ", " << piece;
    }
  }
  EXPECT_TRUE(formats::Gunzip(formats::GzipWriter(1).Finish(), 1).empty());
}

// To a sink, the stream comes out as it is made, in blocks, and joined it is the same bytes as
// the whole input compressed at once, however the input was cut: a .vgz written as its writes
// come is the file that was written whole.
TEST(GzipWriter, ASinkGetsTheStreamOfTheWholeInput) {
  std::vector<uint8_t> plain(400'000);
  for (size_t i = 0; i < plain.size(); ++i)
    plain[i] = static_cast<uint8_t>((i * 7 % 253) ^ (i >> 11));
  const std::vector<uint8_t> whole = formats::Gzip(plain);
  for (const size_t piece : {size_t{3}, size_t{65'536}, size_t{100'001}}) {
    std::vector<uint8_t> joined;
    size_t blocks = 0;
    formats::GzipWriter writer(Z_BEST_COMPRESSION, [&](std::span<const uint8_t> block) {
      joined.insert(joined.end(), block.begin(), block.end());
      ++blocks;
    });
    for (size_t at = 0; at < plain.size(); at += piece) {
      writer.Write(std::span(plain).subspan(at, std::min(piece, plain.size() - at)));
    }
    EXPECT_TRUE(writer.Finish().empty());
    EXPECT_EQ(joined, whole) << piece;
    EXPECT_GT(blocks, 1u) << piece;
  }
}

TEST(CodePage437, DecodesTheUpperHalfAndKeepsAscii) {
  // 0x0D and 0x0A also have glyphs in this code page, a note and a circle, but must stay line
  // ends.
  const std::vector<uint8_t> text = {'A', 0x82, 0xC9, 0xCD, 0xBB, 0xE1, 0xFE, 0x0D, 0x0A};
  EXPECT_EQ(formats::Utf8FromCp437(text), "Aé╔═╗ß■\r\n");
}

}  // namespace
