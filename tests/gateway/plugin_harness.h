// Calls built plug-ins through the stand-in host and checks the host-level
// promises every call keeps (cases::host_problems, the check the case
// table's harness makes): inputs unchanged, nothing left allocated,
// nothing stored past the result slots, nothing obtained before a refusal.
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "case_table.h"
#include "standin.h"

namespace phasekit::testing {

namespace si = phasekit::standin;

// Loads each plug-in once per test program.
inline si::MexFunction plugin(const std::string& name) {
    static std::map<std::string, si::Plugin> loaded;
    auto found = loaded.find(name);
    if (found == loaded.end()) {
        std::string error;
        // PHASEKIT_PLUGIN_DIR in the environment: another folder of the same
        // plug-ins (the unpacked release archive).
        const char* folder = std::getenv("PHASEKIT_PLUGIN_DIR");
        si::Plugin p = si::load_plugin(
            std::string(folder != nullptr ? folder : PHASEKIT_PLUGIN_DIR) + "/" + name + ".mexa64",
            &error);
        if (p.entry == nullptr) ADD_FAILURE() << error;
        found = loaded.emplace(name, p).first;
    }
    return found->second.entry;
}

// Owns the input arrays of one call.
class Inputs {
  public:
    Inputs() = default;
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;
    ~Inputs() {
        for (mxArray* a : owned_) si::destroy_array(a);
    }
    Inputs& add(mxArray* array) {
        owned_.push_back(array);
        return *this;
    }
    Inputs& scalar(double v) { return add(si::new_array(1, 1, {v})); }
    Inputs& column(const std::vector<double>& v) { return add(si::new_array(v.size(), 1, v)); }
    Inputs& row(const std::vector<double>& v) { return add(si::new_array(1, v.size(), v)); }
    std::vector<const mxArray*> list() const { return {owned_.begin(), owned_.end()}; }

  private:
    std::vector<mxArray*> owned_;
};

// The outcome of one call, with its results copied out.
struct Result {
    si::CallOutcome outcome;
    std::vector<std::vector<double>> values;  // per output slot
    std::vector<std::size_t> rows, columns;
};

inline Result call(const std::string& name, const Inputs& inputs, int nlhs = 1) {
    const std::size_t blocks_before = si::live_blocks();
    const std::size_t arrays_before = si::live_arrays();
    Result r;
    r.outcome = si::call_plugin(plugin(name), nlhs, inputs.list());
    for (mxArray* out : r.outcome.outputs) {
        r.values.push_back(out ? si::values_of(out) : std::vector<double>{});
        r.rows.push_back(out ? si::rows_of(out) : 0);
        r.columns.push_back(out ? si::columns_of(out) : 0);
    }
    si::release_outputs(r.outcome);
    EXPECT_EQ(cases::host_problems(r.outcome, blocks_before, arrays_before), "") << name;
    return r;
}

// Expects the call to end through the error exit with this identifier.
inline std::string expect_refused(const std::string& name, const Inputs& inputs,
                                  const std::string& identifier) {
    Result r = call(name, inputs);
    EXPECT_TRUE(r.outcome.raised) << name << " accepted a call it should refuse ("
                                  << identifier << ")";
    EXPECT_EQ(r.outcome.identifier, identifier) << r.outcome.message;
    return r.outcome.message;
}

}  // namespace phasekit::testing
