// The envelope plot's run kept for the next plot: after a change in the line (the envelope
// window's strength step or fit) the plot draws the points before the first changed element from
// the last run and lets the engine go on from its state there, instead of running the whole line.
// The state is taken over only when a run from the start reproduces the first kept state to the
// byte and the line's elements before the kept state are those of the last run.
#pragma once

namespace tarvo {

class Program;

// Where the plot goes on: `portion` portions of the last run are drawn as they were, then the
// engine goes on in the next; −1 when the plot runs the whole line. `engine_called`: the first
// portion's engine call has been made already (the check ran the line to its end).
struct EnvelopeResumePoint {
  int portion = -1;
  bool engine_called = false;
};

// At the start of the plot's run (one pass, engine not started yet): finds the kept state to go on
// from and checks it; otherwise prepares the keeping of the whole run.
EnvelopeResumePoint envelope_resume_begin(Program& p);
// Puts portion k of the last run into RESULT_BUFFER as the engine had left it.
void envelope_resume_load_portion(Program& p, int k);
// Puts the kept state back: the next MATRIX goes on from there.
void envelope_resume_continue(Program& p);
// After the engine filled a portion: keeps it.
void envelope_resume_portion_done(Program& p);
// At the end of the run: the record holds when the run went to its end.
void envelope_resume_end(Program& p, bool completed);

}  // namespace tarvo
