// Dense matrix operations shared by the whole optics side: products, copies, identity, transpose
// on 6x6 storage (using the leading block of the stated size), and the in-place inversion DMINV
// with its determinant. The operations keep nothing between calls.
#pragma once

#include <array>
#include <span>

#include "optics/transfer_matrices.h"

namespace tarvo {

// C := A·B by GMULT with `size`; the second and third sizes are accepted and not used.
// C must be distinct from A and B.
void MATMAL(Matrix6& C, const Matrix6& A, const Matrix6& B, int size, int size2, int size3);
// n = 4: the leading 4x4 product, rows and columns 5 and 6 of C untouched; any other n: 6x6.
void GMULT(Matrix6& C, const Matrix6& A, const Matrix6& B, int n);
// C(i, j) := Σ_k A(i, k)·B(k, j), k = 1..inner, for i = 1..rows, j = 1..cols.
void MATMALU(Matrix6& C, const Matrix6& A, const Matrix6& B, int rows, int inner, int cols);
// C(i, j) := Σ_k A(i, k)·B(j, k): the product with the transposed second factor.
void MATMALT(Matrix6& C, const Matrix6& A, const Matrix6& B, int rows, int inner, int cols);
// B(i, j) := A(i, j) for i = 1..n, j = 1..m.
void MATEQU(Matrix6& B, const Matrix6& A, int n, int m);
// The leading n x n block := identity; the rest untouched.
void MATIDN(Matrix6& A, int n);
// B(i, j) := A(j, i) for i = 1..n, j = 1..m. B must be distinct from A.
void MATTRN(Matrix6& B, const Matrix6& A, int n, int m);
// Gauss-Jordan inversion in place of the packed n x n matrix A (leading dimension n) with complete
// pivoting; D := determinant, 0 when a pivot is exactly zero (A is then left partly reduced).
// L and M receive the pivot rows and columns (at least n entries each).
void DMINV(std::span<double> A, int n, double& D, std::span<int> L, std::span<int> M);
// The leading n x n block of A inverted in place through DMINV; returns the determinant. A
// singular block (determinant 0) is left unchanged.
double invert_block(Matrix6& A, int n);

// What the products below may leave out of a slice matrix R: nothing (Dense), or the terms of
// the entries that are zero when the planes stay apart (x, x' with dp/p and l; y, y' alone), and
// with finite entries also the terms of a decoupled M. Computed once per slice by slice_shape.
enum class SliceShape { Dense, PlanesApart, PlanesApartFinite };
SliceShape slice_shape(const Matrix6& R, int n);

// M := R·M over the leading n x n block (n = 4, else 6), formed column by column in place;
// each entry is the sum over k in increasing order, as MATMAL forms it.
void multiply_left(Matrix6& M, const Matrix6& R, int n);
// S := R·S·Rᵀ over the leading n x n block for a symmetric S (a beam matrix): the result is
// formed once per pair (i, j) and is exactly symmetric.
void transform_symmetric(Matrix6& S, const Matrix6& R, int n);
// The same with the shape of R known: both give the dense sums to the last bit (finite entries).
void multiply_left(Matrix6& M, const Matrix6& R, int n, SliceShape shape);
void transform_symmetric(Matrix6& S, const Matrix6& R, int n, SliceShape shape);
// The same in six dimensions for a slice of shape PlanesApartFinite whose entries slice_shape
// left in `apart`.
SliceShape slice_shape(const Matrix6& R, int n, ApartSlice& apart);
// The shape of a six-dimensional R known to be zero outside the entries of planes kept apart:
// PlanesApartFinite, with the entries in `apart`, or PlanesApart.
SliceShape apart_shape(const Matrix6& R, ApartSlice& apart);
void multiply_left(Matrix6& M, const Matrix6& R, const ApartSlice& apart);
void transform_symmetric(Matrix6& S, const Matrix6& R, const ApartSlice& apart);
bool transport_ray(std::array<double, 6>& x, const ApartSlice& apart);
// x := R·x over n entries, each summed over k in increasing order from +0 with the terms of R's
// zeros left out, for a slice of shape PlanesApartFinite and a finite x; returns false, leaving x
// alone, otherwise.
bool transport_ray(std::array<double, 6>& x, const Matrix6& R, int n, SliceShape shape);

}  // namespace tarvo
