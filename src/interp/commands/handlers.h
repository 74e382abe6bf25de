// The command handlers that the dispatch table reaches, grouped by theme in this folder; each is
// named after its keyword ("#PRO" and "#END" as PRO and END) and returns the dispatcher's next state.
#pragma once

namespace tarvo {

class Program;

namespace commands {

// element_parameters.cpp
int KELE(Program& p);

// logging_switches.cpp
int PROT(Program& p);
int TEXT(Program& p);
int ZEIT(Program& p);
int MODE(Program& p);
int PLAK(Program& p);

// stored_procedures.cpp
int PRO(Program& p);   // "#PRO"
int END(Program& p);   // "#END"
int LISP(Program& p);
int SAVP(Program& p);
int LESP(Program& p);
int KPRO(Program& p);
int CONT(Program& p);

// symbols.cpp
int DEFINE(Program& p);
int ASYM(Program& p);
int DSYM(Program& p);

// language_and_exit.cpp
int LANG(Program& p);
int EXIT(Program& p);
int STOP(Program& p);
int UNASSIGNED(Program& p);  // the numbers 165..179

}  // namespace commands
}  // namespace tarvo
