#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <string>
#include <vector>

extern char** environ;

// A child started with posix_spawn: the host is multi-threaded, so it is never
// forked without exec, and no shell is involved. The child starts with default
// signal handling, an empty signal mask and none of the host's descriptors
// beyond those placed here.
class SpawnSetup
{
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);

        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);

        sigset_t all;
        sigfillset(&all);
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        posix_spawnattr_setsigdefault(&attributes, &all);
    }

    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }

    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    void stdinFromNull() { posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0); }
    void placeDescriptor(int fd, int at) { posix_spawn_file_actions_adddup2(&actions, fd, at); }
    void closeFrom(int fd) { posix_spawn_file_actions_addclosefrom_np(&actions, fd); }
    void startNewSession() { extraFlags |= POSIX_SPAWN_SETSID; }

    // The program is looked up on PATH when its name has no slash; each
    // argument reaches it as one argv element. Returns -1 when it failed.
    pid_t spawn(const std::string& program, std::vector<std::string> arguments)
    {
        posix_spawnattr_setflags(&attributes,
                                 static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | extraFlags));

        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        pid_t pid = -1;
        const bool searchPath = program.find('/') == std::string::npos;
        const auto result = searchPath
                                ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                                : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
        return result == 0 ? pid : -1;
    }

private:
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    int extraFlags = 0;
};
