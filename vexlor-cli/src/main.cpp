/*
 * Passes argc and argv straight to vexlor::main and exits with its result.
 */
#include "vexlor/app.hpp"

int main(int argc, char** argv) { return vexlor::main(argc, argv); }
