/*
 * Defines MATLAB's way to end an interrupted call; Octave builds omit it.
 */
#include "core/interrupt.h"

#if defined(MATLAB_MEX_FILE) && !defined(QUARN_HOST_OCTAVE)

#include "mex.h"

// mexErrMsgIdAndTxt never returns, as the [[noreturn]] declaration requires.
void end_interrupted_call() { mexErrMsgIdAndTxt("quarn:interrupted", "Interrupted by the user."); }

#endif
