/*
 * Converts dialog-template units to pixels from a font's base units, and rescales widths that were
 * measured under another font. Every conversion goes through ScaleRounded, which multiplies in 64
 * bits and rounds halves away from zero.
 */
#include "CDialogUnits.h"

#include <cstdint>

namespace {
// value * numerator / denominator, rounded half away from zero, without overflow.
int ScaleRounded(int value, int numerator, int denominator) {
    const int64_t product = static_cast<int64_t>(value) * numerator;
    const int64_t half = denominator / 2;
    // With 7 units at baseX 6, the product is 42; adding half of 4 gives 44, and 44 / 4 is 11, so
    // 10.5 rounds up. For -7 the same steps are mirrored and give -11.
    const int64_t rounded =
        product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
    return static_cast<int>(rounded);
}
}  // namespace

CDialogUnits::CDialogUnits(int baseX, int baseY, int lettersWidth)
    : m_baseX(baseX), m_baseY(baseY), m_lettersWidth(lettersWidth > 0 ? lettersWidth : 52 * baseX) {}

CDialogUnits CDialogUnits::FromFont(const QFontMetrics& metrics) {
    // The average width of the 52 Latin letters, rounded to the nearest pixel.
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int width = metrics.horizontalAdvance(letters);
    // (width / 26 + 1) / 2 rounds width / 52 to the nearest pixel: 312 pixels gives 12, then 13 /
    // 2 = 6, and 338 pixels gives 13, then 7 (6.5 rounded up).
    return CDialogUnits((width / 26 + 1) / 2, metrics.height(), width);
}

int CDialogUnits::X(int units) const {
    return ScaleRounded(units, m_baseX, 4);
}

int CDialogUnits::Y(int units) const {
    return ScaleRounded(units, m_baseY, 8);
}

int CDialogUnits::ScaleWidth(int pixels, int baseX) const {
    // Scales by the exact letters width rather than the rounded baseX. For example, 100 pixels
    // measured at baseX 6 (312 pixels of letters), under a letters width of 338, becomes 100 * 338
    // / 312, which gives 108.
    return ScaleRounded(pixels, m_lettersWidth, 52 * baseX);
}

QRect CDialogUnits::Rect(int x, int y, int width, int height) const {
    return QRect(X(x), Y(y), X(width), Y(height));
}

QSize CDialogUnits::Size(int width, int height) const {
    return QSize(X(width), Y(height));
}
