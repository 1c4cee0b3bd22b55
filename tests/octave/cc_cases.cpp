#include "octave_cases.h"

namespace phasekit::octave_test {

void add_cc_cases(std::vector<OctaveCase>&) {}

}  // namespace phasekit::octave_test
