// The drawn tasks' series, from their packed samples to the page's points.
#ifndef VANTREL_RECORDS_REPORT_SERIES_H
#define VANTREL_RECORDS_REPORT_SERIES_H

#include "records/report/report_table.h"

// table: the "series" query's rows (file_id, result_name, series,
// final_elapsed, samples), one per series record. Becomes one row per point
// drawn (file_id, result_name, series, sample_index, elapsed, v1, v2): the
// samples thinned to about kSeriesPoints (the first and last kept), a
// sample's elapsed time spread evenly over the final elapsed time (NULL
// without one), v2 the checkpointed CPU time of a check series.
void expandSeries(ReportTable& table);

#endif
