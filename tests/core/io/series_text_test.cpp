/*
 * Feeds short byte strings and small files to the series reader and compares the values, dropped
 * line numbers and refusal messages that come back. Text cases go through parse(), which hands the
 * result to take(); the file cases call the file reader themselves and then take(), which copies
 * the result out and gives its arrays back to the work allocator. Expected messages are mostly
 * whole strings, so a change of wording in the reader has to be made here too. The last test
 * covers the rewriting of Windows paths and uses none of these helpers.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/workspace.h"
#include "common/workspace_libc.h"
#include "io/series_text.h"

namespace phasekit {
namespace {

// An owned copy of a SeriesText, so that the tests can compare it after the reader's arrays are
// freed. With a refusal both vectors stay empty, and only the refusal, message and line have
// meaning.
struct Read {
    SeriesRefusal refusal;
    std::string message;
    std::vector<double> values;
    std::vector<std::int64_t> dropped;
    std::int64_t line;
};

// Copies first and frees afterwards, for refusals as well as for values. The pointers in `out` are
// not reset, so the arrays must not be touched, nor `out` passed here again, after the call.
Read take(SeriesText& out) {
    Read r{out.refusal, out.message, {}, {}, out.line};
    // The arrays and their counts are read only when there is no refusal.
    if (out.refusal == SeriesRefusal::kNone) {
        r.values.assign(out.values, out.values + out.count);
        r.dropped.assign(out.dropped_lines, out.dropped_lines + out.dropped_count);
    }
    work_free(out.values);
    work_free(out.dropped_lines);
    return r;
}

// The length is passed along with the bytes, so a NUL inside the text reaches the parser as data
// and does not end it. The name "f.csv" is only a label for the messages; no such file is opened.
Read parse(const std::string& text, SeriesRequest request = {}) {
    SeriesText out;
    parse_series_text(text.data(), static_cast<std::int64_t>(text.size()), "f.csv", request, &out);
    return take(out);
}

SeriesRequest column_named(const char* name) {
    SeriesRequest r;
    r.column_name = name;
    return r;
}
// The index counts from 0 while the messages count from 1: column_number(2) on the line "1 2" is
// refused as "no column 3".
SeriesRequest column_number(std::int32_t index) {
    SeriesRequest r;
    r.column_index = index;
    return r;
}
SeriesRequest dropping() {
    SeriesRequest r;
    r.drop_missing = true;
    return r;
}

// A text that must be read without refusal. The values are compared with ==, so a result that is
// off by one rounding fails.
struct ReadCase {
    const char* what;
    std::string text;
    SeriesRequest request;
    std::vector<double> values;
};

TEST(SeriesText, ReadsEachLayoutOfATable) {
    const ReadCase cases[] = {
        {"one column", "1\n2.5\n-3e2\n", {}, {1, 2.5, -300}},
        {"header, CR LF, blank and comment lines", "x\r\n# note\r\n\r\n0.125\r\n 7 \r\n", {}, {0.125, 7}},
        {"CR only", "1\r2\r3", {}, {1, 2, 3}},
        {"byte-order mark", "\xEF\xBB\xBFvalue\n4\n5\n", {}, {4, 5}},
        {"leading tab, blanks between", "\t1  10\n\t2  20\n", column_number(1), {10, 20}},
        {"date column by name", "Date,Close\n1990-01-04,353.4\n1990-01-05,\"352.2\"\n",
         column_named("Close"), {353.4, 352.2}},
        {"date column, the only numbers taken", "Date,Close\n1990-01-04,353.4\n", {}, {353.4}},
        {"dates without a header", "1990-01-04,1.5\n1990-01-05,2.5\n", column_number(1), {1.5, 2.5}},
        {"name ignoring case", "time;Volts\n0;1\n1;2\n", column_named("volts"), {1, 2}},
        {"quoted text with the delimiter", "d,v\n\"Jan 4, 1990\",3\n", column_named("v"), {3}},
        {"decimal commas, one column", "0,5\n-1,25\n3,0\n", {}, {0.5, -1.25, 3}},
        {"decimal commas beside whole numbers", "1,5\n-0,25\n2\n", {}, {1.5, -0.25, 2}},
        {"decimal commas below a header", "U\n0,5\n1,5\n", {}, {0.5, 1.5}},
        {"decimal commas, semicolons", "t;U\n0;0,5\n1;1,75\n", column_named("U"), {0.5, 1.75}},
    };
    // A refusal stops the test at once, since the values of a refused read are empty and comparing
    // them would only hide the message.
    for (const ReadCase& c : cases) {
        const Read r = parse(c.text, c.request);
        ASSERT_EQ(r.refusal, SeriesRefusal::kNone) << c.what << ": " << r.message;
        EXPECT_EQ(r.values, c.values) << c.what;
    }
    // Decimal text must give the nearest double, also below the normal range. 1e-310 keeps its
    // subnormal bits, and 1e-400 is too small for any double and reads as 0 without refusal,
    // whereas 1e999 is refused further down. The last number lies just under the smallest normal
    // double and must round to the largest subnormal.
    const Read exact = parse("0.1\n1e-310\n1e-400\n2.2250738585072011e-308\n");
    ASSERT_EQ(exact.refusal, SeriesRefusal::kNone) << exact.message;
    // Guards the four indexed reads that follow.
    ASSERT_EQ(exact.values.size(), 4u);
    EXPECT_EQ(exact.values[0], 0x1.999999999999ap-4);
    EXPECT_EQ(exact.values[1], 0x0.012688b70e62bp-1022);
    EXPECT_EQ(exact.values[2], 0.0);
    EXPECT_EQ(exact.values[3], 0x0.fffffffffffffp-1022);
}

TEST(SeriesText, DropsMissingValuesOnlyWhenAskedAndReportsTheirLines) {
    const std::string text = "v\n1\nNaN\n\n2\nnull\n,\nNA\n-Inf\n3\n";
    // A quoted empty field counts as missing. The refusal needs no check of its own here: take()
    // leaves the values empty on a refusal, so the comparison would fail.
    const Read kept = parse("v\n1\n\"\"\n2\n", dropping());
    EXPECT_EQ(kept.values, (std::vector<double>{1, 2}));
    EXPECT_EQ(kept.dropped, (std::vector<std::int64_t>{3}));
    const Read dropped = parse("v,w\n1,0\nNaN,0\n2,0\nnull,0\n,0\nNA,0\n-Inf,0\n3,0\n",
                               [] { SeriesRequest r = dropping(); r.column_index = 0; return r; }());
    ASSERT_EQ(dropped.refusal, SeriesRefusal::kNone) << dropped.message;
    EXPECT_EQ(dropped.values, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(dropped.dropped, (std::vector<std::int64_t>{3, 5, 6, 7, 8}));
    const Read refused = parse(text);
    EXPECT_EQ(refused.refusal, SeriesRefusal::kMissing);
    EXPECT_EQ(refused.line, 3);
    EXPECT_EQ(refused.message,
              "line 3, column 1 (\"v\") of f.csv holds \"NaN\", a missing value; drop such lines "
              "with 'Missing', 'drop'");
    // An empty field has a wording of its own, as there is no text to quote.
    EXPECT_EQ(parse("a,b\n1,\n", column_number(1)).message,
              "line 2, column 2 (\"b\") of f.csv holds an empty field; drop such lines with "
              "'Missing', 'drop'");
    // When dropping leaves nothing, the result is a refusal and not an empty series.
    EXPECT_EQ(parse("v\nNaN\n", dropping()).refusal, SeriesRefusal::kNoValues);
}

// An input that must be refused, with the kind of refusal and the full message.
struct RefusalCase {
    const char* what;
    std::string text;
    SeriesRequest request;
    SeriesRefusal refusal;
    const char* message;
};

TEST(SeriesText, RefusesWithTheCulpritShownEscaped) {
    // Texts with NUL bytes are built with an explicit length, as a plain literal would end at the
    // first NUL. Some literals are split in two because an escape would otherwise take in the next
    // digit: "\x9B1" is one hex escape, "\x9B" "1" a byte and a digit.
    const RefusalCase cases[] = {
        {"empty", "", {}, SeriesRefusal::kEmpty, "f.csv holds no numbers (it is empty)"},
        {"blank lines only", " \n\n", {}, SeriesRefusal::kEmpty, "f.csv holds no numbers (it is empty)"},
        {"header only", "Date,Close\n", {}, SeriesRefusal::kHeaderOnly,
         "f.csv holds a header line and no numbers"},
        {"NUL byte", std::string("1\n2\0\n", 5), {}, SeriesRefusal::kNotText,
         "f.csv is not text: line 2, column 2 holds the byte 0x00; a binary file (e.g. .npy, .xlsx) "
         "is not read as delimited text"},
        {"escape sequence", "1\n\x1b[31m2\n", {}, SeriesRefusal::kNotText,
         "f.csv is not text: line 2, column 1 holds the byte 0x1B; a binary file (e.g. .npy, .xlsx) "
         "is not read as delimited text"},
        {"UTF-16 with its mark", std::string("\xFF\xFE" "1\0\n\0", 6), {}, SeriesRefusal::kNotText,
         "f.csv is UTF-16 text (byte-order mark FF FE); save it as UTF-8 (or ASCII) text"},
        {"UTF-16 without a mark", std::string("1\0\n\0" "2\0", 6), {}, SeriesRefusal::kNotText,
         "f.csv is UTF-16 text (no byte-order mark); save it as UTF-8 (or ASCII) text"},
        {"not a number, shown escaped", "x\n1\n1.5.2\n", {}, SeriesRefusal::kNotNumber,
         "line 3, column 1 (\"x\") of f.csv holds \"1.5.2\", not a number"},
        {"UTF-8 letter kept, C1 control escaped", "x\n\xC3\xA9\xC2\x9B" "1\n", {},
         SeriesRefusal::kNotNumber,
         "line 2, column 1 (\"x\") of f.csv holds \"\xC3\xA9\\xC2\\x9B" "1\", not a number"},
        {"long culprit cut", "x\n" + std::string(60, 'a') + "\n", {}, SeriesRefusal::kNotNumber,
         "line 2, column 1 (\"x\") of f.csv holds \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\", not a number"},
        {"several columns, none chosen", "a,b\n1,2\n", {}, SeriesRefusal::kManyColumns,
         "f.csv has 2 columns (\"a\", \"b\"); name the one to read with 'Column'"},
        {"no such name", "a,b\n1,2\n", column_named("c"), SeriesRefusal::kNoColumn,
         "f.csv has no column \"c\"; its columns are \"a\", \"b\""},
        {"no such number", "1 2\n", column_number(2), SeriesRefusal::kNoColumn,
         "f.csv has no column 3; its columns are 1..2 (1..2)"},
        {"short line", "a,b\n1,2\n3\n", column_number(1), SeriesRefusal::kShortLine,
         "line 3 of f.csv has 1 fields; column 2 (\"b\") is not in it"},
        {"infinite", "x\n1e999\n", {}, SeriesRefusal::kMissing,
         "line 2, column 1 (\"x\") of f.csv holds \"1e999\", not a finite number; drop such lines "
         "with 'Missing', 'drop'"},
    };
    // EXPECT and not ASSERT, so one changed message does not hide the cases after it.
    for (const RefusalCase& c : cases) {
        const Read r = parse(c.text, c.request);
        EXPECT_EQ(r.refusal, c.refusal) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
    }
    // One digit over the limit. The reported 1048577 is the number of digits, so the line break is
    // not counted in a line's length.
    const Read long_line = parse("x\n" + std::string(kLongestLine + 1, '1') + "\n");
    EXPECT_EQ(long_line.message,
              "line 2 of f.csv is 1048577 bytes long; lines of at most 1048576 bytes are read");
    // A file's name keeps its \ (Windows' separator) and ", never quoted;
    // its control bytes are escaped, and a culprit's \ still is.
    SeriesText out;
    // Called directly because parse() fixes the file name. The 6 is the text's length in bytes: x,
    // line feed, 1, backslash, 2, line feed.
    parse_series_text("x\n1\\2\n", 6, "C:\\data\\\"a\"\x1b.csv", SeriesRequest{}, &out);
    EXPECT_EQ(take(out).message,
              "line 2, column 1 (\"x\") of C:\\data\\\"a\"\\x1B.csv holds \"1\\\\2\", not a number");
}

TEST(SeriesFile, OpensOnlyRegularFilesWithinTheLimit) {
    char folder[] = "/tmp/series_text_XXXXXX";
    // mkdtemp writes the chosen name over the X's, so `folder` has to be a writable array, and
    // `dir` may be copied from it only afterwards.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    const std::string fifo = dir + "/pipe";
    const std::string file = dir + "/data.txt";
    // No process writes to this pipe. A plain blocking open for reading would wait for a writer,
    // and the test would hang instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FILE* f = std::fopen(file.c_str(), "wb");
    // Four bytes, which the limits 3 and 4 below enclose: the limit itself is still accepted.
    std::fputs("1\n2\n", f);
    std::fclose(f);
    struct Case {
        std::string path;
        std::int64_t limit;
        SeriesRefusal refusal;
        std::string message;
    } cases[] = {
        {dir, 100, SeriesRefusal::kNotRegular, dir + " is a directory; only regular files are read"},
        {fifo, 100, SeriesRefusal::kNotRegular,
         fifo + " is a FIFO (named pipe); only regular files are read"},
        {"/dev/zero", 100, SeriesRefusal::kNotRegular,
         "/dev/zero is a character device; only regular files are read"},
        {dir + "/none", 100, SeriesRefusal::kNoFile, "no file " + dir + "/none"},
        {file, 3, SeriesRefusal::kTooLarge, file + " holds 4 bytes; files of at most 3 bytes are read"},
        {file, 4, SeriesRefusal::kNone, ""},
    };
    for (const Case& c : cases) {
        SeriesText out;
        read_series_file(c.path.c_str(), c.limit, SeriesRequest{}, &out);
        const Read r = take(out);
        EXPECT_EQ(r.refusal, c.refusal) << c.path;
        EXPECT_EQ(r.message, c.message);
        if (c.refusal == SeriesRefusal::kNone) {
            EXPECT_EQ(r.values, (std::vector<double>{1, 2}));
        }
    }
    // A sparse file of 2^40 bytes: refused by what its values would need,
    // before any of it is read.
    const std::string huge = dir + "/huge.txt";
    // ftruncate extends the file's length without writing data, so the test needs hardly any disk
    // space for it.
    FILE* h = std::fopen(huge.c_str(), "wb");
    ASSERT_EQ(ftruncate(fileno(h), std::int64_t{1} << 40), 0);
    std::fclose(h);
    SeriesText out;
    // The limit is twice the file's size, so the refusal cannot come from the size limit and must
    // come from the memory estimate.
    read_series_file(huge.c_str(), std::int64_t{1} << 41, SeriesRequest{}, &out);
    EXPECT_EQ(out.refusal, SeriesRefusal::kOutOfMemory);
    // 0x1.1p+44 is 17 * 2^40, so the need is 17 * (2^40 + 1): 17 bytes for each byte of the file
    // and for one more. The sum is below 2^53 and therefore exact in a double.
    EXPECT_EQ(out.need, 0x1.1p+44 + 17.0);
    // Only this piece of the message is fixed, as the amount of memory after it depends on the
    // machine.
    EXPECT_NE(std::string(out.message).find("; the machine has "), std::string::npos) << out.message;
    EXPECT_EQ(out.values, nullptr);
    unlink(huge.c_str());
    // This result did not go through take(), so a count of 0 shows that the refused read left no
    // block behind, and neither did the cases above.
    EXPECT_EQ(work_blocks_outstanding(), 0u);
    unlink(fifo.c_str());
    unlink(file.c_str());
    // rmdir removes only an empty directory, so it comes after the three unlinks.
    rmdir(folder);
}

TEST(SeriesText, WindowsPathsTakeTheExtendedLengthForm) {
    const std::wstring long_folder(300, L'd');
    const struct {
        std::wstring full, expected;
    } cases[] = {
        {L"C:\\data\\x.csv", L"\\\\?\\C:\\data\\x.csv"},
        {L"z:\\" + long_folder + L"\\x.csv", L"\\\\?\\z:\\" + long_folder + L"\\x.csv"},
        {L"\\\\server\\share\\x.csv", L"\\\\?\\UNC\\server\\share\\x.csv"},
        {L"\\\\?\\C:\\x.csv", L"\\\\?\\C:\\x.csv"},
        {L"\\\\?\\UNC\\server\\share\\x.csv", L"\\\\?\\UNC\\server\\share\\x.csv"},
        {L"\\\\.\\NUL", L"\\\\.\\NUL"},
        {L"x.csv", L"x.csv"},
        {L"C:x.csv", L"C:x.csv"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        // The longest result has 4 + 3 + 300 + 6 = 313 units and its closing 0, so 400 is enough.
        wchar_t out[400];
        const std::size_t n = extended_length_path(c.full.c_str(), out, 400);
        EXPECT_EQ(std::wstring(out), c.expected);
        EXPECT_EQ(n, c.expected.size());
    }
    // Exactly the room for the path and its 0, and one unit less.
    wchar_t out[19];
    // The path has 13 units and the prefix 4, so 17 are returned and 18 are needed with the
    // closing 0. With less room the result is 0.
    EXPECT_EQ(extended_length_path(L"C:\\data\\x.csv", out, 18), 17u);
    EXPECT_EQ(extended_length_path(L"C:\\data\\x.csv", out, 17), 0u);
    // An empty path gives 0 with room or without, so for it the return value alone does not tell
    // success from failure.
    EXPECT_EQ(extended_length_path(L"", out, 0), 0u);
}

}  // namespace
}  // namespace phasekit
