// A benchmark of the windows measures each figure in a fresh process: it
// runs itself again with other arguments and reads what the child prints.
#ifndef QUILLIN_CHILDRUN_H
#define QUILLIN_CHILDRUN_H

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Runs this program again with `args` (args[0] is the name it runs under)
// and gives what it printed; false when it could not be run or did not
// exit with 0.
inline bool RunSelf(const std::vector<std::string>& args, std::string& printed)
{
    int out[2];
    if (::pipe(out) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    printed.clear();
    char buffer[256];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        printed.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The sizes given on the command line (each a whole number from 1 to
// `most`), or `defaults` when none is given, in rising order. False, after
// printing `usage`, when one is not such a number.
inline bool SizesFromArguments(int argc, char** argv, int most, std::vector<int> defaults, const char* usage,
                               std::vector<int>& sizes)
{
    sizes.clear();
    for (int i = 1; i < argc; ++i) {
        const int n = std::atoi(argv[i]);
        if (n <= 0 || n > most) {
            std::fprintf(stderr, "%s\n", usage);
            return false;
        }
        sizes.push_back(n);
    }
    if (sizes.empty())
        sizes = std::move(defaults);
    std::sort(sizes.begin(), sizes.end());
    return true;
}

#endif
