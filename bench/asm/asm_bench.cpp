// The assembler on a program of 100,000 lines (goal: under a second for the
// whole run, every pass included), beside two floors measured on the same
// text in the same run: splitting it into lines, and tokenizing every line.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "assembler.h"
#include "lexer.h"

namespace {

using namespace agsi::assembler;

constexpr int kLines = 100'000;

// A program of the usual mix: labels, register and memory operands,
// relative jumps back and forward, bit operations, constants, data, comments.
// Ten lines a block; each block starts a label of its own.
std::string Program() {
  std::string text = "LED BIT P2.3\nLIMIT EQU 40h\n";
  int lines = 2;
  for (int block = 0; lines < kLines; ++block) {
    // Relative jumps stay in their 64 KB segment: a new segment every
    // 1,000 blocks (about 30 KB).
    if (block % 1000 == 0) {
      text += "        ORG " + std::to_string((block / 1000 + 1) * 0x10000) + "\n";
      ++lines;
    }
    const std::string n = std::to_string(block);
    text += "loop" + n + ":  MOV R0, #LIMIT + " + n + "   ; the count\n";
    text += "        MOV R1, [R2+#" + n + "]\n";
    text += "        ADD R0, R1\n";
    text += "        CMP R0, #1234h\n";
    text += "        JMPR cc_NZ, next" + n + "\n";
    text += "        BSET LED\n";
    text += "        MOVB RL3, [R4+]\n";
    text += "next" + n + ":  SUB R0, #1\n";
    text += "        JMPR cc_NZ, loop" + n + "\n";
    text += "        DW loop" + n + " & 0FFFFh, 'ab'\n";
    lines += 10;
  }
  return text;
}

const std::string& TheProgram() {
  static const std::string program = Program();
  return program;
}

void Assemble100kLines(benchmark::State& state) {
  const std::string& program = TheProgram();
  for (auto _ : state) {
    const Assembly assembly = AssembleText(program, "bench.asm");
    if (!assembly.Ok()) state.SkipWithError(assembly.errors.front().ToString().c_str());
    benchmark::DoNotOptimize(assembly.image.chunks.data());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

// Floor: only finding the line ends of the same text.
void SplitLinesFloor(benchmark::State& state) {
  const std::string& program = TheProgram();
  for (auto _ : state) {
    std::size_t lines = 0;
    for (std::size_t start = 0; start < program.size();) {
      std::size_t end = program.find('\n', start);
      if (end == std::string::npos) end = program.size();
      benchmark::DoNotOptimize(std::string_view(program).substr(start, end - start).data());
      ++lines;
      start = end + 1;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

// Floor: the lexer alone over every line.
void TokenizeFloor(benchmark::State& state) {
  const std::string& program = TheProgram();
  for (auto _ : state) {
    std::size_t tokens = 0;
    for (std::size_t start = 0; start < program.size();) {
      std::size_t end = program.find('\n', start);
      if (end == std::string::npos) end = program.size();
      tokens += Tokenize(std::string_view(program).substr(start, end - start)).tokens.size();
      start = end + 1;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

}  // namespace

BENCHMARK(SplitLinesFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(TokenizeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(Assemble100kLines)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
