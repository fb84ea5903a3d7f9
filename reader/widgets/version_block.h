#pragma once
// The fixed version block compiled into every program that links the widget library,
// kept in its own ELF section so that TtvAPIThing::ReadVersionInfo finds it in the file.

#include <cstdint>

namespace widgets {

inline constexpr char kVersionSection[] = ".tarn_version";
inline constexpr std::uint32_t kVersionSignature = 0xFEEF04BD;
inline constexpr int kVersionWords = 11;

// The block itself; referencing it keeps it in the linked program.
const std::uint32_t* ProgramVersionBlock();

}  // namespace widgets
