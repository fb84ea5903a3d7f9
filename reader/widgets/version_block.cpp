/*
 * Lays the program's version out as eleven 32-bit words in a section of its own, so that it can be
 * read from the file without running the program. The version numbers are packed in pairs, and
 * ProgramVersionBlock hands out the address of the same words.
 */
#include "reader/widgets/version_block.h"

namespace widgets {

namespace {

constexpr std::uint32_t kFileTypeApplication = 1;
constexpr std::uint32_t kFlagsMask = 0x3F;
// The major number fills the high 16 bits and the minor the low 16, so 2 and 5 would give
// 0x00020005.
constexpr std::uint32_t kMostSignificant = (std::uint32_t(TARN_VERSION_MAJOR) << 16) | TARN_VERSION_MINOR;
constexpr std::uint32_t kLeastSignificant = (std::uint32_t(TARN_VERSION_RELEASE) << 16) | TARN_VERSION_BUILD;

}  // namespace

// The used attribute keeps the compiler from dropping the array; the section name has to match
// kVersionSection.
__attribute__((used, section(".tarn_version")))
const std::uint32_t tarnVersionBlock[kVersionWords] = {kVersionSignature,
                                                       0x00010000,
                                                       kMostSignificant,
                                                       kLeastSignificant,
                                                       kMostSignificant,
                                                       kLeastSignificant,
                                                       kFlagsMask,
                                                       0,
                                                       0 /* system unknown */,
                                                       kFileTypeApplication,
                                                       0};

const std::uint32_t* ProgramVersionBlock() {
    return tarnVersionBlock;
}

}  // namespace widgets
