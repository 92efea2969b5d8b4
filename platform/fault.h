// Machine faults: states a real PC would not survive either (a jump through a vector that names
// no routine, freeing a heap block that was never handed out, a memory range outside the
// megabyte). The machine writes one clear line to standard error and aborts the process, so a
// test sees the fault as a death and a run cannot go on with a corrupt machine.
#pragma once

namespace platform {

[[noreturn]] void MachineFault(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
