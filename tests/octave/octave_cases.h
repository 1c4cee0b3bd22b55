// Cases for the Octave test: each is an Octave call of a plug-in and what
// the host-free core gives for it, computed here, so Octave's results are
// checked bit for bit against the core.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace phasekit::octave_test {

struct OctaveCase {
    std::string call;              // an Octave expression, e.g. "s_stat(2, x, 2, 2)"
    std::vector<double> expected;  // the result's elements in column-major order
    std::size_t rows = 0, columns = 0;
    std::string error_identifier;  // set when the call must raise instead ("-": no identifier)
    std::string error_bytes;       // when set, the message must be exactly these bytes
};

// A double written so that Octave reads back the same bits.
inline std::string literal(double value) {
    if (value != value) return "NaN";
    if (value == 1.0 / 0.0) return "Inf";
    if (value == -1.0 / 0.0) return "-Inf";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

inline std::string vector_literal(const std::vector<double>& values, bool column = true) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) text += column ? ";" : ",";
        text += literal(values[i]);
    }
    return text + "]";
}

// Each subsystem contributes its cases.
void add_flow_cases(std::vector<OctaveCase>& cases);
void add_cc_cases(std::vector<OctaveCase>& cases);
void add_analysis_cases(std::vector<OctaveCase>& cases);
void add_neighbour_cases(std::vector<OctaveCase>& cases);

}  // namespace phasekit::octave_test
