// install_batch_services: the acceptance polygons and the orbit error budget of the batch run's
// ring evaluation, and the earlier build's HTML page of the exchange file.
#include "session/batch_services.h"

#include "batch/exchange_html.h"
#include "diagnostics/acceptance.h"
#include "diagnostics/error_budget.h"
#include "program/program.h"

namespace tarvo {

void install_batch_services(Program& p) {
  p.EXPORT_STATE.writers.EXPORTHTML = [](Program& q, int unit) { EXPORTHTML(q, unit); };
  p.BATCH_STATE.services.acceptance = [](Program& q, int& status) { AUGIAS(q, status); };
  p.BATCH_STATE.services.error_budget = [](Program& q, double dBBh, double dx, double dBBv, double dy, double Qh,
                                           double Qv, std::array<double, 12>& result) {
    JUFEL(q, dBBh, dx, dBBv, dy, Qh, Qv, result);
  };
}

}  // namespace tarvo
