// The file reader through the stand-in host: a table of files, each read
// to its values (bit for bit) or refused with its identifier and message;
// a refusal of the file itself or of an argument obtains nothing, one of
// its contents leaves nothing behind.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exact.h"
#include "plugin_harness.h"

namespace phasekit::testing {
namespace {

// Each char becomes one element of a 1-by-n char array, which is one UTF-16 unit per letter for
// ASCII only; the test of names beyond ASCII builds its array from a u16string instead.
mxArray* text(const std::string& chars) {
    return si::new_array(1, chars.size(), std::vector<double>(chars.begin(), chars.end()),
                         si::ArrayClass::Char);
}

struct Folder {
    std::string path;
    Folder() {
        // mkdtemp writes the chosen letters over the X's, so the template must be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/read_series_XXXXXX";
        path = mkdtemp(name);
    }
    ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
    // Truncates an existing file of that name, so the two gaps.csv cases each read just their own
    // bytes. Returns the full path for use as an argument.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string file = path + "/" + name;
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return file;
    }
};

struct Read {
    si::CallOutcome outcome;
    std::vector<std::vector<double>> values;
};

Read read(const std::vector<mxArray*>& arguments, int nlhs) {
    Inputs in;
    for (mxArray* a : arguments) in.add(a);
    // Counted once the arguments exist and before the call, so the comparison below leaves them
    // out and shows only what the call left behind.
    const std::size_t blocks = si::live_blocks(), arrays = si::live_arrays();
    Read r{si::call_plugin(plugin("read_series"), nlhs, in.list()), {}};
    for (mxArray* out : r.outcome.outputs) r.values.push_back(out ? si::values_of(out) : std::vector<double>{});
    // Must come after the copies into values and before the counts below, where unreleased outputs
    // would show up as leftovers.
    si::release_outputs(r.outcome);
    EXPECT_FALSE(r.outcome.inputs_changed);
    EXPECT_EQ(r.outcome.blocks_left, 0u);
    EXPECT_EQ(si::live_blocks(), blocks);
    EXPECT_EQ(si::live_arrays(), arrays);
    return r;
}

TEST(ReadSeriesPlugin, EachFileGivesItsValuesOrItsRefusal) {
    const Folder folder;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> options;  // name, value as text; a number after "#"
        std::vector<double> values;
        std::vector<double> dropped;
        const char* reason;   // null: read
        std::string message;  // after the file's path
    } cases[] = {
        {"index.csv", "Date,Close\n1990-01-04,353.4\n1990-01-05,0.1\n", {"Column", "Close"},
         {0x1.6166666666666p+8, 0x1.999999999999ap-4}, {}, nullptr, ""},
        {"numbered.txt", "1 10\n2 20\n", {"Column", "#2"}, {10, 20}, {}, nullptr, ""},
        {"commas.txt", "0,5\n-1,25\n", {}, {0.5, -1.25}, {}, nullptr, ""},
        {"gaps.csv", "v\n1\nNaN\n\n2\nnull\n", {"Missing", "drop"}, {1, 2}, {3, 6}, nullptr, ""},
        {"gaps.csv", "v\n1\nNaN\n", {}, {}, {}, "missingValue",
         " holds \"NaN\", a missing value; drop such lines with 'Missing', 'drop'"},
        {"words.txt", "x\n1\nabc\n", {}, {}, {}, "notNumber", " holds \"abc\", not a number"},
        {"table.csv", "a,b\n1,2\n", {"Column", "c"}, {}, {}, "noColumn",
         " has no column \"c\"; its columns are \"a\", \"b\""},
        {"empty.txt", "", {}, {}, {}, "emptyFile", " holds no numbers (it is empty)"},
        {"header.txt", "Date,Close\n", {}, {}, {}, "headerOnly", " holds a header line and no numbers"},
        {"forced.txt", "1,5\n2,5\n", {"Delimiter", ","}, {}, {}, "manyColumns",
         " has 2 columns (1..2); name the one to read with 'Column'"},
    };
    for (const Case& c : cases) {
        const std::string path = folder.write(c.name, c.bytes);
        std::vector<mxArray*> arguments{text(path)};
        for (const std::string& o : c.options) {
            // "#2" becomes the 1-by-1 number 2; without the mark it would go in as text.
            arguments.push_back(o[0] == '#' ? si::new_array(1, 1, {std::stod(o.substr(1))}) : text(o));
        }
        const Read r = read(arguments, 2);
        if (c.reason == nullptr) {
            // ASSERT rather than EXPECT: the lines below index both outputs, which a raised call
            // need not have given.
            ASSERT_FALSE(r.outcome.raised) << c.name << ": " << r.outcome.message;
            EXPECT_TRUE(SameBits(r.values[0], c.values)) << c.name;
            EXPECT_EQ(r.values[1], c.dropped) << c.name;
        } else {
            EXPECT_EQ(r.outcome.identifier, std::string("phasekit:read_series:") + c.reason) << c.name;
            const std::string& m = r.outcome.message;
            EXPECT_NE(m.find(path), std::string::npos) << m;
            EXPECT_EQ(m.substr(m.size() - c.message.size()), c.message) << c.name;
        }
    }
}

TEST(ReadSeriesPlugin, RefusesWhatIsNotARegularFileBeforeObtainingAnything) {
    const Folder folder;
    const std::string fifo = folder.path + "/pipe";
    // Opening a pipe for reading normally blocks until a writer opens it, and none does here, so a
    // reader that did this before checking the file's type would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Six bytes, one more than the MaxBytes of 5 given below.
    const std::string big = folder.write("big.txt", "1\n2\n3\n");
    struct {
        std::vector<mxArray*> arguments;
        const char* reason;
    } cases[] = {
        {{text(fifo)}, "notRegularFile"},
        {{text(folder.path)}, "notRegularFile"},
        {{text("/dev/zero")}, "notRegularFile"},
        {{text(big), text("MaxBytes"), si::new_array(1, 1, {5})}, "tooLarge"},
        {{text(big), text("Missing"), text("keep")}, "badOption"},
        {{si::new_array(1, 3, {1, 0, 1}, si::ArrayClass::Char)}, "notText"},
    };
    for (auto& c : cases) {
        const Read r = read(c.arguments, 1);
        EXPECT_EQ(r.outcome.identifier, std::string("phasekit:read_series:") + c.reason)
            << r.outcome.message;
        EXPECT_EQ(r.outcome.blocks_obtained, 0u) << c.reason;
    }
}

// MATLAB passes text as UTF-16 code units; the file's name reaches the
// system as UTF-8, letters beyond the BMP (a surrogate pair) included.
TEST(ReadSeriesPlugin, ReadsFilesNamedBeyondAscii) {
    const Folder folder;
    // The first name stays within the BMP, one unit per letter. In the second, U+1D465 takes two
    // units, D835 DC65, which must be joined before encoding to give the four bytes F0 9D 91 A5
    // below.
    const std::u16string names[] = {u"Messung_\u00e4_\u6e29\u5ea6.csv", u"Reihe \U0001d465.txt"};
    const char* on_disk[] = {"Messung_\xC3\xA4_\xE6\xB8\xA9\xE5\xBA\xA6.csv",
                             "Reihe \xF0\x9D\x91\xA5.txt"};
    for (int k = 0; k < 2; ++k) {
        folder.write(on_disk[k], "t,U\n0,0.5\n1,-1.25\n");
        const std::u16string path = std::u16string(folder.path.begin(), folder.path.end()) + u"/" + names[k];
        mxArray* name = si::new_array(1, path.size(), std::vector<double>(path.begin(), path.end()),
                                      si::ArrayClass::Char);
        const Read r = read({name, text("Column"), text("U")}, 1);
        EXPECT_FALSE(r.outcome.raised) << r.outcome.message;
        // at() throws if the call gave no output; the EXPECT above does not stop the test, so
        // plain indexing would be undefined then.
        EXPECT_EQ(r.values.at(0), (std::vector<double>{0.5, -1.25})) << on_disk[k];
    }
}

}  // namespace
}  // namespace phasekit::testing
