// The device dispatcher VAZUVA and what it reaches: the walk of editions 1 and 3 with the
// per-element access MAG_WERT, the second edition's layer VAZUVA_QOX with its beam parameters and
// stripper macro, the fourth edition's layer VAZUVA_ZILT, the synchronised ramp reading, the punch
// records of INQU and the energy table.
#pragma once

#include <string_view>

#include "model/element_view.h"

namespace tarvo {

class Program;

// Device access for the elements max(first, 2) .. min(last, count) (table positions); vacc −1 the
// kept default. Action codes: −1 set the default virtual accelerator; 2, 4, 12 send (all, fit
// variables, selected); 3 read fit variables; 5 profiles; 7 actual values; 11 read selected; any
// other read. Returns the action code on success, 0 after a failed read (and for −1 and empty
// ranges), the layer's status in editions 2 and 4.
int VAZUVA(Program& p, int first, int last, int vacc, int selector, int action);

// The per-element access of editions 1 and 3 and its pass.
int MAG_WERT(Program& p, std::string_view nomenclature, int selector, int reserved, float* values, int& kind,
             bool write);
int MAG_WERT_INIT(Program& p, int vacc, bool write);
int MAG_WERT_END(Program& p);
// The standard edition's device entries: no device link, reads fail and writes are accepted.
bool UFREADR(std::string_view nomenclature, std::string_view property, int vacc, float* value, int count);
bool UFREADI(std::string_view nomenclature, std::string_view property, int vacc, int* value, int count);
bool UFREADP(std::string_view nomenclature, std::string_view property, int vacc, float* value, int count);
int UFWRITER(std::string_view nomenclature, std::string_view property, int vacc, const float* value, int count);

// Second edition.
int VAZUVA_QOX(Program& p, int first, int last, int vacc, int selector, int action);
void GET_DVM_PARAMS(Program& p);
void STRIPPER2MAK(Program& p, std::string_view label);
int READSYNC(Program& p, int& start, int& end, int event, int delay, int group);

// Fourth edition and its device hooks (status codes of the layer's table).
int VAZUVA_ZILT(Program& p, int first, int last, int vacc, int selector, int action);
int READMAGNET(ElementView& view);
int WRITEMAGNET(ElementView& view);
int READPOSITION(ElementView& view);

// INQU: the punch record of element i (2..count) or of the ring quantity `name` (i = 0).
void SEND_MAG(Program& p, int i, std::string_view name);

// Energy table.
int OPEN_VORANDA(Program& p);
void INIT_VORANDA(Program& p);
float VORANDA(Program& p, int i);
float VORANDA_FOK(Program& p, int i, int k);

}  // namespace tarvo
