#pragma once
// System V shared memory segments as the kernel lists them, to show a process left none behind.

#include <sys/types.h>

#include <fstream>
#include <sstream>
#include <string>

namespace ondessa::e2e {

// Segments still present that `process` created.
inline int sharedSegmentsCreatedBy(pid_t process)
{
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line); // the heading: key shmid perms size cpid lpid ...
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long key = 0, id = 0, size = 0;
        int permissions = 0;
        pid_t creator = 0;
        if (fields >> key >> id >> permissions >> size >> creator && creator == process)
            ++count;
    }
    return count;
}

} // namespace ondessa::e2e
