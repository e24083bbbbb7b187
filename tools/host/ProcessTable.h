// The processes below this one as /proc shows them: how the benches and the
// editor tests see the helper and the web engine's processes.
#pragma once

#include <map>
#include <string>

struct ProcessInfo
{
    int parent = 0;
    char state = '?';
    std::string name;
    double cpuSeconds = 0;
};

std::map<int, ProcessInfo> readProcesses();

// Every process below this one, however deep.
std::map<int, ProcessInfo> descendants();

double cpuOf(const std::map<int, ProcessInfo>& processes);

double ownCpuSeconds();
