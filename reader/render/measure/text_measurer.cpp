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

struct QtTextMeasurer::Cache {
    QHash<FontSpec, QFontMetricsF> metrics;
};

QtTextMeasurer::QtTextMeasurer(const QPaintDevice* device) : device_(device), cache_(std::make_unique<Cache>()) {}

QtTextMeasurer::~QtTextMeasurer() = default;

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

const QFontMetricsF& metricsFor(QHash<FontSpec, QFontMetricsF>& cache, const FontSpec& spec,
                                const QPaintDevice* device) {
    auto it = cache.find(spec);
    if (it == cache.end()) {
        it = cache.insert(spec, device ? QFontMetricsF(qtFont(spec), device) : QFontMetricsF(qtFont(spec)));
    }
    return it.value();
}

}  // namespace

FontMetrics QtTextMeasurer::metrics(const FontSpec& font) const {
    const QFontMetricsF& fm = metricsFor(cache_->metrics, font, device_);
    FontMetrics m;
    m.ascent = qRound(fm.ascent());
    m.descent = qRound(fm.descent());
    m.height = m.ascent + m.descent;
    return m;
}

int QtTextMeasurer::textWidth(const FontSpec& font, QStringView text) const {
    return qRound(metricsFor(cache_->metrics, font, device_).horizontalAdvance(text.toString()));
}

}  // namespace render
