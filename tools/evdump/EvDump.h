#pragma once
// evdump: waits on an input device for the first event with the value 1, prints
// it and exits with its code, so that a script learns which key was pressed.
#include <cstdio>

struct QvrDevIo;

// Returns the exit status: the printed event's code (low eight bits), or 1 after an error.
int EvDump_Run(int argc, char **argv, const QvrDevIo *io, FILE *out, FILE *err);
