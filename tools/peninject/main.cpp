#include "PenInject.h"

int main(int argc, char **argv)
{
    return PenInject_Run(argc, argv, PenInject_SystemEnv());
}
