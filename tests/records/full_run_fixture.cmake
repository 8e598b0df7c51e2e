# Read by CTest: the end-to-end full run sets up the result file that
# records.FullRunResult loads.
set_tests_properties("FullRun.ResultFileHoldsTheWholeRunAsTheSandboxKnowsIt"
  PROPERTIES FIXTURES_SETUP records_full_run_result)
