/*
 * Reads each numeric entry of /proc into a map keyed by pid, holding the parent pid, state letter,
 * command name and user-plus-system CPU seconds parsed from that process's stat line. descendants
 * takes one such snapshot and sweeps it repeatedly, adding each process whose parent is already in
 * a family that starts as this process, until a sweep adds nothing. cpuOf sums the CPU seconds of
 * such a map, and ownCpuSeconds looks up this process alone. Every call rereads /proc, so two
 * calls can see different sets of processes.
 */
#include "ProcessTable.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

namespace
{
// Through stdio: a process that ends while it is read gives a short text,
// where a file stream would throw.
std::string statOf(int pid)
{
    std::string text;
    if (auto* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r"))
    {
        char chunk[512];
        std::size_t got = 0;
        // Reads until fread returns 0, at end of file or on error; a process that vanished yields
        // an empty or short text, which the checks below skip.
        while ((got = std::fread(chunk, 1, sizeof chunk, stat)) > 0)
            text.append(chunk, got);
        std::fclose(stat);
    }
    return text;
}
} // namespace

std::map<int, ProcessInfo> readProcesses()
{
    std::map<int, ProcessInfo> all;
    const auto ticks = double(sysconf(_SC_CLK_TCK));
    auto* dir = opendir("/proc");
    if (dir == nullptr)
        return all;
    while (auto* entry = readdir(dir))
    {
        // Names that are not numbers, such as "self", give 0 and are skipped.
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        const auto text = statOf(pid);
        const auto open = text.find('(');
        // The last ')' is used because the name may itself hold ')': for "12 (a) b) S 1 ..." the
        // name is "a) b".
        const auto close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        ProcessInfo info;
        info.name = text.substr(open + 1, close - open - 1);
        std::istringstream rest(text.substr(close + 2));
        std::string field;
        std::vector<std::string> fields;
        while (rest >> field)
            fields.push_back(field);
        // After the name, fields[0] is the state, [1] the parent pid, and [11] and [12] the user
        // and system times in clock ticks; fewer than 13 fields means a cut-short line.
        if (fields.size() < 13)
            continue;
        info.state = fields[0][0];
        info.parent = std::atoi(fields[1].c_str());
        // For example, 150 user ticks plus 50 system ticks at 100 ticks per second give 2.0
        // seconds.
        info.cpuSeconds = (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / ticks;
        all[pid] = info;
    }
    closedir(dir);
    return all;
}

std::map<int, ProcessInfo> descendants()
{
    const auto all = readProcesses();
    // This process seeds the family but is never put in found.
    std::set<int> family { int(getpid()) };
    std::map<int, ProcessInfo> found;
    // One sweep in pid order is not enough: a child whose pid is lower than its parent's is only
    // reached on a later sweep.
    for (bool grew = true; grew;)
    {
        grew = false;
        for (const auto& [pid, info] : all)
            if (family.count(info.parent) != 0 && family.insert(pid).second)
            {
                found[pid] = info;
                grew = true;
            }
    }
    return found;
}

double cpuOf(const std::map<int, ProcessInfo>& processes)
{
    double total = 0;
    for (const auto& entry : processes)
        total += entry.second.cpuSeconds;
    return total;
}

double ownCpuSeconds()
{
    const auto all = readProcesses();
    const auto found = all.find(int(getpid()));
    return found == all.end() ? 0.0 : found->second.cpuSeconds;
}

