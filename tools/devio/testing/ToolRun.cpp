#include "ToolRun.h"

#include <cstdlib>

ToolRun runTool(const std::string &program, std::vector<std::string> arguments, const ToolEntry &entry)
{
    arguments.insert(arguments.begin(), program);
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    char *outText = nullptr;
    size_t outSize = 0;
    char *errText = nullptr;
    size_t errSize = 0;
    FILE *out = open_memstream(&outText, &outSize);
    FILE *err = open_memstream(&errText, &errSize);
    ToolRun run;
    run.status = entry(int(argv.size()) - 1, argv.data(), out, err);
    std::fclose(out);
    std::fclose(err);
    run.out.assign(outText, outSize);
    run.err.assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    return run;
}
