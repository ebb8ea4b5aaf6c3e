// The stand-in's parts add their own sources; this file keeps the library non-empty.
extern "C" const char* tezmonStandInName() { return "tezmon stand-in"; }
