#ifndef VANTREL_HOST_PROCESSOR_CLOCK_H
#define VANTREL_HOST_PROCESSOR_CLOCK_H

// Rate of the processor's time-stamp counter in MHz, truncated, timed against
// the high-resolution counter over a busy wait of 10,000 counter ticks.
// 0 when the host has no high-resolution counter or no time-stamp counter.
int measureProcessorClock();

#endif
