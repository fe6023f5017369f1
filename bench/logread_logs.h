// The logs the log reader's benchmarks read: made once in build-bench/logs
// by the real writers, entry by entry (no seed repeated), with varied
// values (quotes, commas, line breaks, texts of a few bytes to a few
// hundred) and timestamps spread over weeks; and, for the programs that read
// CSV, a cleaned copy of a comma log.
#pragma once

#include <cstdint>
#include <string>

#include "bench_support.h"

namespace bench {

// The size of the big logs in bytes: 100 MB, or --log_mb=N.
uint64_t BigLogBytes();
void SetBigLogMegabytes(long megabytes);
// "100MB", "1024MB": the size as the logs' names and the figures give it.
std::string BigLogName();

// The k-th entry of an order system's month into the control's record.
void DescribeVaried(int64_t k);

// Path of a log in build-bench/logs, made when missing or too short: at
// least size bytes of comma records (comma) or text entries.
std::string MadeLog(const std::string& name, bool comma, uint64_t size);

// A cleaned copy of a comma log, made once beside it: a header line, then
// the sixteen values of each record, each quoted, quotes doubled, one
// record a line (a line break inside a value stays inside its quotes).
std::string CleanedCsvOf(const std::string& commaLog);

// Runs args pinned to one processor (taskset), output to /dev/null: its user
// and system time, its wall time, its peak memory.
ProgramRun RunPinned(const std::vector<std::string>& args);

// The median of values (which it reorders).
double Median(std::vector<double> values);

}  // namespace bench
