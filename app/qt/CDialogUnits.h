// Converts dialog-template units to pixels with the dialog font's metrics: a horizontal
// unit is a quarter of the font's average character width, a vertical unit an eighth of its
// height. Layouts written in these units keep their proportions under any font.
#pragma once

#include <QFontMetrics>
#include <QRect>

class CDialogUnits {
public:
    // Base units in pixels: the average character width and the character height;
    // lettersWidth is the advance of the 52 Latin letters the average is taken from.
    CDialogUnits(int baseX, int baseY, int lettersWidth = 0);
    static CDialogUnits FromFont(const QFontMetrics& metrics);

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }
    // Each value rounded to the nearest pixel, halves away from zero.
    int X(int units) const;
    int Y(int units) const;
    // Position and size are converted apart, so a control's size does not depend on where
    // it stands.
    QRect Rect(int x, int y, int width, int height) const;
    // A width in pixels of a font whose horizontal base unit was baseX, in pixels of this
    // one, for the same text: scaled by the unrounded average width, as a text's width
    // grows with it.
    int ScaleWidth(int pixels, int baseX) const;
    QSize Size(int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
    int m_lettersWidth;
};
