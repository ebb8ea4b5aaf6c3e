#include "DevMemTool.h"

int main(int argc, char **argv)
{
    return DevMem_Run(argc, argv, DevMem_SystemEnv());
}
