#include "expression.h"

namespace agsi::assembler {
namespace {

// Operations wrap as unsigned 64-bit arithmetic does, so that no input can
// reach signed overflow.
std::int64_t Wrap(std::uint64_t v) { return static_cast<std::int64_t>(v); }
std::uint64_t U(std::int64_t v) { return static_cast<std::uint64_t>(v); }

class Parser {
 public:
  Parser(std::span<const Token> tokens, std::size_t& pos, const ExpressionContext& context, std::string& error)
      : tokens_(tokens), pos_(pos), context_(context), error_(error) {}

  bool Parse(Value& out) { return Binary(0, out); }

 private:
  // Binary operators by level, lowest first.
  static int LevelOf(const Token& token) {
    if (token.kind != TokenKind::kPunct) return -1;
    const std::string_view p = token.spelling;
    if (p == "|") return 0;
    if (p == "^") return 1;
    if (p == "&") return 2;
    if (p == "<<" || p == ">>") return 3;
    if (p == "+" || p == "-") return 4;
    if (p == "*" || p == "/" || p == "%") return 5;
    return -1;
  }
  static constexpr int kTopLevel = 5;

  const Token* Peek() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }

  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  bool Binary(int level, Value& out) {
    if (level > kTopLevel) return Unary(out);
    if (!Binary(level + 1, out)) return false;
    while (const Token* op = Peek()) {
      if (LevelOf(*op) != level) break;
      ++pos_;
      Value right;
      if (!Binary(level + 1, right)) return false;
      if (!Apply(op->spelling, out, right)) return false;
    }
    return true;
  }

  bool Apply(std::string_view op, Value& left, const Value& right) {
    const bool known = left.known && right.known;
    const std::int64_t a = left.value;
    const std::int64_t b = right.value;
    std::int64_t r = 0;
    if (op == "+") {
      r = Wrap(U(a) + U(b));
    } else if (op == "-") {
      r = Wrap(U(a) - U(b));
    } else if (op == "*") {
      r = Wrap(U(a) * U(b));
    } else if (op == "/" || op == "%") {
      if (known && b == 0) return Fail("division by zero");
      if (b == 0 || (a == INT64_MIN && b == -1)) {
        r = 0;
      } else {
        r = op == "/" ? a / b : a % b;
      }
    } else if (op == "<<" || op == ">>") {
      if (known && (b < 0 || b > 63)) return Fail("shift count " + std::to_string(b) + " out of range 0..63");
      if (b < 0 || b > 63) {
        r = 0;
      } else {
        r = op == "<<" ? Wrap(U(a) << b) : a >> b;
      }
    } else if (op == "&") {
      r = a & b;
    } else if (op == "|") {
      r = a | b;
    } else {
      r = a ^ b;
    }
    left = Value{known ? r : 0, known};
    return true;
  }

  // Nesting (parentheses, unary operators) is bounded so that no input can
  // exhaust the stack.
  static constexpr int kMaxDepth = 200;

  bool Unary(Value& out) {
    if (++depth_ > kMaxDepth) return Fail("expression nested too deeply");
    const bool ok = UnaryBody(out);
    --depth_;
    return ok;
  }

  bool UnaryBody(Value& out) {
    const Token* token = Peek();
    if (token == nullptr) return Fail("expression expected");
    if (IsPunct(*token, "-") || IsPunct(*token, "+") || IsPunct(*token, "~")) {
      ++pos_;
      if (!Unary(out)) return false;
      if (token->spelling == "-") out.value = Wrap(0 - U(out.value));
      if (token->spelling == "~") out.value = ~out.value;
      return true;
    }
    if (token->kind == TokenKind::kIdentifier && IsOperatorWord(token->spelling)) {
      ++pos_;
      if (!Unary(out)) return false;
      const std::string word = Upper(token->spelling);
      if (word == "SEG") out.value = out.value >> 16;
      if (word == "SOF") out.value = out.value & 0xFFFF;
      if (word == "PAG") out.value = out.value >> 14;
      if (word == "POF") out.value = out.value & 0x3FFF;
      if (!out.known) out.value = 0;
      return true;
    }
    return Primary(out);
  }

  bool Primary(Value& out) {
    const Token* token = Peek();
    if (token == nullptr) return Fail("expression expected");
    switch (token->kind) {
      case TokenKind::kNumber: {
        std::string error;
        if (!ParseNumber(token->spelling, out.value, error)) return Fail(error);
        out.known = true;
        ++pos_;
        return true;
      }
      case TokenKind::kString:
        if (token->text.size() != 1)
          return Fail("a character constant holds one character, not " + std::string(token->spelling));
        out = Value{static_cast<unsigned char>(token->text[0]), true};
        ++pos_;
        return true;
      case TokenKind::kIdentifier: {
        SymbolValue symbol = context_.lookup(token->spelling);
        if (!symbol.defined) return Fail(std::move(symbol.error));
        out = symbol.value;
        if (!out.known) out.value = 0;
        ++pos_;
        return true;
      }
      case TokenKind::kPunct:
        if (IsPunct(*token, "$")) {
          out = Value{context_.currentAddress, true};
          ++pos_;
          return true;
        }
        if (IsPunct(*token, "(")) {
          ++pos_;
          if (!Binary(0, out)) return false;
          const Token* close = Peek();
          if (close == nullptr || !IsPunct(*close, ")")) return Fail("')' expected");
          ++pos_;
          return true;
        }
        return Fail("'" + std::string(token->spelling) + "' where a value was expected");
    }
    return Fail("expression expected");
  }

  std::span<const Token> tokens_;
  std::size_t& pos_;
  const ExpressionContext& context_;
  std::string& error_;
  int depth_ = 0;
};

}  // namespace

bool IsOperatorWord(std::string_view name) {
  return EqualsNoCase(name, "SEG") || EqualsNoCase(name, "SOF") || EqualsNoCase(name, "PAG") ||
         EqualsNoCase(name, "POF");
}

bool ParseExpression(std::span<const Token> tokens, std::size_t& pos, const ExpressionContext& context, Value& out,
                     std::string& error) {
  Parser parser(tokens, pos, context, error);
  return parser.Parse(out);
}

bool EvaluateAll(std::span<const Token> tokens, const ExpressionContext& context, Value& out, std::string& error) {
  std::size_t pos = 0;
  if (!ParseExpression(tokens, pos, context, out, error)) return false;
  if (pos != tokens.size()) {
    error = "unexpected '" + std::string(tokens[pos].spelling) + "' after the expression";
    return false;
  }
  return true;
}

}  // namespace agsi::assembler
