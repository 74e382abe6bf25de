// Hands the batch run and the exchange dispatcher what subsystems 17 and 18 build: the earlier
// build's HTML page of the exchange file, and the routines the ring evaluation of the batch run
// calls once they exist.
#pragma once

namespace tarvo {

class Program;

void install_batch_services(Program& p);

}  // namespace tarvo
