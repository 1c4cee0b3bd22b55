// The Linux plug-ins through the stand-in host on every case of the table:
// each gives its committed outcome bit for bit (or its identifier and
// message bytes) and keeps the host-level promises, twice over, the second
// time after every error exit of the first pass.
#include <set>
#include <string>
#include <vector>

#include "case_table.h"
#include "plugin_harness.h"

namespace phasekit::testing {
namespace {

const std::vector<cases::Case>& table() {
    static const std::vector<cases::Case> cases = [] {
        std::vector<cases::Case> read;
        std::string error;
        if (!cases::read_table(PHASEKIT_CASE_TABLE, &read, &error)) ADD_FAILURE() << error;
        return read;
    }();
    return cases;
}

const std::vector<cases::PluginEntry>& plugin_list() {
    static const std::vector<cases::PluginEntry> list = [] {
        std::vector<cases::PluginEntry> read;
        std::string error;
        if (!cases::read_plugin_list(PHASEKIT_PLUGIN_LIST, &read, &error)) ADD_FAILURE() << error;
        return read;
    }();
    return list;
}

TEST(CaseTable, EveryCaseGivesItsCommittedOutcome) {
    ASSERT_FALSE(table().empty());
    for (int pass = 1; pass <= 2; ++pass) {
        for (const cases::Case& c : table()) {
            std::string problems;
            const cases::Outcome o = cases::call_plugin(plugin(c.plugin), c, &problems);
            EXPECT_EQ(problems, "") << "pass " << pass << ", " << c.label;
            EXPECT_EQ(cases::differing_elements(o, c.expected), 0u)
                << "pass " << pass << ", " << c.label << " (" << c.plugin << "): got "
                << cases::describe(o) << ", expected " << cases::describe(c.expected);
        }
    }
}

// Every plug-in of the list is in the table with a result (but a call that
// reads a file) and with the refusal of a short call, whose message shows the call form of the list.
TEST(CaseTable, CoversEveryPluginOfTheList) {
    std::set<std::string> listed;
    for (const cases::PluginEntry& p : plugin_list()) {
        listed.insert(p.name);
        bool value = false, short_call = false;
        for (const cases::Case& c : table()) {
            if (c.plugin != p.name) continue;
            value = value || !c.expected.raised;
            if (c.expected.identifier == "phasekit:" + p.name + ":notEnoughInputs") {
                short_call = true;
                EXPECT_NE(c.expected.message.find(p.form), std::string::npos)
                    << c.label << ": " << c.expected.message;
            }
        }
        // A call that reads a file has its results tested beside its file
        // cases (read_series_test.cpp); the table holds its refusals.
        const bool reads_a_file = p.form.find("(file") != std::string::npos;
        EXPECT_TRUE(value || reads_a_file) << p.name << " has no case with a result";
        EXPECT_TRUE(short_call) << p.name << " has no case refusing a short call";
    }
    for (const cases::Case& c : table()) {
        EXPECT_EQ(listed.count(c.plugin), 1u) << c.label << ": " << c.plugin << " is not listed";
    }
}

}  // namespace
}  // namespace phasekit::testing
