#include "case_table.h"

#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/memory_need.h"

namespace phasekit::cases {
namespace {

// Copies the bits rather than converting the number, so -0.0 and the payload of a NaN survive. For
// example, 1.0 gives 3ff0000000000000. The buffer holds 16 digits and the terminating zero.
std::string hex_bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, b);
    return text;
}

// Values as 16 hex digits each; a run of equal values as BITS*COUNT.
std::string value_list(const std::vector<double>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size();) {
        std::size_t run = 1;
        // Equality is by bits: 0.0 and -0.0 end a run, while NaNs with identical bits extend it.
        while (i + run < values.size() &&
               std::memcmp(&values[i], &values[i + run], sizeof(double)) == 0) {
            ++run;
        }
        text += " " + hex_bits(values[i]);
        // Only runs of three or more are shortened. For a pair, run goes back to 1, so the first
        // value is written now and the second on the next pass. Thus 1, 1, 1, 0 becomes
        // 3ff0000000000000*3 0000000000000000, each word with a space before it.
        if (run > 2) {
            text += "*" + std::to_string(run);
        } else {
            run = 1;
        }
        i += run;
    }
    return text;
}

// Appends to `values`, which must start empty, until it holds `count` entries. A run that
// overshoots the count fails the final size test, and so do too few values. Leftover words on the
// line are refused as well, so a value list has to be the last thing on its line.
bool parse_values(std::istringstream& in, std::size_t count, std::vector<double>* values) {
    std::string token;
    while (values->size() < count && in >> token) {
        const std::size_t star = token.find('*');
        // The digits before any star must number exactly 16, so a shortened or overlong word is
        // not read as some other double.
        if ((star == std::string::npos ? token.size() : star) != 16) return false;
        std::uint64_t b = std::strtoull(token.substr(0, 16).c_str(), nullptr, 16);
        double v;
        std::memcpy(&v, &b, sizeof v);
        const std::size_t run =
            star == std::string::npos ? 1 : std::strtoull(token.c_str() + star + 1, nullptr, 10);
        values->insert(values->end(), run, v);
    }
    return values->size() == count && !(in >> token);
}

// An empty string becomes "-" so that it still fills a word; the parser splits on spaces and would
// otherwise take the next word in its place.
std::string to_hex(const std::string& bytes) {
    if (bytes.empty()) return "-";
    std::string text;
    char pair[3];
    // The bytes are taken as unsigned because a negative char would be widened with its sign and
    // print as ffffffe9 instead of e9.
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// Reverses to_hex. Two digits make one byte, so an odd length is refused before the loop takes
// pairs.
bool from_hex(const std::string& text, std::string* bytes) {
    bytes->clear();
    if (text == "-") return true;
    if (text.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        bytes->push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return true;
}

bool read_line(std::FILE* file, std::string* line) {
    line->clear();
    int ch;
    while ((ch = std::getc(file)) != EOF && ch != '\n') line->push_back(static_cast<char>(ch));
    // A last line without a newline still counts. An empty line in the middle returns true with an
    // empty `line`, and only the end of the file with nothing read returns false.
    return ch != EOF || !line->empty();
}

// Writes the lines that parse_outcome_line reads back. The prefix is repeated on every line, field
// lines included, because the reader uses it to tell which of a case's two outcomes a line belongs
// to.
void write_outcome(std::FILE* file, const char* prefix, const Outcome& o) {
    // An error is the whole outcome, so no result lines follow it. A missing identifier is written
    // as "-" to keep the message as the third word.
    if (o.raised) {
        std::fprintf(file, "%serror %s %s\n", prefix,
                     o.identifier.empty() ? "-" : o.identifier.c_str(), to_hex(o.message).c_str());
        return;
    }
    for (const Matrix& m : o.outputs) {
        if (!m.present) {
            std::fprintf(file, "%snone\n", prefix);
            continue;
        }
        if (!m.is_struct) {
            std::fprintf(file, "%svalue %zu %zu%s\n", prefix, m.rows, m.columns,
                         value_list(m.values).c_str());
            continue;
        }
        // The field count goes first, which lets the reader know how many field lines to wait for.
        std::fprintf(file, "%sstruct %zu\n", prefix, m.fields.size());
        for (const Field& f : m.fields) {
            std::fprintf(file, "%sfield %s %s", prefix, f.name.c_str(), f.kind.c_str());
            if (f.kind == "value") {
                std::fprintf(file, " %zu %zu%s", f.rows, f.columns, value_list(f.values).c_str());
            } else if (f.kind == "logical") {
                // Logical and text fields are written without their size. They need at least one
                // entry in `values` or `texts`, which matrix_of and parse_field both provide.
                std::fprintf(file, " %d", f.values[0] != 0.0 ? 1 : 0);
            } else if (f.kind == "text") {
                std::fprintf(file, " %s", to_hex(f.texts[0]).c_str());
            } else {
                std::fprintf(file, " %zu", f.texts.size());
                for (const std::string& t : f.texts) std::fprintf(file, " %s", to_hex(t).c_str());
            }
            std::fprintf(file, "\n");
        }
    }
}

// A "field" line's words after the word itself, into the open struct.
bool parse_field(std::istringstream& in, Matrix* m) {
    Field f;
    if (!(in >> f.name >> f.kind)) return false;
    std::string word;
    if (f.kind == "value") {
        if (!(in >> f.rows >> f.columns)) return false;
        if (!parse_values(in, f.rows * f.columns, &f.values)) return false;
    } else if (f.kind == "logical") {
        int flag = 0;
        if (!(in >> flag) || (flag != 0 && flag != 1)) return false;
        // The line carries no size for a logical, so the 1 x 1 shape is filled in here.
        f.rows = f.columns = 1;
        f.values = {static_cast<double>(flag)};
    } else if (f.kind == "text") {
        std::string bytes;
        if (!(in >> word) || !from_hex(word, &bytes)) return false;
        f.texts = {bytes};
    } else if (f.kind == "texts") {
        std::size_t count = 0;
        if (!(in >> count)) return false;
        for (std::size_t k = 0; k < count; ++k) {
            std::string bytes;
            if (!(in >> word) || !from_hex(word, &bytes)) return false;
            f.texts.push_back(bytes);
        }
    } else {
        return false;
    }
    // Catches surplus words after the field. After a value list the stream has already run out, so
    // this read fails as it should.
    if (in >> word) return false;
    m->fields.push_back(std::move(f));
    return true;
}

// One expectation line (after an optional "win64 " prefix) into `o`;
// `pending_fields` counts the field lines the last struct still awaits.
bool parse_outcome_line(std::istringstream& in, const std::string& word, Outcome* o,
                        std::size_t* pending_fields) {
    if (word == "error") {
        std::string identifier, bytes;
        // An error can't be combined with results: it is refused after any result line, and the
        // test on o->raised below refuses every later line.
        if (!(in >> identifier >> bytes) || !o->outputs.empty() || *pending_fields != 0) return false;
        o->raised = true;
        o->identifier = identifier == "-" ? "" : identifier;
        return from_hex(bytes, &o->message);
    }
    if (o->raised) return false;
    Matrix m;
    if (word == "none") {
        o->outputs.push_back(m);
        return true;
    }
    if (word == "struct") {
        // Its fields follow, one "field" line each.
        if (!(in >> *pending_fields)) return false;
        m.present = true;
        m.is_struct = true;
        m.rows = m.columns = 1;
        o->outputs.push_back(m);
        return true;
    }
    if (word == "field") {
        if (*pending_fields == 0 || o->outputs.empty()) return false;
        // The field always joins the last output, which is the struct whose line set the count.
        --*pending_fields;
        return parse_field(in, &o->outputs.back());
    }
    // A value line can't start the next result while a struct still waits for fields.
    if (*pending_fields != 0) return false;
    if (word != "value" || !(in >> m.rows >> m.columns)) return false;
    m.present = true;
    if (!parse_values(in, m.rows * m.columns, &m.values)) return false;
    o->outputs.push_back(m);
    return true;
}

// The kinds an "arg" line may name. A kind added here also needs a branch in call_plugin, where a
// name without one falls through to a double array.
const char* const kKinds[] = {"double", "complex", "sparse", "single", "int32",
                              "logical", "char", "cell", "struct", "function_handle"};

bool known_kind(const std::string& kind) {
    for (const char* k : kKinds) {
        if (kind == k) return true;
    }
    return false;
}

}  // namespace

// Goes through the file line by line with one open case at a time and stops at the first line that
// doesn't fit. On failure the table may already hold the cases read before it, so callers should
// use it only when the result is true.
bool read_table(const std::string& path, std::vector<Case>* table, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        *error = "cannot read " + path;
        return false;
    }
    table->clear();
    std::string line;
    Case c;
    bool open = false;
    std::size_t number = 0;
    // The two outcomes of a case have separate counters, so the fields of one are never counted
    // for the other.
    std::size_t pending = 0, pending_win64 = 0;  // field lines still due
    bool ok = true;
    while (ok && read_line(file, &line)) {
        // Comments and blank lines are counted too, so the number in an error message matches the
        // line in an editor.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "case") {
            // A new case may begin only after the previous one has reached its "end" line.
            ok = !open;
            c = Case{};
            pending = pending_win64 = 0;
            // The label is cut from the raw line after the five characters of "case ", so it may
            // contain spaces.
            c.label = line.size() > 5 ? line.substr(5) : "";
            open = true;
        } else if (!open) {
            ok = false;
        } else if (word == "call") {
            ok = static_cast<bool>(in >> c.plugin >> c.nlhs);
        } else if (word == "arg") {
            Argument a;
            ok = in >> a.kind >> a.rows >> a.columns && known_kind(a.kind);
            if (ok && a.kind == "complex") {
                std::vector<double> both;
                // The real parts come first, then all imaginary parts. A 1 x 2 complex argument
                // has four values: the first two are real, the last two imaginary.
                ok = parse_values(in, 2 * a.rows * a.columns, &both);
                a.real.assign(both.begin(), both.begin() + a.rows * a.columns);
                a.imag.assign(both.begin() + a.rows * a.columns, both.end());
            } else if (ok) {
                ok = parse_values(in, a.rows * a.columns, &a.real);
            }
            c.inputs.push_back(a);
        } else if (word == "win64") {
            c.has_win64 = true;
            // `word` is overwritten with the word after the prefix, and the rest is parsed like an
            // unprefixed line but into the other outcome.
            ok = in >> word && parse_outcome_line(in, word, &c.win64, &pending_win64);
        } else if (word == "end") {
            // A call with nlhs = 0 still has one slot, so it needs one result line; nlhs = 3 needs
            // three. Each outcome present must fill its slots exactly unless it is an error.
            const std::size_t slots = c.nlhs < 1 ? 1 : static_cast<std::size_t>(c.nlhs);
            ok = !c.plugin.empty() && pending == 0 && pending_win64 == 0 &&
                 (c.expected.raised || c.expected.outputs.size() == slots) &&
                 (!c.has_win64 || c.win64.raised || c.win64.outputs.size() == slots);
            table->push_back(c);
            open = false;
        } else if (word == "file") {
            FixtureFile f;
            std::string bytes;
            // Exactly a name and its bytes are allowed. Names with a path separator are refused
            // because FixtureFolder joins the name directly to its folder.
            ok = in >> f.name >> bytes && from_hex(bytes, &f.bytes) && !(in >> bytes) &&
                 f.name.find_first_of("/\\") == std::string::npos;
            c.files.push_back(f);
        } else {
            ok = parse_outcome_line(in, word, &c.expected, &pending);
        }
    }
    std::fclose(file);
    // Without this check a truncated table would lose its last case and still be accepted. The
    // message then replaces the text of the last line, which was not itself at fault.
    if (ok && open) {
        ok = false;
        line = "(the file ends inside a case)";
    }
    if (!ok) *error = path + ":" + std::to_string(number) + ": malformed: " + line.substr(0, 80);
    return ok;
}

void write_case(std::FILE* file, const Case& c) {
    std::fprintf(file, "case %s\n", c.label.c_str());
    for (const FixtureFile& f : c.files) {
        std::fprintf(file, "file %s %s\n", f.name.c_str(), to_hex(f.bytes).c_str());
    }
    std::fprintf(file, "call %s %d\n", c.plugin.c_str(), c.nlhs);
    for (const Argument& a : c.inputs) {
        // The imaginary parts are appended to the real ones; for other kinds `imag` is empty and
        // adds nothing. A run may cross the border between the two, as in a 1 x 2 complex zero
        // written as 0000000000000000*4, which the reader expands before it splits the list.
        std::vector<double> values = a.real;
        values.insert(values.end(), a.imag.begin(), a.imag.end());
        std::fprintf(file, "arg %s %zu %zu%s\n", a.kind.c_str(), a.rows, a.columns,
                     value_list(values).c_str());
    }
    write_outcome(file, "", c.expected);
    if (c.has_win64) write_outcome(file, "win64 ", c.win64);
    std::fprintf(file, "end\n");
}

bool read_plugin_list(const std::string& path, std::vector<PluginEntry>* list,
                      std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        *error = "cannot read " + path;
        return false;
    }
    list->clear();
    std::string line;
    while (read_line(file, &line)) {
        if (line.empty() || line[0] == '#') continue;
        // Only the first space separates name and form, so the form may contain spaces. A line
        // without a space is all name, with an empty form.
        const std::size_t space = line.find(' ');
        list->push_back({line.substr(0, space),
                         space == std::string::npos ? "" : line.substr(space + 1)});
    }
    std::fclose(file);
    return true;
}

// Copies a host array into plain values, so the result stays usable after the host's arrays are
// released.
Matrix matrix_of(const mxArray* array) {
    Matrix m{true, standin::rows_of(array), standin::columns_of(array), {}, false, {}};
    if (mxGetClassID(array) != mxSTRUCT_CLASS) {
        m.values = standin::values_of(array);
        return m;
    }
    m.is_struct = true;
    for (const std::string& name : standin::field_names_of(array)) {
        const mxArray* value = standin::field_of(array, name);
        Field f;
        f.name = name;
        f.rows = standin::rows_of(value);
        f.columns = standin::columns_of(value);
        switch (mxGetClassID(value)) {
            case mxLOGICAL_CLASS:
                f.kind = "logical";
                f.values = {mxGetScalar(value) != 0.0 ? 1.0 : 0.0};
                break;
            case mxCHAR_CLASS:
                f.kind = "text";
                f.texts = {standin::text_of(value)};
                break;
            case mxCELL_CLASS:
                f.kind = "texts";
                // Each cell entry becomes one string, in the cell's linear order.
                for (std::size_t k = 0; k < f.rows * f.columns; ++k) {
                    f.texts.push_back(standin::text_of(standin::cell_of(value, k)));
                }
                break;
            default:
                // `kind` keeps its initial "value" here, so any class not named above is read as
                // numbers.
                f.values = standin::values_of(value);
                break;
        }
        m.fields.push_back(std::move(f));
    }
    return m;
}

FixtureFolder::FixtureFolder(const std::vector<FixtureFile>& files) {
    // Without files no folder is made and the current folder stays as it is. folder_ remains
    // empty, which tells the destructor there is nothing to undo.
    if (files.empty()) return;
    namespace fs = std::filesystem;
    previous_ = fs::current_path().string();
    for (int k = 0;; ++k) {
        const fs::path folder = fs::temp_directory_path() /
                                ("phasekit-case-" + std::to_string(std::rand()) + "-" +
                                 std::to_string(k));
        // create_directory returns false when the folder already exists, in which case the next k
        // gives a new name. An existing folder is therefore never reused, and its contents can't
        // leak into the case or be deleted afterwards.
        if (fs::create_directory(folder)) {
            folder_ = folder.string();
            break;
        }
    }
    for (const FixtureFile& f : files) {
        // Binary mode keeps newline bytes unchanged on Windows. The stream closes at the end of
        // each pass, so the bytes are on file before the call runs.
        std::ofstream out(fs::path(folder_) / f.name, std::ios::binary);
        out.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
    }
    // The current folder belongs to the whole process, so calls with files must not run at the
    // same time as other code that uses relative paths.
    fs::current_path(folder_);
}

FixtureFolder::~FixtureFolder() {
    if (folder_.empty()) return;
    std::error_code ignored;
    // The process leaves the folder before it is deleted, since Windows refuses to remove a
    // current directory. Both calls take an error_code so that no exception escapes the
    // destructor.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(folder_, ignored);
}

Outcome call_plugin(standin::MexFunction entry, const Case& c, std::string* problems) {
    using standin::ArrayClass;
    // Counted before the arguments are built. The counts must be back at these values once outputs
    // and arguments have been released.
    const std::size_t blocks_before = standin::live_blocks();
    const std::size_t arrays_before = standin::live_arrays();
    std::vector<mxArray*> owned;
    for (const Argument& a : c.inputs) {
        mxArray* array = nullptr;
        if (a.kind == "complex") {
            array = standin::new_complex_array(a.rows, a.columns, a.real, a.imag);
        } else if (a.kind == "sparse") {
            array = standin::new_sparse_array(a.rows, a.columns, a.real);
        } else {
            // complex and sparse are handled above, so for a kind accepted by known_kind the last
            // branch is reached only by "double".
            const ArrayClass cls = a.kind == "single"            ? ArrayClass::Single
                                   : a.kind == "int32"           ? ArrayClass::Int32
                                   : a.kind == "logical"         ? ArrayClass::Logical
                                   : a.kind == "char"            ? ArrayClass::Char
                                   : a.kind == "cell"            ? ArrayClass::Cell
                                   : a.kind == "struct"          ? ArrayClass::Struct
                                   : a.kind == "function_handle" ? ArrayClass::FunctionHandle
                                                                 : ArrayClass::Double;
            array = standin::new_array(a.rows, a.columns, a.real, cls);
        }
        owned.push_back(array);
    }
    standin::CallOutcome call;
    {
        // The block limits the folder's life to the call itself: the old current folder is back
        // before the results are examined.
        const FixtureFolder folder(c.files);
        call = standin::call_plugin(entry, c.nlhs,
                                    std::vector<const mxArray*>(owned.begin(), owned.end()));
    }
    Outcome o;
    o.raised = call.raised;
    o.identifier = call.identifier;
    o.message = call.message;
    for (mxArray* out : call.outputs) {
        // Results are copied only for a call that succeeded. A null slot becomes a default Matrix,
        // whose `present` is false, and so matches a "none" line.
        if (!o.raised) o.outputs.push_back(out != nullptr ? matrix_of(out) : Matrix{});
    }
    // Outputs are released after they were copied and before host_problems runs; it compares live
    // counts and would otherwise report these arrays and the arguments as leaks.
    standin::release_outputs(call);
    for (mxArray* array : owned) standin::destroy_array(array);
    // A file's content is judged once it is read: refused with memory obtained.
    const std::string fault =
        host_problems(call, blocks_before, arrays_before, !c.files.empty());
    if (problems != nullptr) *problems = fault;
    return o;
}

// Each fault adds its own clause, so one call can report several. The last check applies only to
// errors with an identifier, and is skipped for calls that judge a file's content.
std::string host_problems(const standin::CallOutcome& call, std::size_t blocks_before,
                          std::size_t arrays_before, bool judges_content) {
    std::string fault;
    if (call.inputs_changed) fault += " changed an input;";
    if (call.wrote_past_outputs) fault += " stored past its result slots;";
    if (call.blocks_left != 0) fault += " left working memory allocated;";
    if (call.arrays_left != 0) fault += " left created arrays behind;";
    if (standin::live_blocks() != blocks_before) fault += " blocks not reclaimed;";
    if (standin::live_arrays() != arrays_before) fault += " arrays not reclaimed;";
    // Arguments are checked before anything is obtained.
    if (call.raised && !call.identifier.empty() && !judges_content &&
        (call.blocks_obtained != 0 || call.arrays_created != 0)) {
        fault += " refused after obtaining memory or creating a result;";
    }
    return fault;
}

std::string lasting_message(const Outcome& o) {
    static const std::string kReason = ":outOfMemory";
    const std::string& id = o.identifier;
    // The length is tested first because the subtraction is unsigned and would wrap for a short
    // identifier. An identifier such as a:b:outOfMemory matches by its ending.
    if (id.size() < kReason.size() || id.compare(id.size() - kReason.size(), kReason.size(),
                                                  kReason) != 0) {
        return o.message;
    }
    const std::size_t clause = o.message.find(kMemoryAvailableClause);
    if (clause == std::string::npos) return o.message;
    // Keeps the message up to and including the clause, and drops the amount that follows it.
    return o.message.substr(0, clause + std::strlen(kMemoryAvailableClause));
}

namespace {

// Both vectors must have the same size, which differing_elements checks before each call.
// Comparing bits makes 0.0 differ from -0.0 and lets a NaN equal an identical NaN.
std::size_t differing_values(const std::vector<double>& a, const std::vector<double>& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) ++count;
    }
    return count;
}

}  // namespace

std::size_t differing_elements(const Outcome& a, const Outcome& b) {
    // A mismatch at this level makes the results incomparable, so it counts as a single difference
    // however many values there are.
    if (a.raised != b.raised || a.identifier != b.identifier ||
        lasting_message(a) != lasting_message(b) ||
        a.outputs.size() != b.outputs.size()) {
        return 1;
    }
    std::size_t count = 0;
    for (std::size_t k = 0; k < a.outputs.size(); ++k) {
        const Matrix& x = a.outputs[k];
        const Matrix& y = b.outputs[k];
        // A slot of different shape adds one and is skipped, which also keeps the loops below from
        // indexing past the shorter list.
        if (x.present != y.present || x.rows != y.rows || x.columns != y.columns ||
            x.values.size() != y.values.size() || x.is_struct != y.is_struct ||
            x.fields.size() != y.fields.size()) {
            ++count;
            continue;
        }
        count += differing_values(x.values, y.values);
        for (std::size_t f = 0; f < x.fields.size(); ++f) {
            const Field& p = x.fields[f];
            const Field& q = y.fields[f];
            if (p.name != q.name || p.kind != q.kind || p.texts != q.texts ||
                (p.kind == "value" && (p.rows != q.rows || p.columns != q.columns)) ||
                p.values.size() != q.values.size()) {
                ++count;
                continue;
            }
            count += differing_values(p.values, q.values);
        }
    }
    return count;
}

// Gives a short text for failure messages: sizes, field kinds and the bits of the first value
// only. Two outcomes that differ in a later value can therefore have the same description.
std::string describe(const Outcome& o) {
    if (o.raised) return "error [" + o.identifier + "] bytes " + to_hex(o.message);
    std::string text = "results";
    for (const Matrix& m : o.outputs) {
        if (!m.present) {
            text += " (none)";
            continue;
        }
        text += " " + std::to_string(m.rows) + "x" + std::to_string(m.columns);
        if (!m.values.empty()) text += " first " + hex_bits(m.values[0]);
        if (m.is_struct) {
            text += " struct";
            for (const Field& f : m.fields) {
                text += " " + f.name + ":" + f.kind + "(" + std::to_string(f.rows) + "x" +
                        std::to_string(f.columns) + ")";
            }
        }
    }
    return text;
}

}  // namespace phasekit::cases
