// Runs the case table on the Linux plug-ins through the stand-in host and
// writes their outcomes, for the Windows check to compare against. Each
// outcome is first checked against the host-free core (or, for a refused
// call, against the expected identifier).
#include <cstdio>
#include <map>
#include <string>

#include "plugin_cases.h"

using namespace phasekit;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PLUGIN_DIR OUTCOME_FILE\n", argv[0]);
        return 2;
    }
    std::map<std::string, standin::Plugin> loaded;
    std::FILE* file = std::fopen(argv[2], "w");
    if (file == nullptr) return 1;
    int failures = 0;
    for (const cases::PluginCase& c : cases::plugin_cases()) {
        auto found = loaded.find(c.plugin);
        if (found == loaded.end()) {
            std::string error;
            standin::Plugin p =
                standin::load_plugin(std::string(argv[1]) + "/" + c.plugin + ".mexa64", &error);
            if (p.entry == nullptr) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            found = loaded.emplace(c.plugin, p).first;
        }
        std::string problems;
        const cases::Outcome o = cases::call_plugin(found->second.entry, c, &problems);
        const bool expected = c.core ? cases::same_outcome(o, cases::core_outcome(c))
                                     : o.raised && o.identifier == c.refusal;
        if (!expected || !problems.empty()) {
            std::fprintf(stderr, "%s (%s):%s %s\n", c.label.c_str(), c.plugin.c_str(),
                         problems.c_str(), cases::describe(o).c_str());
            ++failures;
        }
        cases::write_outcome(file, c, o);
    }
    if (std::fclose(file) != 0) return 1;
    return failures == 0 ? 0 : 1;
}
