// Converts dialog-template units to pixels with the dialog font's metrics: a horizontal
// unit is a quarter of the font's average character width, a vertical unit an eighth of its
// height. Layouts written in these units keep their proportions under any font.
#pragma once

#include <QFontMetrics>
#include <QRect>

class CDialogUnits {
public:
    // Base units in pixels: the average character width and the character height.
    CDialogUnits(int baseX, int baseY);
    static CDialogUnits FromFont(const QFontMetrics& metrics);

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }
    // Each value rounded to the nearest pixel, halves away from zero.
    int X(int units) const;
    int Y(int units) const;
    // Position and size are converted apart, so a control's size does not depend on where
    // it stands.
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
};
