#pragma once
// Runs a tool's entry in-process with its output streams captured.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct ToolRun {
    int status = 0;
    std::string out;
    std::string err;
};

// arguments exclude the program name, which is added as argv[0].
using ToolEntry = std::function<int(int argc, char **argv, FILE *out, FILE *err)>;
ToolRun runTool(const std::string &program, std::vector<std::string> arguments, const ToolEntry &entry);
