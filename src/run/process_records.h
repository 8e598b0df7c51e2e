// The records the process holds, one instance of each: the run parameters and
// the values of the cycles (state/process.h), the collection state, the client
// link, the host values, the cycle stages and the result file. Each record's
// own header declares its accessor; the instances live here, at the top, so
// that the run control holds them and every lower folder reaches only its own
// and those below it.
#ifndef VANTREL_RUN_PROCESS_RECORDS_H
#define VANTREL_RUN_PROCESS_RECORDS_H

// Replaces every record but the result file by a new one, as a new process
// has it (tests start each case from here; the result file stays open).
void renewProcessRecords();

#endif
