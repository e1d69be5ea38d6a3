#pragma once
// What the load benchmarks share: a run of this program in a fresh process, whose one line of
// "name key value key value ..." figures is read back, and the process's resident memory.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace BenchSupport {

// This program again with the arguments, in a fresh process; what it printed.
inline std::string RunFreshProcess(const char* self, const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv{const_cast<char*>(self)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(self, argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return text;
}

// The figures of a child's line, by key; empty when the line holds none.
inline std::map<std::string, double> ParseFigures(const std::string& line) {
    std::map<std::string, double> values;
    char key[64];
    double value;
    const char* p = std::strchr(line.c_str(), ' ');
    int used = 0;
    while (p && std::sscanf(p, " %63s %lf%n", key, &value, &used) == 2) {
        values[key] = value;
        p += used;
    }
    return values;
}

inline double ResidentMiB() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace BenchSupport
