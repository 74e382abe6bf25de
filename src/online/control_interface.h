// The control-system interface library as the program calls it: every operation with its
// arguments by reference (32-bit integers, doubles, and device parameter names as 255-byte buffers
// filled with blanks, without a length and without a terminating zero). The library is loaded at
// run time by path (online/library_binding.h); the device simulator of the project implements
// exactly these operations. Ramp texts are 14-byte blank-filled buffers.
#pragma once

#include <cstdint>

extern "C" {

inline constexpr int CONTROL_NAME_LENGTH = 255;
inline constexpr int CONTROL_RAMP_TEXT_LENGTH = 14;

using ControlInt = std::int32_t;

// Instance handling.
void GetInterfaceInstance(ControlInt* instance, ControlInt* status);
void FreeInterfaceInstance(ControlInt* instance, ControlInt* status);

// Single values: the actual value, the set value, the last set value stored for a virtual
// accelerator (a, b: the accelerator and an option), and its variant with the name length.
void GetFloatValue(ControlInt* instance, const char* name, double* value, ControlInt* option, ControlInt* status);
void GetFloatValueSD(ControlInt* instance, const char* name, double* value, ControlInt* option, ControlInt* status);
void GetLastFloatValueSD(ControlInt* instance, const char* name, double* value, ControlInt* a, ControlInt* b,
                         ControlInt* status);
void GetLastFloatValueSD_ZAP(ControlInt* instance, const char* name, double* value, ControlInt* a, ControlInt* b,
                             ControlInt* status, ControlInt length);
// The stored set value of a machine setting: accelerator, option and the four setting indices.
void GetLastFloatValueSD_MEFI(ControlInt* instance, const char* name, double* value, ControlInt* a1, ControlInt* a2,
                              ControlInt* a3, ControlInt* a4, ControlInt* a5, ControlInt* a6, ControlInt* status);
void GetLastFloatValueSD_ZAP_MEFI(ControlInt* instance, const char* name, double* value, ControlInt* a1,
                                  ControlInt* a2, ControlInt* a3, ControlInt* a4, ControlInt* a5, ControlInt* a6,
                                  ControlInt* status);
void SetFloatValue(ControlInt* instance, const char* name, double* value, ControlInt* option, ControlInt* status);
// The limits within which a set of the parameter is accepted.
void GetFloatLimits(ControlInt* instance, const char* name, double* minimum, double* maximum, ControlInt* status);

// Ramp data, machine-setting selection and commit.
void StartRampDataGeneration(ControlInt* instance, ControlInt* vacc, ControlInt* e, ControlInt* f, ControlInt* i,
                             ControlInt* ramp_id, ControlInt* status);
void GetRampDataValue(ControlInt* instance, ControlInt* ramp_id, ControlInt* event, ControlInt* delay,
                      const char* ramp_type, const char* device, double* value, ControlInt* status);
void GetMEFIValue(ControlInt* instance, double* energy, double* focus, double* intensity, double* gantry,
                  ControlInt* e, ControlInt* f, ControlInt* i, ControlInt* fourth, ControlInt* status);
void GetMEFIValue_ZAP(ControlInt* instance, double* energy, double* focus, double* intensity, double* gantry,
                      ControlInt* status);
void SelectVAcc(ControlInt* instance, ControlInt* vacc, ControlInt* status);
void SelectMEFI(ControlInt* instance, ControlInt* vacc, ControlInt* e, ControlInt* f, ControlInt* i,
                ControlInt* fourth, ControlInt* status, double* energy, double* focus, double* intensity,
                double* gantry);
void SelectMEFI_ZAP(ControlInt* instance, ControlInt* vacc, ControlInt* e, ControlInt* f, ControlInt* i,
                    ControlInt* fourth, ControlInt* status, double* energy, double* focus, double* intensity,
                    double* gantry);
void GetSelectedVAcc(ControlInt* instance, ControlInt* vacc, ControlInt* status);
void ExecuteChanges(ControlInt* instance, ControlInt* option, ControlInt* status);
void SetIPC_DVM_ID(ControlInt* instance, ControlInt* pc, ControlInt* dvm, ControlInt* status);

}  // extern "C"

namespace tarvo::control {

// The operations' types, for resolving them by name.
using GetInterfaceInstanceFn = decltype(&GetInterfaceInstance);
using FreeInterfaceInstanceFn = decltype(&FreeInterfaceInstance);
using GetFloatValueFn = decltype(&GetFloatValue);
using GetFloatValueSDFn = decltype(&GetFloatValueSD);
using GetLastFloatValueSDFn = decltype(&GetLastFloatValueSD);
using GetLastFloatValueSD_ZAPFn = decltype(&GetLastFloatValueSD_ZAP);
using GetLastFloatValueSD_MEFIFn = decltype(&GetLastFloatValueSD_MEFI);
using SetFloatValueFn = decltype(&SetFloatValue);
using GetFloatLimitsFn = decltype(&GetFloatLimits);
using StartRampDataGenerationFn = decltype(&StartRampDataGeneration);
using GetRampDataValueFn = decltype(&GetRampDataValue);
using GetMEFIValueFn = decltype(&GetMEFIValue);
using GetMEFIValue_ZAPFn = decltype(&GetMEFIValue_ZAP);
using SelectVAccFn = decltype(&SelectVAcc);
using SelectMEFIFn = decltype(&SelectMEFI);
using GetSelectedVAccFn = decltype(&GetSelectedVAcc);
using ExecuteChangesFn = decltype(&ExecuteChanges);
using SetIPC_DVM_IDFn = decltype(&SetIPC_DVM_ID);

}  // namespace tarvo::control
