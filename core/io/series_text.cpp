#include "io/series_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#if defined(_WIN32)
#include <io.h>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "common/memory_need.h"
#include "common/poll_pacer.h"
#include "common/workspace.h"

namespace phasekit {
namespace {

void refuse(SeriesText* out, SeriesRefusal why, std::int64_t line, const char* format, ...)
#if defined(__GNUC__) && !defined(__MINGW32__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

void refuse(SeriesText* out, SeriesRefusal why, std::int64_t line, const char* format, ...) {
    out->refusal = why;
    out->line = line;
    va_list args;
    va_start(args, format);
    std::vsnprintf(out->message, kMessageBytes, format, args);
    va_end(args);
}

// A file's name or a culprit, escaped, in a buffer of its own.
// A field, or a file's name, as the messages show it.
struct Shown {
    char text[256];
    Shown(const char* bytes, std::int64_t length, std::int64_t longest, bool name = false) {
        escape_visibly(bytes, length, longest, text, sizeof text, name);
    }
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// --- Fields ----------------------------------------------------------------

struct Field {
    const char* begin;
    const char* end;
};

Field trimmed(Field f) {
    while (f.begin < f.end && is_blank(*f.begin)) ++f.begin;
    while (f.end > f.begin && is_blank(f.end[-1])) --f.end;
    return f;
}

// The field's text without its quotes ("" inside stays as is: a quoted
// field is never a number).
Field unquoted(Field f) {
    f = trimmed(f);
    if (f.end - f.begin >= 2 && *f.begin == '"' && f.end[-1] == '"') {
        ++f.begin;
        --f.end;
        f = trimmed(f);
    }
    return f;
}

// Splits [begin, end) at `delimiter` (' ': runs of blanks) outside quotes
// and hands each field to `visit(index, field)`, which returns false to stop.
template <class Visit>
std::int32_t split_fields(const char* begin, const char* end, char delimiter, Visit visit) {
    std::int32_t index = 0;
    const char* p = begin;
    if (delimiter == ' ') {
        while (p < end) {
            while (p < end && is_blank(*p)) ++p;
            if (p == end) break;
            const char* start = p;
            while (p < end && !is_blank(*p)) ++p;
            if (!visit(index++, Field{start, p})) return index;
        }
        return index;
    }
    for (;;) {
        const char* start = p;
        bool quoted = false;
        while (p < end && (quoted || *p != delimiter)) {
            if (*p == '"') quoted = !quoted;
            ++p;
        }
        if (!visit(index++, Field{start, p})) return index;
        if (p == end) return index;
        ++p;
    }
}

bool equal_ignoring_case(Field f, const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(f.end - f.begin) != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = f.begin[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

enum class Kind { kNumber, kMissing, kInfinite, kText };

// Reads one field: a decimal number ([+-] digits [. digits] [e [+-] digits],
// a ',' in place of the '.' when decimal_comma), a missing value, an
// infinity, or text.
Kind read_number(Field raw, bool decimal_comma, double* value) {
    const Field f = unquoted(raw);
    if (f.begin == f.end) return Kind::kMissing;
    for (const char* word : {"nan", "na", "n/a", "#n/a", "null", "none"}) {
        if (equal_ignoring_case(f, word)) return Kind::kMissing;
    }
    for (const char* word : {"inf", "+inf", "-inf", "infinity", "+infinity", "-infinity"}) {
        if (equal_ignoring_case(f, word)) return Kind::kInfinite;
    }
    const std::int64_t n = f.end - f.begin;
    if (n > 400) return Kind::kText;
    char copy[404];
    std::int64_t i = 0;
    std::int64_t digits = 0;
    if (f.begin[i] == '+' || f.begin[i] == '-') {
        copy[i] = f.begin[i];
        ++i;
    }
    while (i < n && f.begin[i] >= '0' && f.begin[i] <= '9') copy[i] = f.begin[i], ++i, ++digits;
    if (i < n && (f.begin[i] == '.' || (decimal_comma && f.begin[i] == ','))) {
        copy[i] = '.';
        ++i;
        while (i < n && f.begin[i] >= '0' && f.begin[i] <= '9') copy[i] = f.begin[i], ++i, ++digits;
    }
    if (digits == 0) return Kind::kText;
    if (i < n && (f.begin[i] == 'e' || f.begin[i] == 'E')) {
        copy[i] = 'e';
        ++i;
        if (i < n && (f.begin[i] == '+' || f.begin[i] == '-')) copy[i] = f.begin[i], ++i;
        std::int64_t exponent_digits = 0;
        while (i < n && f.begin[i] >= '0' && f.begin[i] <= '9') {
            copy[i] = f.begin[i];
            ++i;
            ++exponent_digits;
        }
        if (exponent_digits == 0) return Kind::kText;
    }
    if (i != n) return Kind::kText;
    const char* first = copy[0] == '+' ? copy + 1 : copy;
    double parsed = 0.0;
    const auto result = std::from_chars(first, copy + n, parsed);
    if (result.ec == std::errc::result_out_of_range) {
        // Past the largest double: infinite; below the smallest: zero.
        const char* e = static_cast<const char*>(std::memchr(copy, 'e', n));
        if (e != nullptr && e[1] != '-') return Kind::kInfinite;
        parsed = copy[0] == '-' ? -0.0 : 0.0;
    } else if (result.ec != std::errc() || result.ptr != copy + n) {
        return Kind::kText;
    }
    *value = parsed;
    return Kind::kNumber;
}

// --- Lines -------------------------------------------------------------------

struct Lines {
    const char* p;
    const char* end;
    char terminator;  // '\n', or '\r' in a file with no '\n'
    std::int64_t number = 0;  // of the line last returned, 1-based

    // The next line that is not blank or a comment; false at the end.
    bool next(Field* line) {
        while (p < end) {
            const char* stop = static_cast<const char*>(std::memchr(p, terminator, end - p));
            if (stop == nullptr) stop = end;
            Field f{p, stop};
            p = stop < end ? stop + 1 : end;
            ++number;
            if (terminator == '\n' && f.end > f.begin && f.end[-1] == '\r') --f.end;
            const Field t = trimmed(f);
            if (t.begin == t.end || *t.begin == '#' || *t.begin == '%') continue;
            *line = f;
            return true;
        }
        return false;
    }
};

// Whether the bytes hold text: no NUL and no control byte but tab, CR, LF
// (ESC included: an escape sequence is not data). Refuses otherwise.
bool looks_like_text(const char* text, std::int64_t length, const char* shown_name,
                     SeriesText* out) {
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    if (length >= 4 && ((u[0] == 0xFF && u[1] == 0xFE && u[2] == 0 && u[3] == 0) ||
                        (u[0] == 0 && u[1] == 0 && u[2] == 0xFE && u[3] == 0xFF))) {
        refuse(out, SeriesRefusal::kNotText, 0,
               "%s is UTF-32 text; save it as UTF-8 (or ASCII) text", shown_name);
        return false;
    }
    if (length >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF))) {
        refuse(out, SeriesRefusal::kNotText, 0,
               "%s is UTF-16 text (byte-order mark %02X %02X); save it as UTF-8 (or ASCII) text",
               shown_name, u[0], u[1]);
        return false;
    }
    std::int64_t line = 1;
    const char* line_start = text;
    for (std::int64_t i = 0; i < length; ++i) {
        const unsigned char c = u[i];
        if (c == '\n') {
            ++line;
            line_start = text + i + 1;
            continue;
        }
        if (c >= 0x20 && c != 0x7F) continue;
        if (c == '\t' || c == '\r') continue;
        const bool utf16 = c == 0 && i < 64 && length >= 4 &&
                           ((u[0] != 0 && u[1] == 0 && u[2] != 0 && u[3] == 0) ||
                            (u[0] == 0 && u[1] != 0 && u[2] == 0 && u[3] != 0));
        if (utf16) {
            refuse(out, SeriesRefusal::kNotText, 0,
                   "%s is UTF-16 text (no byte-order mark); save it as UTF-8 (or ASCII) text",
                   shown_name);
        } else {
            refuse(out, SeriesRefusal::kNotText, line,
                   "%s is not text: line %lld, column %lld holds the byte 0x%02X; "
                   "a binary file (e.g. .npy, .xlsx) is not read as delimited text",
                   shown_name, static_cast<long long>(line),
                   static_cast<long long>(text + i - line_start + 1), c);
        }
        return false;
    }
    return true;
}

char find_delimiter(Lines lines) {  // a copy: the caller's position stays
    bool semicolon = false, tab = false, comma = false;
    Field line;
    for (int k = 0; k < 20 && lines.next(&line); ++k) {
        // Blanks around a line's text (a leading tab) do not make columns.
        const Field t = trimmed(line);
        for (const char* p = t.begin; p < t.end; ++p) {
            semicolon |= *p == ';';
            tab |= *p == '\t';
            comma |= *p == ',';
        }
    }
    if (semicolon) return ';';
    if (tab) return '\t';
    return comma ? ',' : ' ';
}

// Whether the commas of a ',' file are decimal commas: on every sampled line
// one field of digits with a single ',' or a whole number (a header line, if
// any, has none).
bool commas_are_decimal(Lines lines) {
    Field line;
    int sampled = 0;
    for (int k = 0; k < 20 && lines.next(&line); ++k) {
        const Field t = trimmed(line);
        int commas = 0;
        bool digits_only = true;
        for (const char* p = t.begin; p < t.end; ++p) {
            if (*p == ',') {
                ++commas;
            } else if (!((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == 'e' ||
                         *p == 'E')) {
                digits_only = false;
            }
        }
        if (commas == 0 && k == 0) {
            // A header of one name above the numbers.
            continue;
        }
        if (commas == 0 && digits_only && t.begin < t.end) {
            // A whole number among decimal ones ("2" beside "1,5"): a line of
            // one field, which a file of two columns would not have.
            continue;
        }
        if (commas != 1 || !digits_only) return false;
        const char* comma = static_cast<const char*>(std::memchr(t.begin, ',', t.end - t.begin));
        if (comma == t.begin || comma + 1 == t.end || !(comma[1] >= '0' && comma[1] <= '9') ||
            !(comma[-1] >= '0' && comma[-1] <= '9')) {
            return false;
        }
        ++sampled;
    }
    return sampled > 0;
}

Field field_at(const char* begin, const char* end, char delimiter, std::int32_t wanted,
               std::int32_t* count) {
    Field found{nullptr, nullptr};
    *count = split_fields(begin, end, delimiter, [&](std::int32_t index, Field f) {
        if (index == wanted) {
            found = f;
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace

const char* series_refusal_reason(SeriesRefusal refusal) {
    switch (refusal) {
        case SeriesRefusal::kNone: return "";
        case SeriesRefusal::kNoFile: return "noFile";
        case SeriesRefusal::kNotRegular: return "notRegularFile";
        case SeriesRefusal::kTooLarge: return "tooLarge";
        case SeriesRefusal::kCannotRead: return "cannotRead";
        case SeriesRefusal::kEmpty: return "emptyFile";
        case SeriesRefusal::kNotText: return "notText";
        case SeriesRefusal::kLongLine: return "longLine";
        case SeriesRefusal::kHeaderOnly: return "headerOnly";
        case SeriesRefusal::kNoColumn: return "noColumn";
        case SeriesRefusal::kManyColumns: return "manyColumns";
        case SeriesRefusal::kShortLine: return "shortLine";
        case SeriesRefusal::kNotNumber: return "notNumber";
        case SeriesRefusal::kMissing: return "missingValue";
        case SeriesRefusal::kNoValues: return "noValues";
        case SeriesRefusal::kOutOfMemory: return "outOfMemory";
    }
    return "unreadable";
}

int escape_visibly(const char* text, std::int64_t length, std::int64_t longest, char* out,
                   int capacity, bool name) {
    int written = 0;
    auto put = [&](const char* s, int n) {
        if (written + n >= capacity) return false;
        std::memcpy(out + written, s, n);
        written += n;
        return true;
    };
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    const std::int64_t shown = length < longest ? length : longest;
    std::int64_t i = 0;
    while (i < shown) {
        const unsigned char c = u[i];
        char buffer[8];
        int n = 0;
        // A well-formed UTF-8 sequence of a code point from U+00A0 on.
        int extra = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2
                  : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        bool letter = extra > 0 && i + extra < shown;
        for (int k = 1; letter && k <= extra; ++k) {
            letter = (u[i + k] & 0xC0) == 0x80;
        }
        if (letter && c == 0xC2 && u[i + 1] < 0xA0) letter = false;  // C1 controls
        if (letter) {
            if (!put(text + i, extra + 1)) break;
            i += extra + 1;
            continue;
        }
        if ((c == '"' || c == '\\') && !name) {
            buffer[0] = '\\';
            buffer[1] = static_cast<char>(c);
            n = 2;
        } else if (c >= 0x20 && c < 0x7F) {
            buffer[0] = static_cast<char>(c);
            n = 1;
        } else if (c == '\t' || c == '\r' || c == '\n' || c == 0) {
            buffer[0] = '\\';
            buffer[1] = c == '\t' ? 't' : c == '\r' ? 'r' : c == '\n' ? 'n' : '0';
            n = 2;
        } else {
            n = std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
        }
        if (!put(buffer, n)) break;
        ++i;
    }
    if (i < length) put("...", 3);
    out[written] = 0;
    return written;
}

double series_file_bytes(double file_bytes, bool drop_missing) {
    const double lines = file_bytes + 1.0;
    return bytes_of(file_bytes + 1.0, 1.0) + bytes_of(lines, drop_missing ? 24.0 : 16.0);
}

std::size_t extended_length_path(const wchar_t* full, wchar_t* out, std::size_t capacity) {
    const auto starts = [full](const wchar_t* prefix) {
        std::size_t k = 0;
        for (; prefix[k] != 0; ++k) {
            if (full[k] != prefix[k]) return false;
        }
        return true;
    };
    const auto letter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); };
    const wchar_t* prefix = L"";
    const wchar_t* rest = full;
    if (starts(L"\\\\?\\") || starts(L"\\\\.\\")) {
        // Already in a namespace of its own.
    } else if (starts(L"\\\\")) {
        prefix = L"\\\\?\\UNC\\";
        rest = full + 2;
    } else if (letter(full[0]) && full[1] == L':' && full[2] == L'\\') {
        prefix = L"\\\\?\\";
    }
    std::size_t n = 0;
    for (const wchar_t* part : {prefix, rest}) {
        for (; *part != 0; ++part) {
            if (n + 1 >= capacity) return 0;
            out[n++] = *part;
        }
    }
    if (n >= capacity) return 0;
    out[n] = 0;
    return n;
}

#if defined(_WIN32)
namespace {
// A path is UTF-8 text on every host. Windows' byte-string file calls take
// it in the ANSI code page, which cannot name most files; the wide calls
// take UTF-16, which names every file. Made absolute (GetFullPathNameW
// also turns / into \ and resolves . and ..) and put in the extended-length
// form, it may be longer than 260 characters; a name that cannot be put in
// that form (an empty one, a device such as NUL) is used as given.
struct WidePath {
    static constexpr DWORD kUnits = 4096;
    wchar_t given[kUnits];
    wchar_t text[2 * kUnits + 8];
    bool valid;
    explicit WidePath(const char* path)
        : valid(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, given,
                                    static_cast<int>(kUnits)) > 0) {
        if (!valid) return;
        wchar_t full[2 * kUnits];
        const DWORD n = GetFullPathNameW(given, 2 * kUnits, full, nullptr);
        if (n == 0 || n >= 2 * kUnits ||
            extended_length_path(full, text, sizeof text / sizeof text[0]) == 0 ||
            std::wcsncmp(text, L"\\\\?\\", 4) != 0) {
            std::memcpy(text, given, sizeof given);
        }
    }
};
}  // namespace
#endif

void read_file_bytes(const char* path, std::int64_t max_bytes, char** bytes,
                     std::int64_t* length, SeriesText* out, bool drop_missing) {
    *bytes = nullptr;
    *length = 0;
    const Shown name(path, static_cast<std::int64_t>(std::strlen(path)), 200, true);
#if defined(_WIN32)
    const WidePath wide(path);
    if (!wide.valid) {
        refuse(out, SeriesRefusal::kCannotRead, 0,
               "cannot read %s: its name is not UTF-8 text, or longer than 4095 characters",
               name.text);
        return;
    }
    struct _stat64 info;
    if (_wstat64(wide.text, &info) != 0) {
#else
    struct stat info;
    if (stat(path, &info) != 0) {
#endif
        if (errno == ENOENT || errno == ENOTDIR) {
            refuse(out, SeriesRefusal::kNoFile, 0, "no file %s", name.text);
        } else {
            refuse(out, SeriesRefusal::kCannotRead, 0, "cannot read %s: %s", name.text,
                   std::strerror(errno));
        }
        return;
    }
    const auto kind = info.st_mode & S_IFMT;
    if (kind != S_IFREG) {
        const char* what = kind == S_IFDIR ? "a directory"
#if !defined(_WIN32)
                         : kind == S_IFIFO ? "a FIFO (named pipe)"
                         : kind == S_IFSOCK ? "a socket"
                         : kind == S_IFBLK ? "a block device"
#endif
                         : kind == S_IFCHR ? "a character device"
                                           : "not a regular file";
        refuse(out, SeriesRefusal::kNotRegular, 0,
               "%s is %s; only regular files are read", name.text, what);
        return;
    }
    if (static_cast<std::int64_t>(info.st_size) > max_bytes) {
        refuse(out, SeriesRefusal::kTooLarge, 0,
               "%s holds %lld bytes; files of at most %lld bytes are read", name.text,
               static_cast<long long>(info.st_size), static_cast<long long>(max_bytes));
        return;
    }
    const double need = series_file_bytes(static_cast<double>(info.st_size), drop_missing);
    if (exceeds_available_memory(need, out->message, kMessageBytes)) {
        out->refusal = SeriesRefusal::kOutOfMemory;
        out->need = need;
        return;
    }
#if defined(_WIN32)
    const int fd = _wopen(wide.text, _O_RDONLY | _O_BINARY);
#else
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
#endif
    if (fd < 0) {
        refuse(out, SeriesRefusal::kCannotRead, 0, "cannot open %s: %s", name.text,
               std::strerror(errno));
        return;
    }
    // Read up to one byte past the size seen, to notice a file that grows.
    const std::int64_t expected = static_cast<std::int64_t>(info.st_size);
    char* block = static_cast<char*>(work_malloc(static_cast<std::size_t>(expected) + 1));
    std::int64_t got = 0;
    bool failed = false;
    while (got <= expected) {
        const std::int64_t want = expected + 1 - got;
        const unsigned chunk = want > (1 << 30) ? (1u << 30) : static_cast<unsigned>(want);
#if defined(_WIN32)
        const int n = _read(fd, block + got, chunk);
#else
        const ssize_t n = read(fd, block + got, chunk);
#endif
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0) break;
        got += n;
    }
    const int read_errno = errno;
#if defined(_WIN32)
    _close(fd);
#else
    close(fd);
#endif
    if (failed || got > expected) {
        work_free(block);
        if (failed) {
            refuse(out, SeriesRefusal::kCannotRead, 0, "cannot read %s: %s", name.text,
                   std::strerror(read_errno));
        } else {
            refuse(out, SeriesRefusal::kCannotRead, 0, "%s grew while it was read", name.text);
        }
        return;
    }
    *bytes = block;
    *length = got;
}

void parse_series_text(const char* text, std::int64_t length, const char* file,
                       const SeriesRequest& request, SeriesText* out) {
    const Shown name(file, static_cast<std::int64_t>(std::strlen(file)), 200, true);
    if (length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
        text += 3;
        length -= 3;
    }
    if (!looks_like_text(text, length, name.text, out)) return;

    const char* end = text + length;
    const char terminator =
        std::memchr(text, '\n', length) == nullptr && std::memchr(text, '\r', length) != nullptr
            ? '\r' : '\n';
    // Lines too long to be a row of a table.
    {
        const char* p = text;
        std::int64_t line = 1;
        while (p < end) {
            const char* stop = static_cast<const char*>(std::memchr(p, terminator, end - p));
            if (stop == nullptr) stop = end;
            if (stop - p > kLongestLine) {
                refuse(out, SeriesRefusal::kLongLine, line,
                       "line %lld of %s is %lld bytes long; lines of at most %lld bytes are read",
                       static_cast<long long>(line), name.text, static_cast<long long>(stop - p),
                       static_cast<long long>(kLongestLine));
                return;
            }
            p = stop + 1;
            ++line;
        }
    }
    Lines lines{text, end, terminator};
    Field first;
    if (!lines.next(&first)) {
        refuse(out, SeriesRefusal::kEmpty, 0, "%s holds no numbers (it is empty)", name.text);
        return;
    }
    const std::int64_t first_number = lines.number;

    char delimiter = request.delimiter;
    bool decimal_comma = false;
    {
        Lines from_first{text, end, terminator};
        if (delimiter == 0) {
            delimiter = find_delimiter(from_first);
            if (delimiter == ',' && commas_are_decimal(from_first)) {
                delimiter = ' ';
                decimal_comma = true;
            }
        }
        if (delimiter != ',') decimal_comma = true;
    }

    // The header: the first line, when it holds text where the next line
    // holds a number, or when no line follows.
    Lines after_first = lines;
    Field second;
    const bool has_second = after_first.next(&second);
    bool header = true;  // unless a field of the first line is a number
    split_fields(first.begin, first.end, delimiter, [&](std::int32_t, Field f) {
        double v;
        header = read_number(f, decimal_comma, &v) == Kind::kText;
        return header;
    });
    if (!header) split_fields(first.begin, first.end, delimiter, [&](std::int32_t index, Field f) {
        double v;
        if (read_number(f, decimal_comma, &v) != Kind::kText) return true;
        if (!has_second) {
            header = true;
            return false;
        }
        std::int32_t count;
        const Field below = field_at(second.begin, second.end, delimiter, index, &count);
        if (below.begin != nullptr && read_number(below, decimal_comma, &v) != Kind::kText) {
            header = true;
            return false;
        }
        return true;
    });
    Field data_line = first;
    std::int64_t data_number = first_number;
    if (header) {
        if (!has_second) {
            refuse(out, SeriesRefusal::kHeaderOnly, first_number,
                   "%s holds a header line and no numbers", name.text);
            return;
        }
        data_line = second;
        data_number = after_first.number;
    }

    // The columns, named by the header or numbered.
    char listing[512];
    int listed = 0;
    listing[0] = 0;
    const Field names_line = header ? first : data_line;
    std::int32_t named = -1;
    std::int32_t named_ignoring_case = -1;
    int case_matches = 0;
    const std::int32_t columns = split_fields(data_line.begin, data_line.end, delimiter,
                                              [](std::int32_t, Field) { return true; });
    if (header) {
        split_fields(names_line.begin, names_line.end, delimiter, [&](std::int32_t i, Field f) {
            const Field n = unquoted(f);
            if (listed < 400) {
                char shown[96];
                escape_visibly(n.begin, n.end - n.begin, 40, shown, sizeof shown);
                listed += std::snprintf(listing + listed, sizeof listing - listed, "%s\"%s\"",
                                        i == 0 ? "" : ", ", shown);
            } else if (listed < 500) {
                listed += std::snprintf(listing + listed, sizeof listing - listed, ", ...");
                listed = 500;
            }
            if (request.column_name != nullptr) {
                const std::size_t len = std::strlen(request.column_name);
                if (static_cast<std::size_t>(n.end - n.begin) == len) {
                    if (std::memcmp(n.begin, request.column_name, len) == 0 && named < 0) named = i;
                    bool same = true;
                    for (std::size_t k = 0; k < len && same; ++k) {
                        char a = n.begin[k], b = request.column_name[k];
                        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
                        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
                        same = a == b;
                    }
                    if (same) {
                        named_ignoring_case = i;
                        ++case_matches;
                    }
                }
            }
            return true;
        });
    } else {
        std::snprintf(listing, sizeof listing, "%d..%d", request.index_base,
                      columns - 1 + request.index_base);
    }

    std::int32_t column = -1;
    if (request.column_name != nullptr) {
        const Shown wanted(request.column_name,
                           static_cast<std::int64_t>(std::strlen(request.column_name)), 60);
        if (!header) {
            refuse(out, SeriesRefusal::kNoColumn, 0,
                   "%s has no header line to find column \"%s\" in; number its column (%s)",
                   name.text, wanted.text, listing);
            return;
        }
        column = named >= 0 ? named : case_matches == 1 ? named_ignoring_case : -1;
        if (column < 0) {
            refuse(out, SeriesRefusal::kNoColumn, 0, "%s has no column \"%s\"; its columns are %s",
                   name.text, wanted.text, listing);
            return;
        }
    } else if (request.column_index >= 0) {
        column = request.column_index;
        if (column >= columns) {
            refuse(out, SeriesRefusal::kNoColumn, data_number,
                   "%s has no column %d; its columns are %d..%d (%s)", name.text,
                   column + request.index_base, request.index_base,
                   columns - 1 + request.index_base, listing);
            return;
        }
    } else if (columns == 1) {
        column = 0;
    } else {
        std::int32_t numeric = 0;
        split_fields(data_line.begin, data_line.end, delimiter, [&](std::int32_t i, Field f) {
            double v;
            if (read_number(f, decimal_comma, &v) == Kind::kNumber) {
                column = numeric == 0 ? i : -1;
                ++numeric;
            }
            return true;
        });
        if (numeric != 1) {
            refuse(out, SeriesRefusal::kManyColumns, 0,
                   "%s has %d columns (%s); name the one to read with %s", name.text, columns,
                   listing, request.column_option);
            return;
        }
    }
    out->column = column;
    out->columns = columns;

    // The values: at most one per line.
    std::int64_t line_count = 1;
    for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, terminator, end - p)));
         ++p) {
        ++line_count;
    }
    double* values = static_cast<double*>(work_malloc(sizeof(double) * line_count));
    out->values = values;
    std::int64_t count = 0;
    PollPacer pacer(static_cast<double>(length));
    Lines rows{data_line.begin, end, terminator};
    rows.number = data_number - 1;
    Field row;
    char column_label[160];
    if (header) {
        std::int32_t unused;
        const Field n = unquoted(field_at(names_line.begin, names_line.end, delimiter, column, &unused));
        char shown[96];
        escape_visibly(n.begin, n.end - n.begin, 40, shown, sizeof shown);
        std::snprintf(column_label, sizeof column_label, "column %d (\"%s\")",
                      column + request.index_base, shown);
    } else {
        std::snprintf(column_label, sizeof column_label, "column %d", column + request.index_base);
    }
    while (rows.next(&row)) {
        pacer.advance(static_cast<double>(row.end - row.begin + 1));
        std::int32_t fields;
        const Field f = field_at(row.begin, row.end, delimiter, column, &fields);
        if (f.begin == nullptr) {
            refuse(out, SeriesRefusal::kShortLine, rows.number,
                   "line %lld of %s has %d fields; %s is not in it", static_cast<long long>(rows.number),
                   name.text, fields, column_label);
            return;
        }
        double v = 0.0;
        const Kind kind = read_number(f, decimal_comma, &v);
        if (kind == Kind::kNumber) {
            values[count++] = v;
            continue;
        }
        const Field t = trimmed(f);
        const Shown culprit(t.begin, t.end - t.begin, 40);
        if (kind == Kind::kText) {
            refuse(out, SeriesRefusal::kNotNumber, rows.number,
                   "line %lld, %s of %s holds \"%s\", not a number", static_cast<long long>(rows.number),
                   column_label, name.text, culprit.text);
            return;
        }
        if (!request.drop_missing) {
            char what[320];
            if (t.begin == t.end) {
                std::snprintf(what, sizeof what, "an empty field");
            } else {
                std::snprintf(what, sizeof what, "\"%s\", %s", culprit.text,
                              kind == Kind::kMissing ? "a missing value" : "not a finite number");
            }
            refuse(out, SeriesRefusal::kMissing, rows.number,
                   "line %lld, %s of %s holds %s; drop such lines with %s",
                   static_cast<long long>(rows.number), column_label, name.text, what,
                   request.drop_option);
            return;
        }
        if (out->dropped_lines == nullptr) {
            out->dropped_lines =
                static_cast<std::int64_t*>(work_malloc(sizeof(std::int64_t) * line_count));
        }
        out->dropped_lines[out->dropped_count++] = rows.number;
    }
    out->count = count;
    if (count == 0) {
        refuse(out, SeriesRefusal::kNoValues, 0, "%s: every value of %s is missing", name.text,
               column_label);
    }
}

void read_series_file(const char* path, std::int64_t max_bytes, const SeriesRequest& request,
                      SeriesText* out) {
    char* bytes = nullptr;
    std::int64_t length = 0;
    read_file_bytes(path, max_bytes, &bytes, &length, out, request.drop_missing);
    if (bytes == nullptr) return;
    parse_series_text(bytes, length, path, request, out);
    work_free(bytes);
}

}  // namespace phasekit
