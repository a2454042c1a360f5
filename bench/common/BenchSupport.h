#pragma once
// Small helpers the benchmarks that drive the real program share: failing with a message,
// reading numbers from the command line, medians, the load average and one screen pixel.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay; // Xlib's Display, kept out of this header

namespace ondessa::bench {

// Prints "<program>: <message>" and exits with status 1.
[[noreturn]] void fail(const char* program, const std::string& message);
double median(std::vector<double> values);
// A whole positive number, or nothing: fails otherwise.
int parsePositive(const char* program, const char* text);
// The one-minute load average as /proc/loadavg gives it, or "?".
std::string loadAverage();
// Fields of /proc/PID/stat, counted from 1 as proc(5) does; empty when the process is gone.
std::vector<std::string> statFields(int processId);
// Field `index` of `fields` as a number; 0 where it is missing.
double statNumber(const std::vector<std::string>& fields, std::size_t index);
// utime + stime of a process, in seconds.
double cpuSeconds(int processId);
// A root-window pixel as 0xRRGGBB (TrueColor 8:8:8, as on Xvfb); 0xFFFFFFFF when unreadable.
std::uint32_t rootPixel(_XDisplay* display, int x, int y);

} // namespace ondessa::bench
