// The Windows plug-ins, loaded by file name into the stand-in host built
// for Windows, on the case table (tests/cases/cases.txt):
//   - every result bit for bit the table's expectation with the own cos,
//     pow, log and exp (the "win64" lines where those differ from the C
//     library's), every error with its identifier and message bytes;
//   - the host-level promises (inputs unchanged, everything reclaimed,
//     nothing obtained before a refusal);
//   - the whole table a second time, after all the error exits, with the
//     same outcomes;
//   - read_series on files whose names lie outside the ANSI code page,
//     passed as MATLAB passes text (UTF-16), and in a folder whose path
//     is longer than 260 characters.
// usage: win64_driver PLUGIN_DIR CASE_TABLE NAME...
#include <windows.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "case_table.h"

using namespace phasekit;

namespace {

std::string utf8_of(const std::wstring& wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &text[0], n, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(n - 1));
    return text;
}

mxArray* char_row(const std::wstring& wide) {  // UTF-16 code units, as MATLAB's char
    return standin::new_array(1, wide.size(), std::vector<double>(wide.begin(), wide.end()),
                              standin::ArrayClass::Char);
}

// Files named with letters beyond the ANSI code page (and one beyond the
// Basic Multilingual Plane, a surrogate pair in UTF-16) are read; a
// missing one is refused with its name intact.
int check_names_beyond_ansi(standin::MexFunction read_series) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring folder = std::wstring(temp, n) + L"phasekit_names_\u00e4\u6e29";
    CreateDirectoryW(folder.c_str(), nullptr);
    int failures = 0;
    for (const wchar_t* name : {L"Messung_\u00e4_\u6e29\u5ea6.csv", L"\u0421\u0438\u0433\u043d\u0430\u043b \U0001d465.txt"}) {
        const std::wstring path = folder + L"\\" + name;
        FILE* file = _wfopen(path.c_str(), L"wb");
        if (file == nullptr) {
            std::fprintf(stderr, "FAIL cannot write %s\n", utf8_of(path).c_str());
            return 1;
        }
        std::fputs("t,U\n0,0.5\n1,-1.25\n", file);
        std::fclose(file);
        mxArray* in[] = {char_row(path), char_row(L"Column"), char_row(L"U")};
        standin::CallOutcome o = standin::call_plugin(read_series, 1, {in[0], in[1], in[2]});
        const std::vector<double> want = {0.5, -1.25};
        if (o.raised || standin::values_of(o.outputs[0]) != want) {
            std::fprintf(stderr, "FAIL read_series of %s: %s\n", utf8_of(path).c_str(),
                         o.raised ? o.message.c_str() : "other values");
            ++failures;
        }
        standin::release_outputs(o);
        _wremove(path.c_str());
        for (mxArray* a : in) standin::destroy_array(a);
    }
    const std::wstring absent = folder + L"\\Messung_\u00e4_\u6e29\u5ea6_fehlt.csv";
    mxArray* in = char_row(absent);
    standin::CallOutcome o = standin::call_plugin(read_series, 1, {in});
    if (o.identifier != "phasekit:read_series:noFile" ||
        o.message.find(utf8_of(L"Messung_\u00e4_\u6e29\u5ea6_fehlt.csv")) == std::string::npos) {
        std::fprintf(stderr, "FAIL read_series of a missing file: %s %s\n", o.identifier.c_str(),
                     o.message.c_str());
        ++failures;
    }
    standin::release_outputs(o);
    standin::destroy_array(in);
    // A lone surrogate names no file: refused as a name, not looked up.
    in = char_row(folder + L"\\" + std::wstring(1, wchar_t(0xD800)) + L".csv");
    o = standin::call_plugin(read_series, 1, {in});
    if (o.identifier != "phasekit:read_series:cannotRead" ||
        o.message.find("its name is not UTF-8 text") == std::string::npos) {
        std::fprintf(stderr, "FAIL read_series of a lone surrogate: %s %s\n", o.identifier.c_str(),
                     o.message.c_str());
        ++failures;
    }
    standin::release_outputs(o);
    standin::destroy_array(in);
    RemoveDirectoryW(folder.c_str());
    if (failures == 0) {
        std::printf("read_series: files named beyond the ANSI code page read (%s, ...)\n",
                    utf8_of(L"Messung_\u00e4_\u6e29\u5ea6.csv").c_str());
    }
    return failures;
}

// A file whose path is longer than 260 characters (the plain form's limit)
// is read through its plain absolute path, with / and .. as well, and
// through a path relative to the current folder; a missing one in the
// same folder is refused as missing, its name shown as Windows writes it
// (one \ between folders), cut after 200 bytes.
int check_long_paths(standin::MexFunction read_series) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder = std::wstring(temp, n) + L"phasekit_long_path";
    std::vector<std::wstring> folders = {folder};
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int k = 0; k < 5; ++k) {
        folder += L"\\" + std::wstring(60, wchar_t(L'a' + k));
        folders.push_back(folder);
        CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr);
    }
    const std::wstring path = folder + L"\\Messung_\u00e4.csv";
    int failures = 0;
    const HANDLE file = CreateFileW((L"\\\\?\\" + path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const char text[] = "t,U\n0,0.5\n1,-1.25\n";
    DWORD written = 0;
    if (path.size() <= 300 || file == INVALID_HANDLE_VALUE ||
        !WriteFile(file, text, sizeof text - 1, &written, nullptr)) {
        std::fprintf(stderr, "FAIL cannot write %s (%zu characters): error %lu\n",
                     utf8_of(path).c_str(), path.size(), GetLastError());
        return 1;
    }
    CloseHandle(file);
    // With / and a .. the plain form must be made absolute before it takes
    // the extended form, which the system does not normalise.
    std::wstring slashed = folders[2] + L"\\..\\" + path.substr(folders[1].size() + 1);
    for (wchar_t& c : slashed) c = c == L'\\' ? L'/' : c;
    SetCurrentDirectoryW(temp);
    const std::wstring relative = path.substr(n);
    for (const std::wstring& name : {path, slashed, relative}) {
        mxArray* in[] = {char_row(name), char_row(L"Column"), char_row(L"U")};
        standin::CallOutcome o = standin::call_plugin(read_series, 1, {in[0], in[1], in[2]});
        const std::vector<double> want = {0.5, -1.25};
        if (o.raised || standin::values_of(o.outputs[0]) != want) {
            std::fprintf(stderr, "FAIL read_series of %s (%zu characters): %s\n",
                         utf8_of(name).c_str(), name.size(),
                         o.raised ? o.message.c_str() : "other values");
            ++failures;
        }
        standin::release_outputs(o);
        for (mxArray* a : in) standin::destroy_array(a);
    }
    const std::wstring absent = folder + L"\\fehlt.csv";
    mxArray* in = char_row(absent);
    standin::CallOutcome o = standin::call_plugin(read_series, 1, {in});
    if (o.identifier != "phasekit:read_series:noFile" ||
        o.message.find("no file " + utf8_of(absent).substr(0, 150)) == std::string::npos) {
        std::fprintf(stderr, "FAIL read_series of a missing file: %s %s\n", o.identifier.c_str(),
                     o.message.c_str());
        ++failures;
    }
    standin::release_outputs(o);
    standin::destroy_array(in);
    DeleteFileW((L"\\\\?\\" + path).c_str());
    for (auto f = folders.rbegin(); f != folders.rend(); ++f) RemoveDirectoryW((L"\\\\?\\" + *f).c_str());
    if (failures == 0) {
        std::printf("read_series: a file whose path has %zu characters read\n", path.size());
    }
    return failures;
}

}  // namespace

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
    std::printf("cases whose Windows bits differ from the Linux build's (own cos, pow, log and exp): "
                "%zu of %zu\n",
                own_libm_cases, table.size());
    if (loaded.count("read_series") != 0) {
        failures += check_names_beyond_ansi(loaded["read_series"].entry);
        failures += check_long_paths(loaded["read_series"].entry);
    }
    for (auto& entry : loaded) standin::unload_plugin(entry.second);
    if (failures != 0) {
        std::printf("FAILED: %d problems\n", failures);
        return 1;
    }
    std::printf("every result bit-identical to the table's; every error message byte for byte\n");
    return 0;
}
