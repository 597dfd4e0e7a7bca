// The archive builders and process helpers of the stand-in tests, shared
// here so that REP packets with hostile member names are built one way.
#include "tests/standins/standin_run.cpp"
