// dosanova: the program.
#include "shell/shell.h"

int main(int argc, char** argv) { return dnv::dosanova_main(argc, argv); }
