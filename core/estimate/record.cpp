/*
 * Stores a result as a list of named fields, and a refusal as plain text. Writers get their slot
 * from field_named, which empties a field of the same name or takes the next free one, so
 * recording a name again replaces its value in place. The record owns the buffers until the field
 * is replaced or record_release runs. Names are kept as pointers, not copied, and must outlive the
 * record.
 */
#include "estimate/record.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/workspace.h"

namespace phasekit::estimate {
namespace {

// The single texts are freed before their array, while rows still counts them. Clearing the
// pointers makes a second call harmless.
void clear_field(RecordField& field) {
    work_free(field.values);
    work_free(field.text);
    if (field.texts != nullptr) {
        for (std::int32_t k = 0; k < field.rows; ++k) work_free(field.texts[k]);
    }
    work_free(field.texts);
    field.values = nullptr;
    field.text = nullptr;
    field.texts = nullptr;
    field.rows = 0;
    field.columns = 0;
}

// The field comes back empty, and the caller sets its shape and buffer. Pointers obtained earlier
// from a field of this name are dead afterwards.
RecordField& field_named(Record& record, const char* name, FieldKind kind) {
    for (std::int32_t k = 0; k < record.count; ++k) {
        if (std::strcmp(record.fields[k].name, name) == 0) {
            clear_field(record.fields[k]);
            record.fields[k].kind = kind;
            record.fields[k].flag = false;
            return record.fields[k];
        }
    }
    if (record.count == kRecordFields) work_fail("estimate: too many result fields");
    RecordField& field = record.fields[record.count++];
    field = RecordField{name, kind, false, false, 0, 0, nullptr, nullptr, nullptr};
    return field;
}

// Formats twice, first only to measure the length. The first pass works on a copy because
// vsnprintf uses up the argument list it is given.
char* formatted(const char* format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    char* text = static_cast<char*>(work_malloc(static_cast<std::size_t>(length) + 1));
    std::vsnprintf(text, static_cast<std::size_t>(length) + 1, format, arguments);
    return text;
}

}  // namespace

double* record_matrix(Record& record, const char* name, std::int32_t rows, std::int32_t columns,
                      bool whole) {
    RecordField& field = field_named(record, name, FieldKind::matrix);
    field.whole = whole;
    field.rows = rows;
    field.columns = columns;
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    // Zero-filled, and at least one element long, so that an empty matrix also asks for a real
    // buffer.
    field.values = static_cast<double*>(work_calloc(count > 0 ? count : 1, sizeof(double)));
    return field.values;
}

void record_scalar(Record& record, const char* name, double value, bool whole) {
    record_matrix(record, name, 1, 1, whole)[0] = value;
}

void record_flag(Record& record, const char* name, bool value) {
    record_matrix(record, name, 1, 1)[0] = value ? 1.0 : 0.0;
    // Marked after the value is stored, since field_named resets the flag.
    const_cast<RecordField*>(record_find(record, name))->flag = true;
}

// indices may be null when count is 0, as it is then not read; the field is left with one row and
// no columns.
void record_indices(Record& record, const char* name, const std::int32_t* indices,
                    std::int32_t count) {
    RecordField& field = field_named(record, name, FieldKind::indices);
    field.whole = true;
    field.rows = 1;
    field.columns = count;
    field.values = static_cast<double*>(work_calloc(count > 0 ? count : 1, sizeof(double)));
    for (std::int32_t k = 0; k < count; ++k) field.values[k] = indices[k];
}

void record_text(Record& record, const char* name, const char* format, ...) {
    RecordField& field = field_named(record, name, FieldKind::text);
    va_list arguments;
    va_start(arguments, format);
    field.text = formatted(format, arguments);
    va_end(arguments);
}

void record_texts(Record& record, const char* name) {
    RecordField& field = field_named(record, name, FieldKind::texts);
    field.texts = static_cast<char**>(work_calloc(kRecordTexts, sizeof(char*)));
}

// Starts the list on first use, and also when the name holds a field of another kind, whose
// contents are then dropped.
void record_append(Record& record, const char* name, const char* format, ...) {
    RecordField* field = const_cast<RecordField*>(record_find(record, name));
    if (field == nullptr || field->kind != FieldKind::texts) {
        record_texts(record, name);
        field = const_cast<RecordField*>(record_find(record, name));
    }
    // A full list drops further texts silently instead of failing the run.
    if (field->rows == kRecordTexts) return;
    va_list arguments;
    va_start(arguments, format);
    field->texts[field->rows++] = formatted(format, arguments);
    va_end(arguments);
}

const RecordField* record_find(const Record& record, const char* name) {
    for (std::int32_t k = 0; k < record.count; ++k) {
        if (std::strcmp(record.fields[k].name, name) == 0) return &record.fields[k];
    }
    return nullptr;
}

// NaN stands for a missing field, a text or an empty matrix. The size has to be tested as well,
// because an empty matrix has a buffer whose zero would pass for a result.
double record_number(const Record& record, const char* name) {
    const RecordField* field = record_find(record, name);
    if (field == nullptr || field->values == nullptr || field->rows * field->columns == 0) {
        return std::nan("");
    }
    return field->values[0];
}

// With the count back at 0 the record can be filled again, and a second release does nothing.
void record_release(Record& record) {
    for (std::int32_t k = 0; k < record.count; ++k) clear_field(record.fields[k]);
    record.count = 0;
}

// Writes into the refusal's fixed buffers without allocating, so it still works when memory is
// what ran out; text that is too long is cut and stays terminated.
void refuse(Refusal& refusal, const char* reason, const char* format, ...) {
    refusal.refused = true;
    std::snprintf(refusal.reason, sizeof refusal.reason, "%s", reason);
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(refusal.message, sizeof refusal.message, format, arguments);
    va_end(arguments);
}

}  // namespace phasekit::estimate
