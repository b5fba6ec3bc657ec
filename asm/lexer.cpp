#include "lexer.h"

#include <cctype>

namespace agsi::assembler {
namespace {

bool IsIdentifierStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '?' || c == '@';
}

bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0; }

char ToUpper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Accumulates digits of `base`; false on a foreign digit or overflow.
bool Accumulate(std::string_view digits, unsigned base, std::int64_t& value, std::string& error) {
  if (digits.empty()) {
    error = "number without digits";
    return false;
  }
  std::uint64_t total = 0;
  for (char c : digits) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (ToUpper(c) >= 'A' && ToUpper(c) <= 'F') {
      digit = static_cast<unsigned>(ToUpper(c) - 'A' + 10);
    } else {
      digit = 99;
    }
    if (digit >= base) {
      error = "'" + std::string(1, c) + "' is not a base-" + std::to_string(base) + " digit";
      return false;
    }
    if (total > (static_cast<std::uint64_t>(INT64_MAX) - digit) / base) {
      error = "number too large";
      return false;
    }
    total = total * base + digit;
  }
  value = static_cast<std::int64_t>(total);
  return true;
}

bool AllBinary(std::string_view digits) {
  if (digits.empty()) return false;
  for (char c : digits) {
    if (c != '0' && c != '1') return false;
  }
  return true;
}

}  // namespace

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToUpper(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToUpper(a[i]) != ToUpper(b[i])) return false;
  }
  return true;
}

bool IsPunct(const Token& token, std::string_view p) { return token.kind == TokenKind::kPunct && token.spelling == p; }

// Forms, tried in this order: a trailing H is hexadecimal (1Fh, 0B1h);
// 0x.. hexadecimal; 0b.. binary; a trailing B after binary digits binary
// (101b); otherwise decimal.
bool ParseNumber(std::string_view s, std::int64_t& value, std::string& error) {
  error.clear();
  if (s.size() > 1 && (s.back() == 'h' || s.back() == 'H')) return Accumulate(s.substr(0, s.size() - 1), 16, value, error);
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return Accumulate(s.substr(2), 16, value, error);
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B') && AllBinary(s.substr(2)))
    return Accumulate(s.substr(2), 2, value, error);
  if (s.size() > 1 && (s.back() == 'b' || s.back() == 'B') && AllBinary(s.substr(0, s.size() - 1)))
    return Accumulate(s.substr(0, s.size() - 1), 2, value, error);
  if (Accumulate(s, 10, value, error)) return true;
  if (error != "number too large") error = "malformed number '" + std::string(s) + "'";
  return false;
}

LexResult Tokenize(std::string_view line) {
  LexResult result;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ';') break;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    Token token;
    if (IsIdentifierStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0) {
      token.kind = IsIdentifierStart(c) ? TokenKind::kIdentifier : TokenKind::kNumber;
      while (i < line.size() && IsIdentifierPart(line[i])) ++i;
    } else if (c == '\'' || c == '"') {
      token.kind = TokenKind::kString;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char ch = line[i++];
        if (ch == c) {
          closed = true;
          break;
        }
        if (ch == '\\' && i < line.size()) {
          const char escaped = line[i++];
          switch (escaped) {
            case 'n': ch = '\n'; break;
            case 'r': ch = '\r'; break;
            case 't': ch = '\t'; break;
            case '0': ch = '\0'; break;
            default: ch = escaped; break;
          }
        }
        token.text.push_back(ch);
      }
      if (!closed) {
        result.error = "string not closed";
        return result;
      }
    } else if ((c == '<' || c == '>') && i + 1 < line.size() && line[i + 1] == c) {
      i += 2;
    } else if (std::string_view("+-*/%&|^~()[]#,.:$").find(c) != std::string_view::npos) {
      ++i;
    } else {
      result.error = std::isprint(static_cast<unsigned char>(c)) != 0
                         ? "unexpected character '" + std::string(1, c) + "'"
                         : "unexpected character (code " + std::to_string(static_cast<unsigned char>(c)) + ")";
      return result;
    }
    token.spelling = line.substr(start, i - start);
    result.tokens.push_back(std::move(token));
  }
  return result;
}

}  // namespace agsi::assembler
