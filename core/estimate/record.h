// The result of an estimator: named fields in a fixed order, each a real
// matrix, a list of indices, a text or a list of texts, which each front end
// turns into its own result (a struct, a Python object) without a field list
// of its own.
#pragma once

#include <cstdint>

namespace phasekit::estimate {

enum class FieldKind : std::int32_t {
    matrix,   // rows x columns doubles, column-major
    indices,  // 0-based positions into another field (1-based in MATLAB); none: empty
    text,
    texts,
};

struct RecordField {
    const char* name;  // static text
    FieldKind kind;
    bool whole;        // a matrix of whole numbers (counts, dimensions, delays)
    bool flag;         // a 1 x 1 matrix that is true (1) or false (0)
    std::int32_t rows;
    std::int32_t columns;
    double* values;    // matrix and indices
    char* text;        // text
    char** texts;      // texts: `rows` of them
};

inline constexpr std::int32_t kRecordFields = 40;
inline constexpr std::int32_t kRecordTexts = 24;

// A refusal of the arguments: the front end raises phasekit:<call>:<reason>
// with "<call>: <message>".
struct Refusal {
    bool refused = false;
    char reason[32] = {};
    char message[480] = {};
    double need = 0.0;  // the bytes asked for, when the reason is outOfMemory
};

struct Record {
    RecordField fields[kRecordFields];
    std::int32_t count = 0;
};

// Each adds a field at the end (a name added twice keeps its first place
// and takes the new value) and returns its storage.
double* record_matrix(Record& record, const char* name, std::int32_t rows, std::int32_t columns,
                      bool whole = false);
void record_scalar(Record& record, const char* name, double value, bool whole = false);
void record_flag(Record& record, const char* name, bool value);
void record_indices(Record& record, const char* name, const std::int32_t* indices,
                    std::int32_t count);
void record_text(Record& record, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void record_texts(Record& record, const char* name);
void record_append(Record& record, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

const RecordField* record_find(const Record& record, const char* name);
// Element 0 of a matrix field; NaN when absent or empty.
double record_number(const Record& record, const char* name);
void record_release(Record& record);

void refuse(Refusal& refusal, const char* reason, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace phasekit::estimate
