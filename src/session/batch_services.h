// Hands the exchange dispatcher what the batch library builds: the earlier build's HTML page of the
// exchange file.
#pragma once

namespace tarvo {

class Program;

void install_batch_services(Program& p);

}  // namespace tarvo
