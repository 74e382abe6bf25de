// Stand-ins for the library-file routines until the library issue builds them: each reports
// plainly that it is not available and returns a failure status.
#include "store/library_file.h"

#include "interp/small_utilities.h"

namespace tarvo {

void RAMDAT_GET(Program& p, int /*set*/, std::span<unsigned char> /*buffer*/, int& length, int& status) {
  report_not_available(p, "RAMDAT_GET");
  length = 0;
  status = 1;
}

void RAMDAT_PUT(Program& p, int /*set*/, std::span<const unsigned char> /*buffer*/, int /*length*/, int& status) {
  report_not_available(p, "RAMDAT_PUT");
  status = 1;
}

void RAMDAT(Program& p, int /*slot*/, int /*mode*/, int& state) {
  report_not_available(p, "RAMDAT");
  state = -1;
}

void RAMDAT_CLOSE(Program& p, int& used, int& capacity) {
  report_not_available(p, "RAMDAT");
  used = -1;
  capacity = 400;
}

void RAMCOM(Program& p, int /*mode*/, int& result) {
  report_not_available(p, "RAMCOM");
  result = 1;
}

void ORKUSINIT(Program& p, int /*n*/) { report_not_available(p, "ORKUSINIT"); }

void KARIN(Program& p, std::string_view /*key*/, int /*number*/, FixedText<52>& /*title*/,
           std::span<double> /*values*/, std::span<std::int32_t> /*blocks*/, int& nvalues, int& nblocks,
           int& status) {
  report_not_available(p, "KARIN");
  nvalues = 0;
  nblocks = 0;
  status = -1;
}

int GETELE(Program& p, std::string_view /*name*/, int /*n*/, FixedText<16>& /*label*/,
           std::span<double, 7> /*values*/) {
  report_not_available(p, "GETELE");
  return 1;
}

}  // namespace tarvo
