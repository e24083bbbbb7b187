#include "ProcessTable.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

std::map<int, ProcessInfo> readProcesses()
{
    std::map<int, ProcessInfo> all;
    const auto ticks = double(sysconf(_SC_CLK_TCK));
    auto* dir = opendir("/proc");
    if (dir == nullptr)
        return all;
    while (auto* entry = readdir(dir))
    {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto open = text.find('(');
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
        if (fields.size() < 13)
            continue;
        info.state = fields[0][0];
        info.parent = std::atoi(fields[1].c_str());
        info.cpuSeconds = (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / ticks;
        all[pid] = info;
    }
    closedir(dir);
    return all;
}

std::map<int, ProcessInfo> descendants()
{
    const auto all = readProcesses();
    std::set<int> family { int(getpid()) };
    std::map<int, ProcessInfo> found;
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

