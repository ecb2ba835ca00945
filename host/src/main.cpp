#include "lib/startup.h"

int main(int argc, char** argv) { return quenvar::run(argc, argv); }
