// install_batch_services: the acceptance polygons and the orbit error budget of the batch run's
// ring evaluation stay empty until the diagnostics build them; the evaluation then reports them.
#include "session/batch_services.h"

#include "batch/exchange_html.h"
#include "program/program.h"

namespace tarvo {

void install_batch_services(Program& p) {
  p.EXPORT_STATE.writers.EXPORTHTML = [](Program& q, int unit) { EXPORTHTML(q, unit); };
}

}  // namespace tarvo
