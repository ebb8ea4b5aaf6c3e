#include "EvDump.h"
#include "QvrDevIo.h"

int main(int argc, char **argv)
{
    return EvDump_Run(argc, argv, QvrDevIo_System(), stdout, stderr);
}
