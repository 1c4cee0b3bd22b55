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

// The class of an array, numbered as the hosts number them.
typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS = 1,
    mxSTRUCT_CLASS = 2,
    mxLOGICAL_CLASS = 3,
    mxCHAR_CLASS = 4,
    mxVOID_CLASS = 5,
    mxDOUBLE_CLASS = 6,
    mxSINGLE_CLASS = 7,
    mxINT8_CLASS = 8,
    mxUINT8_CLASS = 9,
    mxINT16_CLASS = 10,
    mxUINT16_CLASS = 11,
    mxINT32_CLASS = 12,
    mxUINT32_CLASS = 13,
    mxINT64_CLASS = 14,
    mxUINT64_CLASS = 15,
    mxFUNCTION_CLASS = 16
} mxClassID;

// Array access.
double* mxGetPr(const mxArray* array);     // real part, column-major
void* mxGetData(const mxArray* array);     // real part in the array's own type
mxClassID mxGetClassID(const mxArray* array);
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

// Text, logical, cell and struct values (the estimators' results and
// options). mxGetString_700 copies at most length - 1 characters and a NUL,
// returning 0 when the whole text fitted (1 otherwise, or for no char array).
bool mxIsChar(const mxArray* array);
int mxGetString_700(const mxArray* array, char* buffer, int length);
mxArray* mxCreateString(const char* text);
mxArray* mxCreateLogicalScalar(bool value);
mxArray* mxCreateCellMatrix_700(int rows, int columns);
void mxSetCell_700(mxArray* cell, int index, mxArray* value);
mxArray* mxCreateStructMatrix_700(int rows, int columns, int field_count, const char** names);
void mxSetField_700(mxArray* array, int index, const char* name, mxArray* value);

// Working memory of the current call; the host reclaims what is left.
void* mxMalloc(std::size_t bytes);
void* mxCalloc(std::size_t count, std::size_t size);
void mxFree(void* block);

// The error exit: reports the text and ends the call, never returning.
[[noreturn]] void mexErrMsgTxt(const char* text);
[[noreturn]] void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...);

// Text for the user, printf style, in the host's command window; and a
// command of the host's language run in the host (to flush that window).
int mexPrintf(const char* format, ...);
int mexEvalString(const char* command);

}  // extern "C"
