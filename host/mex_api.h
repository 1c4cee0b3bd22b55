// The host calls the plug-ins use, declared from what the plug-ins rely on.
//
// This is the "own declarations" side of the host switch (host/mex_host.h):
// plug-ins built against it link with any host that exports these names,
// the stand-in host of host/standin among them. Array sizes use the
// 32-bit-compatible interface: results are created through
// mxCreateDoubleMatrix_700 with 32-bit counts.
#pragma once

#include <cstddef>

extern "C" {

typedef struct mxArray_tag mxArray;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

// Array access.
double* mxGetPr(const mxArray* array);     // real part, column-major
double mxGetScalar(const mxArray* array);  // element 0 as a double
std::size_t mxGetM(const mxArray* array);  // rows
std::size_t mxGetN(const mxArray* array);  // columns (all trailing dimensions)
bool mxIsDouble(const mxArray* array);
bool mxIsNumeric(const mxArray* array);
bool mxIsLogical(const mxArray* array);
bool mxIsSparse(const mxArray* array);
bool mxIsComplex(const mxArray* array);

// Result creation: rows and columns as 32-bit counts, widened without sign.
mxArray* mxCreateDoubleMatrix_700(int rows, int columns, mxComplexity complexity);

// Working memory of the current call; the host reclaims what is left.
void* mxMalloc(std::size_t bytes);
void* mxCalloc(std::size_t count, std::size_t size);
void mxFree(void* block);

// The error exit: reports the text and ends the call, never returning.
[[noreturn]] void mexErrMsgTxt(const char* text);
[[noreturn]] void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...);

}  // extern "C"
