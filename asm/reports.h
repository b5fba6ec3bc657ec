// The assembler's text outputs beside the HEX file: the listing (-l) and
// the symbol map (-m).
//
// Listing: a header line, then one row per source line:
//   ADDRESS  BYTES        LINE  SOURCE
//   00A000   E6 F0 34 12     3  start: MOV R0, #1234h
// ADDRESS is six hex digits, or "=" and the value for EQU and SET; BYTES
// shows up to four bytes, and rows with only an address and bytes follow
// for the rest of a longer DB or DW. A row "; FILE" comes before the lines
// of each file whenever the file changes (INCLUDE).
//
// Symbol map: lines "NAME ADDRESS", ADDRESS as 0x and six hex digits,
// ordered by address, then name; lines starting with '#' are comments. It
// holds the labels and the EQU and SET symbols whose values lie in the
// 24-bit address space; BIT symbols are left out.
#pragma once

#include <string>

#include "assembler.h"

namespace agsi::assembler {

std::string FormatListing(const Assembly& assembly);
std::string FormatSymbolMap(const Assembly& assembly);

}  // namespace agsi::assembler
