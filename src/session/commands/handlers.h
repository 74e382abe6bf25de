// The command handlers that the dispatch table reaches, grouped by theme in this folder; each is
// named after its keyword ("#PRO" and "#END" as PRO and END) and returns the dispatcher's next state.
#pragma once

#include "interp/symbols.h"
#include "ring/beam_store.h"
#include "model/floor_plan.h"
#include "session/procedure_store.h"
#include "store/job_results.h"
#include "store/matrix_stores.h"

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

// exchange.cpp
int EXPORT(Program& p);
int IMPORT(Program& p);
// The test command: the numbered test tools (batch/test_tools.h).
int TEST_TOOLS(Program& p);  // the command TEST (named apart from the test framework's macro)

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
// MENUE: runs a macro-menu entry by title and entry text or by numbers.
int MENUE(Program& p);
// +CURSOR: repeats a graphics click recorded as a "+cursor" line.
int PLUS_CURSOR(Program& p);

// beam_definition.cpp
int KELL(Program& p);
int KTEI(Program& p);
int KRAU(Program& p);
int KRND(Program& p);
int KEMI(Program& p);
int BLOW(Program& p);
int TSTD(Program& p);
int SAVS(Program& p);
int LESS(Program& p);
int KART(Program& p);
int KBET(Program& p);
int PREL(Program& p);
int PNUL(Program& p);
int SOLB(Program& p);
int ZRUK(Program& p);
int AUFL(Program& p);

// calculation_mode.cpp
int ELLI(Program& p);
int EINZ(Program& p);
int DIM4(Program& p);
int DIM6(Program& p);
int PUMA(Program& p);

// result_listings.cpp
int AUSG(Program& p);
int AENV(Program& p);
int AELL(Program& p);
int MATR(Program& p);
int MATF(Program& p);
int SOLI(Program& p);

// element_editing.cpp
int COPY(Program& p);
int MOVE(Program& p);
int OVER(Program& p);
int DELE(Program& p);
int TAUS(Program& p);
int ZYKL(Program& p);
int TEIL(Program& p);
int GANZ(Program& p);
int KILL(Program& p);
int INPU(Program& p);
int LINK(Program& p);

// element_switching.cpp
int LAZY(Program& p);
int BUSY(Program& p);
int KORE(Program& p);
int IELE(Program& p);
int MORD(Program& p);
// Normal period and compressed forms of the line (compression.cpp).
int NPER(Program& p);
int KOMP(Program& p);
int EXPA(Program& p);
int DRAHT(Program& p);
int MKOMP(Program& p);
int UNSV(Program& p);
int QURF(Program& p);
int LOCUS(Program& p);
int POSI(Program& p);
int LABEL(Program& p);
// XLABEL: shows or sets the extended labels of an element; a number as third argument copies a label.
int XLABEL(Program& p);

// fit.cpp
int KSOL(Program& p);
int ISOL(Program& p);
int FDWN(Program& p);
int RECH(Program& p);
int ITER(Program& p);
int GROB(Program& p);
int FEIN(Program& p);
int RSET(Program& p);
int AVAR(Program& p);
int FIT1(Program& p);
int FIT2(Program& p);
int FSTD(Program& p);
int VSTD(Program& p);
int IVAR(Program& p);
int FAKZ(Program& p);
int QFIT(Program& p);

// files.cpp
int OPEN(Program& p);
int CLOSE(Program& p);

// language_and_exit.cpp
int LANG(Program& p);
int EXIT(Program& p);
int STOP(Program& p);
int UNASSIGNED(Program& p);  // the numbers 165..179

// device_access.cpp
int INQU(Program& p);
int XEIN(Program& p);
int XAUS(Program& p);

// time_functions.cpp
int TSTART(Program& p);
int NSTART(Program& p);
int TFMODE(Program& p);
// ring_optics.cpp
int TUNE(Program& p);
int SYNC(Program& p);
int QDIA(Program& p);
int RKOF(Program& p);
int KZUF(Program& p);
int WOLKE(Program& p);
int BIN(Program& p);
int AFIX(Program& p);
int FIXI(Program& p);
// State 302: a click (or key) for the fixed-point analysis under way.
int FIXI_CLICK(Program& p);

// pictures.cpp
int HCOP(Program& p);

// diagnostics.cpp
int SPOS(Program& p);
int KPOS(Program& p);
int DEFBUMP(Program& p);
int BUMP(Program& p);
int MISAL(Program& p);
int PAKZ(Program& p);
int KAKZ(Program& p);
int ALIGN(Program& p);

// reports.cpp
int SAVOPT(Program& p);
int REFP(Program& p);
int REPORT(Program& p);
int UTIL(Program& p);
// Hands the export dispatcher the writers of this subsystem: the magnet table, the IGES export and
// its reference-point list.
void install_report_writers(Program& p);

// expert_console.cpp
int QOXEXP(Program& p);
// Gives the online operator tools the session's nested command run.
void install_operator_tools(Program& p);

// beam_line_plots.cpp
int PENV(Program& p);
int PAGE(Program& p);
int DELP(Program& p);
int LOES(Program& p);
int AXEN(Program& p);
int PSUR(Program& p);
int LABMOD(Program& p);
int POVRAY(Program& p);
int QPGRAD(Program& p);

// phase_space.cpp
int PELL(Program& p);
int PMOD(Program& p);
int CBIN(Program& p);
// interactive_pictures.cpp: the resonance chart, the bunch, the animated run, the envelope window.
int RESOK(Program& p);
int BUNCH(Program& p);
int PLAYER(Program& p);
int PLAYER_CLICK(Program& p);  // state 303: the next click of the animated run
int CURS(Program& p);
int AUTOFIT(Program& p);
int REVERT(Program& p);

}  // namespace commands
}  // namespace tarvo
