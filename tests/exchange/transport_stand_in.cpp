// Stands in for the external TRANSPORT program in the tests: writes its arguments, one a line, to
// "<deck>.args" and ends with the exit code that the deck's first line holds.
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 99;
  std::ofstream args(std::string(argv[1]) + ".args");
  for (int i = 1; i < argc; ++i) args << argv[i] << "\n";
  std::ifstream deck(argv[1]);
  int code = 0;
  deck >> code;
  return code;
}
