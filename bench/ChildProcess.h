#pragma once
// Runs one benchmark case in a child process of its own, so that the peak
// memory the kernel reports for the child (ru_maxrss) belongs to that case
// alone and a case that runs out of memory cannot take the driver down.

#include <functional>
#include <string>
#include <vector>

namespace tolmara::bench {

struct ChildResult {
    bool ok = false;
    std::string error;           // why the child failed
    std::vector<double> numbers; // what the child's work returned
    double peakMiB = 0;          // ru_maxrss of the child
};

// Forks; the child runs work() and sends its numbers back through a pipe.
ChildResult RunInChild(const std::function<std::vector<double>()>& work);

} // namespace tolmara::bench
