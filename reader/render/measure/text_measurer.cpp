#include "reader/render/measure/text_measurer.h"

#include "platform/text/cp1252.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>

#include <algorithm>
#include <array>
#include <limits>

namespace render {

size_t qHash(const FontSpec& font, size_t seed) noexcept {
    return qHashMulti(seed, font.name, font.pointSize, font.style);
}

int TextMeasurer::textWidth1252(const FontSpec& font, QByteArrayView text) const {
    return textWidth(font, platform::text::decodeCp1252(text.data(), text.size()));
}

int TextMeasurer::charWidth(const FontSpec& font, QChar prev, QChar ch) const {
    if (prev.isNull()) {
        return textWidth(font, QStringView(&ch, 1));
    }
    const QChar pair[2] = {prev, ch};
    return textWidth(font, QStringView(pair, 2)) - textWidth(font, QStringView(&prev, 1));
}

void TextMeasurer::charWidths1252(const FontSpec& font, char prev, QByteArrayView text, qint32* widths) const {
    QChar before = prev == 0 ? QChar() : platform::text::cp1252ToUnicode(static_cast<unsigned char>(prev));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = platform::text::cp1252ToUnicode(static_cast<unsigned char>(text[i]));
        widths[i] = charWidth(font, before, ch);
        before = ch;
    }
}

int effectivePointSize(int stored) {
    return stored > 0 ? std::min(stored, kMaxPointSize) : 10;
}

namespace {

int scaled(int valueAt10, int pointSize) {
    return std::max(1, (valueAt10 * effectivePointSize(pointSize) + 5) / 10);
}

}  // namespace

FontMetrics FixedMetricMeasurer::metrics(const FontSpec& font) const {
    FontMetrics m;
    m.ascent = scaled(ascent_, font.pointSize);
    m.descent = scaled(descent_, font.pointSize);
    m.height = m.ascent + m.descent;
    return m;
}

int FixedMetricMeasurer::advance(const FontSpec& font) const {
    return scaled(advance_, font.pointSize) + ((font.style & 1) ? 1 : 0);
}

void FixedMetricMeasurer::charWidths1252(const FontSpec& font, char, QByteArrayView text, qint32* widths) const {
    std::fill_n(widths, text.size(), advance(font));
}

int FixedMetricMeasurer::textWidth(const FontSpec& font, QStringView text) const {
    return static_cast<int>(text.size()) * advance(font);
}

namespace {

QFont qtFont(const FontSpec& wanted) {
    QFont font(wanted.name);
    font.setPointSize(effectivePointSize(wanted.pointSize));
    font.setBold(wanted.style & 1);
    font.setItalic(wanted.style & 2);
    font.setUnderline(wanted.style & 4);
    font.setStrikeOut(wanted.style & 8);
    return font;
}

}  // namespace

struct QtTextMeasurer::FontCache {
    explicit FontCache(const QFontMetricsF& m) : metrics(m) {}
    QFontMetricsF metrics;
    FontMetrics rounded;
    QHash<quint32, int> widths;  // a character (prev 0) or a pair of characters
    // The same for stored characters, a row per previous character (row 0: none), each
    // row made when first needed; Unknown where not measured yet.
    static constexpr qint32 Unknown = std::numeric_limits<qint32>::min();
    std::array<std::unique_ptr<qint32[]>, 256> rows;
    qint32* row(unsigned char prev) {
        auto& r = rows[prev];
        if (!r) {
            r = std::make_unique<qint32[]>(256);
            std::fill_n(r.get(), 256, Unknown);
        }
        return r.get();
    }
};

struct QtTextMeasurer::Cache {
    QHash<FontSpec, std::shared_ptr<FontCache>> fonts;
    FontSpec lastSpec;
    FontCache* last = nullptr;
};

QtTextMeasurer::QtTextMeasurer(const QPaintDevice* device) : device_(device), cache_(std::make_unique<Cache>()) {}

QtTextMeasurer::~QtTextMeasurer() = default;

QtTextMeasurer::FontCache& QtTextMeasurer::cacheFor(const FontSpec& wanted) const {
    if (cache_->last && cache_->lastSpec == wanted) {
        return *cache_->last;
    }
    auto it = cache_->fonts.find(wanted);
    if (it == cache_->fonts.end()) {
        const QFont font = qtFont(wanted);
        auto entry = std::make_shared<FontCache>(device_ ? QFontMetricsF(font, device_) : QFontMetricsF(font));
        entry->rounded.ascent = qRound(entry->metrics.ascent());
        entry->rounded.descent = qRound(entry->metrics.descent());
        entry->rounded.height = entry->rounded.ascent + entry->rounded.descent;
        it = cache_->fonts.insert(wanted, entry);
    }
    cache_->lastSpec = wanted;
    cache_->last = it.value().get();
    return *cache_->last;
}

FontMetrics QtTextMeasurer::metrics(const FontSpec& font) const {
    return cacheFor(font).rounded;
}

int QtTextMeasurer::textWidth(const FontSpec& font, QStringView text) const {
    return qRound(cacheFor(font).metrics.horizontalAdvance(text.toString()));
}

int QtTextMeasurer::charWidth(const FontSpec& font, QChar prev, QChar ch) const {
    FontCache& cache = cacheFor(font);
    const quint32 key = (quint32(prev.unicode()) << 16) | ch.unicode();
    const auto it = cache.widths.constFind(key);
    if (it != cache.widths.constEnd()) {
        return it.value();
    }
    const int width = TextMeasurer::charWidth(font, prev, ch);
    cache.widths.insert(key, width);
    return width;
}

void QtTextMeasurer::charWidths1252(const FontSpec& font, char prev, QByteArrayView text, qint32* widths) const {
    FontCache& cache = cacheFor(font);
    auto before = static_cast<unsigned char>(prev);
    qint32* row = cache.row(before);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        qint32 width = row[ch];
        if (width == FontCache::Unknown) {
            width = charWidth(font, before == 0 ? QChar() : platform::text::cp1252ToUnicode(before),
                              platform::text::cp1252ToUnicode(ch));
            row[ch] = width;
        }
        widths[i] = width;
        before = ch;
        row = cache.row(before);
    }
}

}  // namespace render
