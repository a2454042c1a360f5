/*
 * Turns command-line text, /proc files and a pixel read back from the X server into plain values.
 * A bad argument ends the process through fail, while an unreadable source gives a fallback value
 * that callers must tell from a real reading. statFields takes one snapshot of a process and
 * statNumber picks from it, so cpuSeconds gets both its counts from the same moment.
 */
#include "bench/common/BenchSupport.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace ondessa::bench {

void fail(const char* program, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    std::exit(1);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // An even count takes the upper middle value without averaging: 1, 2, 3, 4 gives 3.
    return values.empty() ? 0 : values[values.size() / 2];
}

int parsePositive(const char* program, const char* text)
{
    int value = 0;
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    // Checking `at` against the end rejects trailing text: "12ms" parses as 12 but stops at the m.
    if (error != std::errc() || at != end || value <= 0)
        fail(program, std::string("not a positive number: ") + text);
    return value;
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string first;
    file >> first;
    return first.empty() ? "?" : first;
}

std::vector<std::string> statFields(int processId)
{
    std::ifstream file("/proc/" + std::to_string(processId) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields we want follow its closing parenthesis.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return {};
    // Three placeholders, with index 0 unused, put the first field after the name at index 3.
    std::vector<std::string> fields { "", "", "" }; // 1 and 2 are the id and the name
    std::istringstream rest(text.substr(close + 2));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

double statNumber(const std::vector<std::string>& fields, std::size_t index)
{
    return index < fields.size() ? std::stod(fields[index]) : 0.0;
}

double cpuSeconds(int processId)
{
    const std::vector<std::string> fields = statFields(processId);
    // Both counts are in clock ticks: at 100 ticks a second, 150 + 50 gives 2.0 s.
    return (statNumber(fields, 14) + statNumber(fields, 15)) / double(sysconf(_SC_CLK_TCK));
}

std::uint32_t rootPixel(_XDisplay* display, int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFFu;
    // The mask keeps a real pixel from equalling the 0xFFFFFFFF failure value.
    const auto value = std::uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return value;
}

} // namespace ondessa::bench
