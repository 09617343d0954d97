/* Octave chooses the interleaved complex layout for a MEX file by looking up this
   symbol when it loads the file; it must be a C object with external linkage. */
__attribute__((visibility("default"))) const int __mx_has_interleaved_complex__ = 1;
