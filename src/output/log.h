// Log lines on standard error. Every line of the application goes through
// logLine; the time-and-process prefix comes from logPrefix(), refreshed at
// each call, and is passed as the first "%s" of the line's own format.
#ifndef VANTREL_OUTPUT_LOG_H
#define VANTREL_OUTPUT_LOG_H

// Fills the process-wide 256-byte prefix buffer with the BOINC runtime's
// message prefix ("%H:%M:%S (pid):", or the runtime's text naming the step
// that failed) and returns it. The buffer is overwritten by the next call.
const char* logPrefix();

// Formats one line and writes it to standard error in a single write, so
// lines of concurrent writers never interleave.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
