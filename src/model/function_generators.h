// Function generators: laws of time, segment by segment, built by the preparation pass from the
// function-generator elements (type 39) into FGEN_TABLE, and their assignment to the bunchers and
// multipoles that name them. TFUN of the optics engine evaluates them.
#pragma once

#include <cstdint>

#include "common/one_based.h"
#include "model/function_generators_records.h"

namespace tarvo {

class Program;

// Law code and support time in seconds of function-generator element i; opens the generator, or
// gives it up when the time is in revolutions and the line does not bend.
void INTT(Program& p, FgenWork& work, int i, std::int32_t& law, double& time);
// Closes the open generator with a record up to 3.33e33 at the last support value.
void FGENZU(Program& p, FgenWork& work);
// The generator step of the preparation pass: rebuilds FGEN_TABLE from the type-39 elements;
// with `assign` also links the bunchers and multipoles that name a generator in their second text.
void define_function_generators(Program& p, bool assign);

}  // namespace tarvo
