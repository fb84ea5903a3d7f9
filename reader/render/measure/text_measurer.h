#pragma once
// Text measurement: a font and a text give widths, ascent and descent. Layout, printing
// and export measure through this one interface; the program uses the Qt implementation,
// tests the fixed-metric one, so that their widths are known in advance.

#include <QHash>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QPaintDevice;

namespace render {

// The font properties that change how text measures.
struct FontSpec {
    QString name;
    int pointSize = 10;
    quint8 style = 0;  // bits: 1 bold, 2 italic, 4 underline, 8 strike-out

    bool operator==(const FontSpec&) const = default;
};

size_t qHash(const FontSpec& font, size_t seed = 0) noexcept;

// The point size a font is measured and drawn at: a stored size of 0 or less means 10
// points, and a damaged huge size is held to the largest size fonts are made in.
inline constexpr int kMaxPointSize = 1638;
int effectivePointSize(int stored);

// In pixels of the measuring device. height = ascent + descent.
struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;

    bool operator==(const FontMetrics&) const = default;
};

// The widths of one font's stored (Windows-1252) characters, shared by the measurer and
// every paragraph read in the font: a character's width after the one before it (0: none,
// at the start of a run), measured once per pair and kept in 16 bits where it fits.
class FontWidths {
public:
    using Measure = std::function<int(QChar prev, QChar ch)>;
    // Every character equally wide.
    explicit FontWidths(int uniform) : uniform_(uniform) {}
    // Widths measured when first asked for; measure must stay valid as long as this does.
    explicit FontWidths(Measure measure) : measure_(std::move(measure)) {}

    int width(unsigned char prev, unsigned char ch) const {
        if (uniform_ != NotUniform) {
            return uniform_;
        }
        const qint16* row = rows_[prev].get();
        if (row && row[ch] != Unknown) {
            return row[ch];
        }
        return measureSlow(prev, ch);
    }
    // The widths of text[0 .. n), the first after prev, into widths[0 .. n).
    void widths(unsigned char prev, const char* text, qsizetype n, qint32* widths) const;

    // Whether these are the widths another font gives, measured by drawn as these are
    // (a character after the previous one; a null previous at a run's start): compared
    // on every printable ASCII character alone and on the pairs of a sample text. A font
    // is compared once; its answer is kept under the font and the resolution (dots per
    // inch) it is measured at, so drawn must measure the same for the same key.
    bool agreesWith(const FontSpec& font, int dpi, const Measure& drawn) const;

private:
    static constexpr int NotUniform = std::numeric_limits<int>::min();
    static constexpr qint16 Unknown = std::numeric_limits<qint16>::min();
    int measureSlow(unsigned char prev, unsigned char ch) const;

    int uniform_ = NotUniform;
    Measure measure_;
    mutable std::array<std::unique_ptr<qint16[]>, 256> rows_;
    mutable QHash<quint16, int> wide_;  // widths that do not fit 16 bits
    struct Verdict {
        FontSpec font;
        int dpi;
        bool agrees;
    };
    mutable std::vector<Verdict> verdicts_;  // agreesWith's answers
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;

    virtual FontMetrics metrics(const FontSpec& font) const = 0;
    // The advance of the whole text, in pixels.
    virtual int textWidth(const FontSpec& font, QStringView text) const = 0;

    // The same for a stored (Windows-1252) text.
    int textWidth1252(const FontSpec& font, QByteArrayView text) const;
    // The width a character adds after the previous one: the pair measured together less
    // the previous character alone, so that kerning and rounding come out as in a run.
    // prev is a null character at the start of a run.
    virtual int charWidth(const FontSpec& font, QChar prev, QChar ch) const;
    // charWidth for each character of a stored (Windows-1252) run, each after the one
    // before it, into widths[0 .. text.size()). prev is the stored character before the
    // run, 0 at the start of a run.
    virtual void charWidths1252(const FontSpec& font, char prev, QByteArrayView text, qint32* widths) const;
    // The widths of the font's stored characters as charWidth gives them. By default they
    // are measured through this measurer, which must then outlive them.
    virtual std::shared_ptr<const FontWidths> fontWidths(const FontSpec& font) const;
};

// Every character is equally wide. The values are those of a 10-point font and scale
// with the point size (rounded, at least 1); bold adds one pixel per character.
class FixedMetricMeasurer : public TextMeasurer {
public:
    explicit FixedMetricMeasurer(int advance = 6, int ascent = 10, int descent = 3)
        : advance_(advance), ascent_(ascent), descent_(descent) {}

    FontMetrics metrics(const FontSpec& font) const override;
    int textWidth(const FontSpec& font, QStringView text) const override;
    // Final, so that the run widths (every character the same) always agree with them.
    int charWidth(const FontSpec& font, QChar, QChar) const final { return advance(font); }
    void charWidths1252(const FontSpec& font, char prev, QByteArrayView text, qint32* widths) const final;
    std::shared_ptr<const FontWidths> fontWidths(const FontSpec& font) const override;

    int advance(const FontSpec& font) const;

private:
    mutable QHash<int, std::shared_ptr<const FontWidths>> uniform_;  // by advance
    mutable std::shared_ptr<const FontWidths> lastUniform_;
    mutable int lastUniformWidth_ = 0;
    int advance_;
    int ascent_;
    int descent_;
};

// Measures with Qt's font metrics for a paint device (the screen when none is given).
// A size of 0 or less measures as 10 points. Metrics and character widths are kept per
// font, since a page measures every character it reads.
class QtTextMeasurer : public TextMeasurer {
public:
    explicit QtTextMeasurer(const QPaintDevice* device = nullptr);
    ~QtTextMeasurer() override;

    FontMetrics metrics(const FontSpec& font) const override;
    int textWidth(const FontSpec& font, QStringView text) const override;
    int charWidth(const FontSpec& font, QChar prev, QChar ch) const override;
    void charWidths1252(const FontSpec& font, char prev, QByteArrayView text, qint32* widths) const override;
    std::shared_ptr<const FontWidths> fontWidths(const FontSpec& font) const override;

private:
    struct FontCache;
    struct Cache;
    FontCache& cacheFor(const FontSpec& font) const;
    const QPaintDevice* device_;
    std::unique_ptr<Cache> cache_;
};

}  // namespace render
