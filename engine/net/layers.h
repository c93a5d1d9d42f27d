// The dense layers after the first, on 8-bit activations and weights: one
// version for processors with AVX2, picked once at start-up, and plain
// loops for the rest (the Windows build's fallback included). Both give
// the same integers: the sums are exact, only their order differs.
#pragma once

#include <cstdint>

// in[i] = clamp(acc[i], 0, top) for count values, count a multiple of 32;
// top is at most 127.
void netclip(const int16_t* acc, int count, int top, uint8_t* in);

// in[i] = clamp(acc[i], 0, top)^2 / 128, rounded down, for count values, a
// multiple of 32; top is at most 127, so the result is at most top too.
void netsquare(const int16_t* acc, int count, int top, uint8_t* in);

// out[j] = clamp((b[j] + sum over i of w[j][i] * in[i]) >> shift, 0, top)
// for j below outputs, w row-major with inputs columns; inputs a multiple
// of 32, outputs of 4. The shift floors, as an arithmetic shift does.
// Every in[i] is at most 127.
void netdense(const int8_t* w, const int32_t* b, const uint8_t* in, int inputs, int outputs, int shift, int top,
              uint8_t* out);

// b + sum over i of w[i] * in[i], for the output.
int32_t netdot(const int8_t* w, int32_t b, const uint8_t* in, int count);

// The vectorised versions that serve this processor: 0 none, 1 AVX2, 2
// AVX2 with the dense layer's products summed by AVX-VNNI.
int netvectorised();

// netdense through the versions up to level (as netvectorised counts them)
// that this processor has: the tests compare each with the plain loops.
void netdenseupto(int level, const int8_t* w, const int32_t* b, const uint8_t* in, int inputs, int outputs, int shift,
                  int top, uint8_t* out);

// The plain versions, for the tests that compare both.
void netclipplain(const int16_t* acc, int count, int top, uint8_t* in);
void netsquareplain(const int16_t* acc, int count, int top, uint8_t* in);
void netdenseplain(const int8_t* w, const int32_t* b, const uint8_t* in, int inputs, int outputs, int shift, int top,
                   uint8_t* out);
