/*
 * Turns one host call into one estimator run and its result back into host values. The series is
 * checked first, then the positional argument if the estimator has one, then the name-value
 * options; each is decoded into a single EstimateCall that run_estimator reads. That call holds
 * pointers into the caller's arrays, the converted copies and the option texts, so all of these
 * must stay alive until the run is over. Results are copied into host arrays before the record and
 * the copies are released.
 */
#include "estimator_gateway.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "arguments.h"
#include "estimate/estimate.h"

namespace phasekit::host {
namespace {

// Includes the closing NUL, so a text of 63 characters fits and one of 64 does not.
constexpr std::int32_t kLongestText = 64;

// Sparse arrays are shut out because their data pointer covers just the stored elements, not rows
// times columns of them. Logical is asked for separately since mxIsNumeric is false for it.
bool is_number_array(const mxArray* array) {
    return (mxIsNumeric(array) || mxIsLogical(array)) && !mxIsSparse(array);
}

std::size_t element_count(const mxArray* array) { return mxGetM(array) * mxGetN(array); }

// The elements of a full numeric or logical array as doubles: a double
// array's own (nothing obtained, so that a refusal of the arguments comes
// before any memory), others converted into working memory.
struct Converted {
    // Room for the series and one list per option.
    double* blocks[estimate::kMaxOptions + 1];
    int count = 0;
    void release() {
        for (int k = 0; k < count; ++k) mxFree(blocks[k]);
        // Zeroing the count makes a second release do nothing.
        count = 0;
    }
};

// The result may be the caller's own data, so it is read-only and must not be freed through the
// pointer; only blocks recorded in `converted` are freed.
const double* doubles_of(const mxArray* array, Converted& converted) {
    if (mxIsDouble(array)) return mxGetPr(array);
    const std::size_t count = element_count(array);
    // An empty array still asks for one element, so that the request is not for zero bytes.
    double* values = static_cast<double*>(mxMalloc(sizeof(double) * (count > 0 ? count : 1)));
    for (std::size_t i = 0; i < count; ++i) values[i] = element_value(array, i);
    // The bound keeps a list option given many times over from writing past `blocks`.
    if (converted.count < estimate::kMaxOptions + 1) converted.blocks[converted.count++] = values;
    return values;
}

// Refusals come before doubles_of, and the code after each one relies on refuse not returning. The
// class name is passed for both messages; the sparse one has no %s and ignores it.
Series series_argument(const Call& call, Converted& converted) {
    const mxArray* x = call.prhs[0];
    if (!is_number_array(x)) {
        refuse(call, mxIsSparse(x) ? "notVector" : "notNumeric",
               mxIsSparse(x) ? "the series must be a full vector, not a sparse one; pass full(x)."
                             : "the series must be a numeric vector, not a %s; pass double(x) "
                               "for other data.",
               class_name(x));
    }
    const std::size_t rows = mxGetM(x);
    const std::size_t columns = mxGetN(x);
    // A 1x1 series passes as a row, while 0x0, 1x0 and 3x2 are refused.
    if (rows * columns == 0 || (rows != 1 && columns != 1)) {
        refuse(call, "notVector",
               "the series must be a vector (one row or one column), not a %zux%zu array; pass "
               "one column, e.g. x(:, 1).",
               rows, columns);
    }
    // The length is narrowed to std::int32_t below, and 2147483647 is the largest it can hold.
    if (rows * columns > 2147483647u) {
        refuse(call, "tooLong", "the series has more than 2147483647 samples.");
    }
    return Series{doubles_of(x, converted), static_cast<std::int32_t>(rows * columns)};
}

// The texts of the options, held for the call.
struct OptionTexts {
    char text[estimate::kMaxOptions][kLongestText];
    char progress[kLongestText];
};

void decode_option(const estimate::OptionEntry& entry, const mxArray* value,
                   estimate::OptionSlot& slot, char* text, Converted& converted) {
    const bool empty = element_count(value) == 0;
    // Set first for all kinds; only an empty number takes it back.
    slot.given = true;
    switch (entry.kind) {
        case estimate::OptionKind::number:
            if (empty && is_number_array(value)) {
                slot.given = false;  // [] asks for the default, chosen from the data
            } else if (is_number_array(value) && element_count(value) == 1) {
                slot.number = element_value(value, 0);
            } else {
                slot.invalid = true;
            }
            break;
        case estimate::OptionKind::bound:
            // An empty value of any class counts here and stays given, unlike a number's [], which
            // means the option was not passed.
            if (empty) {
                slot.empty = true;
            } else if (is_number_array(value) && element_count(value) == 1) {
                slot.number = element_value(value, 0);
            } else {
                slot.invalid = true;
            }
            break;
        case estimate::OptionKind::list:
            // A 1x0 list passes with length 0, but 0x0 has no side of 1 and is invalid.
            if (is_number_array(value) && (mxGetM(value) == 1 || mxGetN(value) == 1) &&
                element_count(value) <= 2147483647u) {
                slot.list = doubles_of(value, converted);
                slot.length = static_cast<std::int32_t>(element_count(value));
            } else {
                slot.invalid = true;
            }
            break;
        case estimate::OptionKind::text:
            if (is_text(value) && text_of(value, text, kLongestText)) {
                // Points into the caller's OptionTexts, not at a copy.
                slot.text = text;
            } else {
                slot.invalid = true;
            }
            break;
    }
}

void decode_progress(const Call& call, int index, estimate::EstimateCall& decoded, char* text) {
    const ProgressChoice choice = progress_option(call, index, text, kLongestText);
    decoded.show_progress = choice.shown;
    // Without a text of its own the call keeps the default shown_text.
    if (choice.text != nullptr) decoded.shown_text = choice.text;
}

void decode_options(const Call& call, const estimate::EstimatorEntry& entry, int first,
                    estimate::EstimateCall& decoded, OptionTexts& texts, Converted& converted) {
    const int count = call.nrhs - first;
    // An even count guarantees that k + 1 is a valid index below. With first = 1 and nrhs = 5,
    // names are read at 1 and 3 and values at 2 and 4.
    if (count % 2 != 0) {
        refuse(call, "badOption",
               "options come as name-value pairs; %d arguments were passed after the required "
               "ones.",
               count);
    }
    for (int k = first; k < call.nrhs; k += 2) {
        char name[kLongestText];
        if (!is_text(call.prhs[k]) || !text_of(call.prhs[k], name, kLongestText)) {
            refuse(call, "badOption", "option names are text, e.g. '%s'; argument %d is a %s.",
                   entry.options[0].matlab, k - first + 1,
                   is_text(call.prhs[k]) ? "long text" : class_name(call.prhs[k]));
        }
        // Tested before the table lookup, since this option is kept outside the entry's table; the
        // unknown-option message adds its name separately for the same reason.
        if (strcasecmp(name, estimate::kProgressOption.matlab) == 0) {
            decode_progress(call, k + 1, decoded, texts.progress);
            continue;
        }
        const std::int32_t option = estimate::option_index(entry, estimate::Host::matlab, name);
        if (option < 0) {
            char names[400];
            estimate::option_names(entry, estimate::Host::matlab, names, sizeof names);
            refuse(call, "unknownOption", "no option '%s'; the options are %s, %s.", name, names,
                   estimate::kProgressOption.matlab);
        }
        decode_option(entry.options[option], call.prhs[k + 1], decoded.options[option],
                      texts.text[option], converted);
    }
}

mxArray* value_of(const estimate::RecordField& field) {
    switch (field.kind) {
        case estimate::FieldKind::matrix: {
            // A flagged field is one yes-or-no value and becomes a logical scalar.
            if (field.flag) return create_logical(field.values[0] != 0.0);
            mxArray* matrix = create_real_matrix(field.rows, field.columns);
            const std::size_t count = static_cast<std::size_t>(field.rows) *
                                      static_cast<std::size_t>(field.columns);
            // Copied in the order held, so the values must already be column-major. Empty matrices
            // skip the copy, as their pointers may be null.
            if (count > 0) std::memcpy(mxGetPr(matrix), field.values, sizeof(double) * count);
            return matrix;
        }
        case estimate::FieldKind::indices: {
            // 1-based, as the host counts.
            mxArray* matrix = create_real_matrix(field.columns == 0 ? 0 : 1, field.columns);
            for (std::int32_t k = 0; k < field.columns; ++k) mxGetPr(matrix)[k] = field.values[k] + 1;
            return matrix;
        }
        case estimate::FieldKind::text:
            return create_text(field.text);
        case estimate::FieldKind::texts: {
            mxArray* cell = create_cell(field.rows);
            for (std::int32_t k = 0; k < field.rows; ++k) set_cell(cell, k, create_text(field.texts[k]));
            return cell;
        }
    }
    // Reached only for a kind outside the cases above.
    return create_real_matrix(0, 0);
}

// The struct of every field but the estimate.
mxArray* info_of(const estimate::Record& record) {
    const char* names[estimate::kRecordFields];
    std::int32_t count = 0;
    for (std::int32_t k = 0; k < record.count; ++k) {
        if (std::strcmp(record.fields[k].name, "estimate") != 0) names[count++] = record.fields[k].name;
    }
    // The names must be known before the struct is made, hence two passes. Both use the same test,
    // so each set_field finds its field.
    mxArray* info = create_struct(count, names);
    for (std::int32_t k = 0; k < record.count; ++k) {
        const estimate::RecordField& field = record.fields[k];
        if (std::strcmp(field.name, "estimate") != 0) set_field(info, field.name, value_of(field));
    }
    return info;
}

}  // namespace

void estimator_gateway(const char* name, const char* usage, int nlhs, mxArray* plhs[],
                       int nrhs, const mxArray* prhs[]) {
    const Call call{name, usage, nrhs, prhs};
    const estimate::EstimatorEntry& entry = *estimate::estimator_named(name);
    require_inputs(call, entry.positional_matlab != nullptr ? 2 : 1);
    if (nlhs > 2) refuse(call, "tooManyOutputs", "%s gives at most two results: %s.", name, usage);
    estimate::EstimateCall decoded;
    decoded.entry = &entry;
    decoded.host = estimate::Host::matlab;
    Converted converted;
    decoded.x = series_argument(call, converted);
    int first = 1;
    if (entry.positional_matlab != nullptr) {
        first = 2;
        if (nrhs >= 2) {
            decoded.positional_given = true;
            const mxArray* value = prhs[1];
            if (is_number_array(value) && element_count(value) == 1) {
                decoded.positional = element_value(value, 0);
            } else {
                decoded.positional_invalid = true;
            }
        }
    }
    OptionTexts texts;
    // The start is held to nrhs so that the pair count cannot be negative.
    decode_options(call, entry, first < nrhs ? first : nrhs, decoded, texts, converted);

    estimate::Record record;
    estimate::Refusal refusal;
    show_poll_percentages(decoded.show_progress);
    const bool done = estimate::run_estimator(decoded, record, refusal);
    // Switched off before the outcome is tested, because refuse does not come back here.
    show_poll_percentages(false);
    if (!done) refuse(call, refusal.reason, "%s", refusal.message);
    const estimate::RecordField* estimate_field = estimate::record_find(record, "estimate");
    // Written even when nlhs is 0, as hosts show the first result as ans.
    plhs[0] = create_real_matrix(1, 1);
    mxGetPr(plhs[0])[0] = estimate_field->values[0];
    if (nlhs == 2) plhs[1] = info_of(record);
    // Released only now, after the estimate and the fields of INFO have been read from it.
    estimate::record_release(record);
    converted.release();
}

}  // namespace phasekit::host
