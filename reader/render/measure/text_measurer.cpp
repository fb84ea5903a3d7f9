/*
 * Turns a font and characters into whole-pixel widths, either through Qt or from fixed numbers,
 * and remembers what it measured. A character's width depends on the one before it, so the basic
 * step measures a pair together and subtracts the first character alone. FontWidths keeps these
 * pair widths for stored byte values and calls back to its measurer on a miss, while
 * QtTextMeasurer holds one such table per font beside a second one for Unicode pairs. The caches
 * are filled inside const methods without a lock, so a measurer and the tables it hands out must
 * not be used from two threads at once.
 */
#include "reader/render/measure/text_measurer.h"

#include "platform/text/cp1252.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>

#include <algorithm>
#include <array>
#include <limits>

namespace render {

// Covers the same three fields that operator== compares, so equal fonts land on one entry in the
// QHash kept per font.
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
    // If A alone is 7 pixels wide and AV together 13, V adds 6 here even when V alone measures 7.
    const QChar pair[2] = {prev, ch};
    return textWidth(font, QStringView(pair, 2)) - textWidth(font, QStringView(&prev, 1));
}

void TextMeasurer::charWidths1252(const FontSpec& font, char prev, QByteArrayView text, qint32* widths) const {
    // A stored 0 is the mark for the start of a run, not a character. It becomes a null QChar,
    // which makes charWidth measure the first character alone.
    QChar before = prev == 0 ? QChar() : platform::text::cp1252ToUnicode(static_cast<unsigned char>(prev));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = platform::text::cp1252ToUnicode(static_cast<unsigned char>(text[i]));
        widths[i] = charWidth(font, before, ch);
        before = ch;
    }
}

// The miss path of width(). It looks in wide_ first, because a width kept there leaves its row
// slot Unknown and so comes through here on every request. The key holds prev in the high byte:
// 0x41 followed by 0x56 gives 0x4156.
int FontWidths::measureSlow(unsigned char prev, unsigned char ch) const {
    const quint16 key = static_cast<quint16>((prev << 8) | ch);
    if (const auto it = wide_.constFind(key); it != wide_.constEnd()) {
        return it.value();
    }
    const int width = measure_ ? measure_(prev == 0 ? QChar() : platform::text::cp1252ToUnicode(prev),
                                          platform::text::cp1252ToUnicode(ch))
                               : 0;
    // The lower bound is exclusive because -32768 is the Unknown mark. Stored in a row it would
    // read as not yet measured, so it goes to wide_, while 32767 still fits.
    if (width > std::numeric_limits<qint16>::min() && width <= std::numeric_limits<qint16>::max()) {
        auto& row = rows_[prev];
        // A row is allocated when its preceding character first occurs, so unused ones cost only a
        // null pointer. The fill is needed because make_unique sets zeros, and 0 is a valid width.
        if (!row) {
            row = std::make_unique<qint16[]>(256);
            std::fill_n(row.get(), 256, Unknown);
        }
        row[ch] = static_cast<qint16>(width);
    } else {
        wide_.insert(key, width);
    }
    return width;
}

void FontWidths::widths(unsigned char prev, const char* text, qsizetype n, qint32* widths) const {
    if (uniform_ != NotUniform) {
        std::fill_n(widths, n, uniform_);
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        widths[i] = width(prev, ch);
        prev = ch;
    }
}

bool FontWidths::agreesWith(const FontSpec& font, int dpi, const Measure& drawn) const {
    for (const Verdict& v : verdicts_) {
        if (v.dpi == dpi && v.font == font) {
            return v.agrees;
        }
    }
    bool agrees = true;
    // Compares 0x20 to 0x7E, each as at the start of a run, and stops at the first difference.
    // Prev 0 on this side matches the null QChar given to drawn.
    for (int ch = 0x20; ch < 0x7F && agrees; ++ch) {
        agrees = width(0, static_cast<unsigned char>(ch)) == drawn(QChar(), QChar(ch));
    }
    // Pairs that kern in common fonts, and ordinary words.
    static constexpr char Sample[] = "AVAWAYATAv Ta To Te Tr Ty Wa We Wo Ya Yo LT LV LY P. F, r. y. fi ff fl"
                                     " \"Quick\" brown fox jumps over the lazy dog: 1.0, 11; (x)";
    // Starts at 1 so that a previous character exists, and stops before the terminating zero that
    // sizeof counts. AVA is thus compared as the pairs AV and VA.
    for (size_t i = 1; i + 1 < sizeof(Sample) && agrees; ++i) {
        const auto prev = static_cast<unsigned char>(Sample[i - 1]);
        const auto ch = static_cast<unsigned char>(Sample[i]);
        agrees = width(prev, ch) == drawn(QChar(prev), QChar(ch));
    }
    verdicts_.push_back({font, dpi, agrees});
    return agrees;
}

// Each call makes a new, empty table. The callback keeps a copy of the font but only a pointer to
// this measurer, and it reaches the charWidth of the derived class.
std::shared_ptr<const FontWidths> TextMeasurer::fontWidths(const FontSpec& font) const {
    return std::make_shared<const FontWidths>([this, font](QChar prev, QChar ch) { return charWidth(font, prev, ch); });
}

int effectivePointSize(int stored) {
    return stored > 0 ? std::min(stored, kMaxPointSize) : 10;
}

namespace {

// Adding 5 before the division rounds to the nearest pixel: 6 at 12 points gives 77 / 10 = 7, and
// at 8 points 53 / 10 = 5. A value of 1 at 4 points would come to 0 and is raised to 1.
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

// The bold pixel is added after scaling, so it stays one pixel at every size: 6 at 20 points gives
// 12, or 13 in bold.
int FixedMetricMeasurer::advance(const FontSpec& font) const {
    return scaled(advance_, font.pointSize) + ((font.style & 1) ? 1 : 0);
}

void FixedMetricMeasurer::charWidths1252(const FontSpec& font, char, QByteArrayView text, qint32* widths) const {
    std::fill_n(widths, text.size(), advance(font));
}

// Tables are shared by advance, not by font, so two fonts with equal advances get the same object.
// The last one is tried first to save the hash lookup when the same width is asked for repeatedly.
std::shared_ptr<const FontWidths> FixedMetricMeasurer::fontWidths(const FontSpec& font) const {
    const int width = advance(font);
    if (lastUniform_ && lastUniformWidth_ == width) {
        return lastUniform_;
    }
    auto& entry = uniform_[width];
    if (!entry) {
        entry = std::make_shared<const FontWidths>(width);
    }
    lastUniform_ = entry;
    lastUniformWidth_ = width;
    return entry;
}

int FixedMetricMeasurer::textWidth(const FontSpec& font, QStringView text) const {
    return static_cast<int>(text.size()) * advance(font);
}

namespace {

// The size goes through effectivePointSize first because QFont does not accept a point size of 0
// or less.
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

namespace {

// Rounds once for the whole text. Three characters of 5.4 pixels give 16, where rounding each
// would give 15.
int roundedAdvance(const QFontMetricsF& metrics, QStringView text) {
    return qRound(metrics.horizontalAdvance(text.toString()));
}

// As TextMeasurer::charWidth over roundedAdvance.
int pairWidth(const QFontMetricsF& metrics, QChar prev, QChar ch) {
    if (prev.isNull()) {
        return roundedAdvance(metrics, QStringView(&ch, 1));
    }
    const QChar pair[2] = {prev, ch};
    return roundedAdvance(metrics, QStringView(pair, 2)) - roundedAdvance(metrics, QStringView(&prev, 1));
}

}  // namespace

// The callback in stored captures its own copy of the metrics, not this struct. The table may
// therefore outlive both the cache and the measurer, unlike the one the base class makes.
struct QtTextMeasurer::FontCache {
    explicit FontCache(const QFontMetricsF& m)
        : metrics(m),
          stored(std::make_shared<const FontWidths>([m](QChar prev, QChar ch) { return pairWidth(m, prev, ch); })) {}
    QFontMetricsF metrics;
    FontMetrics rounded;
    QHash<quint32, int> widths;  // a character (prev 0) or a pair of characters
    // The same for stored characters, shared with the paragraphs read in the font.
    std::shared_ptr<const FontWidths> stored;
};

// last points into an entry held by shared_ptr, so it stays valid when the hash grows and moves
// its nodes. Removing an entry from fonts would require clearing last as well.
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
        // The device is read when a font is first met, so it must still exist then. The metrics
        // are not renewed afterwards.
        auto entry = std::make_shared<FontCache>(device_ ? QFontMetricsF(font, device_) : QFontMetricsF(font));
        // Both parts are rounded before they are added, which keeps height equal to their sum:
        // 11.4 and 3.4 give 11 + 3 = 14, while the rounded total would be 15.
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
    return roundedAdvance(cacheFor(font).metrics, text);
}

int QtTextMeasurer::charWidth(const FontSpec& font, QChar prev, QChar ch) const {
    FontCache& cache = cacheFor(font);
    // The previous character fills the upper 16 bits, so A followed by V gives 0x00410056. A null
    // prev leaves them 0 and marks a character measured alone.
    const quint32 key = (quint32(prev.unicode()) << 16) | ch.unicode();
    const auto it = cache.widths.constFind(key);
    if (it != cache.widths.constEnd()) {
        return it.value();
    }
    const int width = pairWidth(cache.metrics, prev, ch);
    cache.widths.insert(key, width);
    return width;
}

// Uses the shared byte table and not the Unicode hash of charWidth. Both are filled by pairWidth
// on the same metrics, so they agree for the same characters.
void QtTextMeasurer::charWidths1252(const FontSpec& font, char prev, QByteArrayView text, qint32* widths) const {
    cacheFor(font).stored->widths(static_cast<unsigned char>(prev), text.data(), text.size(), widths);
}

std::shared_ptr<const FontWidths> QtTextMeasurer::fontWidths(const FontSpec& font) const {
    return cacheFor(font).stored;
}

}  // namespace render
