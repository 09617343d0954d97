/*
 * The MEX and matrix interface of the project's own host.
 *
 * Plug-ins and the library include "mex.h" and nothing else of a host.  In the
 * project's own build this header is found first; in the Octave build the
 * include path points at Octave's header of the same name instead, so the
 * code below must only promise what both hosts provide.
 *
 * Arrays follow MATLAB's conventions: column-major storage (first index
 * fastest), at least two dimensions, and interleaved complex data (one
 * real/imaginary pair per element).
 */
#ifndef QUARN_HOST_MEX_H
#define QUARN_HOST_MEX_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define QUARN_HOST_API __attribute__((visibility("default")))
#else
#define QUARN_HOST_API
#endif

typedef size_t mwSize;
typedef size_t mwIndex;
typedef ptrdiff_t mwSignedIndex;

typedef double mxDouble;
typedef float mxSingle;
typedef int8_t mxInt8;
typedef uint8_t mxUint8;
typedef int16_t mxInt16;
typedef uint16_t mxUint16;
typedef int32_t mxInt32;
typedef uint32_t mxUint32;
typedef int64_t mxInt64;
typedef uint64_t mxUint64;
typedef bool mxLogical;
typedef char16_t mxChar;

typedef struct { mxDouble real; mxDouble imag; } mxComplexDouble;
typedef struct { mxSingle real; mxSingle imag; } mxComplexSingle;

typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS,
    mxSTRUCT_CLASS,
    mxLOGICAL_CLASS,
    mxCHAR_CLASS,
    mxVOID_CLASS,
    mxDOUBLE_CLASS,
    mxSINGLE_CLASS,
    mxINT8_CLASS,
    mxUINT8_CLASS,
    mxINT16_CLASS,
    mxUINT16_CLASS,
    mxINT32_CLASS,
    mxUINT32_CLASS,
    mxINT64_CLASS,
    mxUINT64_CLASS,
    mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

typedef struct mxArray_tag mxArray;

/* Entry point every plug-in exports. */
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

/* Messages and calls into the host. */
QUARN_HOST_API void mexErrMsgTxt(const char* message) __attribute__((noreturn));
QUARN_HOST_API void mexErrMsgIdAndTxt(const char* id, const char* format, ...)
    __attribute__((noreturn, format(printf, 2, 3)));
QUARN_HOST_API void mexWarnMsgTxt(const char* message);
QUARN_HOST_API int mexPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
QUARN_HOST_API int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[],
                                 const char* name);
QUARN_HOST_API int mexEvalString(const char* statement);

/* Memory of the call: reclaimed when the call ends unless handed to an array. */
QUARN_HOST_API void* mxMalloc(size_t n);
QUARN_HOST_API void* mxCalloc(size_t n, size_t size);
QUARN_HOST_API void* mxRealloc(void* ptr, size_t n);
QUARN_HOST_API void mxFree(void* ptr);

/* Creation and destruction. */
QUARN_HOST_API mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
QUARN_HOST_API mxArray* mxCreateDoubleScalar(double value);
QUARN_HOST_API mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID cls,
                                              mxComplexity flag);
QUARN_HOST_API mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID cls,
                                             mxComplexity flag);
QUARN_HOST_API mxArray* mxCreateLogicalScalar(mxLogical value);
QUARN_HOST_API mxArray* mxCreateString(const char* text);
/* A char array of the given dimensions, every character 0. */
QUARN_HOST_API mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims);
QUARN_HOST_API mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields,
                                             const char** names);
QUARN_HOST_API mxArray* mxCreateStructArray(mwSize ndim, const mwSize* dims, int nfields,
                                            const char** names);
/* An m x n sparse double array with room for nzmax nonzero values: as in MATLAB,
   its data (mxGetPr) holds nzmax values, not m * n, and all of them are 0.  The
   row and column index arrays are not offered; tests use such arrays to check
   that nobody reads one as a full array. */
QUARN_HOST_API mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity flag);
QUARN_HOST_API mxArray* mxDuplicateArray(const mxArray* a);
QUARN_HOST_API void mxDestroyArray(mxArray* a);

/* Classes and shapes. */
QUARN_HOST_API mxClassID mxGetClassID(const mxArray* a);
QUARN_HOST_API const char* mxGetClassName(const mxArray* a);
QUARN_HOST_API bool mxIsStruct(const mxArray* a);
QUARN_HOST_API bool mxIsNumeric(const mxArray* a);
QUARN_HOST_API bool mxIsComplex(const mxArray* a);
QUARN_HOST_API bool mxIsDouble(const mxArray* a);
QUARN_HOST_API bool mxIsSingle(const mxArray* a);
QUARN_HOST_API bool mxIsChar(const mxArray* a);
QUARN_HOST_API bool mxIsLogical(const mxArray* a);
QUARN_HOST_API bool mxIsCell(const mxArray* a);
QUARN_HOST_API bool mxIsEmpty(const mxArray* a);
/* True for an array made by mxCreateSparse. */
QUARN_HOST_API bool mxIsSparse(const mxArray* a);
QUARN_HOST_API size_t mxGetM(const mxArray* a);
QUARN_HOST_API size_t mxGetN(const mxArray* a);
QUARN_HOST_API size_t mxGetNumberOfElements(const mxArray* a);
QUARN_HOST_API mwSize mxGetNumberOfDimensions(const mxArray* a);
QUARN_HOST_API const mwSize* mxGetDimensions(const mxArray* a);
/* New dimensions of a full numeric array; its data stays as it is and must
   hold them (this host refuses a block too small).  0 on success. */
QUARN_HOST_API int mxSetDimensions(mxArray* a, const mwSize* dims, mwSize ndim);

/* Data. */
QUARN_HOST_API double mxGetScalar(const mxArray* a);
QUARN_HOST_API double* mxGetPr(const mxArray* a);
QUARN_HOST_API void* mxGetData(const mxArray* a);
QUARN_HOST_API mxDouble* mxGetDoubles(const mxArray* a);
QUARN_HOST_API mxSingle* mxGetSingles(const mxArray* a);
QUARN_HOST_API mxComplexDouble* mxGetComplexDoubles(const mxArray* a);
QUARN_HOST_API int mxSetDoubles(mxArray* a, mxDouble* data);
QUARN_HOST_API int mxSetComplexDoubles(mxArray* a, mxComplexDouble* data);
QUARN_HOST_API int mxGetString(const mxArray* a, char* buffer, mwSize length);
/* The characters of a char array (NULL for any other class), all of its
   mxGetNumberOfElements values, a NUL character included like any other. */
QUARN_HOST_API mxChar* mxGetChars(const mxArray* a);

/* Structures. */
QUARN_HOST_API int mxGetNumberOfFields(const mxArray* a);
QUARN_HOST_API int mxGetFieldNumber(const mxArray* a, const char* name);
QUARN_HOST_API const char* mxGetFieldNameByNumber(const mxArray* a, int number);
QUARN_HOST_API mxArray* mxGetField(const mxArray* a, mwIndex index, const char* name);
QUARN_HOST_API mxArray* mxGetFieldByNumber(const mxArray* a, mwIndex index, int number);
QUARN_HOST_API void mxSetField(mxArray* a, mwIndex index, const char* name, mxArray* value);
QUARN_HOST_API void mxSetFieldByNumber(mxArray* a, mwIndex index, int number, mxArray* value);

/* Special values. */
QUARN_HOST_API double mxGetNaN(void);
QUARN_HOST_API double mxGetInf(void);
QUARN_HOST_API double mxGetEps(void);

#ifdef __cplusplus
}
#endif

#endif
