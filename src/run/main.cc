/*
 * Hands the command line to runTask and does nothing else.
 */
#include "run/startup.h"

int main(int argc, char** argv) { runTask(argc, argv); }
