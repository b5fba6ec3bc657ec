// The C167's special function registers (SFR area FE00h-FFFFh) and
// extended ones (ESFR area F000h-F1FFh) by name, address and reset value.
// A register is bit-addressable exactly when its word lies where the
// bitoff field reaches: FF00h-FFDEh, or F100h-F1DEh under EXTR.
//
// Reset values that depend on the chip's configuration at reset (SYSCON,
// BUSCON0: "0xx0h"; WDTCON: the reset source in its low byte; the receive
// buffer S0RBUF: undefined) are given as 0000h: the CPU core sets their
// configured bits itself.
#include <algorithm>
#include <cctype>

#include "chip_registers.h"

namespace isa {
namespace {

constexpr bool BitAddressable(std::uint16_t address) {
  return (address >= 0xFF00 && address <= 0xFFDE) || (address >= 0xF100 && address <= 0xF1DE);
}

constexpr ChipRegister R(std::string_view name, std::uint16_t address, std::uint16_t resetValue = 0) {
  return ChipRegister{name, address, resetValue, BitAddressable(address)};
}

constexpr ChipRegister kRegisters[] = {
    // The CPU: data page pointers, code segment, multiply/divide, context and stack.
    R("DPP0", 0xFE00, 0x0000), R("DPP1", 0xFE02, 0x0001), R("DPP2", 0xFE04, 0x0002), R("DPP3", 0xFE06, 0x0003),
    R("CSP", 0xFE08), R("MDH", 0xFE0C), R("MDL", 0xFE0E), R("CP", 0xFE10, 0xFC00), R("SP", 0xFE12, 0xFC00),
    R("STKOV", 0xFE14, 0xFA00), R("STKUN", 0xFE16, 0xFC00), R("MDC", 0xFF0E), R("PSW", 0xFF10),
    R("SYSCON", 0xFF12), R("ZEROS", 0xFF1C, 0x0000), R("ONES", 0xFF1E, 0xFFFF), R("TFR", 0xFFAC),
    // External bus controller.
    R("ADDRSEL1", 0xFE18), R("ADDRSEL2", 0xFE1A), R("ADDRSEL3", 0xFE1C), R("ADDRSEL4", 0xFE1E),
    R("BUSCON0", 0xFF0C), R("BUSCON1", 0xFF14), R("BUSCON2", 0xFF16), R("BUSCON3", 0xFF18), R("BUSCON4", 0xFF1A),
    R("RP0H", 0xF108), R("XPERCON", 0xF024, 0x0401),
    // Watchdog.
    R("WDT", 0xFEAE), R("WDTCON", 0xFFAE),
    // General purpose timers GPT1 (T2, T3, T4) and GPT2 (T5, T6, CAPREL).
    R("T2", 0xFE40), R("T3", 0xFE42), R("T4", 0xFE44), R("T5", 0xFE46), R("T6", 0xFE48), R("CAPREL", 0xFE4A),
    R("T2CON", 0xFF40), R("T3CON", 0xFF42), R("T4CON", 0xFF44), R("T5CON", 0xFF46), R("T6CON", 0xFF48),
    R("T2IC", 0xFF60), R("T3IC", 0xFF62), R("T4IC", 0xFF64), R("T5IC", 0xFF66), R("T6IC", 0xFF68),
    R("CRIC", 0xFF6A),
    // Asynchronous/synchronous serial channel ASC0.
    R("S0TBUF", 0xFEB0), R("S0RBUF", 0xFEB2), R("S0BG", 0xFEB4), R("S0CON", 0xFFB0), R("S0TIC", 0xFF6C),
    R("S0RIC", 0xFF6E), R("S0EIC", 0xFF70), R("S0TBIC", 0xF19C),
    // High-speed synchronous serial channel SSC.
    R("SSCTB", 0xF0B0), R("SSCRB", 0xF0B2), R("SSCBR", 0xF0B4), R("SSCCON", 0xFFB2), R("SSCTIC", 0xFF72),
    R("SSCRIC", 0xFF74), R("SSCEIC", 0xFF76),
    // Ports: data, direction, open drain.
    R("P0L", 0xFF00), R("P0H", 0xFF02), R("DP0L", 0xF100), R("DP0H", 0xF102), R("P1L", 0xFF04), R("P1H", 0xFF06),
    R("DP1L", 0xF104), R("DP1H", 0xF106), R("P2", 0xFFC0), R("DP2", 0xFFC2), R("ODP2", 0xF1C2), R("P3", 0xFFC4),
    R("DP3", 0xFFC6), R("ODP3", 0xF1C6), R("P4", 0xFFC8), R("DP4", 0xFFCA), R("P5", 0xFFA2), R("P5DIDIS", 0xFFA4),
    R("P6", 0xFFCC), R("DP6", 0xFFCE), R("ODP6", 0xF1CE), R("P7", 0xFFD0), R("DP7", 0xFFD2), R("ODP7", 0xF1D2),
    R("P8", 0xFFD4), R("DP8", 0xFFD6), R("ODP8", 0xF1D6),
    // Capture/compare units CAPCOM1 and CAPCOM2 with their timers.
    R("T0", 0xFE50), R("T1", 0xFE52), R("T0REL", 0xFE54), R("T1REL", 0xFE56), R("T01CON", 0xFF50),
    R("T0IC", 0xFF9C), R("T1IC", 0xFF9E), R("T7", 0xF050), R("T8", 0xF052), R("T7REL", 0xF054),
    R("T8REL", 0xF056), R("T78CON", 0xFF20), R("CCM0", 0xFF52), R("CCM1", 0xFF54), R("CCM2", 0xFF56),
    R("CCM3", 0xFF58), R("CCM4", 0xFF22), R("CCM5", 0xFF24), R("CCM6", 0xFF26), R("CCM7", 0xFF28),
    R("CC0", 0xFE80), R("CC1", 0xFE82), R("CC2", 0xFE84), R("CC3", 0xFE86), R("CC4", 0xFE88), R("CC5", 0xFE8A),
    R("CC6", 0xFE8C), R("CC7", 0xFE8E), R("CC8", 0xFE90), R("CC9", 0xFE92), R("CC10", 0xFE94), R("CC11", 0xFE96),
    R("CC12", 0xFE98), R("CC13", 0xFE9A), R("CC14", 0xFE9C), R("CC15", 0xFE9E), R("CC16", 0xFE60),
    R("CC17", 0xFE62), R("CC18", 0xFE64), R("CC19", 0xFE66), R("CC20", 0xFE68), R("CC21", 0xFE6A),
    R("CC22", 0xFE6C), R("CC23", 0xFE6E), R("CC24", 0xFE70), R("CC25", 0xFE72), R("CC26", 0xFE74),
    R("CC27", 0xFE76), R("CC28", 0xFE78), R("CC29", 0xFE7A), R("CC30", 0xFE7C), R("CC31", 0xFE7E),
    R("CC0IC", 0xFF78), R("CC1IC", 0xFF7A), R("CC2IC", 0xFF7C), R("CC3IC", 0xFF7E), R("CC4IC", 0xFF80),
    R("CC5IC", 0xFF82), R("CC6IC", 0xFF84), R("CC7IC", 0xFF86), R("CC8IC", 0xFF88), R("CC9IC", 0xFF8A),
    R("CC10IC", 0xFF8C), R("CC11IC", 0xFF8E), R("CC12IC", 0xFF90), R("CC13IC", 0xFF92), R("CC14IC", 0xFF94),
    R("CC15IC", 0xFF96),
    // A/D converter.
    R("ADDAT", 0xFEA0), R("ADDAT2", 0xF0A0), R("ADCON", 0xFFA0), R("ADCIC", 0xFF98), R("ADEIC", 0xFF9A),
    // Peripheral event controller and external interrupts.
    R("PECC0", 0xFEC0), R("PECC1", 0xFEC2), R("PECC2", 0xFEC4), R("PECC3", 0xFEC6), R("PECC4", 0xFEC8),
    R("PECC5", 0xFECA), R("PECC6", 0xFECC), R("PECC7", 0xFECE), R("EXICON", 0xF1C0), R("XP0IC", 0xF186),
    R("XP1IC", 0xF18E), R("XP2IC", 0xF196), R("XP3IC", 0xF19E),
};

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::span<const ChipRegister> ChipRegisters() { return kRegisters; }

const ChipRegister* FindChipRegister(std::string_view name) {
  for (const ChipRegister& reg : kRegisters) {
    if (SameName(reg.name, name)) return &reg;
  }
  return nullptr;
}

const ChipRegister* FindChipRegisterAt(std::uint16_t address) {
  for (const ChipRegister& reg : kRegisters) {
    if (reg.address == address) return &reg;
  }
  return nullptr;
}

}  // namespace isa
