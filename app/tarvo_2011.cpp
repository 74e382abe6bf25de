// The earlier build of Tarvo: the same program with the earlier variants of a few routines.
#include "launcher.h"

int main(int argc, char** argv) { return tarvo::launch(argc, argv, tarvo::BuildVariant::Earlier); }
