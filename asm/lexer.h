// Splits one source line into tokens. A `;` outside quotes starts a
// comment that runs to the end of the line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace agsi::assembler {

enum class TokenKind : std::uint8_t {
  kIdentifier,  // letters, digits, '_', '?', '@'; not starting with a digit
  kNumber,      // starts with a digit: 0x1F, 1Fh, 0b101, 101b, 42
  kString,      // '...' or "...", escapes resolved into `text`
  kPunct,       // one of + - * / % & | ^ ~ ( ) [ ] # , . : $ and << >>
};

struct Token {
  TokenKind kind = TokenKind::kPunct;
  std::string_view spelling;  // as written (for a string: with its quotes)
  std::string text;           // a string's characters after escapes; empty otherwise
};

struct LexResult {
  std::vector<Token> tokens;
  std::string error;  // empty when the line was read whole
};

// The tokens of `line`, which must outlive them.
LexResult Tokenize(std::string_view line);

// Whether a token is the punctuation `p`.
bool IsPunct(const Token& token, std::string_view p);

// The value of a number token; false with `error` set when it is malformed
// or does not fit in 64 bits.
bool ParseNumber(std::string_view spelling, std::int64_t& value, std::string& error);

// ASCII upper case, for the case-insensitive names.
std::string Upper(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace agsi::assembler
