// Reads the score notation described in assets/tune/README.md. The score is line-oriented:
// a directive starts each line, and the lines after `instrument` and `pattern` belong to that
// block until the next directive. `;` starts a comment outside quotes.

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <set>
#include <sstream>

#include "player/player.h"
#include "tools/tunec/rad_writer.h"
#include "tools/tunec/score_compiler.h"

namespace tunec {
namespace {

// Turns score text into a tune, and a tune into checked RAD bytes. A Parser walks the text line by
// line, collecting instruments, voices, patterns and order entries in maps, and hands out the tune
// only after a last pass has resolved the references between them. An open instrument or pattern
// gathers its lines in a draft, which is checked and encoded when the next directive or the end of
// the text closes it. Faults travel as a thrown Fault and become a ScoreError in ParseScore, so
// callers of the public functions look at ok and not for that exception. CompileScore adds the
// checks that need the finished size.
constexpr int kStepsPerBar = 16;

// Thrown by Fail and caught in ParseScore, which copies both fields into the result's ScoreError.
struct Fault {
  int line;
  std::string message;
};

// Doesn't return, so the code after a failed check may rely on the condition that was tested, such
// as a found map entry or a filled optional.
[[noreturn]] void Fail(int line, std::string message) {
  throw Fault{line, std::move(message)};
}

// One operator's settings as plain numbers. Whatever an operator line leaves out stays 0 or off.
// InstrumentLine enforces the ranges that let CloseInstrument pack the fields into shared bytes
// without overlap.
struct Operator {
  bool tremolo = false, vibrato = false, hold = false, ksr = false;
  int mult = 0, ksl = 0, level = 0, attack = 0, decay = 0, sustain = 0, release = 0, wave = 0;
};

// An instrument block while it is being read. The optionals tell a line that was not given from
// one whose values are all 0; CloseInstrument demands all three. The line is that of the
// directive, for faults that concern the whole block.
struct InstrumentDraft {
  Instrument instrument;
  int line = 0;
  std::optional<Operator> carrier, modulator;
  std::optional<int> feedback;
  bool additive = false;
};

// Binds a staff name to a channel and an instrument. The line is kept because the instrument may
// be defined further down, so whether it exists is checked only in Finish.
struct Voice {
  int channel = 0;
  std::string name;
  int instrument = 0;
  int line = 0;
};

enum class StepKind { kNote, kHold, kRest };
// One line of one voice. Block and note count only for kNote, where the note runs 1..12;
// ParsePitch can also yield a block outside 0..7, which StaffLine refuses.
struct Step {
  StepKind kind = StepKind::kHold;
  int block = 0;
  int note = 0;
};

// The steps of one voice within the open pattern. It outlives a single score line, so a voice can
// be continued on several lines and each appends where the last one stopped.
struct VoiceStaff {
  std::vector<Step> steps;
  // Stays a multiple of 16, since it moves only at an accepted bar line or after a repeated bar.
  int bar_start = 0;  // step at which the bar being written began
  int last_line = 0;
};

// A pattern block while it is being read. Steps stay sorted by voice here; ClosePattern turns them
// into events sorted by line and channel.
struct PatternDraft {
  Pattern pattern;
  int line = 0;
  std::map<std::string, VoiceStaff> staves;
};

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Reads the whole word as a decimal number within low..high, both included. An empty word,
// trailing characters, a leading '+' and a value too large for int all fail the first check, so
// callers can pass the rest of a word after ':' or "->" without testing whether it is empty.
int ParseInt(const std::string& word, int line, std::string_view what, int low, int high) {
  int value = 0;
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, value);
  if (ec != std::errc() || ptr != end) {
    Fail(line, std::string(what) + " must be a number, not '" + word + "'");
  }
  if (value < low || value > high) {
    Fail(line, std::string(what) + " " + word + " is outside " + std::to_string(low) + ".." +
                   std::to_string(high));
  }
  return value;
}

// A pitch in scientific notation: letter, optional # or b, octave (c4 is middle C, a4 440 Hz).
// The RAD note numbers run C# .. B, C within one block, so C belongs to the block below.
std::optional<Step> ParsePitch(const std::string& word) {
  // Semitones above C, indexed by letter from 'a': a is 9, b is 11, c is 0.
  static constexpr std::array<int, 7> kLetterSemitone = {9, 11, 0, 2, 4, 5, 7};  // a..g
  if (word.size() < 2 || word[0] < 'a' || word[0] > 'g') return std::nullopt;
  int semitone = kLetterSemitone[word[0] - 'a'];
  std::size_t at = 1;
  if (word[at] == '#') {
    ++semitone;
    ++at;
  } else if (word[at] == 'b' && at + 1 < word.size()) {
    --semitone;
    ++at;
  }
  // Exactly one octave digit must remain. This also rejects a word such as "bb", whose second
  // letter was not taken as a flat because nothing follows it.
  if (at + 1 != word.size() || word[at] < '0' || word[at] > '9') return std::nullopt;
  const int absolute = (word[at] - '0') * 12 + semitone;
  // The added 12 keeps the class in 0..11 when the sum is negative: cb0 gives -1, which becomes
  // class 11 in octave -1.
  const int pitch_class = ((absolute % 12) + 12) % 12;
  const int octave = (absolute - pitch_class) / 12;
  Step step{StepKind::kNote, octave, pitch_class};
  // A C is note 12 of the block below. For c4, 4 * 12 + 0 = 48 gives class 0 and octave 4, hence
  // block 3, note 12; a4 gives 57, hence block 4, note 9. c0 lands in block -1, which StaffLine
  // turns into a range fault.
  if (pitch_class == 0) step = Step{StepKind::kNote, octave - 1, 12};
  return step;
}

// Holds the state of one reading, so each score needs a fresh object. Each directive closes the
// open block before it acts, hence at most one of the two open drafts is set. Voices must be
// declared before a staff uses them, while instruments and patterns may be defined after the lines
// that refer to them, because Finish checks those at the end.
class Parser {
 public:
  Tune Parse(std::string_view text);

 private:
  void Directive(const std::vector<std::string>& words, int line, const std::string& raw);
  void InstrumentLine(const std::vector<std::string>& words, int line);
  void StaffLine(const std::vector<std::string>& words, int line);
  void OrderLine(const std::vector<std::string>& words, int line);
  void CloseBlock();
  void CloseInstrument();
  void ClosePattern();
  void Finish();

  Tune tune_;
  std::map<int, InstrumentDraft> instruments_;
  std::map<std::string, Voice> voices_;
  // Guards against two voices on one channel, which also means that a pattern line holds at most
  // one event per channel.
  std::set<int> voice_channels_;
  std::map<int, Pattern> patterns_;
  std::optional<InstrumentDraft> open_instrument_;
  std::optional<PatternDraft> open_pattern_;
  // The line is kept for faults found in Finish, when the length of the list and the set of
  // patterns are known.
  std::vector<std::pair<OrderEntry, int>> order_;  // entry and the line it is on
  bool speed_set_ = false;
};

// A line whose first word is in this set ends the open block, so these words cannot serve as voice
// names. A new directive needs an entry here and a branch in Directive.
const std::set<std::string> kDirectives = {"text",  "speed", "timer",   "size",
                                           "voice", "order", "pattern", "instrument"};

// Cuts at the first ';' outside quotes, so a description may contain one: text "a;b" ; note keeps
// a;b.
std::string StripComment(const std::string& raw) {
  bool quoted = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '"') quoted = !quoted;
    if (raw[i] == ';' && !quoted) return raw.substr(0, i);
  }
  return raw;
}

Tune Parser::Parse(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    // Accepts files with DOS line ends. Word splitting would drop the '\r' anyway, but the text
    // directive looks at the raw line and would take it for something after the closing quote.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string content = StripComment(raw);
    const auto words = SplitWords(content);
    if (words.empty()) continue;
    // Directives are tested before the open block, so a directive word ends a block even where a
    // staff or operator line could stand.
    if (kDirectives.count(words[0])) {
      CloseBlock();
      Directive(words, line, content);
    } else if (open_instrument_) {
      InstrumentLine(words, line);
    } else if (open_pattern_) {
      StaffLine(words, line);
    } else {
      Fail(line, "unknown directive '" + words[0] + "'");
    }
  }
  // The last block has no directive after it to close it, and Finish needs its instrument or
  // pattern in the maps.
  CloseBlock();
  Finish();
  return tune_;
}

void Parser::Directive(const std::vector<std::string>& words, int line, const std::string& raw) {
  const std::string& name = words[0];
  auto expect_words = [&](std::size_t count, const char* usage) {
    if (words.size() != count) Fail(line, std::string("usage: ") + usage);
  };
  if (name == "text") {
    // The body runs from the first quote to the last, so quotes inside it are kept: text "say
    // "hi"" yields say "hi". With a single quote both searches find the same position, which is a
    // usage fault.
    const auto open = raw.find('"');
    const auto close = raw.rfind('"');
    if (open == std::string::npos || close == open ||
        raw.find_first_not_of(" \t", close + 1) != std::string::npos) {
      Fail(line, "usage: text \"description line\"");
    }
    const std::string body = raw.substr(open + 1, close - open - 1);
    for (char c : body) {
      // Bytes from 0x80 up are refused whether char is signed or not: they compare as negative or
      // as above 0x7E.
      if (c < 0x20 || c > 0x7E) Fail(line, "description text must be printable ASCII");
    }
    // Lines of the description are joined with the DOS line end.
    if (tune_.has_description) tune_.description += "\r\n";
    tune_.description += body;
    // Separate from the string being empty: text "" still makes a description, and a text line
    // after it is joined with a line end.
    tune_.has_description = true;
  } else if (name == "speed") {
    expect_words(2, "speed TICKS-PER-LINE");
    tune_.speed = ParseInt(words[1], line, "speed", 1, 31);
    speed_set_ = true;
  } else if (name == "timer") {
    expect_words(2, "timer slow|fast");
    if (words[1] != "slow" && words[1] != "fast") Fail(line, "timer must be 'slow' or 'fast'");
    tune_.slow_timer = words[1] == "slow";
  } else if (name == "size") {
    expect_words(2, "size BYTES");
    tune_.expected_size = ParseInt(words[1], line, "size", 1, 65535);
  } else if (name == "voice") {
    if (words.size() != 5 || words[3] != "instrument") {
      Fail(line, "usage: voice CHANNEL NAME instrument NUMBER");
    }
    Voice voice{ParseInt(words[1], line, "channel", 0, kChannels - 1), words[2],
                ParseInt(words[4], line, "instrument", 1, kInstrumentSlots), line};
    // A staff line begins with the voice's name, so a directive's name would never reach
    // StaffLine, and a pitch would read like a step.
    if (kDirectives.count(voice.name) || ParsePitch(voice.name)) {
      Fail(line, "'" + voice.name + "' cannot name a voice");
    }
    if (voices_.count(voice.name)) Fail(line, "voice '" + voice.name + "' is already declared");
    // insert reports false when the channel is already in the set, so this both tests and claims
    // the channel.
    if (!voice_channels_.insert(voice.channel).second) {
      Fail(line, "channel " + words[1] + " already has a voice");
    }
    voices_[voice.name] = voice;
  } else if (name == "order") {
    OrderLine(words, line);
  } else if (name == "pattern") {
    expect_words(3, "pattern NUMBER NAME");
    PatternDraft draft;
    draft.pattern.number = ParseInt(words[1], line, "pattern", 0, kPatternSlots - 1);
    draft.pattern.name = words[2];
    draft.line = line;
    // The previous pattern was closed before this directive ran, so the map already holds it, even
    // when the two stand directly after one another.
    if (patterns_.count(draft.pattern.number))
      Fail(line, "pattern " + words[1] + " is defined twice");
    open_pattern_ = std::move(draft);
  } else if (name == "instrument") {
    expect_words(3, "instrument NUMBER NAME");
    InstrumentDraft draft;
    draft.instrument.number = ParseInt(words[1], line, "instrument", 1, kInstrumentSlots);
    draft.instrument.name = words[2];
    draft.line = line;
    if (instruments_.count(draft.instrument.number)) {
      Fail(line, "instrument " + words[1] + " is defined twice");
    }
    open_instrument_ = std::move(draft);
  }
}

void Parser::InstrumentLine(const std::vector<std::string>& words, int line) {
  InstrumentDraft& draft = *open_instrument_;
  if (words[0] == "feedback") {
    if (words.size() != 3 || (words[2] != "fm" && words[2] != "additive")) {
      Fail(line, "usage: feedback 0..7 fm|additive");
    }
    draft.feedback = ParseInt(words[1], line, "feedback", 0, 7);
    draft.additive = words[2] == "additive";
    return;
  }
  if (words[0] != "carrier" && words[0] != "modulator") {
    Fail(line,
         "an instrument line starts with carrier, modulator or feedback, not '" + words[0] + "'");
  }
  Operator op;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& key = words[i];
    if (key == "tremolo") {
      op.tremolo = true;
    } else if (key == "vibrato") {
      op.vibrato = true;
    } else if (key == "hold") {
      op.hold = true;
    } else if (key == "ksr") {
      op.ksr = true;
    } else {
      // Maps each setting to its member and its largest value, so one lookup both checks the range
      // and picks the target. These limits must fit the bit widths used in CloseInstrument: a
      // level above 63, for instance, would spill into the ksl bits.
      static const std::map<std::string, std::pair<int Operator::*, int>> kFields = {
          {"mult", {&Operator::mult, 15}},       {"ksl", {&Operator::ksl, 3}},
          {"level", {&Operator::level, 63}},     {"attack", {&Operator::attack, 15}},
          {"decay", {&Operator::decay, 15}},     {"sustain", {&Operator::sustain, 15}},
          {"release", {&Operator::release, 15}}, {"wave", {&Operator::wave, 3}}};
      const auto field = kFields.find(key);
      if (field == kFields.end()) Fail(line, "unknown operator setting '" + key + "'");
      if (i + 1 >= words.size()) Fail(line, "'" + key + "' needs a value");
      // Advances past the value, so the loop does not take it for the next setting.
      op.*(field->second.first) = ParseInt(words[++i], line, key, 0, field->second.second);
    }
  }
  auto& slot = words[0] == "carrier" ? draft.carrier : draft.modulator;
  if (slot) Fail(line, "the " + words[0] + " is given twice");
  slot = op;
}

// Appends the steps of one score line to the voice's staff in the open pattern. The finished
// length is tested in ClosePattern, since further lines may follow.
void Parser::StaffLine(const std::vector<std::string>& words, int line) {
  const auto voice = voices_.find(words[0]);
  if (voice == voices_.end()) Fail(line, "unknown voice '" + words[0] + "'");
  VoiceStaff& staff = open_pattern_->staves[words[0]];
  staff.last_line = line;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    const int in_bar = static_cast<int>(staff.steps.size()) - staff.bar_start;
    if (word == "|") {
      // Zero steps are fine, so a line may open with a bar line or follow one that ended with it.
      // A longer note has to be split: c4:20 followed by a bar line fails with 20 steps, while
      // c4:16 | -:4 holds the note across the bar.
      if (in_bar != 0 && in_bar != kStepsPerBar) {
        Fail(line, "bar " + std::to_string(staff.bar_start / kStepsPerBar + 1) + " of '" +
                       words[0] + "' has " + std::to_string(in_bar) + " steps, not 16");
      }
      staff.bar_start = static_cast<int>(staff.steps.size());
      continue;
    }
    if (word == "%") {
      if (in_bar != 0 || staff.steps.size() < kStepsPerBar) {
        Fail(line, "'%' repeats a whole bar and stands at the start of a bar after one");
      }
      // Copied first because inserting a vector's own elements into itself through its iterators
      // is not allowed: growth would invalidate them. After c4:16 | the sign % gives 32 steps and
      // strikes the note again at step 16.
      const std::vector<Step> bar(staff.steps.end() - kStepsPerBar, staff.steps.end());
      staff.steps.insert(staff.steps.end(), bar.begin(), bar.end());
      staff.bar_start = static_cast<int>(staff.steps.size());
      continue;
    }
    const auto colon = word.find(':');
    // Without a colon substr gets npos as its length and returns the whole word.
    const std::string symbol = word.substr(0, colon);
    const int length =
        colon == std::string::npos ? 1 : ParseInt(word.substr(colon + 1), line, "length", 1, 64);
    Step first;
    if (symbol == "-") {
      first.kind = StepKind::kHold;
    } else if (symbol == ".") {
      first.kind = StepKind::kRest;
    } else if (const auto pitch = ParsePitch(symbol)) {
      if (pitch->block < 0 || pitch->block > 7) {
        Fail(line, "pitch '" + symbol + "' is outside the chip's range c#0..c8");
      }
      first = *pitch;
    } else {
      Fail(line, "unknown step '" + word + "'");
    }
    staff.steps.push_back(first);
    // A note lasts by holding; a rest goes on resting.
    const Step rest_of = {first.kind == StepKind::kRest ? StepKind::kRest : StepKind::kHold};
    // c4:4 becomes a note and three holds, .:4 becomes four rests.
    for (int k = 1; k < length; ++k) staff.steps.push_back(rest_of);
    // Tested after each word, so a staff overruns by one word at most before it is reported. Bars
    // added by % skip this test and are caught by the exact count in ClosePattern.
    if (staff.steps.size() > kLinesPerPattern) {
      Fail(line, "'" + words[0] + "' runs past line 63 of the pattern");
    }
  }
}

// Adds to the order list, so several order lines form one list. A count repeats the entry: 2:3 ->0
// yields pattern 2 three times and then a jump to entry 0.
void Parser::OrderLine(const std::vector<std::string>& words, int line) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    const auto colon = word.find(':');
    const std::string symbol = word.substr(0, colon);
    const int count =
        colon == std::string::npos ? 1 : ParseInt(word.substr(colon + 1), line, "count", 1, 255);
    OrderEntry entry;
    if (symbol.rfind("->", 0) == 0) {
      entry.jump = true;
      entry.value = ParseInt(symbol.substr(2), line, "jump target", 0, 127);
    } else {
      // Whether the pattern exists is left to Finish, as order lines may stand before the
      // patterns.
      entry.value = ParseInt(symbol, line, "pattern", 0, kPatternSlots - 1);
    }
    for (int k = 0; k < count; ++k) order_.push_back({entry, line});
  }
  if (order_.size() > 255) Fail(line, "the order list holds at most 255 entries");
}

void Parser::CloseBlock() {
  if (open_instrument_) CloseInstrument();
  if (open_pattern_) ClosePattern();
}

// Takes the draft out of the open slot, checks that it is complete and packs it into the 11-byte
// record. The bytes come in carrier, modulator pairs, and the feedback byte stands before the two
// wave bytes.
void Parser::CloseInstrument() {
  InstrumentDraft draft = std::move(*open_instrument_);
  open_instrument_.reset();
  if (!draft.carrier || !draft.modulator || !draft.feedback) {
    Fail(draft.line, "instrument " + std::to_string(draft.instrument.number) +
                         " needs a carrier, a modulator and a feedback line");
  }
  // The flags are promoted to int before the shift, so each lands in a bit of its own above the
  // four bits of mult: tremolo and hold with mult 1 give 0xA1.
  auto reg20 = [](const Operator& op) {
    return static_cast<std::uint8_t>(op.tremolo << 7 | op.vibrato << 6 | op.hold << 5 |
                                     op.ksr << 4 | op.mult);
  };
  // ksl takes the top two bits and level the lower six: ksl 2 with level 10 gives 0x8A.
  auto reg40 = [](const Operator& op) { return static_cast<std::uint8_t>(op.ksl << 6 | op.level); };
  auto reg60 = [](const Operator& op) {
    return static_cast<std::uint8_t>(op.attack << 4 | op.decay);
  };
  auto reg80 = [](const Operator& op) {
    return static_cast<std::uint8_t>(op.sustain << 4 | op.release);
  };
  const Operator& c = *draft.carrier;
  const Operator& m = *draft.modulator;
  draft.instrument.record = {reg20(c),
                             reg20(m),
                             reg40(c),
                             reg40(m),
                             reg60(c),
                             reg60(m),
                             reg80(c),
                             reg80(m),
                             static_cast<std::uint8_t>(*draft.feedback << 1 | draft.additive),
                             static_cast<std::uint8_t>(c.wave),
                             static_cast<std::uint8_t>(m.wave)};
  instruments_[draft.instrument.number] = draft;
}

// Turns the steps of each voice into events. Only notes and effective rests are stored; a hold
// writes nothing, and a voice without a staff here adds no event.
void Parser::ClosePattern() {
  PatternDraft draft = std::move(*open_pattern_);
  open_pattern_.reset();
  for (const auto& [name, staff] : draft.staves) {
    if (staff.steps.size() != kLinesPerPattern) {
      Fail(staff.last_line, "'" + name + "' has " + std::to_string(staff.steps.size()) +
                                " steps in pattern " + std::to_string(draft.pattern.number) +
                                ", not 64");
    }
    const Voice& voice = voices_.at(name);
    bool sounding = false;  // a rest keys off only what sounds in this pattern, or at line 0
    for (int line = 0; line < kLinesPerPattern; ++line) {
      const Step& step = staff.steps[line];
      ChannelEvent event{voice.channel};
      if (step.kind == StepKind::kNote) {
        event.block = step.block;
        event.note = step.note;
        event.instrument = voice.instrument;
        sounding = true;
      } else if (step.kind == StepKind::kRest && (sounding || line == 0)) {
        event.key_off = true;
        sounding = false;
      } else {
        if (step.kind == StepKind::kHold && line == 0) sounding = true;
        continue;
      }
      draft.pattern.lines[line].push_back(event);
    }
  }
  for (auto& events : draft.pattern.lines) {
    // The staves come in order of voice name, which need not be the order of their channels.
    std::sort(events.begin(), events.end(),
              [](const ChannelEvent& a, const ChannelEvent& b) { return a.channel < b.channel; });
  }
  // A pattern without any event, such as one of holds alone, is refused; WriteRad would leave its
  // offset at 0. A single key-off is enough to pass.
  if (StoredPatternSize(draft.pattern) == 0) {
    Fail(draft.line, "pattern " + std::to_string(draft.pattern.number) + " holds no note");
  }
  patterns_[draft.pattern.number] = std::move(draft.pattern);
}

void Parser::Finish() {
  if (!speed_set_) Fail(1, "the score sets no speed");
  for (const auto& [name, voice] : voices_) {
    if (!instruments_.count(voice.instrument)) {
      Fail(voice.line, "voice '" + name + "' plays instrument " + std::to_string(voice.instrument) +
                           ", which is not defined");
    }
  }
  if (order_.empty()) Fail(1, "the score has no order list");
  for (const auto& [entry, line] : order_) {
    // Jump targets count entries from 0, so in a list of 4 entries, the jump itself included, the
    // last valid target is 3.
    if (entry.jump && entry.value >= static_cast<int>(order_.size())) {
      Fail(line, "jump to entry " + std::to_string(entry.value) + " beyond the order list");
    }
    if (!entry.jump && !patterns_.count(entry.value)) {
      Fail(line, "pattern " + std::to_string(entry.value) + " is not in the score");
    }
    tune_.order.push_back(entry);
  }
  // The maps iterate by number, so instruments and patterns are stored in ascending order however
  // the score arranges them.
  for (const auto& [number, draft] : instruments_) tune_.instruments.push_back(draft.instrument);
  for (const auto& [number, pattern] : patterns_) tune_.patterns.push_back(pattern);
}

// 65528 as "65,528".
std::string GroupedDigits(int value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: for 65528 at i = 2, with 3
    // left. The test for i > 0 keeps 655280 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// Scans the text again because the tune keeps the size asked for but not the line it came from. It
// splits lines as Parse does, so the numbers agree.
int SizeDirectiveLine(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    const auto words = SplitWords(StripComment(raw));
    if (!words.empty() && words[0] == "size") return line;
  }
  return 1;
}

}  // namespace

int PlayerReadsOf(int size) {
  // The player's own rule for a file read whole (size 0: to the end of the file).
  const std::optional<uint16_t> range = player::TuneFileRange(size, 0, 0);
  // A file the player's rule gives no range for counts as 0 bytes read, so CompileScore refuses
  // such a tune.
  return range ? *range : 0;
}

ParseResult ParseScore(std::string_view text) {
  ParseResult result;
  try {
    // Only Fault is caught, so an exception such as std::bad_alloc passes through. After a fault
    // the result's tune is still the default one.
    result.tune = Parser().Parse(text);
    result.ok = true;
  } catch (const Fault& fault) {
    result.error = {fault.line, fault.message};
  }
  return result;
}

CompileResult CompileScore(std::string_view text) {
  CompileResult result;
  ParseResult parsed = ParseScore(text);
  if (!parsed.ok) {
    result.error = parsed.error;
    return result;
  }
  std::vector<std::uint8_t> bytes = WriteRad(parsed.tune);
  const int size = static_cast<int>(bytes.size());
  // What the player reads of a file this long: past its limit a tune would lose its end.
  if (const int readable = PlayerReadsOf(size); readable < size) {
    result.error = {0, "the tune is " + GroupedDigits(size) + " bytes, the player reads at most " +
                           GroupedDigits(readable)};
    return result;
  }
  // Checked here and not in ParseScore, so a caller that only parses can still measure a tune
  // whose size is off. With 5000 asked for and 5012 written, the message ends in "not 5000 (12 too
  // many)".
  if (parsed.tune.expected_size && *parsed.tune.expected_size != size) {
    const int want = *parsed.tune.expected_size;
    result.error = {SizeDirectiveLine(text),
                    "the tune is " + std::to_string(size) + " bytes, not " + std::to_string(want) +
                        " (" + std::to_string(size > want ? size - want : want - size) +
                        (size > want ? " too many)" : " too few)")};
    return result;
  }
  result.bytes = std::move(bytes);
  result.ok = true;
  return result;
}

}  // namespace tunec
