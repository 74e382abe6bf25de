// PUNGEN_WO: fills the start cloud with particles laid out in phase space around the start ray and
// shaped by the start beam. The ring issue builds it; until then it reports plainly that it is not
// available and generates nothing.
#pragma once

namespace tarvo {

class Program;

// seed: random start (negative: the program's seed, 0: run on); count: particles; planes: the
// phase planes (0 re-stamps the present cloud); dist: distribution kind and variant; param: the
// kind's value.
void PUNGEN_WO(Program& p, int seed, int count, int planes, int dist, double param);

}  // namespace tarvo
