// [x, dropped] = read_series(file [, name, value ...])
// A series of numbers read from a file of delimited text.
#include <cstring>
#include <initializer_list>

#include "arguments.h"
#include "common/workspace.h"
#include "io/series_text.h"

using namespace phasekit;

// IN_END is 1: the file is the sole required input, and the same value is the position of the
// first option name.
enum { IN_FILE, IN_END };
enum { OUT_SERIES, OUT_DROPPED, OUT_END };

namespace {

const char* const kUsage = "[x, dropped] = read_series(file [, name, value ...])";
const char* const kOptions = "'Column', 'Missing', 'Delimiter' and 'MaxBytes'";

// Compares while ignoring the case of ASCII letters, whatever the locale. The loop stops at the
// end of the shorter word, and the last comparison is true just when both ended there, so "tab"
// does not match "table".
bool same_word(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// The length test comes first so that text + n - k cannot point before the text. For "DATA.MAT"
// and ".mat", n = 8 and k = 4, so the comparison starts at the dot and matches despite the case.
bool ends_with(const char* text, const char* suffix) {
    const std::size_t n = std::strlen(text), k = std::strlen(suffix);
    return n >= k && same_word(text + n - k, suffix);
}

// After a 'Column' given by name, request.column_name points at the array in this same object. A
// copy would still point into the original, so the object is filled and used in place.
struct Options {
    SeriesRequest request;
    // 2^30 bytes, kept as a double because the option's value arrives as one.
    double max_bytes = 1073741824.0;
    char column_name[1024];
};

// Short option names and values, decoded without working memory.
struct Word {
    char text[64];
};

// An argument that is not text yields an empty word, which equals none of the accepted words, so
// the caller's own refusal reports it.
Word word_of(const host::Call& call, int index, const char* name) {
    Word w{};
    if (host::is_text(call, index)) {
        host::text_argument(call, index, name, w.text, sizeof w.text);
    }
    return w;
}

// Fills `o` in place: its request points into its own column name.
void decode_options(const host::Call& call, Options& o) {
    // The file name is not part of a pair: read_series(file, 'Column') has 2 inputs, leaving 1
    // after the file, which is odd and refused.
    if ((call.nrhs - IN_END) % 2 != 0) {
        host::refuse(call, "badOption", "Options come as name-value pairs (%s); %s",
                     kOptions, kUsage);
    }
    // Pairs are applied from left to right, so when an option is repeated the last value holds.
    for (int k = IN_END; k + 1 < call.nrhs; k += 2) {
        if (!host::is_text(call, k)) {
            host::refuse(call, "badOption", "Input %d must be an option name: %s.", k + 1, kOptions);
        }
        const Word option = word_of(call, k, "option name");
        const char* name = option.text;
        const int v = k + 1;
        if (same_word(name, "Column")) {
            if (host::is_text(call, v)) {
                host::text_argument(call, v, "Column", o.column_name, sizeof o.column_name);
                o.request.column_name = o.column_name;
                // Each form of 'Column' clears the other, so a name given after a number, or the
                // reverse, leaves no trace of the earlier choice.
                o.request.column_index = -1;
            } else {
                const double c = host::scalar(call, v, "Column");
                // Written as a negated range so that NaN is refused too. The range is tested
                // before the cast, which keeps the conversion to an integer defined; 2.5 truncates
                // to 2, differs from itself and is refused.
                if (!(c >= 1 && c <= 2147483647.0) || c != static_cast<double>(static_cast<long long>(c))) {
                    host::refuse(call, "badOption",
                                 "'Column' must be a header name or a column number from 1; got %.17g.", c);
                }
                // Columns count from 1 for the caller and from 0 in the request: column 3 is
                // stored as 2.
                o.request.column_index = static_cast<std::int32_t>(c) - 1;
                o.request.column_name = nullptr;
            }
        } else if (same_word(name, "Missing")) {
            const Word value = word_of(call, v, "Missing");
            const char* how = value.text;
            if (!same_word(how, "refuse") && !same_word(how, "drop")) {
                host::refuse(call, "badOption", "'Missing' must be 'refuse' or 'drop'.");
            }
            o.request.drop_missing = same_word(how, "drop");
        } else if (same_word(name, "Delimiter")) {
            const Word value = word_of(call, v, "Delimiter");
            const char* d = value.text;
            // The tab and the blank can be given as a word or as the character itself; comma and
            // semicolon just as characters.
            if (same_word(d, "tab") || std::strcmp(d, "\t") == 0) {
                o.request.delimiter = '\t';
            } else if (same_word(d, "blanks") || std::strcmp(d, " ") == 0) {
                o.request.delimiter = ' ';
            } else if (std::strcmp(d, ",") == 0 || std::strcmp(d, ";") == 0) {
                o.request.delimiter = d[0];
            } else {
                host::refuse(call, "badOption",
                             "'Delimiter' must be ',', ';', 'tab' or 'blanks' (runs of blanks).");
            }
        } else if (same_word(name, "MaxBytes")) {
            o.max_bytes = host::scalar(call, v, "MaxBytes");
            // NaN fails both comparisons and is refused. The upper bound lies below 2^53 and well
            // within 64 bits, so the later cast to std::int64_t cannot overflow.
            if (!(o.max_bytes >= 0 && o.max_bytes <= 9.0e15)) {
                host::refuse(call, "badOption", "'MaxBytes' must be a number of bytes from 0.");
            }
        } else {
            host::refuse(call, "badOption", "No option '%s'; the options are %s.", name, kOptions);
        }
    }
}

}  // namespace

extern "C" PHASEKIT_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                            const mxArray* prhs[]) {
    const host::Call call{"read_series", kUsage, nrhs, prhs};
    host::require_inputs(call, IN_END);
    char file[4096];
    host::text_argument(call, IN_FILE, "file", file, sizeof file);
    // Must outlive read_series_file(), since the request may point into its column name.
    Options options;
    decode_options(call, options);
    // Decided by the file name's ending alone, before the file is read, so that the message can
    // say how to load such a file instead.
    for (const char* binary : {".mat", ".npy", ".npz"}) {
        if (ends_with(file, binary)) {
            char shown[256];
            escape_visibly(file, static_cast<std::int64_t>(std::strlen(file)), 200, shown,
                           sizeof shown, true);
            host::refuse(call, "notText",
                         "%s is a %s file, not delimited text; read a MAT-file with S = load(file) "
                         "(phasekit_demo does), NumPy files in Python (phasekit.read_series).",
                         shown, binary);
        }
    }

    SeriesText out;
    // The cast drops any fraction of 'MaxBytes'. Failures come back in out.refusal rather than as
    // a return value, so it is tested before the values are used.
    read_series_file(file, static_cast<std::int64_t>(options.max_bytes), options.request, &out);
    if (out.refusal != SeriesRefusal::kNone) {
        host::refuse(call, series_refusal_reason(out.refusal), "%s%s", out.message,
                     out.refusal == SeriesRefusal::kNotText
                         ? "; the formats read are delimited text (.csv, .txt, .dat, ...) and, "
                           "with load, MAT-files"
                         : "");
    }
    double* x = host::create_result(call, plhs, OUT_SERIES, static_cast<std::int32_t>(out.count), 1);
    // memcpy needs valid pointers even for zero bytes, so an empty series skips the copy and
    // returns a 0-by-1 result.
    if (out.count > 0) std::memcpy(x, out.values, sizeof(double) * out.count);
    // The host gives room for max(nlhs, 1) results, so the second may be stored just when it was
    // asked for.
    if (nlhs > OUT_DROPPED) {
        double* dropped = host::create_result(call, plhs, OUT_DROPPED,
                                              static_cast<std::int32_t>(out.dropped_count), 1);
        for (std::int64_t i = 0; i < out.dropped_count; ++i) {
            dropped[i] = static_cast<double>(out.dropped_lines[i]);
        }
    }
    // The results hold copies, so the reader's buffers are released once both have been filled.
    work_free(out.values);
    work_free(out.dropped_lines);
}
