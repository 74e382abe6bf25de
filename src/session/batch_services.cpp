// install_batch_services: the earlier build's HTML page of the exchange file.
#include "session/batch_services.h"

#include "batch/exchange_html.h"
#include "program/program.h"

namespace tarvo {

void install_batch_services(Program& p) {
  p.EXPORT_STATE.writers.EXPORTHTML = [](Program& q, int unit) { EXPORTHTML(q, unit); };
}

}  // namespace tarvo
