// The machine size and the memory available on it that this host reports to
// the plug-ins instead of the system's, for tests of the refusal of runs larger
// than the machine or than what it has available.  The plug-ins look
// the function up as a weak symbol; MATLAB and Octave have none, and there the
// plug-ins ask the system.
#include "mexhost.h"

namespace {
double stand_in = 0.0;
double available_stand_in = 0.0;
}  // namespace

namespace mexhost {

void set_machine_memory(double bytes) { stand_in = bytes > 0.0 ? bytes : 0.0; }

void set_available_memory(double bytes) { available_stand_in = bytes > 0.0 ? bytes : 0.0; }

}  // namespace mexhost

extern "C" QUARN_HOST_API double quarn_host_machine_memory(void) { return stand_in; }

extern "C" QUARN_HOST_API double quarn_host_available_memory(void) { return available_stand_in; }
