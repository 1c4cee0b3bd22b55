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

}  // namespace phasekit::host
