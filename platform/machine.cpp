// The machine's core: power-on, the port bus, safe points, event order and interrupt delivery.
//
// Port map (each device's file describes its registers):
//   20h-21h   master interrupt controller (pic.h)
//   40h, 43h  interval timer channel 0 (pit.h)
//   388h-389h OPL2 (opl2_ports.h); without a chip reads give 0xFF and writes do nothing
//   3C7h-3C9h VGA DAC (vga_dac.h)
//   3DAh      VGA input status 1 (vga_timing.h)
//   any other port reads 0xFF and ignores writes
//
// A safe point is where the main line can be interrupted: every port access, BIOS and run-time
// call, wait, and EnableInterrupts. At a safe point the machine first brings every device up to
// the present in time order (PIT output edge -> IRQ 0 request; start of a vertical retrace ->
// OnRetraceStart; events given to ScheduleAt; when two fall on the same nanosecond in that
// order), then takes in the host inbox, then calls the OnSafePoint observers, and last delivers
// IRQ 0 if the interrupt flag is set, no handler runs and the PIC has a request that is not in
// service. Delivery is what the 8086 does: the flag is cleared, the routine named by vector 8
// (the far pointer at 0000:0020, read afresh each time) runs, and the flag is restored with the
// return. A safe point reached from inside an observer or a scheduled event does nothing more.
#include <algorithm>
#include <utility>

#include "platform/fault.h"
#include "platform/machine_state.h"
#include "platform/vga_timing.h"

namespace platform {

namespace {
constexpr uint16_t kPitChannel0Port = 0x40;
constexpr uint16_t kPitControlPort = 0x43;
constexpr uint16_t kOplIndexPort = 0x388;
constexpr uint16_t kOplDataPort = 0x389;
constexpr uint16_t kDacReadIndexPort = 0x3C7;
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;
constexpr uint16_t kInputStatus1Port = 0x3DA;
constexpr uint8_t kFloatingBus = 0xFF;
}  // namespace

Machine::State::State(MachineConfig config_in)
    : config(std::move(config_in)),
      clock(config.clock),
      heap(config.heap_size),
      files(config.files ? config.files : std::make_shared<NoFileSystem>()) {}

Machine::Machine(MachineConfig config) : state_(std::make_unique<State>(std::move(config))) {
  state_->keyboard.PowerOn();
  InstallBios();
}

Machine::~Machine() = default;

// --- CPU

void Machine::DisableInterrupts() {
  state_->interrupt_flag = false;
}

void Machine::EnableInterrupts() {
  state_->interrupt_flag = true;
  SafePoint();
}

bool Machine::InterruptsEnabled() const {
  return state_->interrupt_flag;
}

// --- Port bus

uint8_t Machine::In(uint16_t port) {
  State& s = *state_;
  s.clock.ChargePortAccess();
  SafePoint();
  s.key_poll_armed = false;
  if (port != kInputStatus1Port) {
    s.retrace_poll_armed = false;
    return ReadPort(port);
  }
  uint8_t status = ReadPort(port);
  const uint8_t bit = status & VgaTiming::kStatusVerticalRetrace;
  if (s.retrace_poll_armed && bit == s.last_retrace_bit) {
    // The same answer as the last read with nothing else on the bus: the program is waiting
    // for the retrace bit to change, so let time run on to the next event. The read reports
    // the status at the moment waited for (or earlier, if host input cut the sleep short): a
    // real-clock sleep may overshoot by more than the 63.6 us of a retrace, and a poller on
    // real hardware would have seen the bit within a microsecond of the edge.
    const EmuTime waited_for = WaitForEvent(kNever, WaitKind::kRetracePoll);
    status = VgaTiming::Status(std::min(waited_for, s.clock.Now()));
  }
  s.last_retrace_bit = status & VgaTiming::kStatusVerticalRetrace;
  s.retrace_poll_armed = true;
  return status;
}

void Machine::Out(uint16_t port, uint8_t value) {
  State& s = *state_;
  s.clock.ChargePortAccess();
  SafePoint();
  DisarmPolls();
  WritePort(port, value);
  const EmuTime now = s.clock.Now();
  for (size_t i = 0; i < s.port_write_observers.size(); ++i) {
    s.port_write_observers[i](port, value, now);
  }
}

uint8_t Machine::ReadPort(uint16_t port) {
  State& s = *state_;
  switch (port) {
    case Pic::kCommandPort:
      return 0;
    case Pic::kMaskPort:
      return s.pic.ReadMask();
    case kPitChannel0Port:
      return 0;
    case kOplIndexPort:
      return s.config.has_opl2 ? s.opl.ReadStatus(s.clock.Now()) : kFloatingBus;
    case kDacReadIndexPort:
      return s.dac.ReadState();
    case kDacWriteIndexPort:
      return s.dac.ReadWriteIndex();
    case kDacDataPort:
      return s.dac.ReadData();
    case kInputStatus1Port:
      return VgaTiming::Status(s.clock.Now());
    default:
      return kFloatingBus;
  }
}

void Machine::WritePort(uint16_t port, uint8_t value) {
  State& s = *state_;
  switch (port) {
    case Pic::kCommandPort:
      s.pic.WriteCommand(value);
      break;
    case Pic::kMaskPort:
      s.pic.WriteMask(value);
      break;
    case kPitChannel0Port:
      s.pit.WriteChannel0(value, s.clock.Now());
      break;
    case kPitControlPort:
      s.pit.WriteControl(value, s.clock.Now());
      break;
    case kOplIndexPort:
      if (s.config.has_opl2) s.opl.WriteIndex(value);
      break;
    case kOplDataPort:
      if (s.config.has_opl2) {
        const EmuTime now = s.clock.Now();
        const uint8_t reg = s.opl.WriteValue(value, now);
        for (size_t i = 0; i < s.opl_write_observers.size(); ++i) {
          s.opl_write_observers[i](reg, value, now);
        }
      }
      break;
    case kDacReadIndexPort:
      s.dac.WriteReadIndex(value);
      break;
    case kDacWriteIndexPort:
      s.dac.WriteWriteIndex(value);
      break;
    case kDacDataPort:
      s.dac.WriteData(value);
      break;
    default:
      break;
  }
}

// --- Memory and code addresses

std::span<uint8_t> Machine::Memory(uint16_t segment, uint16_t offset, uint32_t size) {
  return state_->memory.Span(PcMemory::Linear(segment, offset), size);
}

CodeAddress Machine::RegisterRoutine(std::function<void()> routine) {
  // The program's routines get addresses in segments 1000h, 2000h, ... 16 bytes apart, well
  // away from the vector table, the BIOS data area and display memory.
  State& s = *state_;
  const uint32_t n = s.routines_registered++;
  const uint32_t segment = 0x1000 + (n / 4096) * 0x1000;
  if (segment >= 0xA000) MachineFault("too many routines registered (%u)", n);
  const CodeAddress address{static_cast<uint16_t>((n % 4096) * 16), static_cast<uint16_t>(segment)};
  s.routines[PcMemory::Linear(address.segment, address.offset)] = std::move(routine);
  return address;
}

void Machine::Call(CodeAddress routine) {
  State& s = *state_;
  const auto it = s.routines.find(PcMemory::Linear(routine.segment, routine.offset));
  if (it == s.routines.end()) {
    MachineFault("call to %04X:%04X, which names no routine%s", routine.segment, routine.offset,
                 s.in_handler ? " (from an interrupt)" : "");
  }
  it->second();
}

// --- Safe points, events and interrupts

void Machine::SafePoint() {
  State& s = *state_;
  if (s.in_safe_point) return;
  {
    FlagScope guard(s.in_safe_point, true);
    ProcessDueEvents();
    TakeHostInput();
    for (size_t i = 0; i < s.safe_point_observers.size(); ++i) s.safe_point_observers[i]();
  }
  DeliverIrq0();
}

EmuTime Machine::NextEventTime(WaitKind kind) const {
  const State& s = *state_;
  // Only what someone looks at ends a wait early. A retrace start that no observer watches is
  // still counted, at the next safe point (ProcessDueEvents), but need not wake the program;
  // the retrace's edges (its end is no event of its own) matter only to a program polling for
  // the bit to change, which waits for exactly those.
  EmuTime next = s.pit.NextEdge();
  if (kind == WaitKind::kRetracePoll) {
    next = std::min({next, s.next_retrace_start, VgaTiming::NextEdgeAfter(s.clock.Now())});
  } else if (!s.retrace_observers.empty()) {
    next = std::min(next, s.next_retrace_start);
  }
  if (!s.scheduled.empty()) next = std::min(next, s.scheduled.begin()->first);
  return next;
}

void Machine::ProcessDueEvents() {
  State& s = *state_;
  const EmuTime now = s.clock.Now();
  for (;;) {
    const EmuTime pit = s.pit.NextEdge();
    const EmuTime retrace = s.next_retrace_start;
    const EmuTime scheduled = s.scheduled.empty() ? kNever : s.scheduled.begin()->first;
    const EmuTime next = std::min({pit, retrace, scheduled});
    if (next > now) break;
    if (next == pit) {
      s.pit.EdgeTaken();
      s.pic.RequestIrq0();
    } else if (next == retrace) {
      const uint64_t refresh = s.next_refresh++;
      s.next_retrace_start = VgaTiming::RetraceStart(s.next_refresh);
      for (size_t i = 0; i < s.retrace_observers.size(); ++i) s.retrace_observers[i](refresh);
    } else {
      auto event = s.scheduled.extract(s.scheduled.begin());
      event.mapped()();
    }
  }
}

void Machine::TakeHostInput() {
  State& s = *state_;
  if (!s.inbox.HasInput()) return;
  for (const HostInput& input : s.inbox.TakeAll()) {
    switch (input.kind) {
      case HostInput::Kind::kKey:
        PressKey(input.key_word);
        break;
      case HostInput::Kind::kCtrlBreak:
        PressCtrlBreak();
        break;
      case HostInput::Kind::kPowerOff:
        PowerOff(input.exit_code);
    }
  }
}

void Machine::DeliverIrq0() {
  State& s = *state_;
  if (!s.interrupt_flag || s.in_handler || !s.pic.Irq0Deliverable()) return;
  s.pic.AcknowledgeIrq0();
  const uint32_t entry = 4 * kTimerVector;
  const CodeAddress vector{s.memory.Word(entry), s.memory.Word(entry + 2)};
  FlagScope handler(s.in_handler, true);
  FlagScope flag(s.interrupt_flag, false);  // IRET puts the interrupted code's flag back
  Call(vector);
}

void Machine::DisarmPolls() {
  state_->retrace_poll_armed = false;
  state_->key_poll_armed = false;
}

EmuTime Machine::WaitForEvent(EmuTime deadline, WaitKind kind) {
  State& s = *state_;
  const EmuTime target = std::min(NextEventTime(kind), deadline);
  if (!s.idle_work.empty() && s.clock.Sleeps()) {
    const EmuTime now = s.clock.Now();
    if (target > now && target - now >= kIdleWorkLeadNs) {
      for (const auto& work : s.idle_work) work(target - now);
    }
  }
  s.clock.WaitUntil(target, s.inbox);
  SafePoint();
  return target;
}

void Machine::RaiseIrq0() {
  state_->pic.RequestIrq0();
}

// --- Time and observers

EmuTime Machine::Now() const {
  return state_->clock.Now();
}

void Machine::ScheduleAt(EmuTime time, std::function<void()> event) {
  state_->scheduled.emplace(time, std::move(event));
}

void Machine::FastForward(const std::function<bool()>& until) {
  // One inside another leaves the end to the outer one. The end comes also when the program's
  // end unwinds through a Delay.
  struct Ending {
    EmuClock* clock;
    ~Ending() {
      if (clock != nullptr) clock->EndFastForward();
    }
  };
  EmuClock& clock = state_->clock;
  const Ending ending{clock.FastForwarding() ? nullptr : &clock};
  clock.BeginFastForward();
  while (!until()) Delay(1);
}

void Machine::OnRetraceStart(std::function<void(uint64_t refresh)> observer) {
  state_->retrace_observers.push_back(std::move(observer));
}

void Machine::OnPortWrite(std::function<void(uint16_t, uint8_t, EmuTime)> observer) {
  state_->port_write_observers.push_back(std::move(observer));
}

void Machine::OnOplWrite(std::function<void(uint8_t, uint8_t, EmuTime)> observer) {
  state_->opl_write_observers.push_back(std::move(observer));
}

void Machine::OnSafePoint(std::function<void()> observer) {
  state_->safe_point_observers.push_back(std::move(observer));
}

void Machine::OnIdle(std::function<void(EmuTime time_left)> work) {
  state_->idle_work.push_back(std::move(work));
}

// --- Monitor view

uint8_t Machine::VideoMode() const {
  return state_->memory.Byte(kBdaVideoMode);
}

std::span<const uint8_t> Machine::FrameBuffer() const {
  return std::as_const(state_->memory).Span(kFrameBufferBase, kFrameBufferSize);
}

std::span<const uint8_t> Machine::TextScreen() const {
  return std::as_const(state_->memory).Span(kTextScreenBase, kTextScreenSize);
}

std::array<uint8_t, 768> Machine::DacSnapshot() const {
  return state_->dac.Entries();
}

uint32_t Machine::BiosTickCount() const {
  return state_->memory.Dword(kBdaTickCount);
}

uint16_t Machine::PitDivisor() const {
  return state_->pit.Divisor();
}

uint8_t Machine::OplRegister(uint8_t reg) const {
  return state_->opl.Register(reg);
}

bool Machine::InInterrupt() const {
  return state_->in_handler;
}

uint64_t Machine::InterruptsDelivered() const {
  return state_->pic.Deliveries();
}

uint64_t Machine::EndOfInterrupts() const {
  return state_->pic.EndOfInterrupts();
}

uint64_t Machine::Waits() const {
  return state_->clock.Waits();
}

// --- Host edge

void Machine::PostKey(uint16_t key_word) {
  state_->inbox.Post({HostInput::Kind::kKey, key_word, 0});
}

void Machine::PostCtrlBreak() {
  state_->inbox.Post({HostInput::Kind::kCtrlBreak, 0, 0});
}

void Machine::RequestPowerOff(int exit_code) {
  state_->inbox.Post({HostInput::Kind::kPowerOff, 0, exit_code});
}

}  // namespace platform
