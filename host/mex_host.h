// The host switch: gateways include this header and nothing else of a host.
//
// By default the plug-ins are compiled against the project's own
// declarations (host/mex_api.h). With PHASEKIT_HOST_MEX_H defined they are
// compiled against a real host's own <mex.h> (GNU Octave's, or MATLAB's
// where it is installed), which then decides the binary names.
#pragma once

#include <cstdint>

#ifdef PHASEKIT_HOST_MEX_H
#include <mex.h>
#else
#include "mex_api.h"
#endif

// mexFunction stays visible when everything else is hidden; a host looks
// it up by name.
#if defined(_WIN32)
#define PHASEKIT_EXPORT __declspec(dllexport)
#else
#define PHASEKIT_EXPORT __attribute__((visibility("default")))
#endif

namespace phasekit::host {

// Creates a real rows x columns double matrix (counts already checked to be
// non-negative) through the host's result constructor.
inline mxArray* create_real_matrix(std::int32_t rows, std::int32_t columns) {
#ifdef PHASEKIT_HOST_MEX_H
    return mxCreateDoubleMatrix(static_cast<mwSize>(static_cast<std::uint32_t>(rows)),
                                static_cast<mwSize>(static_cast<std::uint32_t>(columns)),
                                mxREAL);
#else
    return mxCreateDoubleMatrix_700(rows, columns, mxREAL);
#endif
}

// The values of the estimators' results and the text of their options, over
// either set of declarations.
inline mxArray* create_text(const char* text) { return mxCreateString(text); }
inline mxArray* create_logical(bool value) { return mxCreateLogicalScalar(value); }
inline bool is_text(const mxArray* array) { return mxIsChar(array); }
// The text of a char array into `buffer`; false when it is none or too long.
inline bool text_of(const mxArray* array, char* buffer, std::int32_t length) {
#ifdef PHASEKIT_HOST_MEX_H
    return mxGetString(array, buffer, static_cast<mwSize>(length)) == 0;
#else
    return mxGetString_700(array, buffer, length) == 0;
#endif
}
inline mxArray* create_cell(std::int32_t count) {
#ifdef PHASEKIT_HOST_MEX_H
    return mxCreateCellMatrix(1, static_cast<mwSize>(count));
#else
    return mxCreateCellMatrix_700(1, count);
#endif
}
inline void set_cell(mxArray* cell, std::int32_t index, mxArray* value) {
#ifdef PHASEKIT_HOST_MEX_H
    mxSetCell(cell, static_cast<mwIndex>(index), value);
#else
    mxSetCell_700(cell, index, value);
#endif
}
inline mxArray* create_struct(std::int32_t field_count, const char** names) {
#ifdef PHASEKIT_HOST_MEX_H
    return mxCreateStructMatrix(1, 1, field_count, names);
#else
    return mxCreateStructMatrix_700(1, 1, field_count, names);
#endif
}
inline void set_field(mxArray* array, const char* name, mxArray* value) {
#ifdef PHASEKIT_HOST_MEX_H
    mxSetField(array, 0, name, value);
#else
    mxSetField_700(array, 0, name, value);
#endif
}

// While `shown` (a call that asked for its progress), the host binding
// (workspace_mex.cpp) adds the polls' percentages to the lines of the
// call's stages (common/progress_lines.h).
void show_poll_percentages(bool shown);

}  // namespace phasekit::host
