// Calls built plug-ins through the stand-in host with the checks of the case
// table's harness (tests/cases/case_table.h): inputs unchanged, nothing left
// allocated, nothing stored past the result slots, nothing obtained before
// a refusal.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "case_table.h"

namespace phasekit::testing {

// Loads each plug-in once per test program.
inline standin::MexFunction plugin(const std::string& name) {
    static std::map<std::string, standin::Plugin> loaded;
    auto found = loaded.find(name);
    if (found == loaded.end()) {
        std::string error;
        standin::Plugin p = standin::load_plugin(
            std::string(PHASEKIT_PLUGIN_DIR) + "/" + name + ".mexa64", &error);
        if (p.entry == nullptr) ADD_FAILURE() << error;
        found = loaded.emplace(name, p).first;
    }
    return found->second.entry;
}

inline cases::Argument column(const std::vector<double>& v) {
    cases::Argument a;
    a.rows = v.size();
    a.columns = 1;
    a.real = v;
    return a;
}
inline cases::Argument row(const std::vector<double>& v) {
    cases::Argument a = column(v);
    std::swap(a.rows, a.columns);
    return a;
}
inline cases::Argument scalar(double v) { return column({v}); }

// One call with the host-level checks as test failures.
inline cases::Outcome call(const std::string& name, std::vector<cases::Argument> inputs,
                           int nlhs = 1) {
    cases::Case c;
    c.label = name;
    c.plugin = name;
    c.nlhs = nlhs;
    c.inputs = std::move(inputs);
    std::string problems;
    cases::Outcome o = cases::call_plugin(plugin(name), c, &problems);
    EXPECT_EQ(problems, "") << name;
    EXPECT_FALSE(o.raised) << name << ": " << o.message;
    return o;
}

}  // namespace phasekit::testing
