// Writes the seed inputs of one plug-in's fuzz target: each call of the
// case table (tests/cases/cases.txt) to that plug-in, encoded for the
// fuzzer (call_encoding.h) within what the encoding holds (sides up to 160,
// the first 32 element values, repeated cyclically). It fails when a short
// call's refusal in the table needs another count of arguments than the
// call form in the plug-in list allows at the fewest.
//   fuzz_write_seeds PLUGIN DIRECTORY
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "call_encoding.h"
#include "case_table.h"

using namespace phasekit;

namespace {

std::uint8_t kind_code(const std::string& kind) {
    const char* const kinds[] = {"double", "", "", "", "", "", "complex", "sparse",
                                 "single", "int32", "logical", "char", "cell", "struct",
                                 "function_handle"};
    for (std::uint8_t code = 0; code < 15; ++code) {
        if (kind == kinds[code]) return code;
    }
    return 0;
}

// The count byte that decodes to nrhs arguments (at most full + 2).
std::uint8_t count_code(const fuzz::PluginForm& p, int nrhs) {
    if (nrhs == p.full_inputs) return 0;
    if (nrhs == p.fewest_inputs) return 128;
    int b = 192;
    while (b % (p.full_inputs + 3) != nrhs) ++b;
    return static_cast<std::uint8_t>(b);
}

// The fuzzer's fewest argument count, read from the call form in the list,
// must be the one the gateway asks for when it refuses a short call.
bool fewest_inputs_agree(const fuzz::PluginForm& p, const cases::Case& c) {
    if (c.expected.identifier != "phasekit:" + c.plugin + ":notEnoughInputs") return true;
    int given = 0, needed = 0;
    if (std::sscanf(c.expected.message.c_str(), "Not enough input arguments: %d given, %d needed.",
                    &given, &needed) == 2 &&
        needed == p.fewest_inputs) {
        return true;
    }
    std::fprintf(stderr, "%s: the call form takes at least %d arguments; the case %s says: %s\n",
                 p.name, p.fewest_inputs, c.label.c_str(), c.expected.message.c_str());
    return false;
}

fuzz::Encoder encode(const fuzz::PluginForm& p, const cases::Case& c) {
    fuzz::Encoder e;
    const std::size_t nrhs =
        std::min<std::size_t>(c.inputs.size(), static_cast<std::size_t>(p.full_inputs) + 2);
    e.nlhs(c.nlhs).input_count(count_code(p, static_cast<int>(nrhs)));
    for (std::size_t k = 0; k < nrhs; ++k) {
        const cases::Argument& a = c.inputs[k];
        const std::size_t rows = std::min<std::size_t>(a.rows, fuzz::kLongestOrdinarySide);
        const std::size_t columns = std::min<std::size_t>(a.columns, fuzz::kLongestOrdinarySide);
        const std::vector<double> values(
            a.real.begin(), a.real.begin() + std::min<std::size_t>(a.real.size(), 32));
        e.argument(rows, columns, values, kind_code(a.kind));
    }
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    fuzz::PluginForm plugin{};
    if (argc != 3 || !fuzz::find_plugin(argv[1], &plugin)) {
        std::fprintf(stderr, "usage: %s PLUGIN DIRECTORY\n", argv[0]);
        return 2;
    }
    std::vector<cases::Case> table;
    std::string error;
    if (!cases::read_table(PHASEKIT_CASE_TABLE, &table, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int written = 0;
    for (const cases::Case& c : table) {
        if (c.plugin != plugin.name) continue;
        if (!fewest_inputs_agree(plugin, c)) return 1;
        const std::string path = std::string(argv[2]) + "/seed" + std::to_string(written++);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return 1;
        const fuzz::Encoder seed = encode(plugin, c);
        const std::vector<std::uint8_t>& bytes = seed.bytes();
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        if (std::fclose(file) != 0) return 1;
    }
    if (written == 0) {
        std::fprintf(stderr, "no case of %s in the table\n", plugin.name);
        return 1;
    }
    return 0;
}
