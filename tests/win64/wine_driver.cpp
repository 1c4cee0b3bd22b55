// The Windows plug-ins, loaded by file name into the stand-in host built
// for Windows, on the case table:
//   - every result bit for bit the Windows core's (the same cos, pow and
//     log), every refusal with the identifier and message bytes of the
//     Linux build, the core's error exit with its exact bytes;
//   - the host-level promises (inputs unchanged, everything reclaimed);
//   - the whole table a second time, after all the error exits, with the
//     same bits;
//   - the count of cases whose result differs from the Linux build's, each
//     of which must go through cos, pow or log.
// usage: win64_driver PLUGIN_DIR LINUX_OUTCOMES NAME...
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plugin_cases.h"

using namespace phasekit;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PLUGIN_DIR LINUX_OUTCOMES NAME...\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    const std::vector<cases::PluginCase> table = cases::plugin_cases();

    std::FILE* file = std::fopen(argv[2], "r");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<cases::Outcome> linux_outcomes;
    std::string label;
    cases::Outcome read;
    while (cases::read_outcome(file, &label, &read)) {
        if (linux_outcomes.size() >= table.size() || label != table[linux_outcomes.size()].label) {
            std::fprintf(stderr, "%s does not match the case table at \"%s\"\n", argv[2],
                         label.c_str());
            return 1;
        }
        linux_outcomes.push_back(read);
    }
    std::fclose(file);
    if (linux_outcomes.size() != table.size()) {
        std::fprintf(stderr, "%s holds %zu cases, the table %zu\n", argv[2],
                     linux_outcomes.size(), table.size());
        return 1;
    }

    int failures = 0;
    std::map<std::string, standin::Plugin> loaded;
    for (int k = 3; k < argc; ++k) {
        std::string error;
        const std::string path = directory + "/" + argv[k] + ".mexw64";
        standin::Plugin p = standin::load_plugin(path, &error);
        if (p.entry == nullptr) {
            std::fprintf(stderr, "FAIL %s\n", error.c_str());
            ++failures;
            continue;
        }
        loaded.emplace(argv[k], p);
    }

    std::vector<cases::Outcome> first(table.size());
    std::set<std::string> called;
    std::size_t raised = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            const cases::PluginCase& c = table[i];
            auto found = loaded.find(c.plugin);
            if (found == loaded.end()) {
                if (pass == 0) {
                    std::fprintf(stderr, "FAIL %s: plug-in %s not loaded\n", c.label.c_str(),
                                 c.plugin.c_str());
                    ++failures;
                }
                continue;
            }
            called.insert(c.plugin);
            std::string problems;
            const cases::Outcome o = cases::call_plugin(found->second.entry, c, &problems);
            if (!problems.empty()) {
                std::fprintf(stderr, "FAIL %s:%s\n", c.label.c_str(), problems.c_str());
                ++failures;
            }
            if (pass == 1) {
                if (!cases::same_outcome(o, first[i])) {
                    std::fprintf(stderr, "FAIL %s: a second call gave %s\n", c.label.c_str(),
                                 cases::describe(o).c_str());
                    ++failures;
                }
                continue;
            }
            first[i] = o;
            if (o.raised) ++raised;
            bool expected;
            std::string wanted;
            if (c.core) {
                const cases::Outcome core = cases::core_outcome(c);
                expected = cases::same_outcome(o, core);
                wanted = cases::describe(core);
            } else {
                const cases::Outcome& linux_outcome = linux_outcomes[i];
                expected = o.raised && o.identifier == c.refusal &&
                           o.message == linux_outcome.message;
                wanted = "[" + c.refusal + "] with the Linux bytes " +
                         cases::describe(linux_outcome);
            }
            if (!expected) {
                std::fprintf(stderr, "FAIL %s (%s): got %s, expected %s\n", c.label.c_str(),
                             c.plugin.c_str(), cases::describe(o).c_str(), wanted.c_str());
                ++failures;
            }
        }
    }
    for (const auto& entry : loaded) {
        if (called.count(entry.first) == 0) {
            std::fprintf(stderr, "FAIL %s: no case calls it\n", entry.first.c_str());
            ++failures;
        }
    }

    std::size_t differing_cases = 0;
    std::string report;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::size_t elements = cases::differing_elements(first[i], linux_outcomes[i]);
        if (elements == 0) continue;
        ++differing_cases;
        std::size_t total = 0;
        for (const cases::Matrix& m : first[i].outputs) total += m.values.size();
        char line[200];
        std::snprintf(line, sizeof line, "  %s (%s): %zu of %zu elements\n",
                      table[i].label.c_str(), table[i].plugin.c_str(), elements, total);
        report += line;
        if (!table[i].uses_libm) {
            std::fprintf(stderr, "FAIL %s differs from the Linux build but uses no cos/pow/log\n",
                         table[i].label.c_str());
            ++failures;
        }
    }
    std::size_t libm_cases = 0;
    for (const cases::PluginCase& c : table) libm_cases += c.uses_libm ? 1 : 0;

    std::printf("%zu plug-ins loaded by file name; %zu cases called twice each, %zu of them "
                "ending through the error exit\n",
                loaded.size(), table.size(), raised);
    std::printf("Windows results differing from the Linux build: %zu of %zu cases (%zu of "
                "them go through cos/pow/log)\n%s",
                differing_cases, table.size(), libm_cases, report.c_str());
    for (auto& entry : loaded) standin::unload_plugin(entry.second);
    if (failures != 0) {
        std::printf("FAILED: %d problems\n", failures);
        return 1;
    }
    std::printf("every result bit-identical to the Windows core; every error message byte for "
                "byte\n");
    return 0;
}
