/*
 * Hands the command line to pm::scriptMain and returns its exit status.
 */
#include "script_runner.h"

int main(int argc, char** argv) { return pm::scriptMain(argc, argv); }
