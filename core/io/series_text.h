// Reading a measured series from a file of delimited text.
//
// The rules, written once for every front end:
//   - only a regular file is opened (a directory, FIFO, device or socket is
//     refused by its kind before anything is opened, so nothing blocks),
//     and only up to a size limit;
//   - a UTF-8 byte-order mark is skipped; UTF-16 and UTF-32 text, NUL bytes
//     and control bytes mark a file that is not text and are refused;
//   - lines end in LF, CR LF or CR; blank lines and lines starting with
//     '#' or '%' are skipped;
//   - the delimiter is found in the first lines: ';' if any holds one, else
//     a tab, else ',', else runs of blanks. A ',' that is the only one of a
//     field of digits on every line of a file with no other delimiter (or
//     below a header without one) is a decimal comma, and so is a field's
//     single ',' in a ';', tab or blank separated file;
//   - the first line is a header when it holds a field that is not a number
//     where the next line holds one (or when no line follows);
//   - the column is chosen by its header name or its number; without one,
//     a file of one column, or of one column of numbers, gives that column;
//     the other columns may hold anything (dates, times, text);
//   - fields may be quoted ("..."); a missing value (an empty field, NaN,
//     NA, N/A, null) or an infinite one is refused with its line, or, when
//     asked, dropped and its line reported.
// Every refusal names the file, the line and the column, and shows the
// culprit escaped (no control byte reaches the caller's terminal).
#pragma once

#include <cstddef>
#include <cstdint>

namespace phasekit {

enum class SeriesRefusal : std::int32_t {
    kNone = 0,
    kNoFile,       // nothing at the path
    kNotRegular,   // a directory, FIFO, device or socket
    kTooLarge,     // larger than the limit
    kCannotRead,   // open or read failed (permissions, ...)
    kEmpty,        // no line of data and no header
    kNotText,      // UTF-16/32, NUL or control bytes
    kLongLine,     // a line past kLongestLine bytes
    kHeaderOnly,   // a header and no line of data
    kNoColumn,     // the named or numbered column is not there
    kManyColumns,  // several columns and none chosen
    kShortLine,    // a line without the chosen column
    kNotNumber,    // a field of the column that is not a number
    kMissing,      // a missing or infinite value, not dropped
    kNoValues,     // every value was dropped
    kOutOfMemory   // more than the machine can give (common/memory_need.h)
};

// The reason word of a refusal, as identifiers phasekit:<call>:<reason> end.
const char* series_refusal_reason(SeriesRefusal refusal);

inline constexpr std::int64_t kLongestLine = 1 << 20;
inline constexpr int kMessageBytes = 1024;

struct SeriesRequest {
    const char* column_name = nullptr;  // header name, or null
    std::int32_t column_index = -1;     // 0-based, or -1 (name or none)
    std::int32_t index_base = 1;        // how the caller numbers columns in messages
    bool drop_missing = false;
    char delimiter = 0;                 // 0: found in the file; ',', ';', '\t' or ' ' (blanks)
    const char* column_option = "'Column'";   // how the caller names the option
    const char* drop_option = "'Missing', 'drop'";
};

struct SeriesText {
    double* values = nullptr;                // working memory, `count` values
    std::int64_t count = 0;
    std::int64_t* dropped_lines = nullptr;   // 1-based lines, working memory
    std::int64_t dropped_count = 0;
    std::int32_t column = -1;                // the column read, 0-based
    std::int32_t columns = 0;                // fields of the first data line
    SeriesRefusal refusal = SeriesRefusal::kNone;
    std::int64_t line = 0;                   // where a refusal was found (1-based), or 0
    double need = 0.0;                       // the bytes a kOutOfMemory refusal needed
    char message[kMessageBytes] = {0};       // the refusal in words
};

// The most a read of a file of `file_bytes` needs: the bytes, and for each
// line (at most one a byte) a value, its place in the result and, when
// dropping, a line number. The file is refused (kOutOfMemory) before any
// of it is obtained when this exceeds what the host can give.
double series_file_bytes(double file_bytes, bool drop_missing);

// The extended-length form of an absolute Windows path, which the wide file
// calls open whatever its length (the plain form stops at 260 characters):
// C:\dir\f becomes \\?\C:\dir\f and a UNC path \\server\share\f becomes
// \\?\UNC\server\share\f; a path already in the \\?\ or the device (\\.\)
// namespace, or not absolute, is kept as it is. Writes the path and its
// terminating 0 into `out` (room for `capacity` units); returns its length
// without the 0, or 0 when it does not fit. Plain text on every host (so it
// is tested everywhere); only the Windows reader uses it.
std::size_t extended_length_path(const wchar_t* full, wchar_t* out, std::size_t capacity);

// Reads the whole regular file at `path` (at most max_bytes) into working
// memory; on a refusal *bytes is null and `out` holds the reason. `path` is
// UTF-8 text on every host (Windows: opened through the UTF-16 calls).
void read_file_bytes(const char* path, std::int64_t max_bytes, char** bytes,
                     std::int64_t* length, SeriesText* out, bool drop_missing = false);

// Reads the series of `request` from `length` bytes of text; `name` is the
// file's name as the messages show it.
void parse_series_text(const char* text, std::int64_t length, const char* name,
                       const SeriesRequest& request, SeriesText* out);

// Both: the file at `path`, then its text.
void read_series_file(const char* path, std::int64_t max_bytes, const SeriesRequest& request,
                      SeriesText* out);

// Writes `text` (length bytes) into `out` (capacity bytes, NUL-terminated)
// with every byte that is not printable escaped (\t, \r, \n, \0, \xHH; '"'
// and '\' escaped too), keeping well-formed UTF-8 letters, cut to at most
// `longest` source bytes with "..." after. Returns the bytes written. A
// file's name (`name`) keeps its '\' and '"': it is never quoted, and '\'
// separates Windows' folders (C:\data\x.csv, not C:\\data\\x.csv).
int escape_visibly(const char* text, std::int64_t length, std::int64_t longest, char* out,
                   int capacity, bool name = false);

}  // namespace phasekit
