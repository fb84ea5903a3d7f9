#include "reader/render/measure/text_measurer.h"

#include "platform/text/cp1252.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>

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

namespace {

int scaled(int valueAt10, int pointSize) {
    const int size = pointSize > 0 ? pointSize : 10;
    return std::max(1, (valueAt10 * size + 5) / 10);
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

int FixedMetricMeasurer::textWidth(const FontSpec& font, QStringView text) const {
    return static_cast<int>(text.size()) * advance(font);
}

namespace {

QFont qtFont(const FontSpec& spec) {
    QFont font(spec.name);
    font.setPointSize(spec.pointSize > 0 ? spec.pointSize : 10);
    font.setBold(spec.style & 1);
    font.setItalic(spec.style & 2);
    font.setUnderline(spec.style & 4);
    font.setStrikeOut(spec.style & 8);
    return font;
}

}  // namespace

struct QtTextMeasurer::FontCache {
    explicit FontCache(const QFontMetricsF& m) : metrics(m) {}
    QFontMetricsF metrics;
    FontMetrics rounded;
    QHash<quint32, int> widths;  // a character (prev 0) or a pair of characters
};

struct QtTextMeasurer::Cache {
    QHash<FontSpec, std::shared_ptr<FontCache>> fonts;
    FontSpec lastSpec;
    FontCache* last = nullptr;
};

QtTextMeasurer::QtTextMeasurer(const QPaintDevice* device) : device_(device), cache_(std::make_unique<Cache>()) {}

QtTextMeasurer::~QtTextMeasurer() = default;

QtTextMeasurer::FontCache& QtTextMeasurer::cacheFor(const FontSpec& spec) const {
    if (cache_->last && cache_->lastSpec == spec) {
        return *cache_->last;
    }
    auto it = cache_->fonts.find(spec);
    if (it == cache_->fonts.end()) {
        const QFont font = qtFont(spec);
        auto entry = std::make_shared<FontCache>(device_ ? QFontMetricsF(font, device_) : QFontMetricsF(font));
        entry->rounded.ascent = qRound(entry->metrics.ascent());
        entry->rounded.descent = qRound(entry->metrics.descent());
        entry->rounded.height = entry->rounded.ascent + entry->rounded.descent;
        it = cache_->fonts.insert(spec, entry);
    }
    cache_->lastSpec = spec;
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

}  // namespace render
