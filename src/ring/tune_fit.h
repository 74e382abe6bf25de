// The tune fit TUNE (two quadrupole families to requested tunes: an estimate of its own, then the
// least-squares fit on the traces of the one-turn matrix with a closed orbit before each pass),
// QMAT (the response of a quadrupole's kl to the tunes) and QSCAN (a scan lowering all gradients).
#pragma once

namespace tarvo {

class Program;

// qh, qv: requested tunes (0 keeps the remembered one); qh > 0 also forms the two families.
// status: 10·cycles on success, 1 when the fit table does not hold exactly two variables, 2 on
// failure, or the fit's status when the tunes still came within 0.1. Returns the number of
// variables the fit table held.
int TUNE(Program& p, double qh, double qv, int& status);
// kl = −(length in m × normalised gradient) of `element` at the tunes (qh, qv) and its derivatives by
// Qh and Qv, with the fit variables as they are. Returns the worst TUNE status modulo 10 of the
// three fits: 0 all reached, QMAT_NO_VARIABLES without the two quadrupole families as fit variables,
// 2 a fit missed its tunes.
inline constexpr int QMAT_NO_VARIABLES = 1;
int QMAT(Program& p, double qh, double qv, int element, double& kl, double& dkl_dqh, double& dkl_dqv);
// steps + 1 (at most 164) records of 10 values in RESULT_BUFFER from slot 1. status := 1.
void QSCAN(Program& p, int steps, int& status);

}  // namespace tarvo
