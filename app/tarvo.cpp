// The later build of Tarvo.
#include "launcher.h"

int main(int argc, char** argv) { return tarvo::launch(argc, argv, tarvo::BuildVariant::Later); }
