#include "PanelProbe.h"
#include "QvrDevIo.h"

#ifdef QVR_PANELPROBE_TEST_VARIANT
#include "QvrDevIoFake.h"
#endif

#include <cstdio>

int main(int argc, char **argv)
{
#ifdef QVR_PANELPROBE_TEST_VARIANT
    // The test variant reaches devices only under the test root it is given.
    if (!QvrFakeDev::ConfigureFromEnvironment()) {
        std::fprintf(stderr, "QVR_TEST_ROOT is required\n");
        return 2;
    }
    const std::string root = QvrFakeDev::Root();
    PP_SetEnv(PanelEnv{QvrFakeDev::Table(), stdout, stderr, nullptr, root.c_str()});
    const int status = PanelProbe_Main(argc, argv);
    if (const char *dump = std::getenv("QVR_TEST_FB_DUMP"))
        QvrFakeDev::DumpPgm(dump);
    return status;
#else
    PP_SetEnv(PanelEnv{QvrDevIo_System(), stdout, stderr, nullptr, nullptr});
    return PanelProbe_Main(argc, argv);
#endif
}
