// Writes the Octave test's case file: per case a line with the call, a line
// with the expected shape and bit patterns (16 hex digits per element), or
// an expected error identifier and message bytes.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "octave_cases.h"

using phasekit::octave_test::OctaveCase;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CASE_FILE\n", argv[0]);
        return 2;
    }
    std::vector<OctaveCase> cases;
    phasekit::octave_test::add_flow_cases(cases);
    phasekit::octave_test::add_cc_cases(cases);
    phasekit::octave_test::add_analysis_cases(cases);
    phasekit::octave_test::add_neighbour_cases(cases);

    std::FILE* file = std::fopen(argv[1], "w");
    if (file == nullptr) return 1;
    for (const OctaveCase& c : cases) {
        std::fprintf(file, "%s\n", c.call.c_str());
        if (!c.error_identifier.empty()) {
            std::fprintf(file, "error %s", c.error_identifier.c_str());
            for (unsigned char byte : c.error_bytes) std::fprintf(file, " %u", byte);
            std::fprintf(file, "\n");
            continue;
        }
        std::fprintf(file, "value %zu %zu", c.rows, c.columns);
        for (double v : c.expected) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            std::fprintf(file, " %016" PRIx64, bits);
        }
        std::fprintf(file, "\n");
    }
    return std::fclose(file) == 0 ? 0 : 1;
}
