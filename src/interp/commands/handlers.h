// The command handlers that the dispatch table reaches, grouped by theme in this folder; each is
// named after its keyword ("#PRO" and "#END" as PRO and END) and returns the dispatcher's next state.
#pragma once

namespace tarvo {

class Program;

namespace commands {

// element_parameters.cpp
int KELE(Program& p);

// listings.cpp
int AELE(Program& p);
int ASOL(Program& p);
int AKOP(Program& p);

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

// library.cpp
int SAVE(Program& p);
int SKIP(Program& p);
int NJOB(Program& p);
int SCRA(Program& p);
int DIR(Program& p);
int RIVAD(Program& p);
int LESM(Program& p);
int SAVM(Program& p);
int PUTM(Program& p);
int PUTS(Program& p);
int PUTA(Program& p);
int GETM(Program& p);
int GETS(Program& p);
int GETA(Program& p);
int FINI(Program& p);
int TRA(Program& p);  // "/TRA"
int ATYP(Program& p);
int BTYP(Program& p);
int MAKRO(Program& p);

// language_and_exit.cpp
int LANG(Program& p);
int EXIT(Program& p);
int STOP(Program& p);
int UNASSIGNED(Program& p);  // the numbers 165..179

}  // namespace commands
}  // namespace tarvo
