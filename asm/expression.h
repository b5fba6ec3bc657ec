// Expressions of the assembler: 64-bit integer arithmetic over numbers,
// character constants ('c'), symbols and `$` (the address of the current
// statement), with C's binary operators and precedence
//   * / %   above   + -   above   << >>   above   &   above   ^   above   |
// and the unary operators - + ~ and
//   SEG x  = x >> 16      (the 64 KB segment of a 24-bit address)
//   SOF x  = x & 0FFFFh   (its offset in that segment)
//   PAG x  = x >> 14      (the 16 KB data page, for EXTP and the DPPs)
//   POF x  = x & 03FFFh   (its offset in that page)
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "lexer.h"

namespace agsi::assembler {

// An expression's value; `known` is false while it depends on a symbol
// that a later statement defines (the first pass), and `value` is then 0.
struct Value {
  std::int64_t value = 0;
  bool known = true;
};

struct SymbolValue {
  bool defined = false;  // false: `error` says why the name has no value
  Value value;
  std::string error;
};

struct ExpressionContext {
  std::int64_t currentAddress = 0;
  std::function<SymbolValue(std::string_view name)> lookup;
};

// Whether `name` is one of the unary operator words (SEG SOF PAG POF).
bool IsOperatorWord(std::string_view name);

// Reads one expression from tokens[pos...], leaving `pos` on the first token
// that does not belong to it. False with `error` set on a fault.
bool ParseExpression(std::span<const Token> tokens, std::size_t& pos, const ExpressionContext& context, Value& out,
                     std::string& error);

// A whole token list as one expression; anything left over is an error.
bool EvaluateAll(std::span<const Token> tokens, const ExpressionContext& context, Value& out, std::string& error);

}  // namespace agsi::assembler
