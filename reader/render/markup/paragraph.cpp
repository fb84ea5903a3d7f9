// The characters of a paragraph seen through its runs.

#include "reader/render/markup/paragraph.h"

#include <algorithm>

namespace render {

int TAEHparag::runIndex(int i) const {
    if (runs.size() == 1) {
        return 0;
    }
    // The last run starting at or before i.
    const auto after =
        std::upper_bound(runs.begin() + 1, runs.end(), i, [](int at, const TextRun& run) { return at < run.start; });
    return static_cast<int>(after - runs.begin()) - 1;
}

qint32 TAEHparag::objectAt(int i) const {
    const TextRun& run = runAt(i);
    return run.start == i ? run.object : -1;
}

qint32 TAEHparag::runStyleAt(int i) const {
    const TextRun& run = runAt(i);
    return run.start == i ? run.runStyle : -1;
}

int TAEHparag::charWidth(int i) const {
    if (i < 0 || i >= length()) {
        return 0;
    }
    qint32 width = 0;
    charWidths(i, i + 1, &width);
    return width;
}

void TAEHparag::charWidths(int first, int last, qint32* widths) const {
    first = std::max(first, 0);
    last = std::min(last, length());
    if (first >= last) {
        return;
    }
    if (!widthOverrides_.empty()) {
        std::copy(widthOverrides_.begin() + first, widthOverrides_.begin() + last, widths);
        return;
    }
    const char* const bytes = text.constData();
    for (size_t r = static_cast<size_t>(runIndex(first)); r < runs.size(); ++r) {
        const TextRun& run = runs[r];
        if (run.start >= last) {
            break;
        }
        const int from = std::max(first, static_cast<int>(run.start));
        const int to = std::min(last, runEnd(r));
        if (from >= to) {
            continue;
        }
        qint32* out = widths + (from - first);
        if (run.object >= 0) {
            std::fill_n(out, to - from, run.objectWidth);
        } else if (run.font >= 0 && static_cast<size_t>(run.font) < fonts.size() && fonts[size_t(run.font)]) {
            const auto prev = from == run.start ? 0 : static_cast<unsigned char>(bytes[from - 1]);
            fonts[static_cast<size_t>(run.font)]->widths(prev, bytes + from, to - from, out);
        } else {
            std::fill_n(out, to - from, 0);
        }
    }
}

TAEHcharRec TAEHparag::record(int i) const {
    const TextRun& run = runAt(i);
    TAEHcharRec rec;
    rec.width = charWidth(i);
    rec.height = run.height;
    rec.ascent = run.ascent;
    rec.link = run.link;
    if (run.start == i) {
        rec.runStyle = run.runStyle;
        rec.object = run.object;
    }
    return rec;
}

void TAEHparag::setCharWidth(int i, int width) {
    if (i < 0 || i >= length()) {
        return;
    }
    if (widthOverrides_.empty()) {
        std::vector<qint32> widths(static_cast<size_t>(length()));
        charWidths(0, length(), widths.data());
        widthOverrides_ = std::move(widths);
    }
    widthOverrides_[static_cast<size_t>(i)] = width;
    ++widthChanges_;
}

void TAEHparag::setObjectMetrics(int i, int width, int height, int ascent) {
    const size_t r = static_cast<size_t>(runIndex(i));
    TextRun& run = runs[r];
    if (run.start != i || run.object < 0) {
        return;
    }
    if (run.objectWidth != width) {
        ++widthChanges_;
    }
    run.objectWidth = width;
    run.height = height;
    run.ascent = ascent;
    if (!widthOverrides_.empty()) {
        widthOverrides_[static_cast<size_t>(i)] = width;
    }
}

void TAEHparag::truncate(int at) {
    at = std::clamp(at, 0, length());
    const size_t cut = static_cast<size_t>(runIndex(at));
    if (runs[cut].start == at) {
        TextRun& end = runs[cut];
        end.runStyle = -1;
        end.object = -1;
        end.objectWidth = 0;
    }
    runs.resize(cut + 1);
    text.truncate(at);
    if (!widthOverrides_.empty()) {
        widthOverrides_.resize(static_cast<size_t>(at));
    }
}

TextRun& TAEHparag::openRunAt(int at) {
    TextRun& last = runs.back();
    if (last.start == at) {
        return last;
    }
    TextRun next = last;
    next.start = at;
    next.runStyle = -1;
    if (next.object >= 0) {
        next.object = -1;
        next.objectWidth = 0;
    }
    runs.push_back(next);
    return runs.back();
}

void TAEHparag::appendObjectRun(qint32 object, int width, int height, int ascent) {
    const int at = length();
    text.append(' ');
    placeObjectRun(at, object, width, height, ascent);
}

void TAEHparag::placeObjectRun(int at, qint32 object, int width, int height, int ascent) {
    TextRun& run = openRunAt(at);
    run.object = object;
    if (run.objectWidth != width) {
        ++widthChanges_;
    }
    run.objectWidth = width;
    run.height = height;
    run.ascent = ascent;
    if (!widthOverrides_.empty()) {
        widthOverrides_.push_back(width);
    }
    openRunAt(at + 1);
}

}  // namespace render
