// The machine size this host reports to the plug-ins instead of the system's,
// for tests of the refusal of runs larger than the machine.  The plug-ins look
// the function up as a weak symbol; MATLAB and Octave have none, and there the
// plug-ins ask the system.
#include "mexhost.h"

namespace {
double stand_in = 0.0;
}  // namespace

namespace mexhost {

void set_machine_memory(double bytes) { stand_in = bytes > 0.0 ? bytes : 0.0; }

}  // namespace mexhost

extern "C" QUARN_HOST_API double quarn_host_machine_memory(void) { return stand_in; }
