/*
 * Maps an object kind number to its format name through a fixed table.
 */
#include "reader/engine/format/object_id.h"

#include <array>

namespace engine {

const char* kindName(int kind) {
    // Order must match the TOggettiHel values, e.g. entry 5 is "immagine"; a missing entry would
    // still compile and leave a null pointer at the end.
    static constexpr std::array<const char*, KindCount> names = {
        "testoHtml", "internetLink", "zipLink",     "genLink",        "keyword",  "immagine",    "mappaClic",
        "programma", "tabellaHtml",  "mappaFrame",  "speclink",       "shortObj", "custom",      "dbloc",
        "spazio4",   "spazio5",      "immagineNew", "stileParagrafo", "fontFace", "formato",     "inputStat",
        "inputDin",  "bottoneCGI",   "inizioForm",  "multiMedia",     "none",     "testoHtmlRtf"};
    // Runs before the cast below, which would turn -1 into a huge index.
    if (kind < 0 || kind >= KindCount) {
        return "";
    }
    return names[static_cast<size_t>(kind)];
}

}  // namespace engine
