// The Windows plug-ins, loaded by file name into the stand-in host built
// for Windows, on the case table (tests/cases/cases.txt):
//   - every result bit for bit the table's expectation with the own cos,
//     pow and log (the "win64" lines where those differ from the C
//     library's), every error with its identifier and message bytes;
//   - the host-level promises (inputs unchanged, everything reclaimed,
//     nothing obtained before a refusal);
//   - the whole table a second time, after all the error exits, with the
//     same outcomes.
// usage: win64_driver PLUGIN_DIR CASE_TABLE NAME...
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "case_table.h"

using namespace phasekit;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PLUGIN_DIR CASE_TABLE NAME...\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    std::vector<cases::Case> table;
    std::string error;
    if (!cases::read_table(argv[2], &table, &error)) {
        std::fprintf(stderr, "FAIL %s\n", error.c_str());
        return 1;
    }

    int failures = 0;
    std::map<std::string, standin::Plugin> loaded;
    for (int k = 3; k < argc; ++k) {
        const std::string path = directory + "/" + argv[k] + ".mexw64";
        standin::Plugin p = standin::load_plugin(path, &error);
        if (p.entry == nullptr) {
            std::fprintf(stderr, "FAIL %s\n", error.c_str());
            ++failures;
            continue;
        }
        loaded.emplace(argv[k], p);
    }

    std::set<std::string> called;
    std::size_t raised = 0, own_libm_cases = 0;
    for (int pass = 1; pass <= 2; ++pass) {
        for (const cases::Case& c : table) {
            auto found = loaded.find(c.plugin);
            if (found == loaded.end()) {
                if (pass == 1) {
                    std::fprintf(stderr, "FAIL %s: plug-in %s not loaded\n", c.label.c_str(),
                                 c.plugin.c_str());
                    ++failures;
                }
                continue;
            }
            called.insert(c.plugin);
            std::string problems;
            const cases::Outcome o = cases::call_plugin(found->second.entry, c, &problems);
            const cases::Outcome& want = c.expected_for(true);
            if (!problems.empty()) {
                std::fprintf(stderr, "FAIL %s (pass %d):%s\n", c.label.c_str(), pass,
                             problems.c_str());
                ++failures;
            }
            if (!cases::same_outcome(o, want)) {
                std::fprintf(stderr, "FAIL %s (%s, pass %d): got %s, expected %s\n",
                             c.label.c_str(), c.plugin.c_str(), pass, cases::describe(o).c_str(),
                             cases::describe(want).c_str());
                ++failures;
            }
            if (pass == 1) {
                raised += o.raised ? 1 : 0;
                own_libm_cases += c.has_win64 ? 1 : 0;
            }
        }
    }
    for (const auto& entry : loaded) {
        if (called.count(entry.first) == 0) {
            std::fprintf(stderr, "FAIL %s: no case calls it\n", entry.first.c_str());
            ++failures;
        }
    }

    std::printf("%zu plug-ins loaded by file name; %zu cases called twice each, %zu of them "
                "ending through the error exit\n",
                loaded.size(), table.size(), raised);
    std::printf("cases whose Windows bits differ from the Linux build's (own cos, pow and log): "
                "%zu of %zu\n",
                own_libm_cases, table.size());
    for (auto& entry : loaded) standin::unload_plugin(entry.second);
    if (failures != 0) {
        std::printf("FAILED: %d problems\n", failures);
        return 1;
    }
    std::printf("every result bit-identical to the table's; every error message byte for byte\n");
    return 0;
}
